/*
 * Exercises the statement register functions against the database of the PaymentTest fixture. Each
 * test first builds clients, statement lines and documents with the fixture's helpers and links
 * payments through the Pay* calls. It then checks listings and remainders, or commands that must
 * refuse. Every refusal is expected to leave exactly one message in the scripted ui log, which
 * tests clear before each call. Commands take a RegisterContext built per session, so the same
 * line can be tried under the admin, seller and chief sessions.
 */
#include "payment_fixture.h"

#include "bank/payment_texts.h"
#include "bank/statement_register.h"

namespace {

class StatementRegister : public PaymentTest {
protected:
    // A session of the head group, used where its rights differ from admin and seller.
    Session chief = PaymentSession(3, GroupChief);
    RegisterContext rctx(const Session& s) { return RegisterContext{db(), s, clock, ui}; }
    // View 1 lists the income lines (type 2) of one year; the 2023 line and the outgoing line in
    // the first test stay out of it.
    StatementFilter incomes(int year = 2024)
    {
        StatementFilter f;
        f.view = 1;
        f.year = year;
        return f;
    }
    // Ids as strings so a whole listing, including its order, is compared in one expectation.
    QStringList ids(const QList<TVipiskiTable>& rows)
    {
        QStringList out;
        for (const TVipiskiTable& r : rows)
            out << QString::number(r.id);
        return out;
    }
};

TEST_F(StatementRegister, ListsAYearWithRemaindersNewestFirst)
{
    // The quote and backslash in the name check that it comes back unchanged in the listing.
    const int k = client("ООО \"Кавычки\" и \\слеш", 190000001);
    const int older = line(2, "100.00", QDate(2024, 1, 5), k, 190000001);
    line(2, "1.00", QDate(2023, 12, 31));
    const int outgoing = line(1, "1.00", QDate(2024, 2, 1));
    const int newer = line(2, "1234.50", QDate(2024, 3, 5), 0, 190000009);
    const int inv = invoice(k, "60.00");
    ASSERT_TRUE(PayInvoice(ctx(admin), inv, older).paid);
    // Links of two tables add up; a link of a line not listed (its id among theirs) counts for none.
    db().exec("INSERT INTO zakazi_pay (id_zakazi,id_vipiski,summa) VALUES (7,?,200.00),(8,?,34.50)", {newer, newer});
    db().exec("INSERT INTO korzina_pay (id_korzsp,id_vipiski,summa) VALUES (9,?,1000.00)", {newer});
    db().exec("INSERT INTO ttn_pay (id_ttnsp,id_vipiski,summa) VALUES (5,?,1.00)", {outgoing});

    // Newest first, so the March line comes before the January one.
    const QList<TVipiskiTable> rows = RegisterStatements(db(), incomes());
    ASSERT_EQ(ids(rows), (QStringList{QString::number(newer), QString::number(older)}));
    QStringList cells;
    for (int c = 0; c < StatementRegisterColumns; ++c)
        cells << rows[1].text(c);
    // Expected columns: id, number, date, amount and remainder with comma decimals, client name,
    // status text, "OK" and bank. The remainder is 100.00 − 60.00 paid on the invoice = 40,00.
    EXPECT_EQ(cells, (QStringList{QString::number(older), QString::number(rows[1].nom), "05.01.2024", "100,00", "40,00",
                                  "ООО \"Кавычки\" и \\слеш", "оплата", "OK", rows[1].Bank}));
    // With no client linked, the client column shows the line's UNP.
    EXPECT_EQ(rows[0].klient, "190000009");
    // Links of 200.00 + 34.50 + 1000.00 use up the whole 1234.50, so the remainder is 0,00 and the
    // line counts as Used. The older line, with 40 of 100 left, counts as Partly.
    EXPECT_EQ(rows[0].text(3), "1 234,50");
    EXPECT_EQ(rows[0].text(4), "0,00");
    EXPECT_EQ(UseOf(rows[0]), StatementUse::Used);
    EXPECT_EQ(UseOf(rows[1]), StatementUse::Partly);

    StatementFilter byClient = incomes();
    byClient.clientId = k;
    EXPECT_EQ(ids(RegisterStatements(db(), byClient)), QStringList{QString::number(older)});
    StatementFilter byUnp = incomes();
    byUnp.unp = 190000009;
    EXPECT_EQ(ids(RegisterStatements(db(), byUnp)), QStringList{QString::number(newer)});

    // Reading a single row gives the same derived remainder as the listing.
    const std::optional<TVipiskiTable> again = ReadStatementRow(db(), older);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ostat, Money("40.00"));
    EXPECT_EQ(again->ibs, 1);
}

TEST_F(StatementRegister, ThePhraseIsMatchedLiterally)
{
    const QStringList purposes = {"за 100% товара", "за 100 товара", "O'Brien счёт", "OBrien счёт", "путь C:\\docs",
                                  "путь C:docs", "код a_b", "код axb"};
    QList<int> lineIds;
    for (const QString& p : purposes)
        lineIds << line(2, "1.00", QDate(2024, 2, 1), 0, 0, p);
    struct Case {
        const char* phrase;
        int expected; // index into purposes
    } cases[] = {{"100%", 0}, {"O'Brien", 2}, {"C:\\docs", 4}, {"a_b", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        StatementFilter f = incomes();
        f.phrase = QString::fromUtf8(c.phrase);
        EXPECT_EQ(ids(RegisterStatements(db(), f)), QStringList{QString::number(lineIds[c.expected])});
    }
}

TEST_F(StatementRegister, AddingChecksRightsFieldsPeriodAndDuplicates)
{
    const int k = client("ООО Покупатель", 190000001);
    // A valid line with number, date, amount with a comma, UNP and purpose; UNP 190000001 belongs
    // to client k.
    const StatementFields good{"15", "02.04.2024", "250,50", "190000001", "оплата по счёту"};
    struct Case {
        const char* name;
        const Session* who;
        StatementFields fields;
        QString message;
    } refusals[] = {
        {"seller", &seller, good, PaymentText::SaveRights},
        {"empty number", &admin, {"", "02.04.2024", "1", "0", "x"}, PaymentText::BadNumber},
        {"letters in the number", &admin, {"1a", "02.04.2024", "1", "0", "x"}, PaymentText::BadNumber},
        {"bad date", &admin, {"1", "31.02.2024", "1", "0", "x"}, PaymentText::BadDate},
        {"zero amount", &admin, {"1", "02.04.2024", "0", "0", "x"}, PaymentText::BadAmount},
        {"three decimals", &admin, {"1", "02.04.2024", "1,005", "0", "x"}, PaymentText::BadAmount},
        {"empty УНП", &admin, {"1", "02.04.2024", "1", "", "x"}, PaymentText::BadUnp},
        {"a head, last quarter", &chief, {"1", "02.01.2024", "1", "0", "x"}, PaymentText::AddClosedPeriod},
    };
    // Each refusal returns id 0 and shows exactly its own message. The count after the loop proves
    // none of them stored a row.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        EXPECT_EQ(AddStatement(rctx(*c.who), 1, c.fields), 0);
        EXPECT_EQ(ui.messages(), QStringList{c.message});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM vipiski"), 0);

    ui.log.clear();
    // The head's attempt with a January date was refused above, while this April date is accepted
    // for the same session.
    const int id = AddStatement(rctx(chief), 1, good);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(ui.messages().isEmpty());
    const std::optional<TVipiskiTable> row = ReadStatementRow(db(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->clientId, k);
    EXPECT_EQ(row->summ, Money("250.50"));
    // type*10+imported packs both columns into one number: 20 means type 2 and not imported, so
    // direction 1 stores an income.
    EXPECT_EQ(count("SELECT type*10+imported FROM vipiski WHERE id=?", {id}), 20);
    // A second line with identical fields and direction is refused as a duplicate. Direction 0
    // with the same fields is accepted, as a new row with a larger id.
    EXPECT_EQ(AddStatement(rctx(admin), 1, good), 0);
    EXPECT_EQ(ui.messages(), QStringList{PaymentText::Duplicate});
    EXPECT_GT(AddStatement(rctx(admin), 0, good), id) << "the other direction is another line";
}

TEST_F(StatementRegister, ALineThatPaysKeepsItsAmountDateAndType)
{
    const int k = client("ООО Покупатель", 190000001);
    const int v = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
    const int inv = invoice(k, "60.00");
    ASSERT_TRUE(PayInvoice(ctx(admin), inv, v).paid);
    // The stored number is reused so that only the field under test differs from the row.
    const QString number = text("SELECT nomer FROM vipiski WHERE id=?", {v});

    // While an invoice is paid from the line, changing its amount, its date or its type is
    // refused. The first and third messages name the invoice by number, date and amount, and the
    // row keeps 100.00, 2024-04-02 and type 2.
    EXPECT_FALSE(SaveStatement(rctx(admin), v, {number, "02.04.2024", "90,00", "190000001", "новое"}));
    EXPECT_FALSE(SaveStatement(rctx(admin), v, {number, "03.04.2024", "100", "190000001", "новое"}));
    EXPECT_FALSE(ChangeStatementType(rctx(admin), v, 1));
    const QString named = QStringLiteral("Счёт №%1 от 01.04.2024 (60,00)").arg(inv);
    ASSERT_EQ(ui.messages().size(), 3);
    EXPECT_TRUE(ui.messages()[0].contains(named)) << ui.messages()[0].toStdString();
    EXPECT_TRUE(ui.messages()[2].contains(named));
    EXPECT_EQ(text("SELECT CONCAT(summa,' ',date,' ',type) FROM vipiski WHERE id=?", {v}), "100.00 2024-04-02 2");

    ui.log.clear();
    // The same amount written "100.00" and the same date pass, so number, UNP and purpose can
    // still change on a linked line.
    EXPECT_TRUE(SaveStatement(rctx(admin), v, {"777", "02.04.2024", "100.00", "190000002", "новое \"назначение\""}));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(text("SELECT CONCAT(nomer,' ',unp,' ',komment) FROM vipiski WHERE id=?", {v}),
              "777 190000002 новое \"назначение\"");

    // A line with no links may change type, even by the head.
    const int free = line(2, "10.00", QDate(2024, 4, 2));
    EXPECT_TRUE(ChangeStatementType(rctx(chief), free, 1));
    EXPECT_EQ(count("SELECT type FROM vipiski WHERE id=?", {free}), 1);
}

TEST_F(StatementRegister, CommandRights)
{
    const int k = client("ООО Покупатель", 190000001);
    const int v = line(2, "10.00", QDate(2024, 4, 2), k, 190000001);
    const int out = line(1, "10.00", QDate(2024, 4, 2));
    // A client picker that answers with client 0.
    const auto pickNone = [] { return std::optional<int>(0); };
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString message;
    } cases[] = {
        {"save by a seller", [&] { return SaveStatement(rctx(seller), v, {"1", "02.04.2024", "1", "0", ""}); },
         PaymentText::SaveRights},
        {"status by a seller", [&] { return SetStatementStatus(rctx(seller), v, 1, 0); }, PaymentText::CommandRights},
        {"type by a seller", [&] { return ChangeStatementType(rctx(seller), v, 1); }, PaymentText::CommandRights},
        {"client by a seller", [&] { return ClearStatementClient(rctx(seller), v); }, PaymentText::CommandRights},
        {"a head and a line owned by its УНП", [&] { return AssignStatementClient(rctx(chief), v, pickNone); },
         PaymentText::ClientByUnp},
        {"non-operating expense", [&] { return SetStatementStatus(rctx(admin), out, 0, 2); }, PaymentText::ExpenseNotIncome},
        {"delete by a head", [&] { return DeleteStatement(rctx(chief), v); }, PaymentText::DeleteRights},
        {"nothing selected", [&] { return SetStatementStatus(rctx(admin), 0, 1, 0); }, PaymentText::NoLineSelected},
    };
    // Every case must return false and leave exactly its message. The check after the loop shows
    // the line's client, status, type and number are untouched by all of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(ui.messages(), QStringList{c.message});
    }
    EXPECT_EQ(text("SELECT CONCAT(id_klients,' ',status,' ',type,' ',nomer) FROM vipiski WHERE id=?", {v}),
              QStringLiteral("%1 1 2 %2").arg(k).arg(text("SELECT nomer FROM vipiski WHERE id=?", {v})));

    ui.log.clear();
    // Admin may assign client 0, which clears the client the head could not touch.
    EXPECT_TRUE(AssignStatementClient(rctx(admin), v, pickNone));
    EXPECT_EQ(count("SELECT id_klients FROM vipiski WHERE id=?", {v}), 0);
    // Status argument 2 on an income line gives the non-operating status text; on an outgoing line
    // it was refused above.
    EXPECT_TRUE(SetStatementStatus(rctx(chief), v, 1, 2));
    EXPECT_EQ(ReadStatementRow(db(), v)->Stat, "Внереализац.");
    // With the client cleared, the client filter falls back to the line's UNP as text.
    const std::optional<StatementClientFilter> f = StatementClient(db(), v);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text, "190000001");
}

TEST_F(StatementRegister, DeleteRemovesTheLinksOfAllFourTablesAndKeepsTheMarks)
{
    const int k = client("ООО Все", 190000001);
    const int out = line(1, "1000.00", QDate(2024, 4, 2), k, 190000001);
    const int in = line(2, "1000.00", QDate(2024, 4, 2), k, 190000001);
    const int w = waybill(k, "100.00", QDate(2024, 4, 1));
    const int e = expense(k, "50.00");
    const int inv = invoice(k, "60.00");
    const int o = order(k, "70.00");
    ASSERT_TRUE(PayWaybill(ctx(admin), w, out).fullyPaid);
    ASSERT_TRUE(PayExpense(ctx(admin), e, out).fullyPaid);
    ASSERT_TRUE(PayInvoice(ctx(admin), inv, in).fullyPaid);
    // Each of the four document kinds is fully paid from one of the two lines: waybill and expense
    // from the outgoing line, invoice and order from the income line.
    ASSERT_TRUE(PayOrder(ctx(admin), o, in).fullyPaid);
    // Old data: a second line's links to the same documents stay.
    db().exec("INSERT INTO ttn_pay (id_vipiski,id_ttnsp,summa) VALUES (999,?,1)", {w});

    // The answer is queued before the call. Refusing the confirmation leaves all five links, the
    // injected one included.
    ui.answerYesNo(false);
    EXPECT_FALSE(DeleteStatement(rctx(admin), out));
    EXPECT_EQ(links().size(), 5);

    // One yes is queued for each of the two deletes that follow.
    ui.answerYesNo(true);
    ui.answerYesNo(true);
    EXPECT_TRUE(DeleteStatement(rctx(admin), out));
    EXPECT_TRUE(DeleteStatement(rctx(admin), in));
    // Only the link held by the other line id 999 survives; the links of both deleted lines are
    // gone.
    EXPECT_EQ(links(), QStringList{QStringLiteral("ttn_pay:%1:999:1.00").arg(w)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM vipiski"), 0);
    // The documents keep the status values they had when paid, although their links are removed.
    EXPECT_EQ(count("SELECT status FROM ttnsp WHERE id=?", {w}), 1);
    EXPECT_EQ(count("SELECT status FROM rashodi WHERE id=?", {e}), 1);
    EXPECT_EQ(count("SELECT status FROM zakazi WHERE id=?", {o}), 3);
    // The confirmation names each linked document with its number, date and amount.
    const QString asked = ui.log.at(ui.log.size() - 2);
    EXPECT_TRUE(asked.contains("ТТН/ТН 77 от 01.04.2024 (100,00)")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Счёт №р1 от 01.03.2024 (50,00)")) << asked.toStdString();
}

TEST_F(StatementRegister, ADeleteFailingAfterTheLinksLeavesLineAndLinks)
{
    const int k = client("ООО Покупатель", 190000001);
    const int v = line(2, "100.00", QDate(2024, 4, 2), k, 190000001);
    ASSERT_TRUE(PayInvoice(ctx(admin), invoice(k, "60.00"), v).paid);
    // The trigger makes the row delete fail after the command has started on the links. The checks
    // that follow show both the line and its link are still there, so links and line are removed
    // together or not at all.
    db().exec("CREATE TRIGGER no_delete BEFORE DELETE ON vipiski FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='диск отказал'");
    ui.answerYesNo(true);
    EXPECT_FALSE(DeleteStatement(rctx(admin), v));
    db().exec("DROP TRIGGER no_delete");
    // The failure is reported through the ui log as an error entry.
    EXPECT_TRUE(ui.log.last().startsWith("error: "));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vipiski WHERE id=?", {v}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM korzina_pay WHERE id_vipiski=?", {v}), 1);
}

} // namespace
