#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

#include "kit/languages.h"
#include "platform/result.h"

class Database;

// Copying records of the open archive, with their folders, pages and text,
// into another archive file. The source is only read; everything written
// into the target is one transaction that stops at the first failed
// statement and is rolled back, so a failed copy leaves the target file as
// it was, byte for byte.
namespace CopyTo {

// One selected row of the document list: its folder code (cell 0) and its
// record ID (cell 20, a decimal number; any other text finds no record).
struct Row
{
    QString folderCode;
    QString recordId;
};

struct Request
{
    QVector<Row> rows;
    // The open archive's folders, code -> name (the main window's Var_Book).
    QMap<QString, QString> book;
    // The run's moment: the default dates and the target's stamp.
    QDateTime now = QDateTime::currentDateTime();
    // Rows treated so far, for a progress display; may be null.
    std::atomic<int> *done = nullptr;
    // Set to stop the run before its next row, everything undone; may be null.
    const std::atomic<bool> *cancel = nullptr;
};

// What a copy wrote.
struct Copied
{
    int inserted = 0;  // new target records
    int updated = 0;   // target records that matched and were updated
    int folders = 0;   // folders made in the target
    int pages = 0;
    int texts = 0;
};

// The file a target stands for: an absolute path as it is; any other text is
// a file name of the archive folder, reduced to its last component, the
// extension added when it has none (ArchiveNames::filePath):
//   ("/data/DB", "Alpha") -> "/data/DB/Alpha.kartovexdb"
//   ("/data/DB", "Alpha.KartovexDB") -> "/data/DB/Alpha.KartovexDB"
//   ("/data/DB", "../x") -> "/data/DB/x.kartovexdb"
QString targetFile(const QString &dbPath, const QString &target);

// Copies the rows, in order, from `source` into `target` (both connected
// here; the target must not be the source's file).
//
// Per row: the folder maps onto the target folder of the same name (the
// built-in ones too); without one, a folder of that name is made with the
// first free code of "01".."63" (Book.ID = code + 5, the source's option,
// totals flag and colour); with all 63 taken the record gets the empty
// code. A code the book lacks maps to the empty code. Then the record is
// looked up in the target by Name, Info and ItemDate as stored (NULL counts
// as "") and Amount (NULL matches only NULL): the lowest matching ID is
// updated in place, else a row is inserted. Its pages and text rows in the
// target are replaced by copies of the source's, bytes as stored.
//
// Dates: a stored text of ten characters that reads as "yyyy-MM-dd" is a
// date; otherwise a new row gets the run's date for ItemDate and NULL for
// ItemDate2, WRDate and ContractDate, an updated row NULL for all four.
// SaveDate: its first ten characters as a date with the time that follows
// ("2021-03-04" -> "2021-03-04 00:00:00"), else the run's moment.
//
// At the end every "DBLastChange" row of the target gets the run's moment
// (one is added when there is none) and the run is committed. A failure
// returns its message in words, SQLite's own after them: a write into the
// target as WriteFailure::message tells it, with Cons_TargetKept; a read of
// the source with Cons_SourceNotRead. Damage met in the source keeps
// SQLite's error as it is (ArchiveCheck::isDamage), for the window to tell
// it as every read of the open archive does.
Result<Copied> run(Database &source, Database &target, const Request &request);
// The same from the archive file `sourceFile` (read only) into `targetFile`,
// each on a connection of the run's own: a run off the window's thread.
Result<Copied> run(const QString &sourceFile, const QString &targetFile, const Request &request);

// What a refused copy leaves: the target as it was (the run is one transaction).
inline constexpr Languages::Text Cons_TargetKept{u"Main.Cons_CopyTargetKept",
    u"La base de données de destination est restée telle qu'elle était."};
inline constexpr Languages::Text Cons_SourceNotRead{u"Main.Cons_CopySourceNotRead",
    u"La base de données ouverte n'a pas pu être lue : rien n'a été copié."};
// The target is the open archive's own file (under another name or path).
inline constexpr Languages::Text Cons_OntoItself{u"Main.Cons_CopyOntoItself",
    u"La base de données de destination est celle que vous copiez : rien n'a été copié."};
inline constexpr Languages::Text Cons_Cancelled{u"Main.Cons_CopyCancelled",
    u"La copie a été interrompue : rien n'a été copié."};
// A target the system lets this program read and not write ($$ its name).
inline constexpr Languages::Text Cons_TargetReadOnly{u"Main.Cons_CopyTargetReadOnly",
    u"La base de données « $$ » est en lecture seule : son fichier ou son dossier ne peut pas être modifié. "
    u"Rien n'a été copié."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_TargetKept, Cons_SourceNotRead, Cons_OntoItself, Cons_Cancelled,
    Cons_TargetReadOnly};

} // namespace CopyTo
