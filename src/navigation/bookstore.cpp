/*
 * Reads and writes the folder rows of the Book table through the Database's SQL calls. Each write
 * runs its statements in a lambda passed to runInSavepoint under its own savepoint name, and
 * returns the Result for the caller to commit. The reads report a failed select as nullopt or
 * false. Rows are matched by their Typ column, the folder code; the colour update is the only
 * write that touches just one row per code.
 */
#include "navigation/bookstore.h"

#include <QSet>

#include "archive/database.h"

namespace Book {

std::optional<QVector<ArchiveSchema::Folder>> readFolders(Database &db)
{
    // Fields are read by column name below, so the order of the columns in the result does not
    // matter.
    auto set = db.SQLSelect(QStringLiteral("SELECT ID,* FROM Book ORDER BY Name"));
    // A failed select gives nullopt, while a table with no rows gives an empty vector.
    if (!set)
        return std::nullopt;
    QVector<ArchiveSchema::Folder> folders;
    for (; !set->atEnd(); set->MoveNext()) {
        ArchiveSchema::Folder f;
        // The 64-bit column values are narrowed to int for the Folder fields.
        f.id = int(set->integer(QStringLiteral("ID")));
        f.name = set->text(QStringLiteral("Name"));
        f.typ = set->text(QStringLiteral("Typ"));
        f.option = int(set->integer(QStringLiteral("Option")));
        f.total = set->boolean(QStringLiteral("Total"));
        f.color = int(set->integer(QStringLiteral("Color")));
        folders.append(f);
    }
    return folders;
}

Result<void> saveFolders(Database &db, const QMap<QString, QString> &book, const QMap<QString, int> &options,
                        const QMap<QString, bool> &totals)
{
    // The union of the three maps' keys decides which codes are written. For example, book
    // {A:"Bills"} and options {A:2, B:1} give codes {A, B}: A gets Name and Option written and B
    // only Option, and no code gets Total.
    QSet<QString> codes;
    for (auto it = book.constBegin(); it != book.constEnd(); ++it)
        codes.insert(it.key());
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        codes.insert(it.key());
    for (auto it = totals.constBegin(); it != totals.constEnd(); ++it)
        codes.insert(it.key());
    return runInSavepoint(db, QStringLiteral("nav_save_book"), [&] {
        for (const QString &code : codes) {
            // WHERE Typ=? updates every row holding the code. The first failing statement returns
            // false and skips all later codes.
            if (book.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Name=? WHERE Typ=?"), {book.value(code), code}))
                return false;
            if (options.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Option=? WHERE Typ=?"),
                                  {qint64(options.value(code)), code}))
                return false;
            if (totals.contains(code)
                && !db.SQLExecute(QStringLiteral("UPDATE Book SET Total=? WHERE Typ=?"), {totals.value(code), code}))
                return false;
        }
        // This is reached only when every statement for every code succeeded.
        return true;
    });
}

Result<void> deleteFolder(Database &db, const QString &code)
{
    return runInSavepoint(db, QStringLiteral("nav_delete_book"), [&] {
        // The && short-circuits, so a failed delete leaves the Item rows untouched. The Item
        // update ignores ToDel, so trashed records lose the code too.
        return db.SQLExecute(QStringLiteral("DELETE FROM Book WHERE Typ=?"), {code})
            && db.SQLExecute(QStringLiteral("UPDATE Item SET Typ='' WHERE Typ=?"), {code});
    });
}

Result<void> updateColor(Database &db, const QString &code, int colorCode)
{
    // Only the first row of the code, as the folder reader keeps one per code.
    return runInSavepoint(db, QStringLiteral("nav_book_color"), [&] {
        // With no matching row the subquery yields NULL, and rowid=NULL matches nothing. Without
        // an ORDER BY, the database chooses which of several rows comes first.
        return db.SQLExecute(QStringLiteral("UPDATE Book SET Color=? WHERE rowid="
                                            "(SELECT rowid FROM Book WHERE Typ=? LIMIT 1)"),
                             {qint64(colorCode), code});
    });
}

Result<void> addFolder(Database &db, const ArchiveSchema::Folder &folder)
{
    return runInSavepoint(db, QStringLiteral("nav_add_book"), [&] {
        // The ID is written from folder.id, so the caller supplies it.
        return db.InsertRecord(QStringLiteral("Book"), {{QStringLiteral("ID"), qint64(folder.id)},
                                                        {QStringLiteral("Name"), folder.name},
                                                        {QStringLiteral("Typ"), folder.typ},
                                                        {QStringLiteral("Option"), qint64(folder.option)},
                                                        {QStringLiteral("Total"), folder.total},
                                                        {QStringLiteral("Color"), qint64(folder.color)}});
    });
}

bool nameTaken(Database &db, const QString &name)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT ID FROM Book WHERE Name=?"), {name});
    // This is true only when the select succeeded, returned a row, and that row's ID text is
    // non-empty. A failed read counts as not taken.
    return set && !set->atEnd() && !set->text(0).isEmpty();
}

std::optional<qint64> recordCount(Database &db, const QString &code)
{
    // Trashed records (ToDel) are excluded. count(*) yields one row even for no matches, so that
    // case gives 0, not nullopt.
    auto set = db.SQLSelect(QStringLiteral("SELECT count(*) FROM Item WHERE Not ToDel AND Typ=?"), {code});
    if (!set || set->atEnd())
        return std::nullopt;
    return set->integer(0);
}

} // namespace Book
