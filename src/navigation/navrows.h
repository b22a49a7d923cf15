#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "archive/itemfilters.h"
#include "archive/sqlcondition.h"

class Database;

// The rows of the navigation list and the filter each stands for. A row's
// filter is a condition object (SQL with `?` plus its values), never SQL
// text put together from names or codes.
//
// Two kinds of condition: a record condition is a whole condition on Item
// (every one but the trash's begins with "Not ToDel"); a date condition is a
// fragment that the list query and the counts join to a record condition
// with AND (the all-dates row "OT" has none).
namespace NavRows {

// The cells of a row (NavigationRow).
enum Cell : int {
    CellCaption = 0,
    CellCode = 1,      // NavRowCode, or the folder code on a folder row and its sub-rows
    CellMarker = 2,    // "1" active record filter, "2" active date filter
    CellCondition = 3, // SqlCondition
    CellCount = 4,     // decimal text, "" before counting or after a failed count
    CellOption = 5,
    CellKind = 6,      // "FL" folder, "NEW" offers a new folder, "FTAG" tag
    CellTag = 7,       // the tag as stored (tag rows)
};

struct Row
{
    QString caption;
    QString code;
    QString marker;
    SqlCondition condition;
    QString count;
    QString option;
    QString kind;
    QString tag;
    bool expandable = false;
};

// Codes are compared ignoring case.
bool sameCode(const QString &a, const QString &b);
// "GT": a section title or the blank spacer; never marked, no filter.
bool isTitle(const QString &code);
// "OT", "OP", "OF": marked "2".
bool isDateRow(const QString &code);
// "OP", "OF": counted with "Not ToDel" in front of their fragment.
bool isPeriodRow(const QString &code);

// The rows' record and date conditions (see archive/itemfilters.h).
using ItemFilters::allData;
using ItemFilters::folder;
using ItemFilters::folderValue;
using ItemFilters::categories;
using ItemFilters::category;
using ItemFilters::tags;
using ItemFilters::tag;
using ItemFilters::warranties;
using ItemFilters::warrantyRunning;
using ItemFilters::warrantyEnded;
using ItemFilters::contracts;
using ItemFilters::contract;
using ItemFilters::trash;
using ItemFilters::year;
using ItemFilters::since;

// The first days of the period rows for a given local "today":
//   10 Mar 2024 -> twelve months 2023-03-10, last month 2024-02-01, this month 2024-03-01
//   20 Jan 2025 -> last month 2024-12-01;  29 Feb 2024 -> twelve months 2023-02-28
struct Periods
{
    QString year;
    QDate twelveMonths;
    QDate lastMonth;
    QDate currentMonth;
};
Periods periods(const QDate &today);

// One folder row: its code, its caption (the folder's display name) and
// whether it opens on sub-folders (NavigationController::SubFolderOption).
struct FolderEntry
{
    QString code;
    QString caption;
    bool expandable = false;
};

// The caption of the categories row: the user's own caption of the
// category field when the archive gives one, else the plural heading, never
// the field's singular default:
//   "" -> "Catégories"   "Catégorie" -> "Catégories"   "Rubrique" -> "Rubrique"
QString categoriesCaption(const QString &categoryCaption);

// The first level of the list, in order: the database title, all data, the
// folders, categories (captioned by categoriesCaption), tags, warranties,
// contracts, the trash, a spacer, the date title, all dates (marked "2") and
// the four period rows. No row but "OT" is marked.
QVector<Row> firstLevel(const QVector<FolderEntry> &folders, const QDate &today,
                        const QString &categoryCaption = {});

// The sub-rows of an expanded row, read anew from the archive. `folderOption`
// is the option of `code` when it is a folder's (0 otherwise); `tagNames`
// the tag dictionary's keys in its order. Empty values (a record without a
// company, a date that is no date) give no sub-row; a failing query gives
// none. Expandable rows with nothing to list give an empty vector.
QVector<Row> subRows(Database &db, const QString &code, int folderOption, const QStringList &tagNames,
                     const QDate &today);

// The same in two steps, so the read can run off the window's thread:
// whether the row's sub-rows come from a read over the records (a folder's
// grouping, the categories, the years: each reads the whole Item table),
// that read, and the rows built from what it found.
//   readsArchive("IN", 1) -> true    readsArchive("TAG", 0) -> false
//   subRows("CAT", 0, {"Auto", "Pain"}, ...) -> rows "Auto" and "Pain" (SCAT)
bool readsArchive(const QString &code, int folderOption);
// The values the read finds (empty for a row that reads nothing).
QStringList subValues(Database &db, const QString &code, int folderOption);
QVector<Row> subRows(const QString &code, int folderOption, const QStringList &values, const QStringList &tagNames,
                     const QDate &today);

} // namespace NavRows
