#pragma once

#include <QString>

#include <functional>

#include "platform/result.h"

struct ArchiveSettings;
struct SettingsValues;

// What the other parts of the window ask of the archive controller.
class ArchivePort
{
public:
    // The folder of the archive files: the default one ("DB" of the
    // application folder, App::DBPath) unless the settings name a folder of
    // the user's, or the archive-folder window set another.
    virtual QString archiveFolder() const = 0;
    // The archive controller's settings (ArchiveSettings: the folder the user
    // chose, the archive open, the day of the last maintenance pass), and
    // its part of the settings file's values once they are read.
    virtual ArchiveSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;
    // At start, the settings read: a folder of the user's that exists is the
    // archive folder; one that is missing opens the window that waits for it
    // (WinDBpathError), modally.
    virtual void settleArchiveFolder() = 0;
    // The user's folder is there again (WinDBpathError): the archive folder.
    virtual void archiveFolderFound(const QString &folder) = 0;
    // The archive-folder window (WinDBPath): the user pressed Default (the
    // settings keep the default folder, even when the window is cancelled);
    // OK applied `folder`: the archive folder, kept in the settings as the
    // default or as the user's own.
    virtual void defaultFolderChosen() = 0;
    virtual void archiveFolderChosen(const QString &folder) = 0;
    // A maintenance pass went over the open archive: today is its day
    // (LastIndexUpdate).
    virtual void maintenancePassRan() = 0;
    // Makes the archive file `name` of the archive folder the open archive; refused
    // while the text index is being rebuilt. A large file is checked off the
    // window's thread, first or after its first rows (archiveChecking), so
    // the opening may end after the call returns:
    // `then` runs once it has ended, whatever its outcome, unless a newer
    // opening took its place.
    virtual void SubDBOpen(const QString &name, std::function<void()> then = {}) = 0;
    // An archive file a menu listed, chosen: opened as SubDBOpen opens it,
    // or refused in words when it has gone since; never made anew.
    virtual void openListedArchive(const QString &fileName) = 0;
    // At start: `name` (the settings' last archive) is the archive to open,
    // or another when that file has gone (LastOpenDB).
    virtual void SubCheckLastOpenDB(const QString &name) = 0;
    // Checks and upgrades the archive file at `file` (a copy's target, a
    // synchronisation's partner, a restore's staged copy) through a
    // connection of its own, as an opening does, then runs `then(usable)`
    // with its messages shown. An upgrade that goes over the file's records
    // runs on a worker: the window goes on and the progress window counts,
    // nothing else writes to the file and no archive opens meanwhile
    // (archiveBusy), and `then` comes after the call returned, unless the
    // window closed first. A check that writes a row and a column at most
    // ends within the call.
    virtual void SubDBCheckVersion(const QString &file, std::function<void(bool usable)> then) = 0;
    // The maintenance pass over every record of the open archive, on a
    // thread and connection of its own (MaintenancePass); the window goes on.
    // Its end shows the errors, keeps the day in LastIndexUpdate, reloads
    // the list and then runs `then`. A call while a pass runs does nothing.
    virtual void SubUpdateDBIndex(std::function<void()> then = {}) = 0;
    // The text-index worker or the maintenance pass is running: the open
    // archive stays as it is.
    virtual bool indexRebuildRunning() const = 0;
    // The open archive's pages are being checked beside the window (a large
    // file opened before its check): every write to it is refused meanwhile.
    virtual bool archiveChecking() const = 0;
    // Nothing may write to the open archive now, nor may it be copied,
    // replaced or switched: a rebuild, its check, or writes in line
    // (ArchiveSession::writingAside).
    virtual bool archiveBusy() const = 0;
    // A backup's or a restore's steps on whole files run (fileWork): the
    // open archive is closed meanwhile, or about to be replaced, and no
    // command may write to it until the step ends.
    virtual bool fileStepRunning() const = 0;
    // Every command that writes to the open archive asks first, before any
    // question, dialog or page of its own: true when it may not write now,
    // the user told why in one message: a read-only archive in the sentence
    // its opening said (QuickCheck::Cons_ReadOnlyArchive), a file step with
    // a beep.
    virtual bool refuseWrite() = 0;
    // A read of the open archive failed (its list, its counts, its opening,
    // the viewer's pages, the preferences' and the sync window's figures,
    // an export, a copy to another archive, a write that met damaged
    // pages): the error is shown once per opening, in words first, then
    // with what PRAGMA quick_check finds (ArchiveCheck::readFailureText), and
    // the status line says that the archive could not be read.
    // When the check finds damage, the archive then takes the damage road
    // (SubArchiveDamaged).
    virtual void SubArchiveReadFailed(const Error &error) = 0;
    // Damage met on any road: `error`'s message, the archive closed and
    // forgotten, nothing more written to it (as at an opening).
    virtual void SubArchiveDamaged(const Error &error) = 0;
    virtual const QString &ArchiveReadError() const = 0;  // the first failed read since the opening; "" none
    // A close asked for while a backup's or a restore's file work runs
    // waits for that step to end, so that no file is left half-moved: true
    // when it waits. The window then closes by itself, and nothing of the
    // command's later steps runs (a restore not kept is settled at the next
    // start, and says so).
    virtual bool closeAfterFileWork() = 0;
    // The archive button takes clicks (the window's start-up ended) and is
    // drawn again.
    virtual void SubEnableArchiveButton() = 0;

protected:
    ~ArchivePort() = default;
};
