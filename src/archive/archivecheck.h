#pragma once

#include <QString>

#include "kit/languages.h"
#include "platform/result.h"

// What a file offered as an archive from outside the window's own opening
// (the file chosen for a restore, the target of a copy) is, judged through a
// read-only connection of its own without a byte written: the SQLite header,
// SQLite's check of every page (PRAGMA quick_check), then the tables and
// columns its version needs. Safe on any thread.
namespace ArchiveCheck {

enum class Verdict {
    Current,    // the current layout ("DBVersion" 4.1 or newer) with every table and column
    Older,      // an earlier version that the upgrades raise: Config below 4.1, or a
                // Version tag "KartovexDB V 1.3", "V 1.4" or "V 3.0"
    Missing,    // nothing at that path
    Folder,     // a folder
    Foreign,    // no archive: an empty file, no SQLite header, or SQLite tables of something else
    Damaged,    // SQLite cannot read it whole: cut short, pages overwritten
    Incomplete, // a table or column that its version needs is missing
};

struct Result
{
    Verdict verdict = Verdict::Missing;
    // Damaged: what quick_check found (or the connection's error when not
    // even that ran); Incomplete: the missing parts, "Item.ToDel, DocIndex".
    QString detail;

    bool usable() const { return verdict == Verdict::Current || verdict == Verdict::Older; }
};

// Examples: a backup made by this version -> Current; a 4.0.2 file -> Older;
// the same file cut to half its size, or with pages in its middle zeroed ->
// Damaged "*** in database main ***\nPage 165: ..."; its Item table without
// ToDel -> Incomplete "Item.ToDel"; a PDF renamed ".kartovexdb" -> Foreign.
Result examine(const QString &path);

// Why a file that is not usable is refused, for the user; "" for a usable
// one. `shownName` is the file's name or path as the message shows it:
//   Damaged -> damagedText()   Incomplete -> "Il manque à ce fichier ... :
//   Item.ToDel." and the name   Foreign, Folder -> Cons_NotAnArchive and the
//   name   Missing -> "Le fichier est introuvable." and the name
QString reason(const Result &result, const QString &shownName, const QString &lang = {});

// A damaged archive file, for the user: the sentence that says so, the
// file's name, then what SQLite's check found under its heading.
QString damagedText(const QString &fileName, const QString &found, const QString &lang = {});
// The refusal of a restored copy's opening, said of that copy: a
// damagedText() leads with Cons_RestoredCopyDamaged, any other stays:
//   damagedText("A.kartovexdb", "Tree 2 page 2: ...") -> Cons_RestoredCopyDamaged + "\rA.kartovexdb\r\r..."
QString restoredCopyCause(const QString &refusal, const QString &lang = {});

// A read or a write met pages SQLite cannot read: its code 11 (damaged) or
// 26 (not a database).
bool isDamage(const Error &failure);
// Damage found, as an error isDamage() knows: `text` under `title`, code 11.
Error damageError(const QString &text, const QString &title);

// A read of the open archive that failed, for the user, with what SQLite's
// check of the file then found (`found`, "ok" for a sound file): words first,
// then the technical lines.
//   damage met, or found by the check -> damagedText(fileName, found) + "\r\r" + the read's error
//   anything else                     -> Cons_ReadFailed + "\r" + fileName + "\r\r" + the read's error
//                                        + "\r\r" + the check's heading + "\rok"
QString readFailureText(const QString &fileName, const Error &read, const QString &found, const QString &lang = {});

// The sentence naming the parts a file lacks ($$ the list in the result).
inline constexpr Languages::Text Cons_ArchiveIncomplete{u"Main.Cons_ArchiveIncomplete",
    u"Il manque à ce fichier des tables ou des colonnes d'une base de données "
    u"Kartovex : $$."};
inline constexpr Languages::Text Cons_ArchiveDamaged{u"Main.Cons_ArchiveDamaged",
    u"Cette base de données est endommagée : SQLite ne peut pas la lire en "
    u"entier. Restaurez-la à partir d'une sauvegarde (« Restaurer la base de données... »)."};
// Of a restored copy that did not open, in place of Cons_ArchiveDamaged:
// the archive it was to replace is back, sound.
inline constexpr Languages::Text Cons_RestoredCopyDamaged{u"Main.Cons_RestoredCopyDamaged",
    u"La copie restaurée est endommagée : SQLite ne peut pas la lire en entier."};
inline constexpr Languages::Text Cons_NotAnArchive{u"Main.Cons_NotAnArchive",
    u"Ce fichier n'est pas une base de données Kartovex."};
inline constexpr Languages::Text Cons_ReadFailed{u"Main.Cons_ArchiveReadFailed",
    u"La base de données n'a pas pu être lue : ce que la fenêtre montre d'elle peut être incomplet. "
    u"Ouvrez-la de nouveau ; si l'erreur revient, restaurez-la à partir d'une sauvegarde "
    u"(« Restaurer la base de données... »)."};
// The titles of the damage message of an open archive, by when the damage
// was found: at a read, or at the read after a change was saved.
inline constexpr Languages::Text Cons_DamageFoundOnRead{u"Main.Cons_DamageFoundOnRead",
    u"Base de données endommagée, découverte à la lecture"};
inline constexpr Languages::Text Cons_DamageFoundAfterSave{u"Main.Cons_DamageFoundAfterSave",
    u"Base de données endommagée, découverte après un enregistrement"};
// The first line of the latter ($$ the time of the save).
inline constexpr Languages::Text Cons_SavedBeforeDamage{u"Main.Cons_SavedBeforeDamage",
    u"Votre dernière modification, enregistrée à $$, a bien été écrite dans la base de données : le dommage a été "
    u"découvert ensuite, à une lecture."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ArchiveIncomplete, Cons_ArchiveDamaged, Cons_RestoredCopyDamaged,
    Cons_NotAnArchive,
    Cons_ReadFailed, Cons_DamageFoundOnRead, Cons_DamageFoundAfterSave, Cons_SavedBeforeDamage};

} // namespace ArchiveCheck
