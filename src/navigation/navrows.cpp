/*
 * Builds the rows of the navigation list: the fixed first level with the folders, titles and
 * period rows, and the sub-rows that an expanded row opens on. Each row carries a caption, a code
 * that is compared without regard to case, and a condition taken from ItemFilters. Sub-rows come
 * either from one call that reads the archive, or in two steps (subValues, then the subRows
 * overload that takes values), so the read can run elsewhere. readsArchive tests the same cases,
 * in the same order, as subValues, so the two must change together.
 */
#include "navigation/navrows.h"

#include "kit/languages.h"
#include "navigation/navquery.h"

namespace NavRows {

namespace {

// Sets only the fields passed in. Marker, count, option and tag stay empty, so a caller sets them
// on the returned row when one is needed, as the all-dates row and the tag rows do.
Row plain(const QString &caption, const QString &code, const SqlCondition &condition = {},
          const QString &kind = {}, bool expandable = false)
{
    Row row;
    row.caption = caption;
    row.code = code;
    row.condition = condition;
    row.kind = kind;
    row.expandable = expandable;
    return row;
}

} // namespace

// Every code test in this file goes through this function, so "isw", "IsW" and "ISW" are all one
// code.
bool sameCode(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isTitle(const QString &code) { return sameCode(code, QStringLiteral("GT")); }

// This includes the period codes, so any change to isPeriodRow also changes which rows count as
// date rows.
bool isDateRow(const QString &code) { return sameCode(code, QStringLiteral("OT")) || isPeriodRow(code); }

bool isPeriodRow(const QString &code)
{
    return sameCode(code, QStringLiteral("OP")) || sameCode(code, QStringLiteral("OF"));
}

// For example, 31 Mar 2024 gives year "2024", twelve months 2023-03-31, this month 2024-03-01 and
// last month 2024-02-01.
Periods periods(const QDate &today)
{
    Periods p;
    p.year = QString::number(today.year());
    // 29 February less a year is the 28th (Qt keeps the day inside the month).
    p.twelveMonths = today.addYears(-1);
    // The month is built from its first day, so addMonths(-1) never has to clamp. From 31 March it
    // would otherwise land on 29 February.
    p.currentMonth = QDate(today.year(), today.month(), 1);
    p.lastMonth = p.currentMonth.addMonths(-1);
    return p;
}

QString categoriesCaption(const QString &categoryCaption)
{
    const QString given = categoryCaption.trimmed();
    // The test is exact after trimming, so "catégorie" in lower case is kept as the caption rather
    // than replaced by the plural.
    return given.isEmpty() || given == Languages::text(Languages::Cons_Category)
               ? Languages::text(Languages::Cons_Categories)
               : given;
}

QVector<Row> firstLevel(const QVector<FolderEntry> &folders, const QDate &today, const QString &categoryCaption)
{
    // This kind goes on every first-level record row except the title and the trash rows, and on
    // no folder row.
    const QString newFolder = QStringLiteral("NEW");
    QVector<Row> rows;
    rows.append(plain(Languages::text(Languages::Cons_Database), QStringLiteral("GT")));
    rows.append(plain(Languages::text(Languages::Cons_AllData), QStringLiteral("DB"), allData(), newFolder));
    // A folder row takes the folder's own code and the kind "FL". Whether it expands comes from
    // the entry.
    for (const FolderEntry &f : folders)
        rows.append(plain(f.caption, f.code, folder(f.code), QStringLiteral("FL"), f.expandable));
    rows.append(plain(categoriesCaption(categoryCaption), QStringLiteral("CAT"), categories(), newFolder, true));
    rows.append(plain(Languages::text(Languages::Cons_Tags), QStringLiteral("TAG"), tags(), newFolder, true));
    rows.append(
        plain(Languages::text(Languages::Cons_IsWarranties), QStringLiteral("IsW"), warranties(), newFolder, true));
    rows.append(plain(Languages::text(Languages::Cons_Contracts), QStringLiteral("IsC"), contracts(), newFolder, true));
    rows.append(plain(Languages::text(Languages::Cons_Trash), QStringLiteral("TR"), trash()));
    // The empty caption is the spacer. Its code "GT" makes isTitle true, so it is never marked and
    // has no filter.
    rows.append(plain(QString(), QStringLiteral("GT")));
    rows.append(plain(Languages::text(Languages::Cons_TimeLimit), QStringLiteral("GT")));
    Row allTime = plain(Languages::text(Languages::Cons_AllTime), QStringLiteral("OT"));
    allTime.marker = QStringLiteral("2");
    rows.append(allTime);

    // All four period rows are computed from this one Periods value, so they agree on the same
    // day.
    const Periods p = periods(today);
    const QString period = QStringLiteral("OP");
    // The current-year row is the only expandable period row. All four period rows share the code
    // "OP", and its sub-rows are the other years. The other three use since(), a lower bound only.
    rows.append(
        plain(Languages::text(Languages::Cons_ActualYear) + QLatin1Char(' ') + p.year, period, year(p.year), {}, true));
    rows.append(plain(Languages::text(Languages::Cons_TwelveMonth), period, since(p.twelveMonths)));
    rows.append(plain(Languages::text(Languages::Cons_LastMonth), period, since(p.lastMonth)));
    rows.append(plain(Languages::text(Languages::Cons_ActualMonth), period, since(p.currentMonth)));
    return rows;
}

// The same three cases as subValues, in the same order. A code added to one must be added to the
// other.
bool readsArchive(const QString &code, int folderOption)
{
    return !ItemFilters::folderColumn(folderOption).isEmpty() || sameCode(code, QStringLiteral("CAT"))
           || sameCode(code, QStringLiteral("OP"));
}

// The codes "TAG", "IsW" and "IsC" fall through to the empty list, because their sub-rows come
// from tagNames or from fixed captions.
QStringList subValues(Database &db, const QString &code, int folderOption)
{
    if (!ItemFilters::folderColumn(folderOption).isEmpty())
        return NavQuery::folderValues(db, code, folderOption);
    if (sameCode(code, QStringLiteral("CAT")))
        return NavQuery::categories(db);
    if (sameCode(code, QStringLiteral("OP")))
        return NavQuery::years(db);
    return {};
}

// Reads and builds in one go on the caller's thread.
QVector<Row> subRows(Database &db, const QString &code, int folderOption, const QStringList &tagNames,
                     const QDate &today)
{
    return subRows(code, folderOption, subValues(db, code, folderOption), tagNames, today);
}

QVector<Row> subRows(const QString &code, int folderOption, const QStringList &values, const QStringList &tagNames,
                     const QDate &today)
{
    QVector<Row> rows;
    // The folder test comes first, so a folder whose option groups by a column lists its values
    // whatever its code. Each sub-row keeps the folder's code.
    if (!ItemFilters::folderColumn(folderOption).isEmpty()) {
        for (const QString &value : values)
            rows.append(plain(value, code, folderValue(code, folderOption, value)));
    } else if (sameCode(code, QStringLiteral("CAT"))) {
        for (const QString &value : values)
            rows.append(plain(value, QStringLiteral("SCAT"), category(value)));
    } else if (sameCode(code, QStringLiteral("TAG"))) {
        // Tag rows come from tagNames, not from values, so "TAG" needs no archive read. row.tag
        // keeps the name as given.
        for (const QString &name : tagNames) {
            Row row = plain(name, QStringLiteral("STAG"), tag(name), QStringLiteral("FTAG"));
            row.tag = name;
            rows.append(row);
        }
    } else if (sameCode(code, QStringLiteral("IsW"))) {
        rows.append(
            plain(Languages::text(Languages::Cons_IsInWarranty), QStringLiteral("FLIW"), warrantyRunning(today)));
        rows.append(plain(Languages::text(Languages::Cons_IsNoWarranty), QStringLiteral("FLNW"), warrantyEnded(today)));
    } else if (sameCode(code, QStringLiteral("IsC"))) {
        const QStringList captions = {
            Languages::text(Languages::Cons_Ongoing), Languages::text(Languages::Cons_OngoingUntil),
            Languages::text(Languages::Cons_ToCancel), Languages::text(Languages::Cons_Expired)};
        // Captions are indexed by state minus one: state 1 gives Ongoing as "CNT1", and state 4
        // gives Expired as "CNT4".
        for (int state = 1; state <= 4; ++state)
            rows.append(plain(captions[state - 1], QStringLiteral("CNT%1").arg(state), contract(state)));
    } else if (sameCode(code, QStringLiteral("OP"))) {
        for (const QString &y : values) {
            // The current year is left out because the first-level year row already stands for it.
            // With today in 2025 and values {"2023","2024","2025"}, the rows are 2023 and 2024,
            // both with code "OF".
            if (y.toInt() != today.year())
                rows.append(plain(Languages::text(Languages::Cons_OnlyYear) + QLatin1Char(' ') + y,
                                  QStringLiteral("OF"), year(y)));
        }
    }
    return rows;
}

} // namespace NavRows
