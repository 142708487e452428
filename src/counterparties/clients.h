#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
class Interaction;
struct Session;

// klients.type_client
enum ClientKind : int {
    ClientPrivate = 1, // "Физическое лицо"
    ClientLegal = 2,   // "Юридическое лицо"
};

// The id of the business itself: its requisites head every document.
inline constexpr int OwnClientId = 1;

// Widths of the klients columns; the form never lets more be typed.
namespace ClientFieldLimit {
inline constexpr int Text = 255;
inline constexpr int Account = 30;
inline constexpr int Bic = 15;
inline constexpr int Okpo = 15;
inline constexpr int Phone = 100;
inline constexpr int Unp = 15; // typed text, blanks included
} // namespace ClientFieldLimit

// The requisites of one counterparty as documents print them.
struct TKlientINFO {
    QString fio;
    QString finic;   // short name, see ShortName
    QString organiz;
    QString adres;
    QString raschet;
    QString bic;
    QString phone;
    QString bank;
    QString doljn;
    QString naosnov;
    QString okpo;
    qint64 unp = 0;
    quint8 sex = 0;
};

// One counterparty as the register's form holds it. `unn` is the text as typed.
struct ClientRecord {
    int id = 0; // 0: not saved yet
    int typeClient = ClientPrivate;
    int sex = 1; // 0 "Ж", 1 "М"
    QString fio;
    QString doljn;
    QString organization;
    QString rashet;
    QString unn;
    QString bic;
    QString okpo;
    QString adres;
    QString phone;
    QString bank;
    QString dopinf;
    QString naosnovanii;

    bool operator==(const ClientRecord&) const = default;
};

// "Иванов Иван Иванович" -> "Иванов ИИ"; "Иванов И.И." stays whole; a name without a
// blank, or of one character, is returned as it is.
QString ShortName(const QString& fio);

// Account and BIC: upper case, blanks dropped, Cyrillic letters that look like Latin ones
// (typed with the wrong keyboard layout) replaced by those. Other characters are kept, so
// that the save check can refuse them.
QString NormalizeBankCode(const QString& text);
bool IsBankCode(const QString& normalized); // only A-Z and 0-9

// Lookups by id: an empty text or 0 for id 0 or a missing row. A failing query throws DbError.
QString ClientDisplayName(Database& db, int id); // organization, or fio when it is empty
QString ClientPhone(Database& db, int id);
int ClientType(Database& db, int id);
int OrderClientType(Database& db, int orderId);
int FindClientByUnp(Database& db, qint64 unp); // the lowest id holding it
// A fresh record each call; empty for id 0 or a missing row.
TKlientINFO ClientRequisites(Database& db, int id);
// The requisites of many counterparties in one read; missing ids (and 0) are absent.
QHash<int, TKlientINFO> ClientRequisites(Database& db, QList<int> ids);
// The display name of read requisites: organization, or fio when it is empty.
QString ClientDisplayName(const TKlientINFO& info);

// The row of `id`; nullopt when there is none.
std::optional<ClientRecord> LoadClient(Database& db, int id);

struct ClientSaveResult {
    int id = 0;                 // the saved row; 0 when refused
    bool rightsGranted = false; // the user may change counterparties (the rights checks passed)
};

// Checks and writes the form: the refusals in their order, each shown as a message box
// with nothing written; a new row when record.id is 0. The UNP check and the write run
// in one transaction, so two workstations saving one UNP end with one counterparty.
// A failing statement throws DbError with nothing written.
ClientSaveResult SaveClient(Database& db, const Session& session, Interaction& ui, const ClientRecord& record);

// What still refers to the counterparty; empty when nothing blocks deleting it.
QStringList ClientDependents(Database& db, int id);

// Deletes the counterparty (administrator only; asks first; never id 1). Refused, with
// the list of what it still has, while waybills, baskets, orders, expenses, statement
// lines or discount cards refer to it; otherwise its works go with it in one transaction.
// True when deleted.
bool DeleteClient(Database& db, const Session& session, Interaction& ui, int id);
