#include "support/db_fixture.h"
#include "support/scripted_interaction.h"

#include "db/creation.h"
#include "generator/bench_account.h"
#include "version.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// The account of the benchmark databases when a preparation finds it already on the
// server: the password it gives the creation must work, whatever the data folder stored.
class BenchAccountTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        root = Database::open(rootSettings());
        account = QStringLiteral("tb%1").arg(QCoreApplication::applicationPid());
        database = QStringLiteral("torv_b_%1").arg(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (root) {
            root->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QuoteIdentifier(database)));
            for (const QString& host : {QStringLiteral("%"), QStringLiteral("localhost")})
                root->exec(QStringLiteral("DROP USER IF EXISTS %1@'%2'").arg(QuoteIdentifier(account), host));
            root.reset();
        }
        DbTest::TearDown();
    }
    bool connects(const QString& password)
    {
        try {
            Database::open({rootSettings().server, QString(), account, password});
            return true;
        } catch (const DbError& e) {
            EXPECT_TRUE(IsAccessDenied(e)) << e.what();
            return false;
        }
    }
    CreateDatabaseResult create(const std::optional<QString>& password)
    {
        CreateDatabaseRequest r;
        r.server = rootSettings().server;
        r.database = database;
        r.rootUser = rootSettings().user;
        r.rootPassword = rootSettings().password;
        r.account = account;
        r.accountPassword = password;
        r.programBuild = TORV_BUILD;
        return CreateDatabase(r, ui);
    }

    std::unique_ptr<Database> root;
    QString account, database;
    ScriptedInteraction ui;
};

TEST_F(BenchAccountTest, ExistingAccountGetsAWorkingPassword)
{
    const QString server = rootSettings().server;
    EXPECT_FALSE(BenchAccountPassword(*root, server, account, QStringLiteral("any")).has_value());

    for (const QString& host : {QStringLiteral("%"), QStringLiteral("localhost")})
        root->exec(QStringLiteral("CREATE USER %1@'%2' IDENTIFIED BY 'stored1'").arg(QuoteIdentifier(account), host));
    // Without a password the creation cannot use the account (its question is declined,
    // as the preparation's silent interaction does): the preparation used to fail here.
    ui.answerQuestion(false);
    EXPECT_FALSE(create(std::nullopt).created);

    // The stored password still works: kept.
    EXPECT_EQ(BenchAccountPassword(*root, server, account, QStringLiteral("stored1")), QStringLiteral("stored1"));
    EXPECT_TRUE(connects(QStringLiteral("stored1")));

    // Rejected or unknown: a new one on every host, and the creation goes through with it.
    for (const QString& stored : {QStringLiteral("wrong"), QString()}) {
        const std::optional<QString> fresh = BenchAccountPassword(*root, server, account, stored);
        ASSERT_TRUE(fresh.has_value());
        EXPECT_NE(*fresh, stored);
        EXPECT_TRUE(connects(*fresh));
        EXPECT_FALSE(connects(QStringLiteral("stored1")));
        EXPECT_EQ(root->scalar(QStringLiteral("SELECT COUNT(DISTINCT authentication_string) FROM mysql.user WHERE User=?"),
                               {account}).toInt(), 1);
    }
    const std::optional<QString> password = BenchAccountPassword(*root, server, account, QString());
    const CreateDatabaseResult created = create(password);
    ASSERT_TRUE(created.created) << created.error.toStdString();
    EXPECT_EQ(created.settings.password, *password);
    EXPECT_NO_THROW(Database::open(created.settings));

    // A stored connection the server rejects is made to work again.
    DbSettings stored = created.settings;
    stored.password = QStringLiteral("stored2");
    EXPECT_FALSE(connects(stored.password));
    EXPECT_TRUE(RestoreBenchAccountPassword(*root, stored));
    EXPECT_NO_THROW(Database::open(stored));
}

} // namespace
