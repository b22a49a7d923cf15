#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

#include "archive/sqlcondition.h"

class Database;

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

// The counts of the rows counted before, kept while nothing they depend on
// changed: the same connection (`connection` names it), nothing committed to
// the file since by any other connection (PRAGMA data_version) and the same
// narrowing by the search. Only rows not yet counted are counted; a row
// whose statement failed is counted again next time. With the default
// setting the search does not narrow, so typing counts nothing again.
// Used on one thread at a time.
class Cache
{
public:
    QVector<std::optional<qint64>> count(Database &db, quint64 connection, const QVector<Target> &targets,
                                         const Search &search);

private:
    quint64 m_connection = 0;
    qint64 m_version = -1;
    SqlCondition m_narrowing;
    QHash<QString, qint64> m_counts; // by the row's condition
};

} // namespace NavCounts
