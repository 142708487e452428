/*
 * Exercises the expense commands against a live database: adding, applying edits, paying,
 * cancelling payment, deleting and setting the ESCHF number of rashodi rows, plus the list, its
 * colours and sort keys and the field checks. The fixture adds a chief user and one supplier. Its
 * helpers write rashodi, vipiski and rashodi_pay rows directly, so each test starts from exact
 * stored state and then compares the stored row through stored() or LoadExpense. Commands take an
 * ExpenseContext built per session around the shared database, clock and ui. Yes/no answers are
 * queued on ui before a command asks, and its log is cleared before the checks that compare
 * messages.
 */
#include "basket_fixture.h"
#include "documents/eschf_number.h"
#include "bank/payments.h"
#include "sales/expenses.h"
#include "sales/texts.h"
#include "core/rights.h"

#include <QSqlRecord>

namespace {

Amount Money(const char* text) { return Amount::parse(QString::fromUtf8(text)).value(); }

} // namespace

// Expenses, on the clock of 15.04.2024 (second quarter).
class ExpenseTest : public BasketTest {
protected:
    // User 4 in the chief group; SetUp inserts the users row with id 4 to match this session.
    Session chief = BasketSessionOf(4, GroupChief);
    // klients id of the only supplier, an organization (type_client 2) whose name holds a quote,
    // backslashes and an apostrophe, so the list test sees that they survive the round trip
    // through SQL.
    int supplier = 0;
    // Counter that gives each statement() the next nomer, starting at 1.
    int statements = 0;

    void SetUp() override
    {
        BasketTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO users (id,name,login,usergroup) VALUES (4,'Начальник','c',1)"));
        // Every row that expense() inserts points at this supplier.
        supplier = int(db().insert(
            QStringLiteral("INSERT INTO klients (type_client,fio,organization,unn) VALUES (2,'-','ООО \"Аренда\\\\''',190000001)")));
    }
    // Builds the context the commands take, sharing the fixture's database, clock and scripted ui,
    // so one test can act as several users in turn.
    ExpenseContext ctx(const Session& s) { return ExpenseContext{db(), s, clock, ui}; }

    // Inserts a rashodi row directly, bypassing the command checks, with nom '5' and dopinf 'к'.
    // An invalid paid date is bound as a typed null QDate, so dateoplati stays NULL; status 1 with
    // no paid date gives the marked-but-undated case used below.
    int expense(const QDate& date, const char* summa, int status = 0, const QDate& paid = {}, const char* nds = "20")
    {
        return int(db().insert(QStringLiteral("INSERT INTO rashodi (nom,date,dateoplati,summa,nds,id_klients,status,dopinf) "
                                              "VALUES ('5',?,?,?,?,?,?,'к')"),
                               {date, paid.isValid() ? QVariant(paid) : QVariant(QMetaType(QMetaType::QDate)),
                                QString::fromLatin1(summa), QString::fromLatin1(nds), supplier, status}));
    }
    // Inserts a type 1 vipiski row dated today with the next number; the returned id is what
    // link(), PayExpense and StatementRemainder take.
    int statement(const char* summa)
    {
        return int(db().insert(QStringLiteral("INSERT INTO vipiski (nomer,date,summa,type) VALUES (?,?,?,1)"),
                               {++statements, today, QString::fromLatin1(summa)}));
    }
    // Ties an expense to a statement with the given amount, as a payment would, without touching
    // the status or paid date.
    void link(int expenseId, int statementId, const char* summa)
    {
        db().exec(QStringLiteral("INSERT INTO rashodi_pay (id_rashodi,id_vipiski,summa) VALUES (?,?,?)"),
                  {expenseId, statementId, QString::fromLatin1(summa)});
    }
    // Renders the stored row as its nine columns joined by '|', a NULL showing as an empty cell,
    // or '-none-' once the row is gone; comparing these strings catches any column a refused
    // command wrote.
    QString stored(int id)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT nom,date,dateoplati,summa,nds,id_klients,status,dopinf,eschf "
                                               "FROM rashodi WHERE id=?"),
                                {id});
        if (!q.next())
            return QStringLiteral("-none-");
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        return cells.join('|');
    }
    int links(int id) { return count(QStringLiteral("SELECT COUNT(*) FROM rashodi_pay WHERE id_rashodi=?"), {id}); }
    // Reads the row back through LoadExpense, the loader the form uses; value() expects the row to
    // exist.
    ExpenseFields fields(int id) { return LoadExpense(db(), id).value(); }
};

// A previous-quarter expense: every command that changes it is an administrator's, also when
// the field shows a date of the open quarter; the rights rules come first for the seller.
TEST_F(ExpenseTest, OpenPeriodRuleForTheFourCommands)
{
    // 15.01.2024 lies in the first quarter, which counts as closed against the clock's 15.04.2024.
    const QDate old(2024, 1, 15);
    enum Cmd { Add, Apply, Cancel, Delete };
    // One case per command and user: whether the command succeeds and, when it is refused, the
    // only message expected.
    struct Case {
        Cmd cmd;
        const Session* who;
        bool done;
        QString message;
    } cases[] = {
        {Add, &admin, true, {}},     {Add, &chief, false, RightsText::ClosedPeriodEdit},
        {Add, &seller, false, RightsText::ClosedPeriodEdit},
        {Apply, &admin, true, {}},   {Apply, &chief, false, RightsText::ClosedPeriodEdit},
        {Apply, &seller, false, RightsText::ClosedPeriodEdit},
        {Cancel, &admin, true, {}},  {Cancel, &chief, false, RightsText::ClosedPeriodEdit},
        {Cancel, &seller, false, ExpenseText::CancelPaymentRights},
        {Delete, &admin, true, {}},  {Delete, &chief, false, RightsText::ClosedPeriodEdit},
        {Delete, &seller, false, RightsText::AdminOrChiefDelete},
    };
    for (const Case& c : cases) {
        // Identifies a failing case by command times ten plus the user's group.
        SCOPED_TRACE(int(c.cmd) * 10 + c.who->CurrentUserGroup);
        // Each case starts from a fresh paid expense of the closed quarter linked to a 100
        // statement, so a refused case can be checked as unchanged.
        db().exec(QStringLiteral("DELETE FROM rashodi"));
        db().exec(QStringLiteral("DELETE FROM rashodi_pay"));
        ui.log.clear();
        const int id = expense(old, "100", 1, old);
        link(id, statement("100"), "100");
        const QString before = stored(id);
        ExpenseContext x = ctx(*c.who);
        ExpenseFields f = fields(id);
        bool done = false;
        switch (c.cmd) {
        case Add:
            // A zero id makes AddExpense insert a copy of the loaded row, still dated in the
            // closed quarter.
            f.id = 0;
            done = AddExpense(x, f) != 0;
            break;
        case Apply: {
            ExpenseFields edited = f;
            edited.date = today; // moves it into the open quarter: the stored date still decides
            edited.comment = QStringLiteral("новый");
            done = ApplyExpense(x, f, edited).has_value();
            break;
        }
        case Cancel:
            // The yes/no answer is queued only where the command should succeed; allAnswersUsed
            // then shows that those commands asked before acting.
            if (c.done)
                ui.answerYesNo(true);
            done = CancelExpensePayment(x, id);
            break;
        case Delete:
            if (c.done)
                ui.answerYesNo(true);
            done = DeleteExpense(x, id);
            break;
        }
        EXPECT_EQ(done, c.done);
        EXPECT_TRUE(ui.allAnswersUsed());
        // A refused command must show exactly one message and leave the row, its link and the row
        // count as they were.
        if (!c.done) {
            EXPECT_EQ(ui.messages(), QStringList{c.message});
            EXPECT_EQ(stored(id), before);
            EXPECT_EQ(links(id), 1);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rashodi")), 1);
        }
    }
    // A new date in a closed quarter is refused as well.
    const int current = expense(today, "50");
    // The chief is used because the admin passed the closed-period rule in every case above.
    ExpenseContext x = ctx(chief);
    ExpenseFields edited = fields(current);
    edited.date = old;
    ui.log.clear();
    EXPECT_FALSE(ApplyExpense(x, fields(current), edited));
    EXPECT_EQ(ui.messages(), QStringList{RightsText::ClosedPeriodEdit});
}

TEST_F(ExpenseTest, PaidRuleAndWhatApplyStores)
{
    const QDate bill(2024, 4, 2);
    const QDate now = clock.now().date();
    // The pure rule.
    EXPECT_EQ(ApplyPaidRule(true, std::nullopt, now), (PaidMark{ExpensePaid, now}));
    // Checked with no date, the mark takes the clock's date; a given date wins; unchecked clears
    // the date whatever was given.
    EXPECT_EQ(ApplyPaidRule(true, bill, now), (PaidMark{ExpensePaid, bill}));
    EXPECT_EQ(ApplyPaidRule(false, bill, now), (PaidMark{ExpenseUnpaid, std::nullopt}));
    // Ticking the box fills an empty pay date with the bill date and keeps one already set.
    EXPECT_EQ(PayDateWhenBoxChecked(std::nullopt, bill), bill);
    EXPECT_EQ(PayDateWhenBoxChecked(QDate(2024, 4, 10), bill), QDate(2024, 4, 10));

    ExpenseContext x = ctx(seller);
    // "Добавить" with the box checked: unpaid, no date.
    ExpenseFields f;
    // Sum text with a space as group separator and a decimal comma; it is stored as 1234.50.
    f.number = QStringLiteral("A-1");
    f.date = bill;
    f.paid = true;
    f.payDate = bill;
    f.sum = QStringLiteral("1 234,5");
    f.rate = QStringLiteral("20");
    f.clientId = supplier;
    const int id = AddExpense(x, f);
    ASSERT_NE(id, 0);
    // Stored row: empty dateoplati, summa 1234.50, nds 20.00, status 0, empty dopinf and eschf
    // '-'.
    EXPECT_EQ(stored(id), QStringLiteral("A-1|2024-04-02||1234.50|20.00|%1|0|||-").arg(supplier).replace("|||-", "||-"));

    // Checked by the user with no date: the bill date.
    ExpenseFields loaded = fields(id);
    ExpenseFields edited = loaded;
    edited.paid = true;
    // Does what the form does on ticking the box: the empty pay date becomes 02.04.2024.
    edited.payDate = PayDateWhenBoxChecked(edited.payDate, edited.date);
    ASSERT_TRUE(ApplyExpense(x, loaded, edited));
    EXPECT_EQ(fields(id).payDate, bill);
    EXPECT_TRUE(fields(id).paid);

    // Unchecked: status 0, the date kept; the list shows "Ждёт оплаты" with the date.
    loaded = fields(id);
    edited = loaded;
    edited.paid = false;
    const std::optional<ExpenseRow> row = ApplyExpense(x, loaded, edited);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, ExpenseText::StatusUnpaid);
    EXPECT_EQ(row->payDate, QStringLiteral("02.04.2024"));

    // Loaded with the mark but no date: "Применить" gives it today.
    const int marked = expense(bill, "10", 1);
    loaded = fields(marked);
    ASSERT_TRUE(loaded.paid);
    edited = loaded;
    ASSERT_TRUE(ApplyExpense(x, loaded, edited));
    EXPECT_EQ(fields(marked).payDate, now);
}

TEST_F(ExpenseTest, FieldChecksVatAndLimits)
{
    const int id = expense(today, "9.99");
    const ExpenseFields f = fields(id);
    // 9,99 including 20 % VAT gives 9,99 × 20 / 120 = 1,665, which the loaded value rounds to 1,67
    // and the field text to 1,66.
    EXPECT_EQ(f.vatSum, QStringLiteral("1,67"));                           // the server rounds half up
    EXPECT_EQ(ExpenseVatText(f.sum, f.rate), QStringLiteral("1,66"));      // the field half to even
    // A rate of -100 yields the text 0.
    EXPECT_EQ(ExpenseVatText(QStringLiteral("100"), QStringLiteral("-100")), QStringLiteral("0"));

    // Each case is checked twice: CheckExpenseFields must return the message, and AddExpense must
    // add a row exactly when it is empty. Edges: 99999999,99 and a rate of 99,99 pass, while
    // 100000000 and rates of -100 and 100 fail; a 15-character number passes and 16 fails; a
    // 256-character comment fails.
    struct Case {
        const char* sum;
        const char* rate;
        int client;
        int numberLength;
        int commentLength;
        QString message;
    } cases[] = {
        {"100", "20", 1, 3, 3, {}},
        {"-100", "0", 1, 3, 3, {}},
        {"0", "20", 1, 3, 3, ExpenseText::NeedAmount},
        {"100", "20", 0, 3, 3, ExpenseText::NeedOrganization},
        {"100", "-100", 1, 3, 3, ExpenseText::BadRate},
        {"100", "100", 1, 3, 3, ExpenseText::BadRate},
        {"100", "99,99", 1, 3, 3, {}},
        {"99999999,99", "0", 1, 3, 3, {}},
        {"100000000", "0", 1, 3, 3, ExpenseText::BadAmount},
        {"100", "20", 1, 16, 3, ExpenseText::BadNumber},
        {"100", "20", 1, 15, 256, ExpenseText::BadComment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sum) + " " + c.rate);
        ExpenseFields e;
        e.date = today;
        e.sum = QString::fromUtf8(c.sum);
        e.rate = QString::fromUtf8(c.rate);
        e.clientId = c.client;
        // '№' and backslash make lengths count characters, and the stored comment is checked to
        // round-trip the backslashes.
        e.number = QString(c.numberLength, u'№');
        e.comment = QString(c.commentLength, u'\\');
        EXPECT_EQ(CheckExpenseFields(e), c.message);
        ExpenseContext x = ctx(seller);
        ui.log.clear();
        const int added = AddExpense(x, e);
        EXPECT_EQ(added != 0, c.message.isEmpty());
        if (added != 0) {
            EXPECT_EQ(fields(added).comment, e.comment);
        }
    }
    // "Применить" with amount 0 or no organization says so and writes nothing.
    ExpenseContext x = ctx(admin);
    // f is the 9,99 row loaded above; ApplyExpense must run the same checks before writing.
    ExpenseFields edited = f;
    edited.sum = QStringLiteral("0");
    ui.log.clear();
    EXPECT_FALSE(ApplyExpense(x, f, edited));
    edited = f;
    edited.clientId = 0;
    EXPECT_FALSE(ApplyExpense(x, f, edited));
    EXPECT_EQ(ui.messages(), (QStringList{ExpenseText::NeedAmount, ExpenseText::NeedOrganization}));
}

TEST_F(ExpenseTest, ListColoursAndSortKeys)
{
    // Three 2024 rows: marked and fully linked, marked with a partial link, and unpaid; the 2023
    // row falls outside the year filter.
    const int full = expense(today, "1234.5", 1, today);
    const int marked = expense(QDate(2024, 3, 1), "999", 1, today);
    const int unpaid = expense(QDate(2024, 2, 1), "50");
    expense(QDate(2023, 12, 31), "1");
    const int s = statement("2000");
    // Two links summing 1000 + 234,50 = 1 234,50, equal to the sum, so the paid column shows the
    // full amount.
    link(full, s, "1000");
    link(full, s, "234.50");
    link(marked, s, "100");
    const QList<ExpenseRow> rows = RefreshExpenseList(db(), 2024);
    // Rows come newest first: today, then March, then February.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id, full);
    EXPECT_EQ(rows[0].sum, QStringLiteral("1 234,50"));
    EXPECT_EQ(rows[0].paid, QStringLiteral("1 234,50"));
    EXPECT_EQ(rows[0].organization, QStringLiteral("ООО \"Аренда\\\\'"));
    EXPECT_EQ(rows[1].paid, QStringLiteral("100,00"));
    EXPECT_EQ(rows[2].paid, QStringLiteral("0,00"));
    // A missing pay date shows as 01.01.0001.
    EXPECT_EQ(rows[2].payDate, QStringLiteral("01.01.0001"));
    EXPECT_EQ(rows[2].status, QStringLiteral("Ждёт оплаты"));
    // Green when the links cover the sum, yellow for a row marked paid with only 100 of 999
    // linked, red for an unpaid row.
    EXPECT_EQ(ExpenseRowColour(rows[0]), ExpenseColour::Green);
    EXPECT_EQ(ExpenseRowColour(rows[1]), ExpenseColour::Yellow);
    EXPECT_EQ(ExpenseRowColour(rows[2]), ExpenseColour::Red);
    EXPECT_EQ(rows[2].id, unpaid);
    ExpenseRow odd = rows[2];
    // An unknown status code gets the unpaid name.
    odd.status = ExpenseStatusName(5);
    EXPECT_EQ(odd.status, QStringLiteral("Ждёт оплаты"));
    EXPECT_TRUE(RefreshExpenseList(db(), 2025).isEmpty());

    const int sum = int(ExpenseColumn::Sum), date = int(ExpenseColumn::PayDate), text = int(ExpenseColumn::Organization);
    // Sum keys compare by amount, so 999,00 sorts below 1 234,50 although the text would sort the
    // other way.
    EXPECT_TRUE(ExpenseSortLess(ExpenseSortKey(sum, QStringLiteral("999,00")), ExpenseSortKey(sum, QStringLiteral("1 234,50"))));
    // PayDate keys put 01.01.0001 first, then the text 'нет', then real dates compared in calendar
    // order.
    EXPECT_TRUE(ExpenseSortLess(ExpenseSortKey(date, QStringLiteral("01.01.0001")), ExpenseSortKey(date, QStringLiteral("нет"))));
    EXPECT_TRUE(ExpenseSortLess(ExpenseSortKey(date, QStringLiteral("нет")), ExpenseSortKey(date, QStringLiteral("02.01.1799"))));
    EXPECT_TRUE(ExpenseSortLess(ExpenseSortKey(date, QStringLiteral("31.12.2023")), ExpenseSortKey(date, QStringLiteral("01.01.2024"))));
    // Organization keys ignore case: 'аренда' and 'АРЕНДА' are equal, and 'аренда' sorts before
    // 'Банк'.
    EXPECT_FALSE(ExpenseSortLess(ExpenseSortKey(text, QStringLiteral("аренда")), ExpenseSortKey(text, QStringLiteral("АРЕНДА"))));
    EXPECT_TRUE(ExpenseSortLess(ExpenseSortKey(text, QStringLiteral("аренда")), ExpenseSortKey(text, QStringLiteral("Банк"))));
}

// B pays while A holds the form: A's "Применить" of a comment keeps the mark and its date.
TEST_F(ExpenseTest, ApplyWritesOnlyWhatChanged)
{
    const int id = expense(today, "100");
    const ExpenseFields loaded = fields(id);
    // A second connection acts as workstation B and changes the row after A loaded it.
    auto other = openSecondConnection();
    other->exec(QStringLiteral("UPDATE rashodi SET status=1, dateoplati=? WHERE id=?"), {QDate(2024, 4, 10), id});
    ExpenseFields edited = loaded;
    edited.comment = QStringLiteral("комментарий");
    ExpenseContext x = ctx(seller);
    // The returned row shows B's status and date next to A's comment, so only the comment was
    // written.
    const std::optional<ExpenseRow> row = ApplyExpense(x, loaded, edited);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, ExpenseText::StatusPaid);
    EXPECT_EQ(row->payDate, QStringLiteral("10.04.2024"));
    EXPECT_EQ(row->comment, QStringLiteral("комментарий"));
    // Deleted meanwhile: refused, nothing written.
    other->exec(QStringLiteral("DELETE FROM rashodi WHERE id=?"), {id});
    ui.log.clear();
    EXPECT_FALSE(ApplyExpense(x, loaded, edited));
    // The message names the id of the vanished row.
    EXPECT_EQ(ui.messages(), QStringList{ExpenseText::Gone.arg(id)});
}

TEST_F(ExpenseTest, PayCancelAndDelete)
{
    // "Оплатить": rights, the stored amount (not the field), negative amounts refused.
    const int id = expense(today, "100");
    const int negative = expense(today, "-100");
    QList<std::pair<int, Amount>> paid;
    // Records each payment the list command hands over and reports success, so the test sees which
    // id and amount it chose.
    PayExpenseFn pay = [&](int e, const Amount& a) {
        paid << std::pair{e, a};
        return true;
    };
    ExpenseContext sx = ctx(seller);
    // The seller is refused for rights and the chief for the negative row; the chief then pays 100
    // read from the stored row.
    EXPECT_FALSE(PayExpenseFromList(sx, id, pay));
    ExpenseContext cx = ctx(chief);
    EXPECT_FALSE(PayExpenseFromList(cx, negative, pay));
    EXPECT_TRUE(PayExpenseFromList(cx, id, pay));
    EXPECT_EQ(ui.messages(), (QStringList{RightsText::AdminOrChiefPay, ExpenseText::NegativeNotPayable}));
    EXPECT_EQ(paid, (QList<std::pair<int, Amount>>{{id, Money("100")}}));

    // A partial payment leaves the mark; the one that completes it sets it with the line's date.
    const int s1 = statement("60"), s2 = statement("500");
    // Two statements of 60 and 500; the second is dated 12.04.2024, so the completing payment's
    // date differs from today.
    db().exec(QStringLiteral("UPDATE vipiski SET date='2024-04-12' WHERE id=?"), {s2});
    PaymentContext pc{db(), chief, clock, ui};
    // 60 of 100 is linked and the mark stays unset; the second link takes only the remaining 40,
    // which the SUM check confirms as 100 in all.
    EXPECT_TRUE(PayExpense(pc, id, s1).paid);
    EXPECT_FALSE(fields(id).paid);
    const PayResult full = PayExpense(pc, id, s2);
    EXPECT_TRUE(full.fullyPaid);
    EXPECT_EQ(fields(id).payDate, QDate(2024, 4, 12));
    EXPECT_EQ(AmountValue(db().scalar(QStringLiteral("SELECT SUM(summa) FROM rashodi_pay WHERE id_rashodi=?"), {id})),
              Money("100"));
    ui.log.clear();
    // "Отменить оплату": asked first; then the links, the mark and the date go together, so
    // the statement lines are free again and nothing counts the expense as paid.
    ui.answerYesNo(false);
    // Answering No keeps both links.
    EXPECT_FALSE(CancelExpensePayment(cx, id));
    EXPECT_EQ(links(id), 2);
    ui.answerYesNo(true);
    EXPECT_TRUE(CancelExpensePayment(cx, id));
    EXPECT_EQ(links(id), 0);
    // With the links gone, both statements show their full amounts again.
    EXPECT_EQ(StatementRemainder(db(), s1), Money("60"));
    EXPECT_EQ(StatementRemainder(db(), s2), Money("500"));
    EXPECT_FALSE(fields(id).paid);
    EXPECT_FALSE(fields(id).payDate);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rashodi WHERE status=1 OR dateoplati IS NOT NULL")), 0);

    // "Удалить": a failing second statement removes nothing.
    link(id, s2, "100");
    // The trigger makes deleting the rashodi row fail; the link still present afterwards shows
    // that the earlier removal of links was undone with it.
    db().exec(QStringLiteral("DROP TRIGGER IF EXISTS no_delete"));
    db().exec(QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON rashodi FOR EACH ROW "
                             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='blocked'"));
    ui.answerYesNo(true);
    ui.log.clear();
    EXPECT_FALSE(DeleteExpense(cx, id));
    // The server's message text reaches the ui as an error.
    EXPECT_TRUE(ui.log.last().startsWith(QStringLiteral("error: blocked")));
    EXPECT_EQ(links(id), 1);
    // Without the trigger, the same command removes both the link and the row.
    db().exec(QStringLiteral("DROP TRIGGER no_delete"));
    ui.answerYesNo(true);
    EXPECT_TRUE(DeleteExpense(cx, id));
    EXPECT_EQ(links(id), 0);
    EXPECT_EQ(stored(id), QStringLiteral("-none-"));
}

TEST_F(ExpenseTest, EschfNumber)
{
    const int id = expense(today, "100");
    ExpenseContext sx = ctx(seller);
    EschfEntry shown;
    // answer(reply) returns the dialog callback: it copies the preset it is given into shown and
    // returns reply unchanged.
    auto answer = [&](std::optional<EschfEntry> reply) {
        return [&shown, reply](const EschfEntry& preset) {
            shown = preset;
            return reply;
        };
    };
    // No organization chosen.
    EXPECT_FALSE(EditExpenseEschf(sx, id, 0, 2024, answer(std::nullopt)));
    // Organization id 0 is refused with an information message.
    EXPECT_EQ(ui.messages(), QStringList{ExpenseText::InfoTitle + QStringLiteral(" | ") + ExpenseText::ChooseSupplierFirst});
    // The prefill, and a number with a missing digit.
    ui.log.clear();
    // The preset is the supplier's nine-digit UNP, the year and ten zeros; the reply has a space
    // in place of a digit and is refused, leaving eschf at '-'.
    EXPECT_FALSE(EditExpenseEschf(sx, id, supplier, 2024, answer(EschfEntry{QStringLiteral("19000000 -2024-0000000001"), today})));
    EXPECT_EQ(shown.number, QStringLiteral("190000001-2024-0000000000"));
    EXPECT_EQ(shown.date, today);
    EXPECT_EQ(ui.messages(), QStringList{ExpenseText::ErrorTitle + QStringLiteral(" | ") + ExpenseText::BadEschfNumber});
    EXPECT_TRUE(stored(id).endsWith(QStringLiteral("|-")));
    const QString number = QStringLiteral("190000001-2024-0000000007");
    EXPECT_TRUE(EditExpenseEschf(sx, id, supplier, 2024, answer(EschfEntry{number, QDate(2024, 4, 3)})));
    EXPECT_TRUE(stored(id).endsWith(number));
    // A stored number: the seller may not replace it, the head may.
    ui.log.clear();
    // With a number stored, the seller is refused; the chief then sees the stored number and date
    // as the preset and may replace them.
    EXPECT_FALSE(EditExpenseEschf(sx, id, supplier, 2024, answer(EschfEntry{number, today})));
    EXPECT_EQ(ui.messages(), QStringList{ExpenseText::ErrorTitle + QStringLiteral(" | ") + RightsText::AdminOrChiefEdit});
    ExpenseContext cx = ctx(chief);
    const QString other = QStringLiteral("190000001-2024-0000000008");
    EXPECT_TRUE(EditExpenseEschf(cx, id, supplier, 2024, answer(EschfEntry{other, today})));
    EXPECT_EQ(shown.number, number);
    EXPECT_EQ(shown.date, QDate(2024, 4, 3));
    EXPECT_TRUE(stored(id).endsWith(other));
    // A UNP of other than nine digits leaves its positions blank.
    db().exec(QStringLiteral("UPDATE klients SET unn=12345 WHERE id=?"), {supplier});
    // With the supplier's UNP now five digits, the preset's nine UNP positions are spaces; the
    // nullopt reply makes the call return false.
    const int fresh = expense(today, "1");
    EXPECT_FALSE(EditExpenseEschf(sx, fresh, supplier, 2024, answer(std::nullopt)));
    EXPECT_EQ(shown.number, QStringLiteral("         -2024-0000000000"));
}
