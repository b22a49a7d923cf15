/*
 * Tests the navigation row builders against a fixture archive by comparing the record IDs each
 * row's SQL condition selects with expected lists. Fixed rows, tag rows and the period start dates
 * derived from a given day are checked first. The order, kinds, markers and expandable flags of
 * the first-level rows come next, then the sub-rows a branch lists from the database with their
 * captions and conditions. Most tests open a NavFixture::Archive, build a condition and pass it to
 * NavFixture::ids. Date conditions are wrapped by dated first, so records flagged ToDel are
 * excluded as the counts exclude them.
 */
#include "navigation/navrows.h"

#include "common/testsql.h"
#include "navfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NavRows;
using NavFixture::ids;

namespace {

using Ids = QVector<qint64>;

// Date fragments are always joined to a record condition; alone they are
// tried with the trash left out, as the counts use them.
SqlCondition dated(const SqlCondition &fragment) { return SqlCondition(QStringLiteral("Not ToDel")).And(fragment); }

// One checked condition: a label printed on failure, the condition, and the IDs it must select in
// the order ids returns them.
struct Case
{
    const char *what;
    SqlCondition condition;
    Ids expected;
};

// today comes from NavFixture::today, so the period rows and the warranty end dates line up with
// the dates stored in the fixture archive.
TEST(NavRowsConditions, EveryFixedRowSelectsItsRecords)
{
    NavFixture::Archive a;
    const QDate today = NavFixture::today();
    // periods gives the first day of each date row for today; each date fragment is then joined to
    // Not ToDel by dated.
    const Periods p = periods(today);
    const QVector<Case> cases = {
        // "XX" and a NULL folder code are not all data; the empty code of a deleted folder is.
        {"all data", allData(), {1, 2, 3, 4, 8, 10, 11}},
        {"folder IN", folder("IN"), {1, 2}},
        {"folder DO leaves the trash out", folder("DO"), {10, 11}},
        {"folder WA, all in the trash", folder("WA"), {}},
        {"categories", categories(), {1, 2, 3}},
        {"tags", tags(), {1, 2, 3, 4, 10, 11}},
        {"warranties", warranties(), {1, 2, 3, 4}},
        // Ending today counts as running; duration 0 is unlimited.
        {"warranty running", warrantyRunning(today), {1, 2, 4}},
        {"warranty ended", warrantyEnded(today), {3}},
        {"contracts", contracts(), {2, 3, 4, 10}},
        {"contract 1", contract(1), {2}},
        {"contract 4 leaves the trash out", contract(4), {10}},
        {"trash", trash(), {5, 9}},
        {"current year", dated(year(p.year)), {1, 2, 10}},
        {"twelve months", dated(since(p.twelveMonths)), {1, 2, 3, 8, 10, 11}},
        {"last month", dated(since(p.lastMonth)), {1, 2, 8}},
        {"current month", dated(since(p.currentMonth)), {1, 8}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(*a.db, c.condition), c.expected) << c.what;
}

// A tag matches only as a complete name at any position in a record's tag list: "car" selects
// records 1 and 3 but not record 2, which holds "carpet", or record 4, which holds "my car". "5_%"
// selects nothing and an apostrophe does not break the query.
TEST(NavRowsConditions, TagsMatchWholeNamesAndLiterally)
{
    NavFixture::Archive a;
    const QVector<Case> cases = {
        // Alone, first, middle, last; never "carpet" or "my car".
        {"car", tag("car"), {1, 3}},
        {"home (first of two)", tag("home"), {2}},
        {"carpet (last of two)", tag("carpet"), {2}},
        {"b (last of three)", tag("b"), {3}},
        {"my car", tag("my car"), {4}},
        // % and _ are literal: "50%" is not "500", "5_%" is not "5x".
        {"50%", tag("50%"), {11}},
        {"5_%", tag("5_%"), {}},
        {"quote", tag("it's"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(*a.db, c.condition), c.expected) << c.what;
}

// Worked example: for 2025-01-15 the twelve-month start is 2024-01-15, the last month starts
// 2024-12-01, across the year boundary, and the current month starts 2025-01-01. For 2024-02-29
// the twelve-month start falls back to 2023-02-28.
TEST(NavRowsPeriods, FirstDaysForFixedDates)
{
    struct Expected
    {
        QDate today;
        QString year;
        QDate twelve, last, current;
    };
    const QVector<Expected> table = {
        {QDate(2024, 3, 10), "2024", QDate(2023, 3, 10), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {QDate(2025, 1, 15), "2025", QDate(2024, 1, 15), QDate(2024, 12, 1), QDate(2025, 1, 1)},
        {QDate(2025, 1, 20), "2025", QDate(2024, 1, 20), QDate(2024, 12, 1), QDate(2025, 1, 1)},
        // A year before 29 February is the last day of February.
        {QDate(2024, 2, 29), "2024", QDate(2023, 2, 28), QDate(2024, 1, 1), QDate(2024, 2, 1)},
    };
    for (const Expected &e : table) {
        const Periods p = periods(e.today);
        EXPECT_EQ(p.year, e.year) << e.today.toString();
        EXPECT_EQ(p.twelveMonths, e.twelve) << e.today.toString();
        EXPECT_EQ(p.lastMonth, e.last) << e.today.toString();
        EXPECT_EQ(p.currentMonth, e.current) << e.today.toString();
    }
}

// With two folders firstLevel yields 16 rows, and the folder rows appear at indexes 2 and 3 in the
// order given. IN is expandable and WA is not, matching the boolean in each FolderEntry.
TEST(NavRowsFirstLevel, OrderCodesKindsAndMarkers)
{
    const QVector<FolderEntry> folders = {{"IN", "Factures", true}, {"WA", "Bons de garantie", false}};
    const QVector<Row> rows = firstLevel(folders, QDate(2024, 3, 10));
    QStringList codes, kinds, markers, captions;
    QVector<bool> expandable;
    for (const Row &r : rows) {
        codes << r.code;
        kinds << r.kind;
        markers << r.marker;
        captions << r.caption;
        expandable << r.expandable;
    }
    EXPECT_EQ(codes, QStringList({"GT", "DB", "IN", "WA", "CAT", "TAG", "IsW", "IsC", "TR", "GT", "GT", "OT", "OP",
                                  "OP", "OP", "OP"}));
    EXPECT_EQ(kinds, QStringList({"", "NEW", "FL", "FL", "NEW", "NEW", "NEW", "NEW", "", "", "", "", "", "", "", ""}));
    // Only row 11, code "OT", carries marker "2", and no row carries "1"; rows 0 and 11 have no
    // condition.
    EXPECT_EQ(markers.indexOf("2"), 11);
    EXPECT_EQ(markers.count("2"), 1);
    EXPECT_EQ(markers.count("1"), 0);
    EXPECT_EQ(expandable, QVector<bool>({false, false, true, false, true, true, true, true, false, false, false,
                                         false, true, false, false, false}));
    // Row 12, the first "OP" row, puts the year of the given date into its caption.
    EXPECT_EQ(captions[12], QStringLiteral("Année en cours 2024"));
    EXPECT_TRUE(rows[11].condition.isEmpty());
    EXPECT_TRUE(rows[0].condition.isEmpty());
}

// The categories row never takes the singular caption of the field.
TEST(NavRowsFirstLevel, CategoriesRowTakesTheUsersCaptionOrThePluralHeading)
{
    // The caption "Catégorie" exactly, or padded with spaces, and the empty caption all give the
    // plural heading. Any other caption, the lower-case "catégorie" included, is kept as given, so
    // the comparison trims but keeps case.
    const struct
    {
        const char *caption;
        const char *row;
    } cases[] = {{"", "Catégories"}, {"Catégorie", "Catégories"}, {"  Catégorie ", "Catégories"},
                 {"Rubrique", "Rubrique"}, {"catégorie", "catégorie"}};
    for (const auto &c : cases) {
        EXPECT_EQ(categoriesCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.row)) << c.caption;
        const QVector<Row> rows = firstLevel({}, QDate(2024, 3, 10), QString::fromUtf8(c.caption));
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [](const Row &r) { return r.code == "CAT"; });
        ASSERT_NE(row, rows.cend());
        EXPECT_EQ(row->caption, QString::fromUtf8(c.row)) << c.caption;
    }
}

// Captions and the records each sub-row selects.
using Listed = QVector<std::pair<QString, Ids>>;

// Pairs each row's caption with the IDs its condition selects. Year sub-rows need dateRows, so
// their fragments get Not ToDel first.
Listed listed(Database &db, const QVector<Row> &rows, bool dateRows = false)
{
    Listed out;
    for (const Row &r : rows)
        out.append({r.caption, ids(db, dateRows ? dated(r.condition) : r.condition)});
    return out;
}

// A folder code with option 1, 2 or 3 lists the distinct values of that folder's records, and
// "CAT" with option 0 lists over the whole archive. A folder with option 0 lists nothing. Captions
// keep apostrophes and %, and each row selects exactly the records holding its value.
TEST(NavRowsSubRows, EachBranchListsItsValuesWithExactConditions)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    const QDate today = NavFixture::today();
    struct Branch
    {
        const char *what;
        QString code;
        int option;
        Listed expected;
    };
    const QVector<Branch> branches = {
        {"companies of IN, apostrophe kept", "IN", 1, {{"Acme", {1}}, {"O'Brien", {2}}}},
        {"references of IN", "IN", 2, {{"R'2", {2}}, {"R1", {1}}}},
        {"categories of IN", "IN", 3, {{"Cat's", {2}}, {"Home", {1}}}},
        // A record without a company does not hide the others.
        {"companies of RE", "RE", 1, {{"acme", {3}}}},
        {"references of RE, % kept", "RE", 2, {{"50%", {3}}}},
        {"categories of the archive", "CAT", 0, {{"100%_off", {3}}, {"Cat's", {2}}, {"Home", {1}}}},
        {"folder with option 0", "IN", 0, {}},
    };
    for (const Branch &b : branches)
        EXPECT_EQ(listed(db, subRows(db, b.code, b.option, {}, today)), b.expected) << b.what;

    // Folder sub-rows keep the branch's code, have an empty kind and cannot be expanded further.
    const QVector<Row> folderRows = subRows(db, "IN", 1, {}, today);
    for (const Row &r : folderRows) {
        EXPECT_EQ(r.code, "IN");
        EXPECT_TRUE(r.kind.isEmpty());
        EXPECT_FALSE(r.expandable);
    }
}

// Tag sub-rows come from the list passed in, not from the database: "it's" gets a row although it
// selects nothing.
TEST(NavRowsSubRows, TagsWarrantiesContractsAndYears)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    const QDate today = NavFixture::today();

    const QVector<Row> tagRows = subRows(db, "TAG", 0, {"car", "50%", "it's"}, today);
    EXPECT_EQ(listed(db, tagRows), Listed({{"car", {1, 3}}, {"50%", {11}}, {"it's", {}}}));
    for (const Row &r : tagRows) {
        EXPECT_EQ(r.code, "STAG");
        EXPECT_EQ(r.kind, "FTAG");
        EXPECT_EQ(r.tag, r.caption);
    }

    // The warranty branch gives exactly two rows, FLIW then FLNW.
    const QVector<Row> warranty = subRows(db, "IsW", 0, {}, today);
    ASSERT_EQ(warranty.size(), 2);
    EXPECT_EQ(warranty[0].code, "FLIW");
    EXPECT_EQ(warranty[0].caption, "Encore sous garantie");
    EXPECT_EQ(warranty[1].code, "FLNW");

    // The contract branch yields CNT1 to CNT4, and each selects a single fixture record.
    const QVector<Row> contractRows = subRows(db, "IsC", 0, {}, today);
    QStringList codes;
    for (const Row &r : contractRows)
        codes << r.code;
    EXPECT_EQ(codes, QStringList({"CNT1", "CNT2", "CNT3", "CNT4"}));
    EXPECT_EQ(listed(db, contractRows),
              Listed({{"En cours", {2}}, {"En cours jusqu'au", {3}}, {"À résilier avant le", {4}}, {"Expiré", {10}}}));

    // Newest first, the current year left out, a year held only by the trash listed.
    const QVector<Row> years = subRows(db, "OP", 0, {}, today);
    EXPECT_EQ(listed(db, years, true), Listed({{"Toute l'année 2025", {8}},
                                               {"Toute l'année 2023", {3, 11}},
                                               {"Toute l'année 2022", {4}},
                                               {"Toute l'année 2021", {6, 7}},
                                               {"Toute l'année 2020", {}}}));
    // All year sub-rows share the code "OF", whatever year they select.
    for (const Row &r : years)
        EXPECT_EQ(r.code, "OF");
}

// Record 1's Name is set to a value holding quotes and an OR clause. Its sub-row shows the value
// verbatim and its condition still selects only record 1, so the value is bound rather than
// spliced into the SQL.
TEST(NavRowsSubRows, QuotesAndWildcardsInValuesAreData)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // The doubled quotes are SQL escapes, so the stored text is x' OR '1'='1.
    TestSql::exec(db, "UPDATE Item SET Name='x'' OR ''1''=''1' WHERE ID=1");
    TestSql::commit(db);
    const QVector<Row> rows = subRows(db, "IN", 1, {}, NavFixture::today());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].caption, "x' OR '1'='1");
    EXPECT_EQ(ids(db, rows[1].condition), Ids({1}));
}

// With a default-constructed TestSql::Connection, both the category branch and a folder branch
// return an empty list instead of failing.
TEST(NavRowsSubRows, NoConnectionOrFailingQueryAddsNothing)
{
    TestSql::Connection closed;
    EXPECT_TRUE(subRows(closed, "CAT", 0, {}, NavFixture::today()).isEmpty());
    EXPECT_TRUE(subRows(closed, "IN", 1, {}, NavFixture::today()).isEmpty());
}

} // namespace

namespace {

// Each date form goes into its own row of a fresh table. year() must select the same IDs as
// SQLite's strftime('%Y', ItemDate) for every listed year. The ISO date, the date with a time, the
// T-separated form and the numeric fourth value all read as 2024. The values with a leading space
// or unpadded parts, the empty string and NULL match no year.
TEST(NavRowsConditions, YearMatchesWhatTheDateFunctionsRead)
{
    QTemporaryDir dir;
    TestSql::Connection file(dir.filePath("years.db"));
    ASSERT_TRUE(TestSql::create(file));
    ASSERT_TRUE(TestSql::exec(file, "CREATE TABLE Item (ID INTEGER PRIMARY KEY, ItemDate Date)"));
    const QVariantList dates = {"2024-03-05", "2024-03-05 10:00:00", "2024-12-31T23:59", 2460374.5,
                                " 2024-03-05", "2024-3-5", "2023-12-31", "2025-01-01", "", QVariant(), "9999-01-01"};
    for (const QVariant &d : dates)
        ASSERT_TRUE(TestSql::exec(file, "INSERT INTO Item (ItemDate) VALUES (?)", {d}));
    EXPECT_EQ(ids(file, year("2024")), QVector<qint64>({1, 2, 3, 4}));
    EXPECT_EQ(ids(file, year("9999")), QVector<qint64>({11}));
    for (const QString y : {"2024", "2023", "2025", "9999"})
        EXPECT_EQ(ids(file, year(y)), ids(file, SqlCondition("strftime('%Y',ItemDate)=?", {y}))) << y;
}

} // namespace
