/*
 * Reads, checks, saves and deletes counterparties in the klients table, and shapes their
 * requisites for printed documents. The lookups return an empty value for id 0 or a missing row.
 * SaveClient runs its rights checks, then its field checks, and then the locked UNP check and the
 * write inside one RunInTransaction call. DeleteClient asks for confirmation, locks the row,
 * refuses while ClientDependents finds references, and removes the counterparty's works with it.
 * Every refusal is shown through Interaction under the register's caption, and ShortName supplies
 * the short names documents print.
 */
#include "counterparties/clients.h"

#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/texts.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "core/rights.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// The columns of a ClientRecord, in the order the SELECTs below name them.
const QString kClientColumns = QStringLiteral(
    "id, type_client, sex, fio, doljn, organization, rashet, unn, bic, okpo, adres, phone, bank, dopinf, naosnovanii");

QString text(const QSqlQuery& q, int column)
{
    return q.value(column).toString();
}

bool isBlank(QChar c)
{
    // An ordinary space, a no-break space (U+00A0) and a narrow no-break space (U+202F) all count
    // as blanks, and NormalizeBankCode drops each of them.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// A UNP as the tax authority issues it: nine digits, the first not 0.
bool isNineDigitUnp(qint64 unp)
{
    // An inclusive range check: an eight-digit value such as 12345678 fails, and so does
    // 1000000000.
    return unp >= 100000000 && unp <= 999999999;
}

void refuse(Interaction& ui, const QString& message)
{
    // Every refusal goes through this helper as an information box under the register's caption.
    ui.information(ClientText::RegisterCaption, message);
}

// The first field longer than its column, as a refusal text; empty when all fit.
QString lengthRefusal(const ClientRecord& r)
{
    // The fields refer to the record's own strings; the array lives only during this call.
    struct Field {
        const QString& name;
        const QString& value;
        int limit;
    };
    const Field fields[] = {
        {ClientText::FieldFio, r.fio, ClientFieldLimit::Text},
        {ClientText::FieldDoljn, r.doljn, ClientFieldLimit::Text},
        {ClientText::FieldOrganization, r.organization, ClientFieldLimit::Text},
        {ClientText::FieldAccount, r.rashet, ClientFieldLimit::Account},
        {ClientText::FieldUnp, r.unn, ClientFieldLimit::Unp},
        {ClientText::FieldBic, r.bic, ClientFieldLimit::Bic},
        {ClientText::FieldOkpo, r.okpo, ClientFieldLimit::Okpo},
        {ClientText::FieldAddress, r.adres, ClientFieldLimit::Text},
        {ClientText::FieldPhone, r.phone, ClientFieldLimit::Phone},
        {ClientText::FieldBank, r.bank, ClientFieldLimit::Text},
        {ClientText::FieldNote, r.dopinf, ClientFieldLimit::Text},
        {ClientText::FieldBasis, r.naosnovanii, ClientFieldLimit::Text},
    };
    // Fields are checked in array order, so only the first over-long field is reported. size()
    // counts UTF-16 code units.
    for (const Field& f : fields)
        if (f.value.size() > f.limit)
            return ClientText::FieldTooLong(f.name, f.limit);
    return {};
}

} // namespace

QString ShortName(const QString& fio)
{
    // simplified() trims the name and collapses inner runs of whitespace to single spaces, so the
    // first blank found ends the surname.
    const QString name = fio.simplified();
    const int blank = name.indexOf(u' ');
    // A single character, or a name with no blank, is returned simplified but otherwise whole.
    if (name.size() <= 1 || blank < 0)
        return name;
    const QString surname = name.left(blank);
    const QString rest = name.mid(blank + 1);
    // A rest of up to five characters, such as "И.И." with four, is taken to be initials already.
    if (rest.size() <= 5)
        return surname + u' ' + rest;
    // Example: for "Петров Сергей" the rest "Сергей" has six characters and no blank, so only its
    // first letter is kept, giving "Петров С".
    QString initials(rest.at(0));
    const int next = rest.indexOf(u' ');
    // The second initial is the character after the first blank in the rest. The bound check keeps
    // at() inside the string.
    if (next >= 0 && next + 1 < rest.size())
        initials += rest.at(next + 1);
    return surname + u' ' + initials;
}

QString NormalizeBankCode(const QString& text)
{
    // Cyrillic capitals whose shape is a Latin capital (І is the Belarusian one).
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТУХІ");
    static const QString latin = QStringLiteral("ABEKMHOPCTYXI");
    QString out;
    out.reserve(text.size());
    // Upper-casing comes first, so a lower-case Cyrillic letter such as "а" becomes "А" and then
    // maps to the Latin "A".
    for (const QChar c : text.toUpper()) {
        if (isBlank(c))
            continue;
        const int i = cyrillic.indexOf(c);
        // Characters with no look-alike, such as '-', pass through unchanged for IsBankCode to
        // refuse.
        out += i >= 0 ? latin.at(i) : c;
    }
    return out;
}

bool IsBankCode(const QString& normalized)
{
    // An empty text passes, so SaveClient accepts an empty account or BIC.
    for (const QChar c : normalized)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

QString ClientDisplayName(Database& db, int id)
{
    if (id == 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT organization, fio FROM klients WHERE id=?"), {id});
    if (!q.next())
        return {};
    const QString organization = text(q, 0);
    // An empty organization falls back to the fio. A NULL column also reads as an empty text here.
    return organization.isEmpty() ? text(q, 1) : organization;
}

QString ClientPhone(Database& db, int id)
{
    if (id == 0)
        return {};
    return db.scalar(QStringLiteral("SELECT phone FROM klients WHERE id=?"), {id}).toString();
}

int ClientType(Database& db, int id)
{
    if (id == 0)
        return 0;
    return db.scalar(QStringLiteral("SELECT type_client FROM klients WHERE id=?"), {id}).toInt();
}

int OrderClientType(Database& db, int orderId)
{
    if (orderId == 0)
        return 0;
    // A subquery is used rather than a join, so an order whose client row is missing still gives a
    // row, with NULL, which toInt reads as 0.
    return db
        .scalar(QStringLiteral("SELECT (SELECT type_client FROM klients WHERE klients.id=zakazi.id_klients) "
                               "FROM zakazi WHERE zakazi.id=?"),
                {orderId})
        .toInt();
}

int FindClientByUnp(Database& db, qint64 unp)
{
    if (unp == 0)
        return 0;
    // When several rows share a UNP, ORDER BY id with LIMIT 1 picks the lowest id.
    return db.scalar(QStringLiteral("SELECT id FROM klients WHERE unn=? ORDER BY id LIMIT 1"), {unp}).toInt();
}

namespace {

// readRequisites reads these columns by their offset, so their order must match it.
const QString kRequisiteColumns =
    QStringLiteral("fio, organization, adres, rashet, bic, phone, bank, doljn, naosnovanii, okpo, unn, sex");

// `first` is the column holding fio. The single lookup passes 0; the batch query passes 1 because
// id comes before the requisites.
TKlientINFO readRequisites(const QSqlQuery& q, int first)
{
    TKlientINFO info;
    info.fio = text(q, first + 0);
    // finic is not stored; it is worked out from the fio each time the requisites are read.
    info.finic = ShortName(info.fio);
    info.organiz = text(q, first + 1);
    info.adres = text(q, first + 2);
    info.raschet = text(q, first + 3);
    info.bic = text(q, first + 4);
    info.phone = text(q, first + 5);
    info.bank = text(q, first + 6);
    info.doljn = text(q, first + 7);
    info.naosnov = text(q, first + 8);
    info.okpo = text(q, first + 9);
    info.unp = q.value(first + 10).toLongLong();
    // sex is narrowed to 8 bits.
    info.sex = quint8(q.value(first + 11).toUInt());
    return info;
}

} // namespace

TKlientINFO ClientRequisites(Database& db, int id)
{
    if (id == 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kRequisiteColumns + QStringLiteral(" FROM klients WHERE id=?"), {id});
    if (!q.next())
        return {};
    return readRequisites(q, 0);
}

QHash<int, TKlientINFO> ClientRequisites(Database& db, QList<int> ids)
{
    // Sorting, unique and removeAll leave each id once and drop 0, so no id is bound twice.
    // Example: {5, 0, 5, 3} becomes {3, 5}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.removeAll(0);
    QHash<int, TKlientINFO> found;
    // Bound in slices, so that a long period never builds one huge statement.
    constexpr qsizetype Slice = 500;
    // Example: 1200 distinct ids run three statements, with 500, 500 and 200 placeholders.
    for (qsizetype from = 0; from < ids.size(); from += Slice) {
        const QList<int> part = ids.mid(from, Slice);
        QStringList marks;
        QVariantList params;
        for (const int id : part) {
            marks << QStringLiteral("?");
            params << id;
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, ") + kRequisiteColumns
                                  + QStringLiteral(" FROM klients WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))),
                              params);
        while (q.next())
            found.insert(q.value(0).toInt(), readRequisites(q, 1));
    }
    return found;
}

QString ClientDisplayName(const TKlientINFO& info)
{
    return info.organiz.isEmpty() ? info.fio : info.organiz;
}

std::optional<ClientRecord> LoadClient(Database& db, int id)
{
    if (id == 0)
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kClientColumns + QStringLiteral(" FROM klients WHERE id=?"), {id});
    if (!q.next())
        return std::nullopt;
    ClientRecord r;
    r.id = q.value(0).toInt();
    r.typeClient = q.value(1).toInt();
    r.sex = q.value(2).toInt();
    r.fio = text(q, 3);
    r.doljn = text(q, 4);
    r.organization = text(q, 5);
    r.rashet = text(q, 6);
    const qint64 unn = q.value(7).toLongLong();
    // A NULL UNP reads as 0 and shows as the text "0"; any other value shows as its digits.
    r.unn = unn == 0 ? QStringLiteral("0") : QString::number(unn);
    r.bic = text(q, 8);
    r.okpo = text(q, 9);
    r.adres = text(q, 10);
    r.phone = text(q, 11);
    r.bank = text(q, 12);
    r.dopinf = text(q, 13);
    r.naosnovanii = text(q, 14);
    return r;
}

ClientSaveResult SaveClient(Database& db, const Session& session, Interaction& ui, const ClientRecord& record)
{
    ClientSaveResult result;
    // The rights checks run first, and each one returns with rightsGranted still false.
    if (IsTrainee(session)) {
        refuse(ui, RightsText::TraineeNoChange);
        return result;
    }
    // Id 1 is refused for every non-administrator, before the group check.
    if (record.id == OwnClientId && !session.AdminMode) {
        refuse(ui, ClientText::OwnRequisitesAdminOnly);
        return result;
    }
    // Groups are compared by number: Seller (2) and Trainee (3) are refused, which leaves Admin
    // (0) and Chief (1).
    if (session.CurrentUserGroup >= GroupSeller) {
        refuse(ui, RightsText::AdminOrChiefClients);
        return result;
    }
    // From here on, any refusal reports rightsGranted as true, so the caller can tell a data
    // refusal from a rights refusal.
    result.rightsGranted = true;

    if (record.fio.trimmed().isEmpty() || record.phone.trimmed().isEmpty()) {
        refuse(ui, ClientText::NameAndPhoneRequired);
        return result;
    }
    // The typed UNP is parsed once; 0 means there is none. Every later check, and the write, use
    // this number.
    const qint64 unp = ParseInteger(record.unn);
    // Any typeClient other than ClientLegal is saved as ClientPrivate.
    const int type = record.typeClient == ClientLegal ? ClientLegal : ClientPrivate;
    if (type == ClientLegal && unp == 0) {
        refuse(ui, ClientText::UnpRequired);
        return result;
    }
    // The column holds a 32-bit number and documents print nine digits: anything else
    // would be refused by the server or printed wrong.
    if (unp != 0 && !isNineDigitUnp(unp)) {
        refuse(ui, ClientText::UnpNineDigits);
        return result;
    }
    // Lengths are checked on the text as typed, before normalization.
    if (const QString tooLong = lengthRefusal(record); !tooLong.isEmpty()) {
        refuse(ui, tooLong);
        return result;
    }
    // Normalization drops blanks, but upper-casing can change a text's length, so the normalized
    // account and BIC are checked against their widths again.
    const QString account = NormalizeBankCode(record.rashet);
    const QString bic = NormalizeBankCode(record.bic);
    if (!IsBankCode(account) || account.size() > ClientFieldLimit::Account) {
        refuse(ui, ClientText::LatinOnly(ClientText::FieldAccount));
        return result;
    }
    if (!IsBankCode(bic) || bic.size() > ClientFieldLimit::Bic) {
        refuse(ui, ClientText::LatinOnly(ClientText::FieldBic));
        return result;
    }

    // The order matches the column lists of both the UPDATE and the INSERT. The normalized account
    // and BIC and the parsed UNP are written, not the typed text.
    const QVariantList values = {record.fio,   type,         record.sex,  record.doljn, record.organization,
                                 account,      unp,          bic,         record.okpo,  record.adres,
                                 record.phone, record.bank,  record.dopinf, record.naosnovanii};
    enum class Outcome { Saved, Duplicate, Gone };
    Outcome outcome = Outcome::Saved;
    int savedId = record.id;
    // The body sets outcome back to Saved at its start, so each run of it begins from the same
    // state.
    RunInTransaction(db, [&] {
        outcome = Outcome::Saved;
        // An existing row is locked first. If another workstation has deleted it, nothing is
        // written and ClientGone is shown.
        if (record.id != 0
            && !db.scalar(QStringLiteral("SELECT id FROM klients WHERE id=? FOR UPDATE"), {record.id}).isValid()) {
            outcome = Outcome::Gone;
            return;
        }
        // A locking read: it waits for another workstation's uncommitted row with the same
        // UNP, and the gap lock it takes keeps a concurrent insert of that UNP out.
        if (unp != 0
            && db.scalar(QStringLiteral("SELECT id FROM klients WHERE unn=? AND id<>? ORDER BY id LIMIT 1 FOR UPDATE"),
                         {unp, record.id})
                   .isValid()) {
            // The id<>? condition leaves the record's own row out; for a new record, id 0 excludes
            // nothing.
            outcome = Outcome::Duplicate;
            return;
        }
        if (record.id != 0) {
            QVariantList params = values;
            params << record.id;
            db.execute(QStringLiteral("UPDATE klients SET fio=?, type_client=?, sex=?, doljn=?, organization=?, "
                                      "rashet=?, unn=?, bic=?, okpo=?, adres=?, phone=?, bank=?, dopinf=?, "
                                      "naosnovanii=? WHERE id=?"),
                       params);
        } else {
            // insert's result is narrowed to int and becomes the id reported for a new row.
            savedId = int(db.insert(QStringLiteral("INSERT INTO klients (fio, type_client, sex, doljn, organization, "
                                                   "rashet, unn, bic, okpo, adres, phone, bank, dopinf, naosnovanii) "
                                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                    values));
        }
    });
    // Refusals are shown only after the transaction has ended, so no message box waits while rows
    // are locked.
    switch (outcome) {
    case Outcome::Duplicate:
        refuse(ui, ClientText::UnpTaken(QString::number(unp)));
        return result;
    case Outcome::Gone:
        refuse(ui, ClientText::ClientGone);
        return result;
    case Outcome::Saved:
        break;
    }
    // For an update this is the record's own id; for an insert it is the new row's id.
    result.id = savedId;
    return result;
}

QStringList ClientDependents(Database& db, int id)
{
    // Reads one row of six counts, each binding the same id. Their order must match the names
    // array below.
    QSqlQuery q = db.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM ttnsp WHERE id_klients=?), "
                                         "(SELECT COUNT(*) FROM korzsp WHERE id_klients=?), "
                                         "(SELECT COUNT(*) FROM zakazi WHERE id_klients=?), "
                                         "(SELECT COUNT(*) FROM rashodi WHERE id_klients=?), "
                                         "(SELECT COUNT(*) FROM vipiski WHERE id_klients=?), "
                                         "(SELECT COUNT(*) FROM discount_card WHERE id_klients=?)"),
                          {id, id, id, id, id, id});
    // An aggregate query without GROUP BY always yields one row, so the result of next() is not
    // checked.
    q.next();
    const QString* const names[] = {&ClientText::HasWaybills, &ClientText::HasBaskets,    &ClientText::HasOrders,
                                    &ClientText::HasExpenses, &ClientText::HasStatements, &ClientText::HasCards};
    QStringList out;
    // Only kinds with a nonzero count are listed, each as "name: count", for example three orders
    // give the HasOrders text followed by ": 3".
    for (int i = 0; i < 6; ++i) {
        const qint64 n = q.value(i).toLongLong();
        if (n > 0)
            out << QStringLiteral("%1: %2").arg(*names[i]).arg(n);
    }
    return out;
}

bool DeleteClient(Database& db, const Session& session, Interaction& ui, int id)
{
    // Id 0 returns false without any message.
    if (id == 0)
        return false;
    if (!session.AdminMode) {
        refuse(ui, RightsText::AdminOnlyCounterparty);
        return false;
    }
    // The confirmation is asked before the id-1 check, so deleting id 1 is refused only after the
    // user agrees.
    if (!ui.question(ClientText::DeleteConfirm).accepted)
        return false;
    if (id == OwnClientId) {
        refuse(ui, RightsText::ProtectedUser);
        return false;
    }
    QStringList blockers;
    bool deleted = false;
    RunInTransaction(db, [&] {
        deleted = false;
        // Locks the row. If it is already gone, nothing is deleted and false is returned without a
        // message.
        if (!db.scalar(QStringLiteral("SELECT id FROM klients WHERE id=? FOR UPDATE"), {id}).isValid())
            return;
        // Dependents are counted inside the transaction, after the lock is taken.
        blockers = ClientDependents(db, id);
        if (!blockers.isEmpty())
            return;
        // ClientDependents does not count works (rabota), so they never block a deletion. They are
        // deleted before the counterparty's row.
        db.execute(QStringLiteral("DELETE FROM rabota WHERE id_klients=?"), {id});
        db.execute(QStringLiteral("DELETE FROM klients WHERE id=?"), {id});
        deleted = true;
    });
    // blockers is filled inside the transaction and shown only after it has ended.
    if (!blockers.isEmpty())
        refuse(ui, ClientText::DeleteRefusedHead + u'\n' + blockers.join(u'\n'));
    return deleted;
}
