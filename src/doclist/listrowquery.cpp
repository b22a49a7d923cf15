/*
 * Reads, for one record ID, what a list row shows beside its cells: its page count, its first
 * page's preview and its note. Each is one query, and each returns 0 or empty when the query fails
 * or finds no row.
 */
#include "doclist/listrowquery.h"

#include "archive/database.h"

qint64 ListRowQuery::pageCount(Database &db, qint64 id)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT (SELECT length(Preview) FROM Scan where ItemID=? order by rowid "
                                          "LIMIT 1), count(*) FROM Scan where ItemID=?"),
                           {id, id});
    // The subquery takes the earliest Scan row's preview length. A NULL or empty preview there
    // gives 0 pages, even when later scans exist.
    if (!rs || rs->atEnd() || rs->integer(0) <= 0)
        return 0;
    return rs->integer(1);
}

QByteArray ListRowQuery::firstPreview(Database &db, qint64 id)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT Preview FROM Scan where ItemID=? order by rowid LIMIT 1"), {id});
    if (!rs || rs->atEnd())
        return {};
    return rs->blob(QStringLiteral("Preview"));
}

QString ListRowQuery::detail(Database &db, qint64 id)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT Detail FROM Item where ID=?"), {id});
    return rs && !rs->atEnd() ? rs->text(0) : QString();
}
