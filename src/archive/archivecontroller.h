#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/settings.h"
#include "archive/archiveport.h"
#include "archive/openingcheck.h"
#include "platform/result.h"
#include "kit/windowcontroller.h"

class BVUpdate;
class MaintenanceRun;
class Worker;
class QTimer;
class QWidget;
namespace UpgradeRun {
struct Track;
}

// The archive files the user drives: creation and the first record, opening
// with its checks and upgrades, the last-change stamp, backup and restore,
// the toolbar's database menu, the maintenance pass and the message of a
// failed read.
class ArchiveController : public FolderController<ArchiveControls>, public ArchivePort
{
    Q_OBJECT

public:
    ArchiveController(WindowShell &shell, ArchiveControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~ArchiveController() override;


    // Whole-file backup and restore of the open archive (File menu); both
    // are refused, with a beep, while the text index is being rebuilt.
    // Their copies, checks and renames run on a worker (fileWork): the
    // command goes on, and ends, after the call returned.
    void SubBackupDB();
    void SubRestore();
    bool fileStepRunning() const override { return fileWorkRunning(); }
    bool refuseWrite() override;
    bool closeAfterFileWork() override;
    void SubEnableArchiveButton() override;
    // Connects the toolbar's database button to its menu; once, after the
    // controls are made (a second call does nothing).
    void SubConnectArchive();
    // Creating an archive file: false when nothing usable was made (its
    // message shown, a half-made file removed). Stores the user guide as the
    // first record on the first run.
    bool SubDBCreateNew(const QString &name);
    QString archiveFolder() const override { return m_archiveFolder; }
    ArchiveSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    void settleArchiveFolder() override;
    void archiveFolderFound(const QString &folder) override;
    void defaultFolderChosen() override;
    void archiveFolderChosen(const QString &folder) override;
    void maintenancePassRan() override;
    // Makes the archive file `name` of the archive folder the open archive; refused
    // while the text index is being rebuilt. A switch that is refused leaves
    // the archive shown before open and shown: what the name, the place, the
    // first bytes and a small file's pages tell is known before that archive
    // is closed; a refusal found later (a large file's check, an upgrade, a
    // journal another program writes) opens it again, its folder too, and
    // the refusal is told then. Every opening checks every page
    // (OpeningCheck). A small file is checked before anything reads it. A
    // large one that opens without a write (no journal, no upgrade, its
    // folder table there) opens at once, its first rows come, and its pages
    // are checked beside the window (archiveChecking); any other large one
    // is checked off the window's thread first (m_OpeningCheck), so the
    // opening may end after the call returns. So may the opening of an early
    // file, whose upgrades go over its records on a worker (upgradeAside):
    // `then` runs once it has ended, whatever its outcome, unless a newer
    // opening took its place.
    // A damaged file is refused, or closed when the check beside the window
    // finds it, with the damage message, and nothing is written to it.
    void SubDBOpen(const QString &name, std::function<void()> then = {}) override;
    // An archive file a menu listed (the database menu, the search's other
    // archives): opened, or refused in words when it has gone since, and
    // never made anew.
    void openListedArchive(const QString &fileName) override;
    // At start: `name`, or another when that file has gone, is the archive
    // to open (LastOpenDB).
    void SubCheckLastOpenDB(const QString &name) override;
    // Checks and upgrades the archive file at `file` as an opening does (the
    // opening's own check too): an upgrade that goes over its records runs
    // on m_Upgrade, one at a time (a second waits for the first's end).
    void SubDBCheckVersion(const QString &file, std::function<void(bool usable)> then) override;
    // The maintenance pass over every record of the open archive, on a
    // thread and connection of its own (MaintenancePass); the window goes on.
    // Its end shows the errors, keeps the day in LastIndexUpdate, reloads
    // the list and then runs `then`. A call while a pass runs does nothing;
    // one during the page check starts when the check finds the file sound.
    void SubUpdateDBIndex(std::function<void()> then = {}) override;
    // Stops a pass under way and waits for its thread: nothing of it
    // arrives after this.
    void stopWorkers();
    // The text-index worker or the maintenance pass is running: the open
    // archive stays as it is.
    bool indexRebuildRunning() const override;
    // The open archive's pages are being checked beside the window: every
    // write to it is refused meanwhile (OpeningCheck::holdWrites).
    bool archiveChecking() const override { return !m_CheckedFile.isEmpty(); }
    // Nothing may write to the open archive now, nor may it be copied,
    // replaced or switched: a rebuild, its check, or writes waiting in line.
    bool archiveBusy() const override;
    // The open file may not be closed or switched: a rebuild, an upgrade,
    // a backup's or a restore's file work, or writes in line.
    bool fileBusy() const;
    // Damage met on any road (a backup's check, the maintenance pass, a read,
    // a write): as at the opening of a damaged file, `error`'s message, the
    // archive closed and forgotten, nothing more written to it.
    void SubArchiveDamaged(const Error &error) override;
    // A read of the open archive failed (its list, its counts, its opening):
    // the error is shown once per opening, with what PRAGMA quick_check
    // finds, and the status line says that the archive could not be read.
    void SubArchiveReadFailed(const Error &error) override;
    const QString &ArchiveReadError() const override { return m_ArchiveReadError; }

private:
    // The backup's and the restore's steps (archivecontroller_backup.cpp)
    // run their file work and hear the refusals of the reopening.
    friend struct FileSteps;
    // A backup's or a restore's work on whole files runs on m_FileWork, the
    // wait pointer showing; its result goes on on the window's thread in the
    // function `work` returns. Meanwhile the file is busy (fileBusy).
    // Stopped (stopWorkers), the work runs to its end, whatever the cancel
    // flag lets it leave, and nothing of it arrives.
    void fileWork(std::function<std::function<void()>(const std::atomic<bool> &cancel)> work);
    bool fileWorkRunning() const { return m_FileWorkRunning; }
    // From the start of a pass until its end step ran.
    bool maintenancePassRunning() const;
    void SubDBCreateBook();
    void SubAddToFirstDB();
    // SubDBOpen, the messages of a refused opening handed to `then` instead
    // of shown, so that the caller says in one message what happened (a
    // restored archive that did not open).
    void openHearing(const QString &name, std::function<void(const QList<Error> &refusals)> then);
    // An upgrade that goes over a file's records runs on its worker (an
    // opening's, or SubDBCheckVersion's): every write to that file but the
    // upgrade's own is refused meanwhile (OpeningCheck::writesHeld), no
    // archive opens, and what waits for it (the opening's later steps)
    // comes after its end.
    bool archiveUpgrading() const { return !m_UpgradedFile.isEmpty(); }
    // The open archive may be read and not written (its file, its folder or
    // its medium is read only): the opening said so once, every write to it
    // is refused in those words (OpeningCheck::heldReadOnly), and the
    // passes that would write unasked (maintenance, index rebuild) are not
    // started.
    bool archiveReadOnly() const { return !m_ReadOnlyFile.isEmpty(); }
    // The toolbar's database menu: New..., the archive files, Rename, Show.
    void ButtonDBOption_Action();
    // The folder of the archive files, the default one made at start until
    // the settings or the archive-folder windows say otherwise.
    QString m_archiveFolder;
    ArchiveSettings m_settings = Settings::beforeReading();
    QString m_ArchiveReadError;  // the first failed read since the opening; "" none
    // The refusals of the opening under way, kept for openHearing; none:
    // shown as they come.
    std::shared_ptr<QList<Error>> m_OpeningHeard;
    std::shared_ptr<QList<Error>> m_HearNextOpening;
    void tellRefusal(const Error &error);
    // The refusals m_OpeningHeard gathers are a switch's own (not
    // openHearing's): told once the opening ended or the archive before is back.
    bool m_SwitchHeard = false;
    // The file the opening under way, or the last one, was asked for.
    QString m_OpeningFile;
    // The archive last open and shown whose pages passed their check, with
    // the archive folder it was opened in: a refused switch brings it back.
    struct Shown
    {
        QString file;
        QString folder;
        bool useDefaultFolder = true;
        QString folderSetting;
    };
    Shown m_Shown;
    void keepShown();
    void forgetShown(const QString &refused);
    // The archive shown before may be opened again in place of `refused`.
    bool mayGoBackFrom(const QString &refused) const;
    void goBack(std::function<void()> then);
    void putBackShownFolder();
    std::shared_ptr<MaintenanceRun> MaintenancePass;
    bool MaintenancePassUnderWay = false;
    // The opening of `file` once its check has answered.
    // `checkBeside`: opened before its check, which starts after the first
    // rows, or runs first in the upgrade's run.
    void openChecked(const QString &file, const Result<OpeningCheck::Checked> &sound, std::function<void()> then,
                     bool checkBeside = false);
    void finishOpening(bool usable, bool rebuildIndex, const QString &shownName, std::function<void()> then);
    // The upgrades that go over a file's records, on m_Upgrade: the
    // early-format chain of an opened file, then its version check
    // (SubDBCheckVersion), then the opening's end; the version check alone
    // (checkVersionAside). The window's thread only follows their progress.
    void upgradeAside(const QString &file, const QString &shownName, std::function<void()> then);
    void checkVersionAside(const QString &file, std::function<void(bool usable)> then);
    // An upgrade of `file` starts: its writes held, its progress followed.
    void beginUpgrade(const QString &file);
    // The page check an upgrade of the file opened before it ran first
    // answered: its hold on the file's writes ends, and damage refuses the
    // opening (its message told, the progress window closed): false then.
    bool pagesCheckedFirst(const Result<void> &sound);
    // What a version check returned: its message shown, the day of a rebuild
    // of the open archive kept; true when the file may be used.
    bool settleVersionCheck(const QString &file, const Result<bool> &searchRebuilt);
    // The upgrade's counters and its progress window brought to the window.
    void followUpgrade();
    void endUpgrade();
    // The upgrade's progress panel over the window, reading the index
    // counters: the one shown, or a new one.
    BVUpdate *progressPanel();
    QPointer<BVUpdate> m_ProgressPanel;
    // The first upgrade that waited for the end of another, once none runs.
    void startWaitingUpgrade();
    // A refused or damaged file closed and forgotten, nothing of it on screen.
    void closeRefused();
    // The text-index rebuild an upgrade asked for, or one an earlier opening left unfinished.
    void resumeIndexRebuild(bool rebuildIndex);
    // The page check of the open file beside the window, its answer, its end.
    void startPageCheck();
    void pageCheckAnswered(const Result<void> &sound);
    void endPageCheck();
    Worker *m_OpeningCheck = nullptr;  // the check of a large file; newest opening wins
    Worker *m_PageCheck = nullptr;     // the check of the open file beside the window
    QString m_CheckedFile;             // the open file whose writes the check holds; "" none
    QString m_ReadOnlyFile;            // the open file found read only; "" none
    // The read-only file the user was told of: opened again as it was (after
    // a backup), it is not told again.
    QString m_ReadOnlyTold;
    // The open file is read only: its writes are held until it closes.
    void holdReadOnly(const QString &file);
    void releaseReadOnly();
    // What waits for the check to find the file sound.
    bool m_RebuildAfterCheck = false;
    std::vector<std::function<void()>> m_AfterCheck;
    bool m_BusyCursor = false;
    Worker *m_Upgrade = nullptr;       // the upgrade of the file being opened
    QTimer *m_UpgradeFollow = nullptr; // polls its progress on the window's thread
    std::shared_ptr<UpgradeRun::Track> m_UpgradeTrack;
    bool m_UpgradeShown = false;       // its progress window was asked for
    QString m_UpgradedFile;            // the file whose writes it holds; "" none
    bool m_UpgradeOfOpenArchive = false; // it stops when the archive closes
    std::vector<std::function<void()>> m_UpgradesWaiting;
    Worker *m_FileWork = nullptr;      // a backup's or a restore's copies and renames
    bool m_FileWorkRunning = false;
    bool m_CloseAfterFileWork = false; // a close waits for the file work's end
    void endFileWork();
};
