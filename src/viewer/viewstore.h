#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "kit/languages.h"
#include "platform/result.h"

class Database;

// What the viewer reads from an archive and the page files it writes into
// the caches folder. Record IDs and page numbers reach SQL as bound values.
namespace ViewStore {

// The record ID of a list row's CellID: digits only, else nullopt.
std::optional<qint64> recordId(const QString &cell);

// Page `page` of a record written as a file for the document page:
// "File_v" + id + "-" + page + the page's extension (by type name, else
// guessed from its bytes), the name cleared first; a file of that name
// holding the same bytes is taken as it is, so viewing a page again adds
// no copy. The page is read, written and compared a piece at a time
// (Database::readValue): never held whole. `found` is false when there is
// no such page or it holds no bytes (empty, NULL or a number: nothing is
// written); errorCode is the
// platform's file error code of a failed write; readError the archive's
// error (SQLite's code) when the page could not be read, never taken for a
// page that is not there.
struct PageFile
{
    bool found = false;
    QString path;
    QString extension;
    int errorCode = 0;
    std::optional<Error> readError;
};
PageFile writeViewPage(Database &db, qint64 id, qint64 page, const QString &folder);

// What the preview panel shows of a record besides its list cells.
struct PreviewRecord
{
    bool haveItem = false;          // the Item query gave a row
    QString saveDate, tags, detail; // of that row; the note no longer than the panel shows (ShownField)
    QStringList fileNames;          // Scan.FileName of every page, query order
    std::optional<Error> readError; // the first query that failed (SQLite's code)
};
PreviewRecord readPreview(Database &db, qint64 id);
// The number of pages of a record; nullopt when it has none (or the first
// row's page number is empty). An error when the pages cannot be read.
Result<std::optional<qint64>> countPages(Database &db, qint64 id);
// The stored preview of a page (JPEG or PNG); empty when there is none. An
// error when it cannot be read.
Result<QByteArray> previewBytes(Database &db, qint64 id, qint64 page);

// Opens a file in the desktop's default application (Desktop::openFile:
// false at once for a missing file; `failed` runs later when no application
// could open it, the desktop's failure report when it is empty). Tests
// replace the opener (an empty function puts the desktop's back); a
// replaced one never fails later.
using Opener = std::function<bool(const QString &path)>;
void setOpener(Opener opener);
bool openFile(const QString &path, std::function<void()> failed = {});

// Every page of a record written into folder and handed to open, in the
// order the query returns them. A page keeps its stored file name when that
// name, reduced to its base name, has an accepted document extension (an
// older file of that name is cleared first; a name already written by this
// call gets "_1", "_2", ... before its extension instead, so no page replaces
// another); any other page becomes "Preview_" + n + the extension of its type
// name, n the first number no file "Preview_" + n (with any extension) holds,
// counting on over the whole call. Nothing happens when the record has no page or its first page
// no bytes. Each page is written a piece at a time. Stops at the first failed write.
struct Opened
{
    QStringList files;      // written and handed to open, in order
    int errorCode = 0;      // of the failed write, 0 when none
    QString failedFile;
    std::optional<Error> readError; // the pages could not be read (SQLite's code)
};
Opened openRecordPages(Database &db, qint64 id, const QString &folder, const Opener &open);

// A page for the document view could not be written to the caches folder
// ($$ the cause in words).
inline constexpr Languages::Text Cons_ViewNotPrepared{u"Main.Cons_ViewNotPrepared",
    u"Le document n'a pas pu être préparé pour l'affichage : $$"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_ViewNotPrepared};

} // namespace ViewStore
