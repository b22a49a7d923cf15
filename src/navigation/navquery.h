#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "archive/sqlcondition.h"

class Database;

// The statements of the navigation list: the values its sub-rows list, and
// the item counts of its rows.
namespace NavQuery {

// The distinct values of a folder's sub-folder column (the column of
// `folderOption`, see ItemFilters::folderColumn) among the folder's records
// outside the trash, in order, empty values left out; option 3 lists only
// records with a category. None for an option without sub-folders or when
// the query fails.
QStringList folderValues(Database &db, const QString &code, int folderOption);
// The distinct categories of the records outside the trash, in order.
QStringList categories(Database &db);
// The years of every record, the trash included (the date filter also
// applies to the trash row), latest first.
QStringList years(Database &db);

// The connection's PRAGMA data_version: it changes when another connection
// commits to the file. nullopt when it cannot be read.
std::optional<qint64> dataVersion(Database &db);

} // namespace NavQuery

// The item counts of the navigation rows. Each row counts on its own
// condition, never narrowed by the other active row; a period row counts the
// records outside the trash in its period.
namespace NavCounts {

struct Target
{
    SqlCondition condition; // the row's condition, not empty
    bool periodRow = false; // "OP"/"OF": a date fragment
};

// Whether and how the search narrows the counts.
struct Search
{
    bool narrow = false;   // RadioTotalItems not 0
    bool fullText = false; // SearchAll: the extracted page texts count too
    QString typed;         // the trimmed search text, folded by SearchMatch; "%"/"_" stay wildcards
};

// The condition a row is counted by: a period fragment gets "Not ToDel" in front.
SqlCondition rowCondition(const Target &target);
// The narrowing by the search: "" when not narrowing. In full-text mode a
// record matches by its search text or by any of its extracted pages, and
// counts once however many pages match.
SqlCondition searchCondition(const Search &search);

// One count per target, in order; nullopt for a row whose statement failed.
// Many rows are counted in one pass over Item; a row whose condition makes
// that pass fail is counted on its own, so only that row goes without a count.
QVector<std::optional<qint64>> count(Database &db, const QVector<Target> &targets, const Search &search);

} // namespace NavCounts
