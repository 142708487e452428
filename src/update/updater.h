#pragma once

#include "update/file_ops.h"
#include "update/http_client.h"
#include "update/template_set.h"
#include "update/update_offer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Interaction;

// What the update routines need from the settings and the session.
struct UpdateSettings {
    QString serverBase;            // the update server's base address; empty = no checks
    bool autoUpdate = true;        // "Автоматически обновлять программу"
    QString programFolder;         // ends with '/'
    bool selfUpdate = false;       // the program folder is the executable's own folder
    int programBuild = 0;
    QString osDescription;         // empty = OperatingSystemDescription()
    std::optional<qint32> workstationId; // unset = WorkstationId()
    QByteArray publicKey;          // empty = the built-in release key
    int timeoutMs = 20000;         // a transfer that stalls this long is given up
    QString userName;              // for the log
    int lastKnownStep = 0;         // the last schema upgrade step this build knows
};

// Kept beside the previous build: the last schema step it knows (written at each update).
inline const QString kPreviousStepsFile = QStringLiteral("old_torv.steps");
// What a previous build without that file knows: builds before the schema level rule
// stopped at this step.
inline constexpr int kStepsOfUnmarkedBuilds = 393;

enum class UpdateOutcome {
    Disabled,        // self-update not possible here, or the option is off
    NoUpdate,        // no newer build, or the server could not be asked
    Busy,            // another update run is still going
    Updated,         // the new build is in place; the user was told to restart
    RestartRequired, // the new build is in place; the caller saves, closes and starts it
    Failed,          // the user was told; the running build is untouched
};

struct RollbackOutcome {
    bool restartRequired = false;       // the previous build is in place: save, close, start it
    bool autoUpdateSwitchedOff = false; // store the option as off so the next check keeps it
};

// The program's own update, its templates, through one HTTP client. Lives as long as the
// main window; callbacks are not delivered after it is gone.
class Updater : public QObject {
public:
    Updater(const UpdateSettings& settings, Interaction& ui, FileOps& ops = DiskFileOps(), QObject* parent = nullptr);

    const UpdateSettings& settings() const { return settings_; }
    void setAutoUpdate(bool on) { settings_.autoUpdate = on; }
    bool busy() const { return busy_; }

    // Asks the server about a newer build without blocking; `done` gets the offer (no
    // update on any failure) from the event loop.
    void CheckForUpdate(const std::function<void(const UpdateOffer&)>& done);
    UpdateOffer CheckForUpdateAndWait();

    // Downloads the offered build and checks the offer's signature, the size and the hash.
    // True with `program` holding the verified bytes; nothing is written to disk.
    bool DownloadProgram(const UpdateOffer& offer, QByteArray& program);

    // The whole update: drop a stale download, check, download, verify, put in place.
    // Without the wait window it runs in the background and tells the user by a
    // notification; with it the wait window shows progress and a success asks for the
    // restart (RestartRequired). `done` may be empty.
    void UpdateProgram(bool withWaitWindow, const std::function<void(UpdateOutcome)>& done = {});
    UpdateOutcome UpdateProgramAndWait(bool withWaitWindow);

    // Puts the previous build back after the user confirms. `databaseLastStep` is the
    // database's last applied schema step (-1 unknown): when the previous build does not
    // know it, the rollback is refused before anything is touched.
    RollbackOutcome RollbackUpdate(int databaseLastStep = -1);
    // The last schema step the previous build knows.
    int PreviousBuildLastStep() const;

    // Refreshes the template set from the server's signed list; a local template that
    // differs from the new one is kept beside it as ".bak". Reports to the user.
    bool DownloadTemplates();
    // Fetches one template of ProgramTemplates(); an empty text on success, else the
    // reason. Shows nothing.
    QString DownloadTemplate(const QString& name);

private:
    QUrl url(const QString& path) const { return UpdateUrl(settings_.serverBase, path); }
    QByteArray key() const;
    QString programPath(const QString& name) const { return settings_.programFolder + name; }
    bool canSelfUpdate();
    void fetchProgram(const UpdateOffer& offer, bool showProgress,
                      const std::function<void(bool ok, const QByteArray& program, const QString& error)>& done);
    std::optional<QMap<QString, ListedFile>> fetchTemplateList(QString& error);
    QString refreshTemplate(const QString& name, const ListedFile& listed);
    void report(const QString& operation, const QString& text);

    UpdateSettings settings_;
    Interaction& ui_;
    FileOps& ops_;
    HttpClient http_;
    bool busy_ = false;
};
