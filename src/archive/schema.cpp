/*
 * Builds new archive files from fixed SQL texts for the tables, indexes and folder table, plus the
 * five built-in folder rows. createArchive() checks the target place, creates the file, then runs
 * createTables, writeNewConfig and createBook inside one WriteRun and commits. Each step returns
 * false at its first failing statement, so the caller reads the reason from the connection through
 * runError. A failure after the file was created closes the connection and deletes the file.
 * addBookTable reuses createBook on an existing archive inside a savepoint.
 */
#include "archive/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "app/forms.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/database.h"
#include "archive/writerun.h"
#include "kit/languages.h"
#include "platform/fileops.h"

namespace ArchiveSchema {

QString currentVersion() { return QStringLiteral("4.1"); }

const QStringList &tableStatements()
{
    // Built once on first call and returned by reference; createTables runs them in this order.
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ Text(2), SaveDate Date, "
                       "Name VarChar, Info VarChar, Category VarChar, Tags VarChar, ItemDate Date, ItemDate2 Date, "
                       "Amount Double, Currency Text(3), Warranty Boolean, WarrantyTime Integer, WRDate Date, "
                       "ContractTyp Integer, ContractDate Date, ToDel Boolean, Detail VarChar, Search VarChar)"),
        QStringLiteral("CREATE TABLE Scan (ItemID Integer, Page Integer, Preview Blob, Image Blob, Typ VarChar, "
                       "FileName VarChar)"),
        QStringLiteral("CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)"),
        QStringLiteral("CREATE TABLE Config (Name VarChar, Value VarChar)"),
    };
    return statements;
}

const QStringList &indexStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE INDEX idx_ScanItemID ON Scan (ItemID)"),
        QStringLiteral("CREATE INDEX idx_DocItemID ON DocIndex (ItemID)"),
    };
    return statements;
}

QString bookStatement()
{
    return QStringLiteral("CREATE TABLE Book (ID Integer,Name VarChar,Typ VarChar,Option Integer, Total Boolean, "
                          "Color VarChar)");
}

QVector<Folder> builtInFolders(const QMap<QString, bool> &totals, const QString &lang)
{
    // Each initializer fills id, name, typ, option, total, color in that order; total here is the
    // default that `totals` may override.
    QVector<Folder> folders = {
        {1, Languages::text(Languages::Cons_Invoices, lang), QStringLiteral("IN"), 1, true, 0},
        {2, Languages::text(Languages::Cons_Receipts, lang), QStringLiteral("RE"), 2, true, 16},
        {3, Languages::text(Languages::Cons_Warranty, lang), QStringLiteral("WA"), 0, false, 32},
        {4, Languages::text(Languages::Cons_Documents, lang), QStringLiteral("DO"), 1, false, 56},
        {5, Languages::text(Languages::Cons_Option, lang), QStringLiteral("US"), 0, false, 147},
    };
    for (Folder &folder : folders) {
        // Lookup is by the two-letter typ, e.g. totals {"WA": true} turns WA's total on and leaves
        // IN and RE true and the rest false; keys matching no folder are ignored.
        const auto flag = totals.constFind(folder.typ);
        if (flag != totals.constEnd())
            folder.total = flag.value();
    }
    return folders;
}

bool createTables(Database &db)
{
    // Tables come before the indexes that refer to them; the concatenation builds a temporary list
    // on each call.
    for (const QString &sql : tableStatements() + indexStatements())
        if (!db.SQLExecute(sql))
            return false;
    return true;
}

bool writeNewConfig(Database &db, const QDateTime &now)
{
    // The && skips the second insert when the first fails, so the stamp row is never written
    // without the version row.
    return db.InsertRecord(QStringLiteral("Config"),
                           {{QStringLiteral("Name"), QStringLiteral("DBVersion")},
                            {QStringLiteral("Value"), currentVersion()}})
        && db.InsertRecord(QStringLiteral("Config"),
                           {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                            {QStringLiteral("Value"), QString::number(Forms::secondsSince1904(now))}});
}

bool createBook(Database &db, const QVector<Folder> &folders)
{
    if (!db.SQLExecute(bookStatement()))
        return false;
    // Rows go in the order of `folders`; the first failed insert stops the loop, leaving earlier
    // rows to the enclosing transaction.
    for (const Folder &folder : folders) {
        const bool ok = db.InsertRecord(QStringLiteral("Book"), {{QStringLiteral("ID"), qint64(folder.id)},
                                                                 {QStringLiteral("Name"), folder.name},
                                                                 {QStringLiteral("Typ"), folder.typ},
                                                                 {QStringLiteral("Option"), qint64(folder.option)},
                                                                 {QStringLiteral("Total"), folder.total},
                                                                 {QStringLiteral("Color"), qint64(folder.color)}});
        if (!ok)
            return false;
    }
    return true;
}

Result<void> createArchive(Database &db, const QString &dbPath, const QString &name, const QDateTime &now,
                           const QVector<Folder> &folders)
{
    if (dbPath.isEmpty() || !QFileInfo(dbPath).isDir())
        return Error{QStringLiteral("The Database path does not exist !\nError: %1").arg(FileOps::NotFound),
                     FileOps::NotFound, QStringLiteral("Create Database")};
    const QString file = ArchiveNames::filePath(dbPath, name);
    // A companion's name is tied to another file: SQLite would delete what
    // it holds beside an archive of that other name.
    if (ArchiveNames::isCompanion(file))
        return Error{Languages::text(ArchiveCheck::Cons_NotAnArchive) + u'\r' + QFileInfo(file).fileName(),
                     FileOps::InvalidName, Languages::text(Languages::Cons_Error)};
    // Refused in words before anything is made: SQLite would only say
    // "unable to open database file".
    if (!ArchiveNames::fitsFolder(dbPath, QFileInfo(file).fileName()))
        return Error{Languages::text(ArchiveNames::Cons_NameTooLong) + u'\r' + QFileInfo(file).fileName(),
                     ENAMETOOLONG, QStringLiteral("Create a new Database")};
    // The connection is pointed at the path before the place check, so an EEXIST refusal still
    // leaves `db` aimed at it, with nothing created.
    db.setDatabaseFile(file);
    // A folder or a dangling link counts as taken too: nothing is made
    // through it.
    if (ArchiveNames::placeOf(file) != ArchiveNames::Place::Free)
        return Error{QString(), EEXIST};

    // What befell the creation in words, SQLite's own only after them.
    const auto titled = [](Error error, const QString &title) {
        error.text = WriteFailure::message(error);
        error.title = title;
        return error;
    };
    // The place was free, so any file from here on was made by this call, which is why the
    // failures below may delete it.
    if (!db.CreateDatabaseFile()) {
        const Error error = runError(db);
        db.Close();
        QFile::remove(file);
        return titled(error, QStringLiteral("Create a new Database"));
    }
    // The new file's stamp is written with its Config rows.
    const Result<void> made = [&]() -> Result<void> {
        WriteRun run(db);
        // begun() false means no transaction was opened; these three failures share one title, and
        // the folder step gets its own.
        if (!run.begun() || !createTables(db) || !writeNewConfig(db, now))
            return titled(runError(db), Languages::text(Languages::Cons_Error));
        if (!createBook(db, folders))
            return titled(runError(db), QStringLiteral("Update Database error:"));
        const Result<void> committed = run.commit();
        // A failed commit keeps its own error but takes the common title.
        return committed ? committed : titled(committed.error(), Languages::text(Languages::Cons_Error));
    }();
    if (!made) {
        // No half-made archive stays behind.
        db.Close();
        QFile::remove(file);
    }
    return made;
}

Result<void> addBookTable(Database &db, const QVector<Folder> &folders)
{
    // The savepoint named "book" wraps createBook's table and rows; commitRun turns its outcome
    // into the returned Result.
    return commitRun(db, runInSavepoint(db, QStringLiteral("book"), [&] { return createBook(db, folders); }));
}

} // namespace ArchiveSchema
