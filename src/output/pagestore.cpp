/*
 * Each call runs one parameterised query on the given connection and turns the rows into plain
 * values. A failed query becomes the connection's error through runError. A missing row gives an
 * empty optional or an empty list, not an error.
 */
#include "output/pagestore.h"

#include "archive/database.h"
#include "archive/writerun.h"
#include "viewer/viewstore.h"

namespace PageStore {

Result<QVector<Page>> recordPages(Database &db, const QString &idCell)
{
    QVector<Page> pages;
    const auto id = ViewStore::recordId(idCell);
    if (!id)
        return pages;
    const auto set = db.SQLSelect(QStringLiteral("SELECT Image, Typ, FileName FROM Scan where ItemID=?"), {*id});
    if (!set)
        return runError(db);
    // atEnd here means the record has no Scan row at all; the cursor is left on the first row, so
    // the loop below starts from it.
    if (set->atEnd() || set->blob(QStringLiteral("Image")).isEmpty())
        return pages;
    pages.reserve(set->RowCount());
    for (; !set->atEnd(); set->MoveNext())
        pages.append(Page{set->blob(QStringLiteral("Image")), set->text(QStringLiteral("Typ")),
                          set->text(QStringLiteral("FileName"))});
    return pages;
}

Result<std::optional<ExportFields>> exportFields(Database &db, qint64 id)
{
    const auto item = db.SQLSelect(QStringLiteral("SELECT Typ,Name,Info,ItemDate FROM Item WHERE ID=?"), {id});
    if (!item)
        return runError(db);
    if (item->atEnd())
        return std::optional<ExportFields>();
    // Columns are read by position in SELECT order, so Typ, Name, Info and ItemDate fill
    // folderCode, company, reference and itemDate.
    return std::optional<ExportFields>(ExportFields{item->text(0), item->text(1), item->text(2), item->text(3)});
}

Result<QVector<PageEntry>> pageEntries(Database &db, qint64 id)
{
    // Pages with the same Page number keep rowid order, and length(Image) gives each page's size
    // without loading its bytes.
    const auto pages = db.SQLSelect(
        QStringLiteral("SELECT rowid,length(Image),Typ,FileName FROM Scan WHERE ItemID=? ORDER BY Page,rowid"), {id});
    if (!pages)
        return runError(db);
    QVector<PageEntry> entries;
    for (; !pages->atEnd(); pages->MoveNext())
        entries.append({pages->integer(0), pages->integer(1), pages->text(2), pages->text(3)});
    return entries;
}

Result<std::optional<QByteArray>> pageBytes(Database &db, qint64 rowid)
{
    const auto image = db.SQLSelect(QStringLiteral("SELECT Image FROM Scan WHERE rowid=?"), {rowid});
    if (!image)
        return runError(db);
    if (image->atEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(image->value(0).toByteArray());
}

} // namespace PageStore
