#include "navigation/navcounts.h"
#include "common/testsql.h"
#include "navigation/navrows.h"

#include "navfixture.h"

#include <gtest/gtest.h>

using namespace NavRows;

namespace {

struct Expected
{
    const char *what;
    NavCounts::Target target;
    // Counts with the setting at 0, then at 1 in metadata mode, then at 1 in
    // full-text mode, the search text being "acme".
    qint64 all, metadata, fullText;
};

TEST(NavCounts, RowsBySettingAndSearchMode)
{
    NavFixture::Archive a;
    const QDate today = NavFixture::today();
    const QVector<Expected> table = {
        // Record 1 has two matching pages and counts once.
        {"all data", {allData()}, 7, 2, 3},
        {"folder IN", {folder("IN")}, 2, 1, 2},
        {"tag car", {tag("car")}, 2, 2, 2},
        {"trash", {trash()}, 2, 0, 1},
        {"current year", {year("2024"), true}, 3, 1, 2},
        {"last month", {since(periods(today).lastMonth), true}, 3, 1, 2},
        // The year of two records, one of them without search text.
        {"year 2021", {year("2021"), true}, 2, 0, 1},
        {"contracts", {contracts()}, 4, 1, 2},
    };
    QVector<NavCounts::Target> targets;
    for (const Expected &e : table)
        targets.append(e.target);

    const NavCounts::Search off{false, false, "acme"};
    const NavCounts::Search offFullText{false, true, "acme"};
    const NavCounts::Search metadata{true, false, "acme"};
    const NavCounts::Search fullText{true, true, "acme"};
    const auto all = NavCounts::count(*a.db, targets, off);
    const auto allFullText = NavCounts::count(*a.db, targets, offFullText);
    const auto byMetadata = NavCounts::count(*a.db, targets, metadata);
    const auto byFullText = NavCounts::count(*a.db, targets, fullText);
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(all[i], table[i].all) << table[i].what;
        // Without narrowing, full-text mode counts each record once as well.
        EXPECT_EQ(allFullText[i], table[i].all) << table[i].what;
        EXPECT_EQ(byMetadata[i], table[i].metadata) << table[i].what;
        EXPECT_EQ(byFullText[i], table[i].fullText) << table[i].what;
    }
}

TEST(NavCounts, EmptySearchTextStillNeedsSearchText)
{
    NavFixture::Archive a;
    // Record 7 has no stored search text: it drops out of the metadata count
    // and comes back in full-text mode through its page.
    const QVector<NavCounts::Target> year2021 = {{year("2021"), true}};
    EXPECT_EQ(NavCounts::count(*a.db, year2021, {true, false, ""})[0], 1);
    EXPECT_EQ(NavCounts::count(*a.db, year2021, {true, true, ""})[0], 2);
}

TEST(NavCounts, SearchWildcardsActAsInTheList)
{
    NavFixture::Archive a;
    const QVector<NavCounts::Target> all = {{allData()}};
    EXPECT_EQ(NavCounts::count(*a.db, all, {true, false, "ac_e"})[0], 2);
    // The typed text is folded as the list folds it: "O'Br" finds "obrien".
    EXPECT_EQ(NavCounts::count(*a.db, all, {true, false, "O'Br"})[0], 1);
}

TEST(NavCounts, AFailingRowLosesOnlyItsOwnCount)
{
    NavFixture::Archive a;
    const QVector<NavCounts::Target> targets = {
        {allData()}, {SqlCondition("NoSuchColumn=1")}, {trash()}};
    const auto counts = NavCounts::count(*a.db, targets, {});
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts[0], 7);
    EXPECT_FALSE(counts[1].has_value());
    EXPECT_EQ(counts[2], 2);
}

TEST(NavCounts, ManyRowsAreCountedInSeveralPasses)
{
    NavFixture::Archive a;
    QVector<NavCounts::Target> targets;
    for (int i = 0; i < 450; ++i)
        targets.append({i % 2 ? folder("IN") : tags()});
    const auto counts = NavCounts::count(*a.db, targets, {});
    ASSERT_EQ(counts.size(), 450);
    for (int i = 0; i < 450; ++i)
        EXPECT_EQ(counts[i], i % 2 ? 2 : 6) << i;
}

TEST(NavCounts, AnEmptyArchiveCountsZero)
{
    NavFixture::Archive a;
    TestSql::exec(*a.db, "DELETE FROM Item");
    TestSql::commit(*a.db);
    const auto counts = NavCounts::count(*a.db, {{allData()}, {trash()}, {year("2024"), true}}, {});
    for (const auto &c : counts)
        EXPECT_EQ(c, 0);
}

} // namespace
