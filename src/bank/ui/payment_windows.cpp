/*
 * Joins the statement register window to the payment commands of the other windows and to the
 * shared list window. The constructor creates the register form, hands it the client picker and
 * the import callback, and gives the list's "err" mode an action. That action sends rows naming a
 * statement problem to the register and other rows to the warehouse. A manual payment goes through
 * pay: the register opens as a picker in the payment's direction, the payment function runs on the
 * picked line, and any unsold goods are listed. An automatic run goes through show, which fills
 * the list with the run's rows and reports unsold goods in a message.
 */
#include "bank/ui/payment_windows.h"

#include "bank/payment_texts.h"
#include "bank/ui/vipiski_form.h"
#include "core/interaction.h"
#include "db/consistency_texts.h"
#include "shell/ui/list_window.h"

PaymentWindows::PaymentWindows(Database& db, const Session& session, const Clock& serverClock, Interaction& ui,
                               Settings& settings, QWidget* parent, Links links)
    : db_(db), session_(session), clock_(serverClock), ui_(ui), links_(std::move(links)),
      form_(std::make_unique<TVipiskiForm>(db, session, serverClock, ui, settings, parent))
{
    form_->pickClient = links_.pickClient;
    form_->importStatements = links_.importStatements;
    // The action is installed only when a list window was supplied; without one, err rows have no
    // action, and showUnsold and show return at once.
    if (links_.list)
        links_.list->setModeAction(ErrorListMode, [this](TFSpis& list, int row) {
            // Cells are read by position, matching the three columns that showUnsold and show add:
            // the id in 0, the kind or name in 1, the text in 2.
            const QString name = list.cell(row, 1), explanation = list.cell(row, 2);
            const int id = list.cell(row, 0).toInt();
            const auto isStatement = [](const QString& t) {
                return t == ConsistencyText::DuplicateStatementName || t == ConsistencyText::StatementOfClientName;
            };
            // A consistency row whose name or explanation is a duplicate-statement or
            // statement-of-client text treats its id as a statement id and moves the register onto
            // that line. Any other row with a nonzero id is taken as a goods id.
            if (isStatement(name) || isStatement(explanation)) {
                form_->showOnLine(id);
                return;
            }
            if (links_.showGoods && id != 0)
                links_.showGoods(id);
        });
}

PaymentWindows::~PaymentWindows() = default;

PaymentContext PaymentWindows::ctx()
{
    return PaymentContext{db_, session_, clock_, ui_};
}

bool PaymentWindows::pay(int view, const std::function<PayResult(PaymentContext, int line)>& work)
{
    // Returns false without calling work when picking was cancelled or no line was chosen.
    const std::optional<int> line = form_->pickLine(view);
    if (!line)
        return false;
    const PayResult r = work(ctx(), *line);
    if (!r.unsold.isEmpty()) {
        // Manual payments have no basket, so each unsold line is paired with 0 and showUnsold
        // writes its text without the invoice prefix.
        QList<std::pair<int, UnsoldLine>> lines;
        for (const UnsoldLine& u : r.unsold)
            lines.append({0, u});
        showUnsold(lines);
    }
    // Unsold goods are listed even when the result says nothing was paid.
    return r.paid;
}

bool PaymentWindows::payWaybill(int id)
{
    // Waybills and expenses pick from view 0, the expenses; invoices and orders pick from view 1,
    // the incomes. An id of 0 returns false before the register opens.
    return id != 0 && pay(0, [id](PaymentContext c, int line) { return PayWaybill(c, id, line); });
}

bool PaymentWindows::payInvoice(int id)
{
    return id != 0 && pay(1, [id](PaymentContext c, int line) { return PayInvoice(c, id, line); });
}

bool PaymentWindows::payOrder(int id)
{
    return id != 0 && pay(1, [id](PaymentContext c, int line) { return PayOrder(c, id, line); });
}

bool PaymentWindows::payExpense(int id)
{
    return id != 0 && pay(0, [id](PaymentContext c, int line) { return PayExpense(c, id, line); });
}

void PaymentWindows::showUnsold(const QList<std::pair<int, UnsoldLine>>& lines)
{
    if (!links_.list)
        return;
    TFSpis& list = *links_.list;
    // The list's earlier contents are replaced. The first cell is the goods id, which the err
    // action passes to showGoods; with basket 5 the text gets the prefix "Счёт №5: ".
    list.clear();
    list.setMode(ErrorListMode);
    for (const auto& [basket, line] : lines)
        list.addRow({QString::number(line.goodsId), PaymentText::UnsoldKind,
                     basket ? QStringLiteral("Счёт №%1: ").arg(basket) + line.text : line.text});
    list.fitColumns();
    list.show();
    list.raise();
}

bool PaymentWindows::show(const AutoPayResult& r)
{
    // Nothing is listed when the run reported an error, produced no rows, or no list exists, and
    // the unsold goods of such a run are not shown here either.
    if (!r.error.isEmpty() || r.rows.isEmpty() || !links_.list)
        return false;
    TFSpis& list = *links_.list;
    list.clear();
    // The list takes the run's own mode, so a handler that setOpenAction registered for that mode
    // decides what choosing a row does.
    list.setMode(r.mode);
    for (const AutoPayRow& row : r.rows)
        list.addRow({QString::number(row.id), row.kind, row.text});
    list.fitColumns();
    list.show();
    list.raise();
    if (!r.unsold.isEmpty()) {
        QStringList lines;
        for (const auto& [basket, line] : r.unsold)
            lines << PaymentText::UnsoldLineText(basket, line.goodsId, line.text);
        ui_.information(PaymentText::Caption, PaymentText::UnsoldAfterRun(lines));
    }
    return true;
}

bool PaymentWindows::autoPayWaybills(int year)
{
    return show(AutoPayWaybills(ctx(), year));
}

bool PaymentWindows::autoPayInvoices(int year)
{
    const AutoPayResult r = AutoPayInvoices(ctx(), year);
    const bool listed = show(r);
    // When show listed nothing, the invoice run's unsold goods still reach the list through
    // showUnsold; when it did list rows, they were already shown in the message box.
    if (!r.unsold.isEmpty() && !listed)
        showUnsold(r.unsold);
    return listed;
}

bool PaymentWindows::autoPayOrders()
{
    return show(AutoPayOrders(ctx()));
}

bool PaymentWindows::autoPayExpenses(int year)
{
    return show(AutoPayExpenses(ctx(), year));
}

void PaymentWindows::setOpenAction(const QString& mode, std::function<void(int id)> open)
{
    if (!links_.list)
        return;
    // The handler is copied into the row action. A row whose first cell is not a nonzero integer
    // is ignored, because toInt gives 0 for text it cannot read.
    links_.list->setModeAction(mode, [open](TFSpis& list, int row) {
        const int id = list.cell(row, 0).toInt();
        if (id != 0 && open)
            open(id);
    });
}
