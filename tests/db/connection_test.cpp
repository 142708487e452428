/*
 * Runs the database connection layer against a live server through the DbTest fixture. The tests
 * check that bound parameters carry text unchanged, that each session is pinned to utf8mb4 and a
 * strict sql_mode, and that decimals read back exactly through AmountValue. They also check that a
 * failing statement inside a Transaction undoes the whole transaction, and that RunInTransaction
 * reruns a deadlock victim so both concurrent transactions land once. The last tests cover DbError
 * contents, statement counting, SplitServer parsing and ConnectDatabase failure; the
 * ConnectionSettings cases need no fixture.
 */
#include "support/db_fixture.h"

#include <QSqlQuery>
#include <atomic>
#include <future>
#include <thread>

namespace {

class ConnectionTest : public DbTest {};

TEST_F(ConnectionTest, TextRoundTripsThroughBoundParameters)
{
    // Each text targets a different way naive quoting could corrupt it: single quotes,
    // backslashes, the LIKE wildcards % and _, Cyrillic, multibyte UTF-8, and text shaped like an
    // injected statement.
    const QString texts[] = {
        QStringLiteral("O'Neil"), QStringLiteral("C:\\path\\n"), QStringLiteral("100% _x_"),
        QStringLiteral("ООО «Рога и копыта»"), QString::fromUtf8("эмодзи \xF0\x9F\x98\x80 4 байта"),
        QStringLiteral("'; DROP TABLE users; --"), QStringLiteral("\\'"),
    };
    for (const QString& t : texts) {
        // insert returns the new row id, which the next line uses to read back the exact same
        // string.
        const qint64 id = db().insert(QStringLiteral("INSERT INTO klients (fio, dopinf) VALUES (?, ?)"), {t, t});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT fio FROM klients WHERE id=?"), {id}).toString(), t);
        // LIKE with the text itself finds it: no escaping was added on the way.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM klients WHERE dopinf=?"), {t}).toInt(), 1) << qPrintable(t);
    }
    // users still has exactly one row, so the text shaped like DROP TABLE was stored as data and
    // never executed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
}

TEST_F(ConnectionTest, SessionIsPinned)
{
    // utf8mb4 on the client side is what lets the multibyte texts of the previous test round-trip.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT @@SESSION.character_set_client")).toString(), QStringLiteral("utf8mb4"));
    const QString mode = db().scalar(QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    // Each flag is matched as a substring because sql_mode is a comma-separated list. Under
    // NO_BACKSLASH_ESCAPES the C++ literal 'a\\b' reaches the server as a\b and has length 3,
    // where backslash escaping would give 2.
    for (const char* m : {"STRICT_TRANS_TABLES", "NO_BACKSLASH_ESCAPES", "ERROR_FOR_DIVISION_BY_ZERO", "NO_ENGINE_SUBSTITUTION"})
        EXPECT_TRUE(mode.contains(QLatin1String(m))) << m;
    // With NO_BACKSLASH_ESCAPES a backslash in a literal is an ordinary character.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LENGTH('a\\b')")).toInt(), 3);
}

TEST_F(ConnectionTest, DecimalsReadExactly)
{
    // The 12-digit value is bound as text, so it never passes through a binary double on the way
    // in.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, id_klients) VALUES ('1', '2024-01-01', ?, 1)"),
              {QStringLiteral("9999999999.99")});
    // -0.1 has no exact binary form, so reading it back equal to the decimal text proves the
    // driver value is not converted through a double.
    db().exec(QStringLiteral("INSERT INTO ttnsp (ttn, date, stoim, id_klients) VALUES ('2', '2024-01-01', -0.1, 1)"));
    QSqlQuery q = db().exec(QStringLiteral("SELECT stoim FROM ttnsp ORDER BY id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(AmountValue(q, 0), Amount::fromDecimalText(u"9999999999.99"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(AmountValue(q, 0), Amount::fromDecimalText(u"-0.1"));
    // A null QVariant, as a NULL column would give, maps to a default-constructed Amount rather
    // than failing.
    EXPECT_EQ(AmountValue(QVariant()), Amount());
}

TEST_F(ConnectionTest, FailedStatementRollsBackTheWholeTransaction)
{
    try {
        // The Transaction object is left by the exception without commit, and the checks after the
        // catch show that this rolls back all three statements.
        Transaction t(db());
        db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Второй')"));
        db().exec(QStringLiteral("UPDATE users SET name='Изменён' WHERE id=1"));
        db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES (NULL)")); // NOT NULL column
        t.commit();
        FAIL() << "the third statement must fail";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.text().isEmpty());
        // DbError keeps the failing statement's text as well as the server's message.
        EXPECT_TRUE(e.statement().contains(QStringLiteral("VALUES (NULL)")));
    }
    // Only the row the fixture already had remains; the first insert was undone.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM skladname")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name FROM users WHERE id=1")).toString(), QStringLiteral("Администратор"));
    // No transaction may stay open on the connection after the rollback.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ConnectionTest, TwoConnectionsGetTheirOwnNewIds)
{
    // A second connection with its own session; both transactions stay open while each inserts.
    auto other = openSecondConnection();
    Transaction a(db());
    Transaction b(*other);
    const qint64 idA = db().insert(QStringLiteral("INSERT INTO skladname (naim) VALUES (?)"), {QStringLiteral("A")});
    const qint64 idB = other->insert(QStringLiteral("INSERT INTO skladname (naim) VALUES (?)"), {QStringLiteral("B")});
    a.commit();
    b.commit();
    // Each insert id comes from its own connection, so the interleaved inserts get different ids
    // that point at their own rows.
    EXPECT_NE(idA, idB);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT naim FROM skladname WHERE id=?"), {idA}).toString(), QStringLiteral("A"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT naim FROM skladname WHERE id=?"), {idB}).toString(), QStringLiteral("B"));
}

TEST_F(ConnectionTest, DeadlockVictimIsRetriedAndBothWorkstationsSucceed)
{
    // Rows 1 and 2 now exist; each side updates both, in opposite order, to force a lock cycle.
    db().exec(QStringLiteral("INSERT INTO skladname (naim) VALUES ('Второй')"));
    // Counts every run of a transaction body across both threads: one first run each plus one
    // rerun of the victim gives 3.
    std::atomic<int> attempts{0};
    // The handshake fixes the order: the other side locks row 2, then this side locks row 1, then
    // each reaches for the other's row.
    std::promise<void> otherHoldsRow2;
    std::promise<void> weHoldRow1;
    std::shared_future<void> weHoldRow1Future = weHoldRow1.get_future().share();
    std::string otherError;
    // The settings are copied before the thread starts, so the thread opens its own Database and
    // never shares db().
    const DbSettings s = settings();
    std::thread other([&] {
        try {
            auto conn = Database::open(s);
            // Only the first attempt signals, because calling set_value a second time on a
            // std::promise throws.
            bool first = true;
            RunInTransaction(*conn, [&] {
                ++attempts;
                conn->exec(QStringLiteral("UPDATE skladname SET naim=CONCAT(naim,'+B') WHERE id=2"));
                if (first) {
                    first = false;
                    otherHoldsRow2.set_value();
                    // Blocks until this side holds row 1, so the following update on row 1 has to
                    // wait for its lock.
                    weHoldRow1Future.wait();
                }
                conn->exec(QStringLiteral("UPDATE skladname SET naim=CONCAT(naim,'+B') WHERE id=1"));
            });
        } catch (const std::exception& e) {
            // The error is kept as text and checked on the main thread after join.
            otherError = e.what();
        }
    });
    // Waits until the other connection holds row 2 before taking row 1.
    otherHoldsRow2.get_future().wait();
    bool first = true;
    RunInTransaction(db(), [&] {
        ++attempts;
        db().exec(QStringLiteral("UPDATE skladname SET naim=CONCAT(naim,'+A') WHERE id=1"));
        if (first) {
            first = false;
            weHoldRow1.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the other side queue on row 1
        }
        // This update on row 2 closes the cycle. The server picks one side as the victim, and
        // RunInTransaction rolls it back and runs the body again; on the rerun first is false, so
        // nothing is signalled twice.
        db().exec(QStringLiteral("UPDATE skladname SET naim=CONCAT(naim,'+A') WHERE id=2"));
    });
    other.join();
    EXPECT_EQ(otherError, "");
    EXPECT_EQ(attempts.load(), 3); // one of the two was chosen as the victim and ran again
    QSqlQuery q = db().exec(QStringLiteral("SELECT naim FROM skladname ORDER BY id"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // Each transaction applied exactly once, in one order or the other.
    EXPECT_TRUE(names == (QStringList{QStringLiteral("Основной+A+B"), QStringLiteral("Второй+A+B")})
                || names == (QStringList{QStringLiteral("Основной+B+A"), QStringLiteral("Второй+B+A")}))
        << qPrintable(names.join(u'|'));
}

TEST_F(ConnectionTest, ErrorsCarryServerTextAndCountStatements)
{
    // Three statements follow: two failing selects and keepAlive, so before + 3 shows failed
    // statements are counted too.
    const quint64 before = db().statementCount();
    EXPECT_THROW(db().exec(QStringLiteral("SELECT * FROM no_such_table")), DbError);
    try {
        db().exec(QStringLiteral("SELECT * FROM no_such_table"));
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("no_such_table"))) << qPrintable(e.text());
        // The server's numeric error code is passed through unchanged.
        EXPECT_EQ(e.nativeCode(), 1146);
    }
    db().keepAlive();
    EXPECT_EQ(db().statementCount(), before + 3);
}

TEST(ConnectionSettings, ServerTextSplitsIntoHostAndPort)
{
    struct Case { const char* server; const char* host; int port; };
    // A missing or non-numeric port gives 0 with the host text kept whole. Surrounding spaces are
    // trimmed, and a bracketed IPv6 address loses its brackets.
    const Case cases[] = {
        {"localhost", "localhost", 0}, {"db.shop:3307", "db.shop", 3307}, {" 10.0.0.5:3306 ", "10.0.0.5", 3306},
        {"[::1]:3310", "::1", 3310}, {"host:abc", "host:abc", 0},
    };
    for (const Case& c : cases) {
        QString host;
        // Starting at -1 shows that SplitServer writes the port itself, including 0.
        int port = -1;
        SplitServer(QString::fromLatin1(c.server), host, port);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
}

TEST(ConnectionSettings, UnreachableServerIsAnErrorWithText)
{
    QString error;
    // On failure ConnectDatabase returns nullptr and fills error; the test expects the connection
    // to this address to fail.
    auto db = ConnectDatabase({QStringLiteral("127.0.0.1:1"), QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("p")}, &error);
    EXPECT_EQ(db, nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// The server's own reason is shown to the user: Cyrillic in it must stay readable, both for a
// plain statement and for one with bound values.
TEST_F(ConnectionTest, ServerErrorsKeepCyrillicText)
{
    // The primary key makes a second insert of the same name fail with a duplicate-key error that
    // quotes the value.
    db().exec(QStringLiteral("CREATE TEMPORARY TABLE names_once (n VARCHAR(20) PRIMARY KEY)"));
    db().exec(QStringLiteral("INSERT INTO names_once VALUES ('Иван')"));
    // The same two errors are raised once through a plain statement and once through bound values.
    for (bool bound : {false, true}) {
        try {
            if (bound)
                db().exec(QStringLiteral("INSERT INTO names_once VALUES (?)"), {QStringLiteral("Иван")});
            else
                db().exec(QStringLiteral("INSERT INTO names_once VALUES ('Иван')"));
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("'Иван'"))) << qPrintable(e.text());
        }
        try {
            // SIGNAL raises a server error whose message is exactly the given Cyrillic text.
            db().exec(QStringLiteral("SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='сбой записи'"));
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("сбой записи"))) << qPrintable(e.text());
        }
    }
}

} // namespace
