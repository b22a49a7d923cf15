/*
 * Connects, runs one grouping query over Item and copies column 0 of each result row into the
 * list; a failed connect or query yields nullopt.
 */
#include "doclist/categoryquery.h"

#include "archive/database.h"

std::optional<QStringList> CategoryQuery::categories(Database &db)
{
    if (!db.Connect())
        return std::nullopt;
    auto set = db.SQLSelect(QStringLiteral("SELECT Category FROM Item where Category<>'' group by Category"));
    if (!set)
        return std::nullopt;
    QStringList list;
    for (; !set->atEnd(); set->MoveNext())
        list << set->text(0);
    return list;
}
