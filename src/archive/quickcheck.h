#pragma once

#include <QString>

#include <atomic>

#include "kit/languages.h"

// SQLite's own check of an archive file (PRAGMA quick_check), through a
// connection of its own, read-only. Safe on any thread.
//   a sound file                 -> "ok"
//   a damaged page               -> "*** in database main ***\nTree 2 page 2: ..." (at most `maxLines` lines,
//                                   then the error that stopped the check, when one did)
//   a file that does not connect -> the connection's error
// The check stops once `*cancel` is true (what it found then means nothing);
// writers waiting for the file do not stop it.
namespace QuickCheck {

QString run(const QString &file, int maxLines = 8, const std::atomic<bool> *cancel = nullptr);

// The status line of an archive that could not be read.
inline constexpr Languages::Text Cons_ArchiveUnreadable{u"Main.Cons_ArchiveUnreadable",
    u"La base de données n'a pas pu être lue."};
// The heading of what the check found, in the messages about a damaged file.
inline constexpr Languages::Text Cons_QuickCheck{u"Main.Cons_QuickCheck",
    u"Vérification du fichier (PRAGMA quick_check) :"};
// The code of a write refused while the open archive's pages are being
// checked: none of SQLite's, so that no sentence of another cause (another
// copy's write lock) comes before Cons_CheckUnderWay.
inline constexpr int CheckUnderWayCode = 1002;
// A write refused while the open archive's pages are being checked.
inline constexpr Languages::Text Cons_CheckUnderWay{u"Main.Cons_CheckUnderWay",
    u"La base de données est en cours de vérification : aucune modification n'est possible avant la fin de la vérification. Réessayez dans un instant."};
// The code of a write refused because the open archive was found read
// only at its opening (OpeningCheck::Hold::ReadOnly), which said so in the
// same words, Cons_ReadOnlyArchive: none of SQLite's, as above.
inline constexpr int ReadOnlyArchiveCode = 1004;
inline constexpr Languages::Text Cons_ReadOnlyArchive{u"Main.Cons_ReadOnlyArchive",
    u"La base de données est en lecture seule : son fichier ou son dossier ne peut pas être modifié. Vous pouvez "
    u"la consulter, mais aucune modification n'est possible."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ArchiveUnreadable, Cons_QuickCheck, Cons_CheckUnderWay,
    Cons_ReadOnlyArchive};

} // namespace QuickCheck
