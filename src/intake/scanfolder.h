#pragma once

#include <QMap>
#include <QString>
#include <QVector>

#include "intake/intakerow.h"
#include "kit/languages.h"

class QFileInfo;

// The watched scan folder and the rules of the intake list that need no
// widget: which entries are listed, their rows, the sort order, which row
// selects itself, and how a row's file leaves the disk.
namespace ScanFolder {

// Which date of a file a row carries in cell 3.
enum class DateOf { Modification, Creation };

// Local seconds since 1904-01-01 00:00 of the file's date; 0 when the file
// has none. A file system that keeps no creation date gives the
// modification date instead.
qint64 fileDate(const QFileInfo &info, DateOf which);

// An entry the listing takes: a regular file that is not a symbolic link
// (no folder, FIFO, device or link, even one named "x.pdf"), a name not
// beginning with ".", one of the accepted file types.
bool acceptedEntry(const QFileInfo &info);

// A row for a file: name, native path, source, date, type; unticked.
IntakeRow rowFor(const QFileInfo &info, const QString &source, DateOf which);

// The reset's listing: every accepted entry of the folder itself (no
// sub-folders), in the order the file system gives them, dated by their
// modification; empty when the folder is unset or missing.
QVector<IntakeRow> list(const QString &folder);

// The documents of the folder itself that the listing passes over because
// their name is not valid UTF-8: the program could not open them by the
// name it reads. A hidden one (its name begins with ".": scanning programs
// write such files while they work) is passed over without a word, as the
// listing passes it over. Only regular files of an accepted type count;
// bytes that are not UTF-8 are shown as U+FFFD. None when the folder is
// unset or missing:
//   {".facture.pdf", "note\xff.pdf", ".re\xe7u.pdf", ".cache", "a.pdf"} -> {"note\ufffd.pdf"}
QStringList unreadableNames(const QString &folder);

// The poll's listing: the accepted entries that exist and whose native path
// is not a key of `known`, dated by their creation.
QVector<IntakeRow> newEntries(const QString &folder, const QMap<QString, QString> &known);

// The cell sorted on: 0 (file name) for DefaultSortScan 0, else 3 (date).
int sortColumn(int defaultSortScan);

// The order of rows sorted by their cell texts, ignoring letter case; rows
// with equal texts keep their order. Element i is the old index of the row
// that goes to place i:
//   {"b", "A", "c"} ascending -> {1, 0, 2}; descending -> {2, 0, 1}
//   {"", "3", "2"} ascending -> {0, 2, 1} (empty dates first)
QVector<int> sortOrder(const QVector<QString> &keys, bool descending);

// As sortOrder, but the rows marked `kept` (the pages of the record being
// edited) stay first in their own order; only the others are sorted after them:
//   {"ticket", "facture", "b", "a"}, kept {1, 1, 0, 0} -> {0, 1, 3, 2}
QVector<int> sortOrder(const QVector<QString> &keys, const QVector<bool> &kept, bool descending);

// The row the reset selects and ticks by itself: row 0 when asked to and
// either SelectFirstFile is on or the list holds exactly one row; else -1.
int resetSelection(bool selectFirst, bool selectFirstFile, int rowCount);

// The row the poll selects and ticks by itself, only when none is selected:
// the first ticked row, or row 0 when none is ticked, provided
// SelectFirstFile is on or the list holds exactly one row; else -1.
int pollSelection(bool selectFirstFile, int selectedRow, const QVector<bool> &ticks);

// Files picked in the open dialog are added ticked when one or two were
// picked, unticked from three on.
bool pickedChecked(int pickedCount);

// What taking a row out of the list does to its file.
enum class Removal {
    Nothing,    // neither asked for the Trash nor allowed to delete: the row stays
    RowOnly,    // the row and its key go, the file stays
    DeleteFile, // and the file is deleted
    TrashFile,  // and the file is moved to the Trash
};
// Only a "SCAN" row that still has its file loses it.
Removal removal(const QString &source, bool toTrash, bool delFilesInScanFolder, bool fileExists);

// Deletes the file, or moves it to the Trash; the path is used as it is,
// never through a shell. Returns the platform error code (0 on success).
int removeFile(const QString &path, bool toTrash);

// The message of the documents the listing passes over.
inline constexpr Languages::Text Cons_ScanSkippedNotUtf8{u"Main.Cons_ScanSkippedNotUtf8",
    u"$$ : son nom n'est pas un texte UTF-8 valide ; renommez le fichier pour l'ajouter."};
inline constexpr Languages::Text Cons_ScanSkippedTitle{u"Main.Cons_ScanSkippedTitle", u"Fichiers non listés"};
inline constexpr Languages::Text Cons_ScanSkipped{u"Main.Cons_ScanSkipped",
    u"Ces documents du dossier de numérisation ne sont pas listés :"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ScanSkippedNotUtf8, Cons_ScanSkippedTitle, Cons_ScanSkipped};

} // namespace ScanFolder
