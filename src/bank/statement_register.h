#pragma once

#include "core/amount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Clock;
class Database;
class Interaction;
struct Session;

// One row of the register "Платёжки".
struct TVipiskiTable {
    int id = 0;
    qint64 nom = 0;
    Amount summ;
    Amount ostat;      // the remainder
    QString klient;    // the client's organization, or the taxpayer number
    QString kom;
    QString Stat;      // status name
    QString Bank;      // the caption of the client-bank kind
    QDate Mdate;
    int status = 1;
    int clientId = 0;
    qint64 unp = 0;
    int ibs = 1;

    // The column texts: "id", "Номер", "Дата", "Сумма", "Остаток",
    // "(УНП) Плательщик / Получатель", "Назначение", "Статус", "Банк".
    QString text(int column) const;
};
inline constexpr int StatementRegisterColumns = 9;

// How much of a line is used: untouched (white), partly (yellow), wholly (green).
enum class StatementUse { Untouched, Partly, Used };
StatementUse UseOf(const TVipiskiTable& row);

// The register's filter: view 0 "Расходы" (direction 1), 1 "Доходы" (direction 2).
struct StatementFilter {
    int view = 1;
    int year = 0;
    int clientId = 0;      // 0: none
    qint64 unp = 0;        // without a client: the taxpayer number shown in the filter (0: none)
    QString phrase;        // searched literally in the purposes
};

// The lines of the filter, newest first, with their remainders. Throws DbError.
QList<TVipiskiTable> RegisterStatements(Database& db, const StatementFilter& filter);
// One row read again; nullopt when the line is gone. Throws DbError.
std::optional<TVipiskiTable> ReadStatementRow(Database& db, int id);
// Sorts by a column: numbers, dates or texts; ties keep their order.
void SortStatements(QList<TVipiskiTable>& rows, int column, bool ascending);
QString StatementStatusName(int status);

// A document the line paid ("Платёжкой оплачено:").
struct StatementLink {
    QString document; // "Счёт", "Заказ/услуги", "ТТН/ТН"
    QString number;   // "№5 от 01.02.2024", "12-34 от ...", "ТТН-7 от ..."
    Amount amount;
    QString describe() const; // "Счёт №5 от 01.02.2024 (60,00)"
};
struct StatementDetails {
    qint64 unp = 0;
    QString purpose;
    Amount amount;
    qint64 number = 0;
    QDate date;
    QList<StatementLink> links;
};
std::optional<StatementDetails> ReadStatementDetails(Database& db, int id);
QList<StatementLink> StatementLinks(Database& db, int id);

// ---- Commands ----

struct RegisterContext {
    Database& db;
    const Session& session;
    const Clock& serverClock;
    Interaction& ui;
};

// The bottom group's fields as typed.
struct StatementFields {
    QString number;
    QString date;   // dd.mm.yyyy
    QString amount;
    QString unp;
    QString purpose;
};

// "Добавить": a new line typed by hand in the direction of `view`; its id, or 0 when
// refused (a message was shown, nothing written).
int AddStatement(RegisterContext c, int view, const StatementFields& fields);
// "Сохранить". While the line pays documents its amount and date stay.
bool SaveStatement(RegisterContext c, int id, const StatementFields& fields);
// "Присвоить клиента": `pick` asks for the counterparty (nullopt: cancelled, 0: none).
bool AssignStatementClient(RegisterContext c, int id, const std::function<std::optional<int>()>& pick);
// "Отменить клиента"
bool ClearStatementClient(RegisterContext c, int id);
// "Платёжки клиента": the line's client and its filter text (organization, or the
// taxpayer number without one).
struct StatementClientFilter {
    int clientId = 0;
    qint64 unp = 0;
    QString text;
};
std::optional<StatementClientFilter> StatementClient(Database& db, int id);
// "Внереализационный доход" (2, only in the view "Доходы"), "Игнорировать" (0),
// "Отменить статус" (1).
bool SetStatementStatus(RegisterContext c, int id, int view, int status);
// "Сменить тип (перенести в Доход/Расход)": refused while the line pays documents.
bool ChangeStatementType(RegisterContext c, int id, int view);
// "Удалить": asks first (naming the documents it paid); the links, then the line.
bool DeleteStatement(RegisterContext c, int id);

// The "?" text of a view.
QString StatementRegisterHelp(int view, const QString& fsznPercent, const QString& pensionPercent);
