#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <QHash>

#include <functional>
#include <optional>

#include "app/bvmodule.h"
#include "archive/savedates.h"
#include "archive/tagdictionary.h"
#include "archive/writerun.h"
#include "editor/recordform.h"
#include "intake/docfiles.h"
#include "intake/intakerow.h"
#include "intake/pickedfiles.h"

class Database;

// Saving and loading records over an archive connection and plain paths:
// a new record with its pages, the pages of a stored record written to the
// caches folder, an edited record, the pages a user removed copied back to
// the scan folder, the batch changes of folder and category, and the tag
// dictionary. No window, no message: results tell the caller what to show.
namespace RecordStore {

// Where a page row takes its contents from. The defaults show nothing; the
// main window passes its own preview and text makers, which warn. A file
// from outside is drawn and read by the text program (PickedFiles), never
// in this process.
struct PageSources
{
    // The file's bytes, refused above `maxBytes` (the archive's length limit).
    std::function<DocFiles::FileRead(const QString &path, qint64 maxBytes)> read = DocFiles::readWholeFile;
    std::function<QByteArray(const QString &path)> preview = [](const QString &path) {
        const std::atomic<bool> never{false};
        return PickedFiles::preview(path, never).bytes;
    };
    // The folded text of a PDF, "" for other files.
    std::function<QString(const QString &path)> extractText = [](const QString &path) {
        const std::atomic<bool> never{false};
        return PickedFiles::text(path, never);
    };
};

// A file that could not be read for its page.
struct FileFailure
{
    int row = -1;  // index in the intake rows
    QString path;
    DocFiles::FileRead::Status status = DocFiles::FileRead::Ok;
    int code = 0;  // the platform error code
    qint64 limit = -1; // the archive's length limit the file was held to
};

// The intake rows a page run stored.
struct StoredPages
{
    QVector<int> storedRows;    // checked rows stored, in list order
    QVector<int> nonEmptyRows;  // of those, the ones whose bytes were not empty
};

// The page rows of one record, written as one run.
struct PageRun : StoredPages
{
    bool ok = false;
    QString error;              // what the user is told of a failed statement (WriteFailure::message)
    QString failedPath;         // the file whose page a failed statement was storing
    FileFailure file;           // set (row >= 0) when a file could not be read
};

// The error of a page run that failed, `error` its connection's error: a
// file that could not be read says why, named in the title with the file
// whose page a statement was storing.
Error pageFailure(const PageRun &run, const QString &error);

// Inserts one Scan row and one DocIndex row per checked row, in list order,
// pages numbered 1.. over the checked rows only. Every statement is checked;
// a failed statement or an unreadable file rolls the whole run back (a
// savepoint, so work pending before it stays). Does not commit. An intake
// file of 0 bytes is refused; a stored page of the record being edited
// ("CACHE") that had no bytes keeps them.
PageRun insertPages(Database &db, qint64 itemId, const QVector<IntakeRow> &rows, const PageSources &sources);

// A new record: its Item row, its pages and their text rows, committed
// together, with the archive's last-change stamp when `stamp` is valid.
// Any failure leaves nothing of the record behind.
struct NewRecord
{
    enum Stage { Done, ItemFailed, PagesFailed };
    Stage stage = ItemFailed;
    qint64 id = 0;  // 0 unless Done
    QString error;  // what the user is told of the failure (WriteFailure::message)
    PageRun pages;
    bool categoriesChanged = false; // its category is one no other record carries
};
NewRecord addRecord(Database &db, const ItemRow &row, const QVector<IntakeRow> &rows,
                    const PageSources &sources, const QDateTime &stamp = QDateTime());

// Deletes the file of a saved intake row from the scan folder: only a row
// of source "SCAN", only with the user's setting on. The caller calls it
// only for rows whose non-empty bytes were committed. Returns the platform
// error code (0 also when there was nothing to delete).
int deleteScanFile(const IntakeRow &row, bool delFilesInScanFolder);
// The files of the rows of `rows` whose non-empty bytes a committed save
// stored, deleted as deleteScanFile does, on the save's own thread: a
// scan of 50 MB costs the system tens of milliseconds to let go of. The
// code of each file that could not be deleted, by its path.
QHash<QString, int> deleteStoredScanFiles(const QVector<IntakeRow> &rows, const StoredPages &pages,
                                          bool delFilesInScanFolder);
// For tests: `watcher` is told the path of every scan file deleteScanFile
// is about to delete, on the deleting thread. An empty function removes it;
// set and removed while no save runs.
void setDeleteWatcher(std::function<void(const QString &path)> watcher);

// A stored Item row as the editor loads it (NULL read as "" and 0).
struct StoredRecord
{
    QString typ;
    QString tags;
    QString category;
    QString name;
    QString info;
    QString itemDate;
    QString itemDate2;
    double amount = 0;
    bool warranty = false;
    qint64 warrantyTime = 0;
    QString currency;
    qint64 contractTyp = 0;
    QString contractDate;
    QString detail;
    // The texts ("Name", "Info", "Detail") longer than their bound: each
    // holds its first characters only, up to the bound, and is not to be
    // edited.
    QStringList held;
};

// The longest note the form edits, in characters: a longer one would hold
// the window while it is laid out.
inline constexpr qsizetype EditChars = 65536;

// The longest texts the form edits, in characters: the company and the
// reference as long as their fields take, the note EditChars.
struct EditBounds
{
    qsizetype name = 255;
    qsizetype info = 255;
    qsizetype detail = EditChars;
};

// The record of an ID given as text; nothing when the text is not a number,
// the query fails or no row has that ID. The company, the reference and the
// note are read no longer than `bounds` (an archive is a file from outside:
// a note may be of 200 MB): a longer one is cut and named in `held`.
std::optional<StoredRecord> readRecord(Database &db, const QString &id, const EditBounds &bounds = {});

// The stored pages of a record written to the caches folder, one intake row
// of source "CACHE" per page, every page listed (also one with empty bytes);
// a page file not written stops it, its error coded with the platform error
// code. Page files are named "File_" + counter + "-" + page + extension; the
// counter is the system's microsecond clock (injectable), fresh per page.
Result<QVector<IntakeRow>> writeCachedPages(Database &db, const QString &id, const QString &cachesPath,
                             const std::function<qint64()> &counter = {});

// Copies the stored pages the user unchecked (rows of source "CACHE") into
// the scan folder under their shown name reduced to a safe base name, the
// first free of "name", "01_name" ... "99_name"; a page is skipped when its
// file is gone or all 100 names are taken. Returns the files written.
QStringList copyBackUnchecked(const QVector<IntakeRow> &rows, const QString &scanFolder);

// Statements merging other records into the edited one, applied inside the
// edit's save transaction; false (the connection's error set) on failure.
using MergePlan = std::function<bool(Database &db)>;

// The pages writeCachedPages gives for the record once `merge` is applied.
// The merge runs in a savepoint rolled back before the return, so nothing
// of it stays on the connection; a merge that fails lists no page and
// hands back the connection's error. `db` is connected first when it is not.
Result<QVector<IntakeRow>> writeMergedPages(Database &db, const QString &id, const QString &cachesPath, const MergePlan &merge);

// An edited record.
struct EditSave
{
    QString recordId;            // EditorController::RecordID
    ItemRow row;                 // the form's values (RecordRules::itemRow)
    bool pageSetChanged = false; // EditorController::ChangeRecordScan
    QVector<IntakeRow> rows;     // the intake list
    QString scanFolder;          // the settings' ScanPath, may be empty
    MergePlan merge;             // a pending merge, may be empty
    // The save dates of the records the form shows, as it loaded them (the
    // record, and those a merge folds into it).
    SaveDates::Loaded loaded;
    bool overwrite = false;      // written even over records changed elsewhere since
    // The texts the form held cut (StoredRecord::held): left as stored, not
    // from the row, and their part of the search text with them.
    QStringList held;
};
// What a saved edit did.
struct EditSaved
{
    bool pagesRewritten = false; // the page set changed and the pages were replaced
    StoredPages pages;           // the intake rows stored, when the pages were replaced
    QStringList copiedBack;      // the unchecked pages copied back to the scan folder
    // The tag names the record and those a merge folds into it carried
    // before the save.
    QStringList tagsBefore;
    // A category came in that no other record carries, or one they held
    // before is carried by no record any more.
    bool categoriesChanged = false;
};

// Whether a save that replaced the tag names `before` by the stored text
// `after` may change the archive's tag names `known`: a name of `after`
// that is not known, or a name of `before` that `after` lacks (another
// record may still carry it: a read of the names tells).
//   ([a], "a</tags>B", {a})  -> true    ([a, b], "B", {a, b}) -> true
//   ([a], " A ", {a})         -> false   ([], "", {})          -> false
bool changesTagNames(const QStringList &before, const QString &after, const TagDictionary &known);
// The code of the error of an edit's save that wrote nothing.
enum EditFailure {
    NotConnected = 1,
    RecordGone,       // the record was deleted meanwhile
    ChangedElsewhere, // a record of EditSave::loaded was saved elsewhere since
    MergeFailed,
    RowFailed,
    PagesFailed,      // the text and title name the page's file, when one failed
    RunFailed,        // the check, the stamp or the commit
};
// Saves the form as one run with the archive's last-change stamp (the
// row's save date): first the check that no record of `loaded` changed
// elsewhere since (unless `overwrite`), then a pending merge, the stored
// row, and, only when the page set changed, the record's pages replaced,
// the unchecked ones copied back to the scan folder. Any failure writes
// nothing (and takes the copies back) and is returned. A record whose row
// is gone (deleted by another window or program meanwhile) gets nothing
// written.
Result<EditSaved> saveEdited(Database &db, const EditSave &save, const PageSources &sources,
                      const QLocale &locale = QLocale());

// The save dates a list loaded for a batch change: a record of `loaded`
// changed elsewhere since is not written, and its ID goes to `changed`.
struct ChangeGuard
{
    SaveDates::Loaded loaded;
    QVector<qint64> *changed = nullptr;
};


// Moves records of the archive file `file` into a folder: "WA" sets the
// warranty flag, another folder clears it when the duration is 0 and keeps
// it otherwise. One write run on a connection of its own, for a thread other
// than the window's: every row and the last-change stamp `now` (when a
// record moved), one commit. The first failure rolls the whole run back and
// is returned: no record moved, the stamp as it was. A gone record is
// skipped, and so is a record of `guard.loaded` saved elsewhere since (its
// ID goes to `guard.changed`). A statement moves a slice of records
// (ItemSlices::Size); `done` counts the records gone through, a slice at a
// time; `cancel` stops the run at once (its statement, a wait for the lock),
// rolled back.
Result<void> updateTypeAll(const QString &file, const QVector<qint64> &ids, const QString &code, const QDateTime &now,
                          std::atomic<int> *done = nullptr, const std::atomic<bool> *cancel = nullptr,
                          const ChangeGuard &guard = {});
// Gives the selected records a category (empty removes it) and makes the
// category field of their search text anew (ItemSearch::withField; a text
// of an older form is built anew from the row's values); a record that
// holds the category already is not written. One write run with the
// last-change stamp `now` (when a record changed), one commit. The first
// failure rolls the whole batch back and is returned: no record changed,
// the stamp as it was. A gone record is skipped, and so is a record of
// `guard.loaded` saved elsewhere since (its ID goes to `guard.changed`).
// A slice of records is read and written per statement (ItemSlices::Size).
// Nothing happens when `db` does not connect.
Result<void> updateCategory(Database &db, const QVector<qint64> &ids, const QString &category, const QDateTime &now,
                            const ChangeGuard &guard = {});

// Every distinct tag name of the archive, trash included, in ascending
// order ignoring case; empty when the connection does not connect.
TagDictionary readTagDictionary(Database &db);

} // namespace RecordStore
