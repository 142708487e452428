/*
 * Drives the program's self-update, rollback and template refresh on top of HttpClient, FileOps
 * and the Interaction window calls. CheckForUpdate posts the check form and parses the offer.
 * fetchProgram checks the offer's signature, downloads the executable and verifies its size and
 * hash. UpdateProgram chains these into InstallProgram and records the running build's last known
 * step for a later rollback. RollbackUpdate restores the previous build and switches auto-update
 * off. The template methods fetch the signed list and refresh files whose hash differs, backing up
 * local copies first. The busy_ flag keeps a second UpdateProgram from starting while one is still
 * running.
 */
#include "update/updater.h"

#include "core/interaction.h"
#include "core/log.h"
#include "update/program_files.h"
#include "update/signature.h"
#include "update/texts.h"
#include "update/update_key.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <memory>

namespace {

// The check answers with a line of text; anything longer is not our server.
constexpr qint64 kMaxCheckAnswer = 64 * 1024;
// Nobody should publish a list of templates bigger than this.
constexpr qint64 kMaxTemplateList = 256 * 1024;

} // namespace

Updater::Updater(const UpdateSettings& settings, Interaction& ui, FileOps& ops, QObject* parent)
    : QObject(parent), settings_(settings), ui_(ui), ops_(ops), http_(settings.timeoutMs, this)
{
}

QByteArray Updater::key() const
{
    // An empty configured key falls back to the built-in one, so settings can replace the key but
    // never remove it.
    return settings_.publicKey.isEmpty() ? BuiltInUpdateKey() : settings_.publicKey;
}

void Updater::report(const QString& operation, const QString& text)
{
    // Each entry records the operation, the user and the text in the program folder's log.
    AppendLog(settings_.programFolder, settings_.userName, operation, text);
}

bool Updater::canSelfUpdate()
{
    // All three must hold: self-update is on, the folder is known, and an executable is there to
    // replace.
    return settings_.selfUpdate && !settings_.programFolder.isEmpty()
        && ops_.exists(programPath(ProgramFileName::Current));
}

void Updater::CheckForUpdate(const std::function<void(const UpdateOffer&)>& done)
{
    const QUrl checkUrl = url(UpdatePath::Check);
    if (!checkUrl.isValid()) {
        // Same contract as a network answer: delivered from the event loop.
        QMetaObject::invokeMethod(this, [done]() { done({}); }, Qt::QueuedConnection);
        return;
    }
    // Settings may fix the id; otherwise it is worked out from the machine id on each check.
    const qint32 id = settings_.workstationId ? *settings_.workstationId : WorkstationId();
    const QString os = settings_.osDescription.isEmpty() ? OperatingSystemDescription() : settings_.osDescription;
    const int build = settings_.programBuild;
    // build is captured by value so the answer is compared with the build this request reported.
    http_.post(checkUrl, UpdateCheckForm(id, build, os), kMaxCheckAnswer, [done, build](const HttpReply& reply) {
        // Any transport or status failure reaches done as an empty offer, the same as no update.
        done(reply.ok ? ParseUpdateResponse(reply.body, build) : UpdateOffer{});
    });
}

UpdateOffer Updater::CheckForUpdateAndWait()
{
    UpdateOffer offer;
    QEventLoop loop;
    CheckForUpdate([&](const UpdateOffer& o) {
        offer = o;
        loop.quit();
    });
    // No finished flag is needed here: CheckForUpdate answers either through the queued call or
    // from a network signal, so quit cannot run before exec.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return offer;
}

void Updater::fetchProgram(const UpdateOffer& offer, bool showProgress,
                           const std::function<void(bool, const QByteArray&, const QString&)>& done)
{
    // An offer nobody can vouch for is not worth the download.
    if (!offer.authentic(key())) {
        // Queued so that done never runs inside fetchProgram, matching the network path.
        QMetaObject::invokeMethod(
            this, [done]() { done(false, {}, UpdateText::NotSigned); },
            Qt::QueuedConnection);
        return;
    }
    HttpClient::Progress progress;
    if (showProgress) {
        progress = [this](qint64 got, qint64 total) {
            // Example: 2500000 of 5000000 bytes shows 50; an unknown total of -1 leaves the bar as
            // it is.
            if (total > 0)
                ui_.setWaitProgress(static_cast<int>(got * 100 / total));
        };
    }
    // offer.size also serves as the byte cap, so an answer bigger than announced is aborted during
    // the transfer.
    http_.get(url(UpdatePath::Program), offer.size, progress, [this, offer, showProgress, done](const HttpReply& r) {
        if (showProgress)
            ui_.setWaitProgress(0);
        if (!r.ok)
            done(false, {}, r.error);
        else if (r.body.size() != offer.size)
            done(false, {}, UpdateText::WrongSize(r.body.size(), offer.size));
        else if (Sha256(r.body) != offer.sha256)
            done(false, {}, UpdateText::WrongChecksum);
        else
            done(true, r.body, {});
    });
}

bool Updater::DownloadProgram(const UpdateOffer& offer, QByteArray& program)
{
    bool ok = false;
    bool finished = false;
    QEventLoop loop;
    fetchProgram(offer, false, [&](bool good, const QByteArray& bytes, const QString& error) {
        ok = good;
        program = bytes;
        if (!good)
            report(QStringLiteral("DownloadProgram"), error);
        finished = true;
        loop.quit();
    });
    // Skips the loop if done has already run, since a quit before exec would not end it.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ok;
}

void Updater::UpdateProgram(bool withWaitWindow, const std::function<void(UpdateOutcome)>& done)
{
    auto reply = [done](UpdateOutcome o) {
        if (done)
            done(o);
    };
    // busy_ is set only after these early exits, so their replies are immediate and leave it
    // false.
    if (busy_) {
        reply(UpdateOutcome::Busy);
        return;
    }
    if (!canSelfUpdate()) {
        reply(UpdateOutcome::Disabled);
        return;
    }
    // Runs before the autoUpdate check, so the download name is cleared whenever self-update is
    // possible, including the build a rollback kept there.
    ops_.remove(programPath(ProgramFileName::Downloaded));
    if (!settings_.autoUpdate) {
        reply(UpdateOutcome::Disabled);
        return;
    }
    // A missing or unusable server address is reported as no update rather than as a failure.
    if (!url(UpdatePath::Check).isValid()) {
        reply(UpdateOutcome::NoUpdate);
        return;
    }

    busy_ = true;
    if (withWaitWindow)
        ui_.beginWait(UpdateText::UpdatingProgram, 100);
    // Once busy_ is set, finish is the single way out: it closes the wait window, clears busy_ and
    // replies.
    auto finish = [this, withWaitWindow, reply](UpdateOutcome o) {
        if (withWaitWindow)
            ui_.endWait();
        busy_ = false;
        reply(o);
    };
    // The log gets the shown text plus its detail, while the user sees only the short text.
    auto fail = [this, finish](const QString& shown, const QString& detail) {
        report(QStringLiteral("UpdateProgram"), shown + QStringLiteral(" ") + detail);
        ui_.notify(UpdateText::UpdateTitle, shown);
        finish(UpdateOutcome::Failed);
    };

    CheckForUpdate([this, withWaitWindow, finish, fail](const UpdateOffer& offer) {
        if (!offer.available()) {
            finish(UpdateOutcome::NoUpdate);
            return;
        }
        fetchProgram(offer, withWaitWindow,
                     [this, withWaitWindow, finish, fail](bool ok, const QByteArray& program, const QString& error) {
                         if (!ok) {
                             fail(UpdateText::DownloadFailed, error);
                             return;
                         }
                         const QString swapError = InstallProgram(ops_, settings_.programFolder, program);
                         if (!swapError.isEmpty()) {
                             fail(UpdateText::SwapFailed, swapError);
                             return;
                         }
                         // The running build is now the previous one: a rollback asks what it knows.
                         if (settings_.lastKnownStep > 0)
                             ops_.write(programPath(kPreviousStepsFile), QByteArray::number(settings_.lastKnownStep));
                         // With a wait window the caller handles the restart; without one the user
                         // is told here.
                         if (withWaitWindow) {
                             finish(UpdateOutcome::RestartRequired);
                         } else {
                             ui_.notify(UpdateText::UpdateTitle, UpdateText::ProgramUpdated);
                             finish(UpdateOutcome::Updated);
                         }
                     });
    });
}

UpdateOutcome Updater::UpdateProgramAndWait(bool withWaitWindow)
{
    std::optional<UpdateOutcome> outcome;
    QEventLoop loop;
    UpdateProgram(withWaitWindow, [&](UpdateOutcome o) {
        outcome = o;
        loop.quit();
    });
    // UpdateProgram replies synchronously on its early exits, so outcome may already be set; exec
    // would then wait for a quit that has already happened.
    if (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *outcome;
}

int Updater::PreviousBuildLastStep() const
{
    QByteArray text;
    // A missing file, an unreadable file or text such as "12abc" all give kStepsOfUnmarkedBuilds.
    if (!ops_.exists(programPath(kPreviousStepsFile)) || !ops_.read(programPath(kPreviousStepsFile), text))
        return kStepsOfUnmarkedBuilds;
    bool ok = false;
    const int step = text.trimmed().toInt(&ok);
    return ok ? step : kStepsOfUnmarkedBuilds;
}

RollbackOutcome Updater::RollbackUpdate(int databaseLastStep)
{
    RollbackOutcome out;
    // A default outcome means nothing changed and no restart is needed.
    if (!canSelfUpdate() || busy_)
        return out;
    // A previous build that lacks a step of the database would refuse to start at all.
    if (databaseLastStep >= 0 && ops_.exists(programPath(ProgramFileName::Previous))) {
        const int previous = PreviousBuildLastStep();
        if (databaseLastStep > previous) {
            ui_.error(UpdateText::ErrorCaption, UpdateText::RollbackUnknownStep(databaseLastStep, previous));
            return out;
        }
    }
    if (!ui_.question(UpdateText::RollbackQuestion).accepted)
        return out;
    // This runs only after the user agreed; with no previous build there is nothing to restore, so
    // only the download name is cleared, silently.
    if (!ops_.exists(programPath(ProgramFileName::Previous))) {
        ops_.remove(programPath(ProgramFileName::Downloaded));
        return out;
    }
    const QString error = RestorePreviousProgram(ops_, settings_.programFolder);
    if (!error.isEmpty()) {
        report(QStringLiteral("RollbackUpdate"), UpdateText::RollbackFailed + error);
        ui_.error(UpdateText::ErrorCaption, UpdateText::RollbackFailed + error);
        return out;
    }
    // Left on, the next start would fetch the build the user just backed out of.
    settings_.autoUpdate = false;
    out.autoUpdateSwitchedOff = true;
    out.restartRequired = true;
    ui_.notify(UpdateText::UpdateTitle, UpdateText::AutoUpdateOff);
    ui_.information(UpdateText::InfoCaption, UpdateText::RollbackDone);
    return out;
}

std::optional<QMap<QString, ListedFile>> Updater::fetchTemplateList(QString& error)
{
    // Blocks in a local loop; the list is capped at kMaxTemplateList bytes.
    const HttpReply r = http_.getAndWait(url(UpdatePath::TemplateList), kMaxTemplateList);
    if (!r.ok) {
        error = r.error;
        return std::nullopt;
    }
    // ParseTemplateList does not say which check failed, so any failure is reported as an unsigned
    // list.
    auto list = ParseTemplateList(r.body, key());
    if (!list)
        error = UpdateText::ListUnsigned;
    return list;
}

QString Updater::refreshTemplate(const QString& name, const ListedFile& listed)
{
    // The folder is joined by concatenation, so it must end with a separator.
    const QString local = settings_.programFolder + TemplatePath(name);
    // Creates the template folder when it is missing; a failure here shows up as a failed write
    // below.
    QDir().mkpath(QFileInfo(local).absolutePath());
    QByteArray current;
    const bool hasLocal = ops_.exists(local) && ops_.read(local, current);
    // A matching hash means the file is already current and nothing is downloaded; a file that
    // exists but cannot be read counts as absent.
    if (hasLocal && Sha256(current) == listed.sha256)
        return {};

    // The listed size is the byte cap, so a larger answer is aborted.
    const HttpReply r = http_.getAndWait(url(UpdatePath::Templates + name), listed.size);
    if (!r.ok)
        return name + QStringLiteral(": ") + r.error;
    if (r.body.size() != listed.size || Sha256(r.body) != listed.sha256)
        return UpdateText::FileDamaged.arg(name);

    if (hasLocal) {
        // Whatever the user had is kept; an earlier backup is never written over.
        QString backup = local + QStringLiteral(".bak");
        // Looks for a free backup name, or one already holding these exact bytes. Example: if
        // x.docx.bak holds other bytes and x.docx.2.bak is missing, the backup goes to
        // x.docx.2.bak.
        for (int n = 2;; ++n) {
            QByteArray old;
            if (!ops_.exists(backup))
                break;
            if (ops_.read(backup, old) && old == current)
                break;
            backup = local + QStringLiteral(".%1.bak").arg(n);
        }
        // When the search stopped at an existing identical backup, nothing is copied.
        if (!ops_.exists(backup) && !ops_.copy(local, backup))
            return UpdateText::CannotBackup.arg(name);
    }
    // write puts the file in place only once it is fully written, so a failure leaves the old
    // template in place.
    if (!ops_.write(local, r.body))
        return UpdateText::CannotWrite.arg(name);
    return {};
}

QString Updater::DownloadTemplate(const QString& name)
{
    // Only names from the program's table can be fetched one at a time.
    if (!FindTemplate(name))
        return UpdateText::UnknownTemplate.arg(name);
    if (!url(UpdatePath::TemplateList).isValid())
        return UpdateText::NoServer;
    QString error;
    const auto list = fetchTemplateList(error);
    if (!list)
        return error;
    if (!list->contains(name))
        return UpdateText::NotInList.arg(name);
    return refreshTemplate(name, list->value(name));
}

bool Updater::DownloadTemplates()
{
    // The warning is shown first, even when no server address is set.
    ui_.information(UpdateText::InfoCaption, UpdateText::TemplatesWarning);
    QString error;
    if (!url(UpdatePath::TemplateList).isValid()) {
        error = UpdateText::NoServer;
    } else {
        QList<TemplateInfo> set;
        for (const TemplateInfo& t : ProgramTemplates()) {
            if (t.updated)
                set << t;
        }
        // The wait window's range is the number of templates marked updated.
        WaitScope wait(ui_, UpdateText::TemplatesWait, static_cast<int>(set.size()));
        wait.progress(0);
        // A list failure sets error and leaves list empty, so the loop stops at once.
        const auto list = fetchTemplateList(error);
        int done = 0;
        for (const TemplateInfo& t : set) {
            if (!list)
                break;
            // Optional templates are left alone on workstations that do not have them.
            if (t.onlyWhenPresent && !ops_.exists(settings_.programFolder + TemplatePath(t.name)))
                continue;
            // A template the server no longer publishes stays as it is.
            if (list->contains(t.name)) {
                error = refreshTemplate(t.name, list->value(t.name));
                // The first failing template ends the run; templates after it keep their old
                // files.
                if (!error.isEmpty())
                    break;
            }
            wait.progress(++done);
        }
    }
    // A missing server, a list failure or a template failure all end up in this one report.
    if (!error.isEmpty()) {
        report(QStringLiteral("DownloadTemplates"), UpdateText::TemplatesFailed + error);
        ui_.error(UpdateText::ErrorCaption, UpdateText::TemplatesFailed + error);
        return false;
    }
    ui_.notify(UpdateText::DownloadTitle, UpdateText::TemplatesUpdated);
    return true;
}
