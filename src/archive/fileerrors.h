#pragma once

#include <QString>

#include "kit/languages.h"

// The message of a file error code (FileOps): a title, and the cause in the
// interface language. Each code FileOps names has a title that BVMsg shows
// in words and a sentence of its own; any other code has its cause in the
// system's words (Backup::causeText) under Cons_FileError:
//   101 -> "FileNotFound", "Le fichier est introuvable."
//   28 (no space) -> "Erreur de fichier", "Le disque est plein : ..."
namespace FileErrors {

QString title(qint64 code);
QString text(qint64 code, const QString &lang = {});

// The causes of the file error codes FileOps names.
inline constexpr Languages::Text Cons_DestDoesNotExist{u"WinAddDB.Cons_DestDoesNotExist",
    u"La destination n'existe pas."};
inline constexpr Languages::Text Cons_FileNotFound{u"WinAddDB.Cons_FileNotFound", u"Le fichier est introuvable."};
inline constexpr Languages::Text Cons_AccessDenied{u"WinAddDB.Cons_AccessDenied",
    u"L'accès a été refusé, le fichier est protégé en écriture."};
inline constexpr Languages::Text Cons_NotEnoughMemory{u"WinAddDB.Cons_NotEnoughMemory",
    u"La mémoire ne suffit pas."};
inline constexpr Languages::Text Cons_FileInUse{u"WinAddDB.Cons_FileInUse", u"Le fichier est en cours d'utilisation."};
inline constexpr Languages::Text Cons_InvalidName{u"WinAddDB.Cons_InvalidName", u"Ce nom n'est pas valide."};
// The title of a file error no sentence above names.
inline constexpr Languages::Text Cons_FileError{u"WinAddDB.Cons_FileError", u"Erreur de fichier"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_DestDoesNotExist, Cons_FileNotFound, Cons_AccessDenied,
    Cons_NotEnoughMemory, Cons_FileInUse, Cons_InvalidName, Cons_FileError};

} // namespace FileErrors
