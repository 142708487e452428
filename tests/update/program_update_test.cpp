/*
 * Runs the program self-update and rollback against the local update server and a temporary
 * program folder. The scripts written there print which build they are, and runProgram() shows
 * which one sits in place. FailingFileOps first records the file steps of a good install or
 * restore, then fails each step in turn. The tests then check that the running build, the folder
 * contents and the single user message hold.
 */
#include "update_fixture.h"

#include "update/texts.h"

#include <QFileInfo>

namespace {

// Server path of the program download, routed alongside the check answer in each test.
const QString kProgramPath = QStringLiteral("/files/soft/my/torv/torv");

} // namespace

TEST_F(UpdateTest, UpdateInBackgroundPutsTheVerifiedBuildInPlace)
{
    // A leftover partial download, which a successful update must clear away.
    writeFile(ProgramFileName::Downloaded, "stale half download");
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);

    Updater updater(settings(), ui);
    std::optional<UpdateOutcome> outcome;
    updater.UpdateProgram(false, [&](UpdateOutcome o) { outcome = o; });
    // UpdateProgram returns before the outcome is known; the callback fires only once the event
    // loop runs in WaitUntil.
    EXPECT_FALSE(outcome.has_value());
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }));

    EXPECT_EQ(*outcome, UpdateOutcome::Updated);
    EXPECT_EQ(runProgram(), "new-build");
    // The replaced build is kept as the previous build, which rollback later restores.
    EXPECT_EQ(readFile(ProgramFileName::Previous), oldProgram);
    EXPECT_FALSE(exists(ProgramFileName::Downloaded));
    EXPECT_FALSE(exists(ProgramFileName::Previous + QStringLiteral(".tmp")));
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - обновление | Программа обновлена!\rНужна перезагрузка.")});

    // The next run on the same build finds nothing newer and leaves the files alone.
    server.route(UpdatePath::Check, QByteArray("387_1234_"));
    UpdateSettings s = settings();
    s.programBuild = 387;
    EXPECT_EQ(Updater(s, ui).UpdateProgramAndWait(false), UpdateOutcome::NoUpdate);
    EXPECT_EQ(readFile(ProgramFileName::Previous), oldProgram);
}

TEST_F(UpdateTest, UpdateUnderTheWaitWindowAsksForARestart)
{
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);
    // Passing true runs the update under the wait window; that path reports RestartRequired
    // instead of a notification.
    EXPECT_EQ(Updater(settings(), ui).UpdateProgramAndWait(true), UpdateOutcome::RestartRequired);
    EXPECT_EQ(runProgram(), "new-build");
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("wait: Обновление программы...")});
    // waitDepth 0 means every wait window that was opened was closed again. The last progress
    // value drops back to 0.
    EXPECT_EQ(ui.waitDepth, 0);
    ASSERT_FALSE(ui.progress.isEmpty());
    EXPECT_EQ(ui.progress.last(), 0);
}

TEST_F(UpdateTest, DownloadsThatDoNotMatchTheOfferAreRefused)
{
    // "new-build" and "bad-build" are the same length, so the tampered file keeps the offered size
    // and only its hash differs.
    QByteArray tampered = newProgram;
    tampered.replace("new-build", "bad-build");
    const QByteArray answer = signedAnswer(387, newProgram);
    QByteArray otherPublic(crypto_sign_PUBLICKEYBYTES, '\0'), otherSecret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(otherPublic.data()),
                        reinterpret_cast<unsigned char*>(otherSecret.data()));
    const QByteArray message = UpdateSignedMessage(387, newProgram.size(), Sha256(newProgram));
    // A well-formed message signed with a key other than the fixture's, so only the signature
    // check can reject it.
    const QByteArray foreign = message + '_' + sign(message, otherSecret).toHex();

    struct Case {
        const char* name;
        QByteArray answer;
        LocalHttpServer::Reply file;
        // Whether the program file should have been requested. In the first four cases the file is
        // fetched and then rejected. In the last two the check answer is refused first, so the
        // download never starts.
        bool fetched;
    } cases[] = {
        {"tampered file of the right size", answer, {200, tampered, false}, true},
        {"shorter file", answer, {200, newProgram.left(1200), false}, true},
        {"longer file", answer, {200, newProgram + QByteArray(800, 'x'), false}, true},
        {"file missing on the server", answer, {404, "no", false}, true},
        {"answer without hash and signature", "387_1234_", {200, newProgram, false}, false},
        {"answer signed by another key", foreign, {200, newProgram, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        server.requests.clear();
        server.route(UpdatePath::Check, c.answer);
        server.route(kProgramPath, c.file);
        EXPECT_EQ(Updater(settings(), ui).UpdateProgramAndWait(false), UpdateOutcome::Failed);
        EXPECT_EQ(readFile(ProgramFileName::Current), oldProgram);
        EXPECT_FALSE(exists(ProgramFileName::Downloaded));
        // A refused download leaves neither a partial file nor a previous-build copy behind.
        EXPECT_FALSE(exists(ProgramFileName::Previous));
        EXPECT_EQ(server.requestedPaths().contains(kProgramPath.toUtf8()), c.fetched);
        EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - обновление | ") + UpdateText::DownloadFailed});
    }
}

TEST_F(UpdateTest, UpdateDoesNothingButTidyWhenSwitchedOffOrNotPossible)
{
    writeFile(ProgramFileName::Downloaded, "stray");
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);
    UpdateSettings s = settings();

    // With self-update off, even the stray download is left in place.
    s.selfUpdate = false; // the program folder is not the executable's own
    EXPECT_EQ(Updater(s, ui).UpdateProgramAndWait(true), UpdateOutcome::Disabled);
    EXPECT_TRUE(exists(ProgramFileName::Downloaded));

    s.selfUpdate = true;
    s.autoUpdate = false;
    EXPECT_EQ(Updater(s, ui).UpdateProgramAndWait(true), UpdateOutcome::Disabled);
    // With self-update possible but automatic updates off, the stray download is removed, yet the
    // server is never asked.
    EXPECT_FALSE(exists(ProgramFileName::Downloaded));

    EXPECT_EQ(readFile(ProgramFileName::Current), oldProgram);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(UpdateTest, AFailingStepOfTheSwapLeavesTheRunningBuild)
{
    // Learn the steps of a successful swap, then fail each one in turn.
    FailingFileOps probe;
    // The probe fails nothing (failAt stays -1); it only records the call sequence of a good
    // install, one "op name" entry per call.
    ASSERT_EQ(InstallProgram(probe, folder, newProgram), QString());
    const QStringList steps = probe.calls;
    ASSERT_GE(steps.size(), 6);

    for (int i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps.at(i).toStdString());
        // Every iteration starts from a folder holding just the old build and a distinct older
        // previous build.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + name);
        installOldProgram();
        writeFile(ProgramFileName::Previous, "the build before");

        FailingFileOps ops;
        ops.failAt = i;
        EXPECT_NE(InstallProgram(ops, folder, newProgram), QString());
        EXPECT_EQ(runProgram(), "old-build");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{ProgramFileName::Previous, ProgramFileName::Current}));
        const QByteArray previous = readFile(ProgramFileName::Previous);
        // Whether the previous build has already been replaced depends on whether the failing step
        // comes before or after that step.
        EXPECT_TRUE(previous == "the build before" || previous == oldProgram);
    }

    // The user hears about it and the old build keeps running.
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);
    FailingFileOps ops;
    // The step names come from FailingFileOps::step, so "replace torv" is the replace call whose
    // target is the file named torv.
    ops.failAt = steps.indexOf(QStringLiteral("replace torv"));
    ASSERT_GE(ops.failAt, 0);
    ops.failAt += 1; // UpdateProgram first removes a stale download
    EXPECT_EQ(Updater(settings(), ui, ops).UpdateProgramAndWait(false), UpdateOutcome::Failed);
    EXPECT_EQ(runProgram(), "old-build");
    // A failure during the swap is reported as SwapFailed, which is a different message from the
    // DownloadFailed of refused downloads.
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("notify: Torv - обновление | ") + UpdateText::SwapFailed});
}

TEST_F(UpdateTest, RollbackRestoresThePreviousBuildAndStopsAutomaticUpdates)
{
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);
    ASSERT_EQ(Updater(settings(), ui).UpdateProgramAndWait(false), UpdateOutcome::Updated);
    ui.log.clear();

    Updater updater(settings(), ui);
    // Declining the question leaves everything as it was and needs no restart.
    ui.answerQuestion(false);
    RollbackOutcome out = updater.RollbackUpdate();
    EXPECT_FALSE(out.restartRequired);
    EXPECT_EQ(runProgram(), "new-build");

    ui.answerQuestion(true);
    out = updater.RollbackUpdate();
    EXPECT_TRUE(out.restartRequired);
    EXPECT_TRUE(out.autoUpdateSwitchedOff);
    EXPECT_FALSE(updater.settings().autoUpdate);
    EXPECT_EQ(runProgram(), "old-build");
    // The build that was rolled back stays as the download, and the restored build stays as the
    // previous build. That is why the rollback can be repeated.
    EXPECT_EQ(readFile(ProgramFileName::Downloaded), newProgram);
    EXPECT_EQ(readFile(ProgramFileName::Previous), oldProgram);
    EXPECT_TRUE(ui.messages().contains(UpdateText::RollbackDone));
    // An empty last entry in questionInputs means the question was asked without an input line.
    EXPECT_EQ(ui.questionInputs.last(), QString()); // asked without the input line

    // The next automatic check does not bring the rolled-back build back.
    server.requests.clear();
    // The same updater now has autoUpdate off in its own settings, so the check is skipped before
    // any request.
    EXPECT_EQ(updater.UpdateProgramAndWait(false), UpdateOutcome::Disabled);
    EXPECT_EQ(runProgram(), "old-build");
    EXPECT_TRUE(server.requests.isEmpty());

    // Repeatable, since the previous build stays.
    ui.answerQuestion(true);
    EXPECT_TRUE(updater.RollbackUpdate().restartRequired);
    EXPECT_EQ(runProgram(), "old-build");
    // Every scripted answer was consumed, so each rollback asked exactly one question.
    EXPECT_TRUE(ui.allAnswersUsed());
}

TEST_F(UpdateTest, RollbackIsRefusedWhenThePreviousBuildLacksAStepOfTheDatabase)
{
    // The update records what the build it replaces knows.
    UpdateSettings s = settings();
    // The database step known to the build being replaced; the update writes it to
    // kPreviousStepsFile.
    s.lastKnownStep = 391;
    server.route(UpdatePath::Check, signedAnswer(387, newProgram));
    server.route(kProgramPath, newProgram);
    ASSERT_EQ(Updater(s, ui).UpdateProgramAndWait(false), UpdateOutcome::Updated);
    EXPECT_EQ(readFile(kPreviousStepsFile), QByteArray("391"));
    ui.log.clear();

    // The new build has meanwhile applied step 392: the old one would refuse to start.
    Updater updater(s, ui);
    // The argument is the database step now applied: 392 is above the recorded 391, so the
    // rollback is refused with an error and no question is queued.
    RollbackOutcome out = updater.RollbackUpdate(392);
    EXPECT_FALSE(out.restartRequired);
    EXPECT_EQ(runProgram(), "new-build");
    EXPECT_EQ(ui.log, QStringList{QStringLiteral("error: ") + UpdateText::RollbackUnknownStep(392, 391)});

    // Without the note (a previous build of the older rule) it knows the steps of those builds.
    QFile::remove(path(kPreviousStepsFile));
    // With the note removed, the limit is kStepsOfUnmarkedBuilds: one step above it is still
    // refused, while exactly that step is allowed just below.
    EXPECT_FALSE(updater.RollbackUpdate(kStepsOfUnmarkedBuilds + 1).restartRequired);
    EXPECT_EQ(runProgram(), "new-build");

    ui.answerQuestion(true);
    out = updater.RollbackUpdate(kStepsOfUnmarkedBuilds);
    EXPECT_TRUE(out.restartRequired);
    EXPECT_EQ(runProgram(), "old-build");
}

TEST_F(UpdateTest, RollbackFailuresLeaveTheProgramAsItWas)
{
    // A 700-byte older build as the previous one, so the probe sees a complete restore.
    writeFile(ProgramFileName::Previous, script("older-build", 700));
    FailingFileOps probe;
    ASSERT_EQ(RestorePreviousProgram(probe, folder), QString());
    const QStringList steps = probe.calls;

    for (int i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps.at(i).toStdString());
        writeFile(ProgramFileName::Current, oldProgram);
        // Each iteration resets the current build and removes any download left by the previous
        // one.
        QFile::remove(path(ProgramFileName::Downloaded));
        FailingFileOps ops;
        ops.failAt = i;
        Updater updater(settings(), ui, ops);
        ui.log.clear();
        ui.answerQuestion(true);
        const RollbackOutcome out = updater.RollbackUpdate();
        EXPECT_FALSE(out.restartRequired);
        EXPECT_FALSE(out.autoUpdateSwitchedOff);
        EXPECT_EQ(runProgram(), "old-build");
        EXPECT_FALSE(exists(ProgramFileName::Downloaded));
        EXPECT_FALSE(exists(ProgramFileName::Current + QStringLiteral(".tmp")));
        // Exactly two log entries, the last being the RollbackFailed error. A failed step leaves
        // no download and no temporary file.
        ASSERT_EQ(ui.log.size(), 2);
        EXPECT_TRUE(ui.log.last().startsWith(QStringLiteral("error: ") + UpdateText::RollbackFailed));
    }

    // Nothing to roll back to: no change, no restart.
    QFile::remove(path(ProgramFileName::Previous));
    ui.answerQuestion(true);
    EXPECT_FALSE(Updater(settings(), ui).RollbackUpdate().restartRequired);
    EXPECT_EQ(runProgram(), "old-build");
}
