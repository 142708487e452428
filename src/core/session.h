#pragma once

#include "core/amount.h"

#include <QDate>
#include <QString>

class Database;

// User groups (users.usergroup).
enum UserGroup : int {
    GroupAdmin = 0,   // "Администратор"
    GroupChief = 1,   // "Начальник"
    GroupSeller = 2,  // "Продавец"
    GroupTrainee = 3, // "Стажер"
};

// The values of one running program and its logged-in user. Passed to logic
// explicitly; windows hold the one instance.
struct Session {
    int CurrentUserId = 0;          // 0 = nobody logged in
    QString CurrentUserName;
    int CurrentUserGroup = GroupTrainee;
    bool AdminMode = false;         // a group-0 user is logged in
    QString ProgramFolder;          // ends with '/'
    int ProgramBuild = 0;
    QDate LastRunDate;
    QString AutoLoginPassword;
    bool UseSystemNotifications = true;
    bool RestartPending = false;
    bool LoadingFlag = false;
    quint8 KeepAliveTicks = 0;
    bool VeryImportantShown = false;
    int LastWarehouseId = 1;
    Database* DbConnection = nullptr;
    // The cash book's initial accumulation typed this session (kept in memory only);
    // zero means not entered.
    Amount InitialAccumulation;

    bool loggedIn() const { return CurrentUserId != 0; }
};
