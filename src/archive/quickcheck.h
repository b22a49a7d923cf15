#pragma once

#include <QString>

// SQLite's own check of an archive file (PRAGMA quick_check), through a
// connection of its own, read-only. Safe on any thread.
//   a sound file                 -> "ok"
//   a damaged page               -> "*** in database main ***\nTree 2 page 2: ..." (at most `maxLines` lines,
//                                   then the error that stopped the check, when one did)
//   a file that does not connect -> the connection's error
namespace QuickCheck {

QString run(const QString &file, int maxLines = 8);

// The status line of an archive that could not be read.
QString Cons_ArchiveUnreadable(const QString &lang = {});
// The heading of what the check found, in the messages about a damaged file.
QString Cons_QuickCheck(const QString &lang = {});

} // namespace QuickCheck
