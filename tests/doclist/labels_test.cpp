/*
 * Checks the two settings kept as Config rows by name. Labels holds five column captions, stored
 * as '#Label…' rows only where they differ from the built-in ones. HiddenColumns holds four
 * hidden-column flags, stored as one comma-separated '#HideColumn' value. Each test works on a
 * fresh TempArchive, writes through save or TestSql, and reads back through read and rowsNamed.
 * Several tests also check that a save leaves no transaction open, and one runs both settings
 * against a file that does not exist.
 */
#include <gtest/gtest.h>

#include "common/temparchive.h"
#include "common/testsql.h"
#include "doclist/bvlistbox_test_support.h"
#include "doclist/labels.h"

namespace {

// Counts the Config rows whose Name matches a bound LIKE pattern, so '%' acts as a wildcard; gives
// -1 when the select yields no result set, a value no expected count equals.
qint64 rowsNamed(Database &db, const QString &pattern)
{
    auto rs = TestSql::select(db, "SELECT count(*) FROM Config where Name like ?", {pattern});
    return rs ? rs->integer(0) : -1;
}

TEST(Labels, RoundTripStoresOnlyChangedCaptions)
{
    TempArchive a;
    const Labels::Captions builtIn = Labels::builtIn();
    // A fresh archive has no label rows, so read gives exactly the built-in captions.
    EXPECT_EQ(builtIn, (Labels::Captions{"Fournisseur", "Libellé", "Catégorie", "Date", "Date 2"}));
    EXPECT_EQ(Labels::read(a.db), builtIn);

    // Of these five, the test expects only two rows. The blanks around 'Lieferant' are trimmed
    // away. 'LIBELLÉ' matches the built-in caption regardless of case, the blank third entry falls
    // back to the built-in one, and 'Date' is unchanged, so only 'Lieferant' and 'Échéance' are
    // stored.
    ASSERT_TRUE(Labels::save(a.db, {" Lieferant ", "LIBELLÉ", "   ", "Date", "Échéance"}));
    EXPECT_EQ(rowsNamed(a.db, "#Label%"), 2);
    // The second caption reads back in its built-in spelling, not the typed upper case, because no
    // row was kept for it.
    EXPECT_EQ(Labels::read(a.db), (Labels::Captions{"Lieferant", "Libellé", "Catégorie", "Date", "Échéance"}));

    // Saving again replaces, never adds; the built-in names remove the rows.
    ASSERT_TRUE(Labels::save(a.db, {"Lieferant", "Libellé", "Catégorie", "Date", "Échéance"}));
    EXPECT_EQ(rowsNamed(a.db, "#Label%"), 2);
    ASSERT_TRUE(Labels::save(a.db, builtIn));
    EXPECT_EQ(rowsNamed(a.db, "#Label%"), 0);
    // None of the saves above leaves a transaction open on the archive's connection.
    EXPECT_FALSE(TestSql::inTransaction(a.db));
}

TEST(Labels, EmptyStoredCaptionCountsAsAbsent)
{
    TempArchive a;
    // Rows written straight to Config bypass save's trimming, so read sees the exact stored
    // values.
    TestSql::insert(a.db, "Config", {{"Name", QStringLiteral("#LabelCategory")}, {"Value", QStringLiteral("")}});
    TestSql::insert(a.db, "Config", {{"Name", QStringLiteral("#LabelDate")}, {"Value", QStringLiteral(" Échéance")}});
    TestSql::commit(a.db);
    const Labels::Captions captions = Labels::read(a.db);
    // An empty stored value reads as the built-in caption.
    EXPECT_EQ(captions[Labels::Category], "Catégorie");
    EXPECT_EQ(captions[Labels::Date], " Échéance"); // taken as stored
}

TEST(Labels, FailedSaveKeepsTheStoredCaptions)
{
    TempArchive a;
    ASSERT_TRUE(Labels::save(a.db, {"Vendeur", "Libellé", "Catégorie", "Date", "Date 2"}));
    // From here on, the archive refuses any Config row whose Value is 'Boom', so the second
    // caption of the next save fails.
    ASSERT_TRUE(TestSql::refuseRows(a.path, "Config", "Value = 'Boom'", "refused"));
    // The company row is deleted and re-inserted before the refused one.
    EXPECT_FALSE(Labels::save(a.db, {"Autre", "Boom", "Catégorie", "Date", "Date 2"}));
    EXPECT_FALSE(TestSql::inTransaction(a.db));
    // The failed save is undone as a whole: the company caption is back to the first save's value
    // even though it was re-inserted before the failure, and the single row of the first save
    // remains.
    EXPECT_EQ(Labels::read(a.db)[Labels::Company], "Vendeur");
    EXPECT_EQ(rowsNamed(a.db, "#Label%"), 1);
}

TEST(Labels, UnreachableArchiveGivesBuiltInCaptionsAndAllColumns)
{
    QTemporaryDir dir;
    // A connection to a file that does not exist; the reads and saves below must not create it.
    TestSql::Connection db(dir.filePath("missing.kartovexdb"));
    // Reads fall back to their defaults (the built-in captions, then all-false flags so every
    // column shows), and saves report failure.
    EXPECT_EQ(Labels::read(db), Labels::builtIn());
    EXPECT_FALSE(Labels::save(db, {"X", "Y", "Z", "W", "V"}));
    EXPECT_EQ(HiddenColumns::read(db), (HiddenColumns::Flags{}));
    EXPECT_FALSE(HiddenColumns::save(db, {true, true, true, true}));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.kartovexdb")));
}

TEST(HiddenColumns, ValueWordsBothWays)
{
    // compose writes the four flags in order as lowercase words joined by commas, with no blanks.
    EXPECT_EQ(HiddenColumns::compose({false, false, true, false}), "false,false,true,false");
    EXPECT_EQ(HiddenColumns::compose({true, true, true, true}), "true,true,true,true");
    struct Case
    {
        QString value;
        HiddenColumns::Flags hidden;
    };
    // parse counts a word as true when it is 'true' in any case or '1'. A word with a blank around
    // it, 'yes', an empty word or anything else is false. Words that are missing leave false, and
    // words past the fourth are ignored.
    const Case cases[] = {
        {"false,false,true,false", {false, false, true, false}},
        {"TRUE,1,yes", {true, true, false, false}},
        {" true,true ,True,tRuE", {false, false, true, true}},
        {"", {}},
        {"1,1,1,1,1,0", {true, true, true, true}},
        {"0,,true", {false, false, true, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HiddenColumns::parse(c.value), c.hidden) << c.value;
}

TEST(HiddenColumns, RowIsUpdatedWhereOneExistsAndInsertedOnlyWhenNone)
{
    // Each case seeds some '#HideColumn' rows. After two saves the row count must still be the
    // seeded count, or one when none was seeded, and read must return the flags saved last.
    struct Case
    {
        const char *what;
        QStringList existing; // values of the rows present before the first save
    };
    const Case cases[] = {
        {"no row", {}},
        {"an empty row", {""}},
        {"two rows, the first empty", {"", "true,true,true,true"}},
    };
    for (const Case &c : cases) {
        TempArchive a;
        for (const QString &value : c.existing)
            TestSql::insert(a.db, "Config", {{"Name", QStringLiteral("#HideColumn")}, {"Value", value}});
        TestSql::commit(a.db);
        // With no row, the first save inserts exactly one; with rows present, saves must update
        // them and never add.
        const qint64 rows = std::max<qint64>(1, c.existing.size());

        ASSERT_TRUE(HiddenColumns::save(a.db, {false, false, true, false})) << c.what;
        EXPECT_EQ(rowsNamed(a.db, "#HideColumn"), rows) << c.what;
        EXPECT_EQ(HiddenColumns::read(a.db), (HiddenColumns::Flags{false, false, true, false})) << c.what;

        ASSERT_TRUE(HiddenColumns::save(a.db, {true, false, false, true})) << c.what;
        EXPECT_EQ(rowsNamed(a.db, "#HideColumn"), rows) << c.what;
        EXPECT_EQ(HiddenColumns::read(a.db), (HiddenColumns::Flags{true, false, false, true})) << c.what;
        EXPECT_FALSE(TestSql::inTransaction(a.db)) << c.what;
    }
}

} // namespace
