/*
 * Implements torvctl autopay: parses a document kind and an optional year, runs the matching
 * automatic-payment routine in an administrator session, and prints its rows and totals. The
 * overload taking a program folder loads settings, connects, and hands a ServerClock to the other
 * overload, which does all the work and can be driven with any database and clock.
 */
#include "app/ctl_autopay.h"
#include "app/ctl_common.h"

#include "bank/payment_texts.h"
#include "bank/payments.h"
#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/server_clock.h"
#include "shell/settings.h"

#include <QDate>
#include <QTextStream>

namespace {

const char* const kUsage = "Использование: torvctl autopay waybills|invoices|orders|expenses [--year ГГГГ]\n";

} // namespace

int CtlAutoPay(Database& db, const Clock& serverClock, const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString kind;
    int year = 0;
    // The first bare word is the kind and "--year" takes the next word; a second bare word, any
    // other "--" word, or "--year" as the last word is rejected with status 2.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--year") && i + 1 < args.size()) {
            bool ok = false;
            year = args.at(++i).toInt(&ok);
            if (!ok || year < 2000 || year > 3000) {
                err << "Год должен быть от 2000 до 3000: " << args.at(i) << '\n';
                return 2;
            }
        } else if (kind.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            kind = a;
        } else {
            err << "Неизвестный параметр: " << a << '\n' << kUsage;
            return 2;
        }
    }
    const QStringList kinds = {QStringLiteral("waybills"), QStringLiteral("invoices"), QStringLiteral("orders"),
                               QStringLiteral("expenses")};
    // Also catches a missing kind, since the empty string is not in the list.
    if (!kinds.contains(kind)) {
        err << kUsage;
        return 2;
    }
    Session session; // the run asks for no rights: the console is an administrator's
    session.CurrentUserId = 1;
    session.CurrentUserGroup = GroupAdmin;
    session.AdminMode = true;
    session.DbConnection = &db;
    StreamInteraction console(out, err);
    PaymentContext c{db, session, serverClock, console};
    try {
        // Only when no year was given is the server asked for today, and that query can throw
        // DbError.
        if (year == 0)
            year = serverClock.today().year();
    } catch (const DbError& e) {
        err << e.text() << '\n';
        return 1;
    }
    AutoPayResult r;
    // Orders are the only kind run without a year.
    if (kind == kinds[0])
        r = AutoPayWaybills(c, year);
    else if (kind == kinds[1])
        r = AutoPayInvoices(c, year);
    else if (kind == kinds[2])
        r = AutoPayOrders(c);
    else
        r = AutoPayExpenses(c, year);
    // An error returns 1 without printing rows, unsold lines or totals.
    if (!r.error.isEmpty())
        return 1;
    for (const AutoPayRow& row : r.rows)
        out << row.id << '\t' << row.kind << '\t' << row.text << '\n';
    // Basket lines that could not be sold go to the error stream, one text each.
    for (const auto& [basket, line] : r.unsold)
        err << PaymentText::UnsoldLineText(basket, line.goodsId, line.text) << '\n';
    out << "Документов: " << r.candidates << ", связей с платёжками: " << r.links << ", оплачено полностью: "
        << r.fullyPaid << '\n';
    return 0;
}

int CtlAutoPay(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err)
{
    Settings settings;
    settings.load(programFolder, QDate::currentDate());
    QString error;
    std::unique_ptr<Database> db = ConnectDatabase(settings.sqlSettings(), &error);
    if (!db) {
        err << "Нет соединения с базой: " << error << '\n';
        return 1;
    }
    ServerClock clock(*db);
    return CtlAutoPay(*db, clock, args, out, err);
}
