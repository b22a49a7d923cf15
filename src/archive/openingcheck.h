#pragma once

#include <QString>

#include "platform/result.h"

// The check every opening of an archive file passes before the file is read
// for the window or written to: the start-up, the database menu, an archive
// made or renamed, the data folder changed, an archive chosen among the
// search's other archives, the partner of a synchronisation, the target of a
// copy. A hot journal a killed writer left is first rolled back, as any
// opening would; then SQLite checks every page (PRAGMA quick_check) through a
// read-only connection of its own, and nothing is written.
//   a sound file                       -> ok, Checked::Pages
//   a file this program closed sound, unchanged since (its fingerprint, see
//   closedSound), no journal beside it -> ok, Checked::Fingerprint: no page read
//   a file without SQLite's header, an empty one, none at all
//                                      -> ok, Checked::NoArchive: the opening's own steps refuse it
//   pages overwritten, cut short       -> error, title errorTitle(), text
//                                         ArchiveCheck::damagedText(file name, what the check found)
//   a journal that cannot be rolled back -> error, title errorTitle(), text its cause and the file name
// Safe on any thread.
namespace OpeningCheck {

enum class Checked { NoArchive, Fingerprint, Pages };

Result<Checked> run(const QString &file);

// The title of a refused opening's message.
QString errorTitle();

// Files up to this size are checked in the opening's own turn (the check of
// 16 MB takes about 20 ms); a larger one is checked off the window's thread.
qint64 inlineLimit();
// Tests lower it to take the road of a large file with a small one.
void setInlineLimit(qint64 bytes);

// Where the fingerprints of the files closed sound are kept (Settings'
// fingerprint list); "" keeps none, so every opening reads every page.
void setFingerprintFile(const QString &path);
// The session closed `file`: when it passed run() since it was last closed
// and nothing met a damaged page of it meanwhile, its fingerprint (size,
// modification time to the nanosecond, inode, change counter) is kept.
void closedSound(const QString &file);
// A read or a write met a damaged page of `file`, or its check failed: its
// fingerprint is forgotten, so its next opening reads every page.
void distrust(const QString &file);

} // namespace OpeningCheck
