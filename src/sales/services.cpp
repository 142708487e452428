/*
 * Searches, saves, adds and deletes rows of the uslugi table. SearchServices matches on the typed
 * text up to " - " and works out each row's bonus from the user's percent. SaveService and
 * AddService both run CheckService, which shows a message and returns nullopt on any refusal, so
 * nothing is written unless it passes. DeleteService refuses trainees and asks before deleting.
 */
#include "sales/services.h"

#include "core/interaction.h"
#include "core/rights.h"
#include "core/session.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "sales/order_texts.h"

QString ServiceSearchKey(const QString& text)
{
    // "Repair - 500" gives "Repair"; text without " - " is used whole.
    const int cut = text.indexOf(QStringLiteral(" - "));
    return cut < 0 ? text : text.left(cut);
}

QList<ServiceRow> SearchServices(Database& db, int userId, const QString& text)
{
    // The bonus is cena times the user's bonus_uslugi percent, rounded to 2 places; with no such
    // user IFNULL gives 0. Example: cena 1000 and 5 percent give 50.00.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id,naim,cena,ROUND(cena*IFNULL((SELECT bonus_uslugi FROM users WHERE id=?),0)/100,2) "
                                         "FROM uslugi WHERE naim LIKE ? ESCAPE '!' ORDER BY naim"),
                          {userId, LikeContains(ServiceSearchKey(text))});
    QList<ServiceRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), AmountValue(q, 2), AmountValue(q, 3)});
    return rows;
}

namespace {

// The checks of a write: a message, or the price to store.
std::optional<Amount> CheckService(const Session& s, Interaction& ui, const QString& name, const QString& priceText,
                                   const QString& traineeText)
{
    // Empty fields are reported before the trainee rule.
    if (name.trimmed().isEmpty() || priceText.trimmed().isEmpty()) {
        ui.information(OrderText::InfoTitle, OrderText::FillAll);
        return std::nullopt;
    }
    if (IsTrainee(s)) {
        ui.information(OrderText::InfoTitle, traineeText);
        return std::nullopt;
    }
    const std::optional<Amount> price = Amount::parse(priceText);
    // The price must lie between 0 and 99999999.99, and a value that RoundHalfUp to two places
    // would change, such as 1.005, is refused.
    if (!price || *price < Amount() || *price > Amount::fromDecimalText(u"99999999.99") || RoundHalfUp(*price, -2) != *price) {
        ui.information(OrderText::InfoTitle, OrderText::BadPrice);
        return std::nullopt;
    }
    if (name.size() > 255) {
        ui.information(OrderText::InfoTitle, OrderText::TooLong);
        return std::nullopt;
    }
    return price;
}

} // namespace

std::optional<int> SaveService(Database& db, const Session& s, Interaction& ui, int id, const QString& name,
                               const QString& priceText)
{
    const std::optional<Amount> price = CheckService(s, ui, name, priceText, RightsText::TraineeNoChange);
    if (!price)
        return std::nullopt;
    // Id 0 inserts a new row and returns its id; any other id is updated and returned unchanged.
    if (id == 0)
        return int(db.insert(QStringLiteral("INSERT INTO uslugi (naim,cena) VALUES (?,?)"), {name, price->toPlainText(2)}));
    db.execute(QStringLiteral("UPDATE uslugi SET naim=?, cena=? WHERE id=?"), {name, price->toPlainText(2), id});
    return id;
}

std::optional<int> AddService(Database& db, const Session& s, Interaction& ui, const QString& name, const QString& priceText)
{
    const std::optional<Amount> price = CheckService(s, ui, name, priceText, RightsText::TraineeNoAdd);
    if (!price)
        return std::nullopt;
    return int(db.insert(QStringLiteral("INSERT INTO uslugi (naim,cena) VALUES (?,?)"), {name, price->toPlainText(2)}));
}

bool DeleteService(Database& db, const Session& s, Interaction& ui, int id)
{
    if (IsTrainee(s)) {
        ui.information(OrderText::InfoTitle, RightsText::TraineeNoDelete);
        return false;
    }
    // Id 0 returns false without asking the question.
    if (id == 0 || !ui.yesNo(OrderText::Attention, OrderText::DeleteServiceQuestion))
        return false;
    db.execute(QStringLiteral("DELETE FROM uslugi WHERE id=?"), {id});
    return true;
}
