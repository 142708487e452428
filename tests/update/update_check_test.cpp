/*
 * Tests the update check: reading the server's answer into an UpdateOffer, the exact POST request
 * sent, asynchronous behaviour against a silent or unreachable server, and the workstation number
 * derived from a machine-id file. UpdateOffer::authentic takes the key to check against, so the
 * same offer can be tested against the fixture key and the built-in key.
 */
#include "update_fixture.h"

#include <QElapsedTimer>
#include <QTemporaryFile>

#include "update/update_key.h"

TEST_F(UpdateTest, CheckAnswersAreReadAsOffers)
{
    const QByteArray signedNewer = signedAnswer(387, newProgram);
    struct Case {
        const char* name;
        QByteArray answer;
        int status;
        // The size the offer should carry; 0 where the answer is not taken as an offer at all.
        qint64 size;
        bool authentic;
    } cases[] = {
        {"same build", "386_1234_", 200, 0, false},
        {"newer build, no hash", "387_1234_", 200, 1234, false},
        {"no second underscore", "387_1234", 200, 0, false},
        {"garbage", "<html>oops</html>", 200, 0, false},
        {"empty", "", 200, 0, false},
        {"negative size", "387_-5_", 200, 0, false},
        {"broken number", "38-7_1234_", 200, 0, false},
        {"server error", signedNewer, 500, 0, false},
        {"signed newer build", signedNewer, 200, 1234, true},
        {"signed, trailing line end", signedNewer + "\r\n", 200, 1234, true},
        {"signature for another size", "387_1235_" + signedNewer.mid(9), 200, 1235, false},
    };
    // One updater serves every case, so no answer carries over from one check to the next.
    Updater updater(settings(), ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(UpdatePath::Check, LocalHttpServer::Reply{c.status, c.answer, false});
        const UpdateOffer offer = updater.CheckForUpdateAndWait();
        EXPECT_EQ(offer.size, c.size);
        EXPECT_EQ(offer.authentic(publicKey), c.authentic);
    }
    // The built-in key does not vouch for what the test key signed.
    EXPECT_FALSE(ParseUpdateResponse(signedNewer, 386).authentic(BuiltInUpdateKey()));
    // A failed or empty check shows the user nothing.
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(UpdateTest, CheckPostsTheFieldsInOrderWithTheFixedHeaders)
{
    server.route(UpdatePath::Check, QByteArray("386_0_"));
    UpdateSettings s = settings();
    // Spaces, '&' and '=' in the system description must be percent-encoded so they cannot split
    // the form fields.
    s.osDescription = QStringLiteral("Debian 12 & co=1");
    Updater(s, ui).CheckForUpdateAndWait();
    ASSERT_EQ(server.requests.size(), 1);
    const auto& r = server.requests.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/files/soft/my/torv/ver.php");
    EXPECT_EQ(r.body, "id=-123456&ver=386&VerOS=Debian%2012%20%26%20co%3D1");
    EXPECT_EQ(r.headers.value("accept"), "text/html, */*");
    EXPECT_EQ(r.headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(UpdateTest, CheckNeverBlocksAndGivesUpOnASilentServer)
{
    // The server reads the request but never replies, so only the 300 ms timeout can end the
    // check.
    server.route(UpdatePath::Check, LocalHttpServer::Reply{200, {}, true});
    UpdateSettings s = settings();
    s.timeoutMs = 300;
    Updater updater(s, ui);
    std::optional<UpdateOffer> result;
    QElapsedTimer clock;
    clock.start();
    updater.CheckForUpdate([&](const UpdateOffer& o) { result = o; });
    EXPECT_FALSE(result.has_value()); // returned at once; the answer comes from the event loop
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->available());
    EXPECT_LT(clock.elapsed(), 5000);

    // Nobody listening, no server configured, a non-web address: no update and no message.
    for (const QString& base : {QStringLiteral("http://127.0.0.1:1"), QString(), QStringLiteral("ftp://host")}) {
        s.serverBase = base;
        EXPECT_FALSE(Updater(s, ui).CheckForUpdateAndWait().available()) << base.toStdString();
    }
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST(WorkstationIdTest, StableNumberFromTheMachineId)
{
    QTemporaryFile a, b;
    ASSERT_TRUE(a.open() && b.open());
    a.write("0123456789abcdef0123456789abcdef\n");
    b.write("fedcba9876543210fedcba9876543210\n");
    // Flushing makes the written ids readable through the file names before the files close.
    a.flush();
    b.flush();
    const qint32 first = WorkstationIdFrom(a.fileName());
    EXPECT_NE(first, 0);
    EXPECT_EQ(WorkstationIdFrom(a.fileName()), first);
    EXPECT_NE(WorkstationIdFrom(b.fileName()), first);
    // The raw machine id is not sent: its first hex digits are not the number.
    EXPECT_NE(first, static_cast<qint32>(0x01234567));
    // A missing file gives 0.
    EXPECT_EQ(WorkstationIdFrom(QStringLiteral("/nonexistent/machine-id")), 0);
}
