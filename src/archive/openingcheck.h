#pragma once

#include <QString>

#include <atomic>

#include "platform/result.h"

// The check every opening of an archive file passes, in every run of the
// program: the start-up, the database menu, an archive made or renamed, the
// data folder changed, an archive chosen among the search's other archives,
// the partner of a synchronisation, the target of a copy. A hot journal a
// killed writer left is first rolled back, as any opening would, and a file
// in WAL is turned back to the rollback journal (its log played in; one
// another program keeps open in WAL stays so); then SQLite
// checks every page (PRAGMA quick_check) through a read-only connection of
// its own, and nothing is written. Nothing of an earlier run is trusted: a
// file may have been changed or damaged since, its times put back.
//   a sound file                       -> ok, Checked::Pages
//   a file without SQLite's header, an empty one, none at all
//                                      -> ok, Checked::NoArchive: the opening's own steps refuse it
//   pages overwritten, cut short       -> error, title errorTitle(), text
//                                         ArchiveCheck::damagedText(file name, what the check found),
//                                         code 0 (foundDamage)
//   a journal that cannot be rolled back -> error, title errorTitle(), text its cause and the file name
//   another program writing (its live journal beside the file), still after
//   Backup::kWriterWaitMs              -> error, code Backup::OtherProgramWriting; the journal stays
// Safe on any thread; the page check stops, with an empty error, once
// `*cancel` is true.
namespace OpeningCheck {

enum class Checked { NoArchive, Pages };

Result<Checked> run(const QString &file, const std::atomic<bool> *cancel = nullptr);

// The page check alone, for a file already opened without a journal beside
// it (ArchiveController checks a large one so, beside the window, after its
// first rows). It stops, with an empty error, once `*cancel` is true; writers
// waiting for the file do not stop it.
Result<void> pages(const QString &file, const std::atomic<bool> *cancel = nullptr);

// A journal, a log or its index lies beside `file`, or it is in WAL:
// run() plays it back, which writes, or waits for the other program whose
// live journal it is (off the window's thread, then).
bool hasJournal(const QString &file);

// The error of run() or pages() says that the check found damage (not that
// a journal could not be settled).
bool foundDamage(const Error &error);

// A file found damaged while it was open (ArchiveController's damage road):
// every connection of this program refuses to write to it, with SQLite's
// code of a damaged file (11), until a check finds it sound again (run() or
// pages(): a restore put a sound file in its place).
void markDamaged(const QString &file);
bool markedDamaged(const QString &file);
// The mark goes: a check found the file sound, or a new file is made there.
void clearDamaged(const QString &file);

// The title of a refused opening's message.
QString errorTitle();

// Files up to this size are checked in the opening's own turn (the check of
// 16 MB takes about 20 ms); a larger one is checked off the window's thread.
qint64 inlineLimit();

// While the page check of an open file runs, every connection of this
// program refuses to write to it (Database): a write would wait for the
// check's read lock and fail, or land in a damaged file. Held once per call
// to holdWrites, released by releaseWrites.
// An archive the system lets this program read and not write (a read-only
// file, folder or medium) is held the same way for as long as it is open,
// and its refusals say so (QuickCheck::Cons_ReadOnlyArchive).
enum class Hold { Check, ReadOnly };
void holdWrites(const QString &file, Hold why = Hold::Check);
void releaseWrites(const QString &file, Hold why = Hold::Check);
bool writesHeld(const QString &file);
bool heldReadOnly(const QString &file);
// The system lets this program read `file` and not write it: the file, its
// folder (no journal can be made there) or its medium is read only.
bool readOnly(const QString &file);

} // namespace OpeningCheck
