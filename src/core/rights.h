#pragma once

#include "core/session.h"

#include <QDate>
#include <QString>

class Clock;

// Role predicates every guarded operation asks before it changes anything.
bool IsAdmin(const Session& s);
bool IsAdminOrChief(const Session& s);
bool IsTrainee(const Session& s);
// Only an administrator may change data dated outside the current quarter of the
// current year; `today` comes from the database server (ServerClock).
bool InOpenPeriod(const Session& s, const QDate& date, const QDate& today);
bool InOpenPeriod(const Session& s, const QDate& date, const Clock& serverClock);
// The row's seller or owner is the logged-in user (or an administrator is).
bool IsOwnRow(const Session& s, int rowUserId);

// Names of the user groups, index = stored code.
QString UserGroupName(int group);

// Refusal messages shared by several subsystems. A subsystem whose message
// differs keeps its own text in its texts.h.
namespace RightsText {
inline const QString AdminOnly = QStringLiteral("Только для Администратора.");
inline const QString AdminOnlyCounterparty = QStringLiteral("Это может сделать только Администратор");
inline const QString AdminOnlyShort = QStringLiteral("Только Администратор может это.");
inline const QString AdminOrChiefPay = QStringLiteral("Только Администратор или Начальник может оплачивать.");
inline const QString AdminOrChiefDelete = QStringLiteral("Только Администратор или Начальник может удалять данные.");
inline const QString AdminOrChiefEdit = QStringLiteral("Только Администратор или начальник может править это");
inline const QString AdminOrChiefClients = QStringLiteral("Только Администратору или Начальнику разрешено изменять клиентов.");
inline const QString TraineeNoChange = QStringLiteral("Стажеру запрещено изменять данные.");
inline const QString TraineeNoDelete = QStringLiteral("Стажеру запрещено удалять данные.");
inline const QString TraineeNoAdd = QStringLiteral("Стажеру запрещено добавлять данные.");
inline const QString ClosedPeriodEdit = QStringLiteral("Только Администратор может редактировать данные за прошлый (будущий) квартал.");
inline const QString ClosedPeriodCorrect = QStringLiteral("Только Администратор может корректировать данные за прошлый (будущий) квартал.");
inline const QString ClosedPeriodSell = QStringLiteral("Только Администратор может продавать прошлым (будущим) кварталом.");
inline const QString ProtectedUser = QStringLiteral("Нельзя удалять пользователя ID#1");
inline const QString NoWarehouseAccess = QStringLiteral("Вам запрещён доступ на этот склад");
inline const QString Dismissed = QStringLiteral("Вы уволены. В доступе отказано.");
} // namespace RightsText
