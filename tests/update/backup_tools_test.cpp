/*
 * Checks that DownloadTools first reports a missing backup tool together with the package that
 * provides it, and then succeeds once both tools are found on the given search path.
 */
#include "support/scripted_interaction.h"
#include "update/backup_tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(BackupToolsTest, NamesThePackageWhenAToolIsMissing)
{
    QTemporaryDir bin, home;
    ASSERT_TRUE(bin.isValid() && home.isValid());
    const QString folder = home.path() + QStringLiteral("/");
    // Each stub is a shell script with the owner execute bit set, placed in the directory passed
    // as the search path.
    auto install = [&](const QString& name) {
        QFile f(bin.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };

    install(QStringLiteral("mariadb"));
    ScriptedInteraction ui;
    // With only mariadb present, the call fails and shows exactly one error that names both the
    // missing tool and its package.
    EXPECT_FALSE(DownloadTools(ui, folder, {bin.path()}));
    ASSERT_EQ(ui.log.size(), 1);
    EXPECT_TRUE(ui.log.first().startsWith(QStringLiteral("error: ")));
    EXPECT_TRUE(ui.log.first().contains(QStringLiteral("mariadb-dump")));
    EXPECT_TRUE(ui.log.first().contains(QStringLiteral("mariadb-client")));
    EXPECT_EQ(MissingBackupTools({bin.path()}), QStringList{QStringLiteral("mariadb-dump")});

    // Once both tools are present, the call succeeds, creates the backup folder and ends by
    // showing a notification.
    install(QStringLiteral("mariadb-dump"));
    EXPECT_TRUE(DownloadTools(ui, folder, {bin.path()}));
    EXPECT_TRUE(QDir(folder + QStringLiteral("backup")).exists());
    EXPECT_TRUE(ui.log.last().startsWith(QStringLiteral("notify: Torv - информация")));
}
