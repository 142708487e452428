/*
 * Carries out a currency denomination by dividing the money columns listed in DividedTables by one
 * whole-number divisor. Denominate asks for the divisor, parses it with DenominationDivisor and
 * checks the role. It then calls DivideAmounts, which issues one UPDATE per table inside
 * RunInTransaction.
 */
#include "db/maintenance.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/texts.h"
#include "core/rights.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

struct DividedTable {
    const char* table;
    QStringList columns;
};

// The amounts a denomination divides. Stored totals (waybills, baskets, orders), the
// cash book, taxes paid, salaries of `users`, warehouse bonuses and the social-fund
// figure of payroll keep their values.
const QList<DividedTable>& DividedTables()
{
    // Built once, on first use; table and column names come only from here, which is why they can
    // go into SQL text.
    static const QList<DividedTable> tables = {
        {"ttn", {"stoim", "cena"}},
        {"vipiski", {"summa"}},
        {"client_shops", {"summ", "skidka"}},
        {"uslugi", {"cena"}},
        {"rashodi", {"summa"}},
        {"korzina", {"cena"}},
        {"korzina_pay", {"summa"}},
        {"ttn_pay", {"summa"}},
        {"zakazi_pay", {"summa"}},
        {"rashodi_pay", {"summa"}},
        {"kn_tov", {"oplata", "dohod", "rashod"}},
        {"rabota", {"stoim"}},
        {"zarplata",
         {"summa", "standart_vichit", "social_vichit", "bolnichn", "otpysk", "oklad", "nalog", "pens", "uderjano"}},
    };
    return tables;
}

} // namespace

qint64 DenominationDivisor(const QString& text)
{
    QString t = text;
    // Only the ordinary space is removed, so "1 000" gives 1000, while a tab or a minus sign fails
    // the digit test and gives 0.
    t.remove(u' ');
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(t).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // toLongLong fails past the qint64 range, so an over-long number also gives 0, as does "0".
    return ok && value > 0 ? value : 0;
}

void DivideAmounts(Database& db, qint64 divisor)
{
    RunInTransaction(db, [&] {
        for (const DividedTable& t : DividedTables()) {
            QStringList sets;
            QVariantList params;
            for (const QString& c : t.columns) {
                // Each column gets its own bound divisor; with 10000, 123456.78 becomes
                // ROUND(12.345678,2) = 12.35.
                sets << QStringLiteral("%1=ROUND(%1/?,2)").arg(c);
                params << divisor;
            }
            // There is no WHERE clause: every row of the table is divided.
            db.exec(QStringLiteral("UPDATE %1 SET %2").arg(QString::fromLatin1(t.table), sets.join(QStringLiteral(", "))),
                    params);
        }
    });
}

DenominateOutcome Denominate(Database& db, const Session& session, Interaction& ui)
{
    const Interaction::Answer answer = ui.question(DbText::DenominateQuestion, QString(), true);
    if (!answer.accepted)
        return DenominateOutcome::Cancelled;
    // An unusable divisor ends as Cancelled, the same as declining.
    const qint64 divisor = DenominationDivisor(answer.input);
    if (divisor <= 0)
        return DenominateOutcome::Cancelled;
    // The role is checked only after the question, so a non-administrator is refused after typing
    // the divisor.
    if (!IsAdmin(session)) {
        ui.information(DbText::CaptionInfo, RightsText::AdminOnly);
        return DenominateOutcome::Refused;
    }
    try {
        DivideAmounts(db, divisor);
    } catch (const DbError& e) {
        AppendLog(session.ProgramFolder, session.CurrentUserName, DbText::LogDenomination, e.text());
        ui.error(DbText::CaptionError, e.text());
        return DenominateOutcome::Failed;
    }
    ui.information(DbText::CaptionInfo, DbText::Done);
    return DenominateOutcome::Done;
}
