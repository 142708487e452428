#pragma once

#include "bank/payments.h"

#include <QString>
#include <functional>
#include <memory>

class Clock;
class Database;
class Interaction;
class Settings;
class TFSpis;
class TVipiskiForm;
struct Session;

// The register "Платёжки" of one logged-in session and the payment commands of the other
// windows: each manual payment opens the register as a picker, each automatic run shows
// what it did in the shared list window.
class PaymentWindows {
public:
    struct Links {
        TFSpis* list = nullptr;
        std::function<std::optional<int>(int preselect)> pickClient; // "Юрлица"
        std::function<void()> importStatements;
        // "err": a goods row opens the warehouse tab on that goods id.
        std::function<void(int goodsId)> showGoods;
    };
    PaymentWindows(Database& db, const Session& session, const Clock& serverClock, Interaction& ui, Settings& settings,
                   QWidget* parent, Links links);
    ~PaymentWindows();

    TVipiskiForm* form() const { return form_.get(); }

    // The manual payments: the register picks the line; true when something was paid.
    bool payWaybill(int id);
    bool payInvoice(int id);
    bool payOrder(int id);
    bool payExpense(int id);

    // The automatic runs; the list window shows the result. True when it listed rows.
    bool autoPayWaybills(int year);
    bool autoPayInvoices(int year);
    bool autoPayOrders();
    bool autoPayExpenses(int year);

    // What choosing a row of the list does in the runs' modes (set by the program).
    void setOpenAction(const QString& mode, std::function<void(int id)> open);

private:
    bool pay(int view, const std::function<PayResult(PaymentContext, int line)>& work);
    bool show(const AutoPayResult& r);
    void showUnsold(const QList<std::pair<int, UnsoldLine>>& lines);
    PaymentContext ctx();

    Database& db_;
    const Session& session_;
    const Clock& clock_;
    Interaction& ui_;
    Links links_;
    std::unique_ptr<TVipiskiForm> form_;
};

// The mode of the list window that lists errors (of a sale, of the consistency check).
inline const QString ErrorListMode = QStringLiteral("err");
