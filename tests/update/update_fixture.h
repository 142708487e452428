/*
 * Shared fixture for the update tests: a fresh signing key pair, a temporary program folder
 * holding a runnable old build, a LocalHttpServer, and the scripted UI. Its helpers sign check
 * answers and template lists the way the updater expects. FailingFileOps wraps the real file
 * operations to record each call and fail a chosen one.
 */
#pragma once

#include "local_http_server.h"
#include "support/scripted_interaction.h"
#include "update/program_files.h"
#include "update/signature.h"
#include "update/update_offer.h"
#include "update/updater.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Runs the event loop until `done` holds or the time is up.
template <typename Pred>
bool WaitUntil(Pred done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    // Events are processed in 20 ms slices so server sockets and network replies progress while
    // waiting.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done() is evaluated once more, so a condition met just as the deadline passes still counts
    // as success.
    return done();
}

// A program folder with a runnable "torv", a release key pair of the test's own and a
// local update server.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sodium_init must succeed before any key pair is made or any signing happens.
        ASSERT_GE(sodium_init(), 0);
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters because path() and the tests join names by plain
        // concatenation.
        folder = dir.path() + QStringLiteral("/");
        installOldProgram();
    }

    void installOldProgram() const
    {
        writeFile(ProgramFileName::Current, oldProgram);
        // Owner execute permission lets runProgram start the script directly.
        QFile(path(ProgramFileName::Current))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    UpdateSettings settings() const
    {
        UpdateSettings s;
        s.serverBase = server.base();
        s.programFolder = folder;
        s.selfUpdate = true;
        // Build 386 is the installed build, so the signed answers naming build 387 are newer.
        s.programBuild = 386;
        s.osDescription = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        s.workstationId = -123456;
        s.publicKey = publicKey;
        s.timeoutMs = 3000;
        return s;
    }

    // A shell script of exactly `size` bytes that prints `word`.
    static QByteArray script(const QByteArray& word, int size)
    {
        QByteArray s = "#!/bin/sh\necho " + word + "\n#";
        // The padding fills the trailing comment line to the exact size. With "old-build", the
        // header "#!/bin/sh\necho old-build\n#" is 26 bytes, so 900 - 26 - 1 = 873 'x' plus '\n'
        // make 900.
        s += QByteArray(size - s.size() - 1, 'x') + '\n';
        return s;
    }

    QByteArray sign(const QByteArray& message, const QByteArray& secret = {}) const
    {
        // An empty secret selects the fixture's own key; a different key lets a test forge a
        // foreign signature.
        const QByteArray& sk = secret.isEmpty() ? secretKey : secret;
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }

    // The check answer offering `program` as `build`.
    QByteArray signedAnswer(int build, const QByteArray& program) const
    {
        const QByteArray hash = Sha256(program);
        const QByteArray message = UpdateSignedMessage(build, program.size(), hash);
        // The answer is the signed message, an underscore, the hex signature and a closing
        // underscore.
        return message + '_' + sign(message).toHex() + "_";
    }

    // A signed template list naming these files.
    QByteArray signedList(const QMap<QString, QByteArray>& files) const
    {
        QByteArray body;
        for (auto it = files.begin(); it != files.end(); ++it)
            body += it.key().toUtf8() + ' ' + QByteArray::number(it.value().size()) + ' ' + Sha256(it.value()).toHex() + '\n';
        return body + "signature " + sign(body).toHex() + '\n';
    }

    QString path(const QString& name) const { return folder + name; }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        // A missing file reads as empty; tests use exists() where that difference matters.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString& name, const QByteArray& data) const
    {
        QFile f(path(name));
        // A failed ASSERT here returns only from this helper, but the test is still marked failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // What the folder's program prints when started; empty when it cannot run.
    QByteArray runProgram() const
    {
        QProcess p;
        p.start(path(ProgramFileName::Current), {});
        // A program that does not finish within 5 s reads as empty output, just like one that
        // cannot start.
        if (!p.waitForFinished(5000))
            return {};
        return p.readAllStandardOutput().trimmed();
    }

    QTemporaryDir dir;
    QString folder;
    LocalHttpServer server;
    ScriptedInteraction ui;
    QByteArray publicKey, secretKey;
    const QByteArray oldProgram = script("old-build", 900);
    // 1234 bytes, matching the size named in the check answers of the tests.
    const QByteArray newProgram = script("new-build", 1234);
};

// Disk operations that fail the n-th call (0-based) of any operation that reads or
// changes files, and record every such call.
class FailingFileOps : public FileOps {
public:
    // -1 never matches a call count, so by default nothing fails and calls are only recorded.
    int failAt = -1;
    QStringList calls;

    bool remove(const QString& p) override { return step(u"remove", p) && FileOps::remove(p); }
    bool write(const QString& p, const QByteArray& d) override { return step(u"write", p) && FileOps::write(p, d); }
    bool read(const QString& p, QByteArray& d) override { return step(u"read", p) && FileOps::read(p, d); }
    bool setExecutable(const QString& p) override { return step(u"chmod", p) && FileOps::setExecutable(p); }
    // Two-path operations record their destination, so step names such as "replace torv" name the
    // file being changed.
    bool keepAs(const QString& a, const QString& b) override { return step(u"keep", b) && FileOps::keepAs(a, b); }
    bool copy(const QString& a, const QString& b) override { return step(u"copy", b) && FileOps::copy(a, b); }
    bool replace(const QString& a, const QString& b) override { return step(u"replace", b) && FileOps::replace(a, b); }

private:
    bool step(QStringView op, const QString& p)
    {
        // The failing call is recorded too, so calls shows how far the sequence got. The && in
        // each override skips the real operation only for that one call.
        const bool fail = calls.size() == failAt;
        calls << op.toString() + u' ' + p.section(u'/', -1);
        return !fail;
    }
};
