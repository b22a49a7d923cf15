/*
 * Checks the folder dictionary helpers of Book: how free two-digit codes are picked, how codes map
 * to IDs, how names and options are looked up with defaults, and how palette codes map to colours,
 * all on in-memory maps. The write tests open a fresh NavFixture::Archive, call a Book function on
 * its connection, commit with TestSql::commit and then count rows with plain SQL. Because of the
 * commit, a write that fails leaving rows behind would still show up in the counts. Each test
 * builds its own archive, so no state passes from one test to the next.
 */
#include "navigation/book.h"
#include "common/testsql.h"
#include "navigation/trash.h"

#include "kit/pictures.h"
#include "navfixture.h"

#include <gtest/gtest.h>

using NavFixture::count;

namespace {

// Maps each given code to "name <code>"; the tests that use it look only at which codes are
// present, never at the names.
QMap<QString, QString> bookWith(const QStringList &codes)
{
    QMap<QString, QString> book;
    for (const QString &c : codes)
        book[c] = QStringLiteral("name ") + c;
    return book;
}

TEST(BookCodes, FirstFreeCode)
{
    QStringList all;
    // Codes 01 to 63 built with twoDigits; the table expects firstFreeCode to offer "64" when
    // these are all taken and nothing once "64" is taken too.
    for (int i = 1; i <= 63; ++i)
        all << Book::twoDigits(i);
    struct Case
    {
        const char *what;
        QStringList used;
        QString expected;
    };
    // Built-in codes are letter codes and never block a number; the lowest missing number wins, so
    // "01", "02", "04" in use gives "03".
    const QVector<Case> table = {
        {"built-in only", {"IN", "RE", "WA", "DO", "US"}, "01"},
        {"a gap", {"IN", "01", "02", "04"}, "03"},
        {"01 to 63 in use", all, "64"},
        // Every code in use: none is offered, never a second "64".
        {"none free", all + QStringList{"64"}, ""},
    };
    for (const Case &c : table)
        EXPECT_EQ(Book::firstFreeCode(bookWith(c.used)), c.expected) << c.what;
}

TEST(BookCodes, UserFoldersAndIds)
{
    EXPECT_TRUE(Book::isUserFolder("01"));
    EXPECT_TRUE(Book::isUserFolder("63"));
    EXPECT_FALSE(Book::isUserFolder("IN"));
    EXPECT_FALSE(Book::isUserFolder("US"));
    EXPECT_FALSE(Book::isUserFolder("7"));
    EXPECT_FALSE(Book::isUserFolder(""));
    // The expected IDs are the code's number plus five, e.g. "07" gives 7 + 5 = 12 and "64" gives
    // 69; the add test later stores code "01" with ID 6 to match.
    EXPECT_EQ(Book::folderId("01"), 6);
    EXPECT_EQ(Book::folderId("07"), 12);
    EXPECT_EQ(Book::folderId("64"), 69);
}

TEST(BookLookups, FolderTextDefaultsAndNoPhantomFolder)
{
    // Four entries: a real name, a blank-only name, an empty user-folder name and a name padded
    // with blanks; size() at the end must still be 4.
    QMap<QString, QString> book = {{"IN", "Rechnungen"}, {"RE", "   "}, {"07", ""}, {"DO", " Docs "}};
    EXPECT_EQ(Book::folderText(book, "IN"), "Rechnungen");
    // Blanks around a stored name are kept.
    EXPECT_EQ(Book::folderText(book, "DO"), " Docs ");
    // A blank name shows the default and stores it.
    EXPECT_EQ(Book::folderText(book, "RE"), "Quittances");
    // folderText takes the map by reference and writes the default back into it, so the blank "RE"
    // entry now holds "Quittances".
    EXPECT_EQ(book.value("RE"), "Quittances");
    EXPECT_EQ(Book::folderText(book, "07"), "Nouveau dossier 07");
    // A one-digit code is padded to two digits before the default caption is built, so "7" reads
    // the same as "07".
    EXPECT_EQ(Book::folderText(book, "7"), "Nouveau dossier 07");
    // Codes the dictionary lacks, the empty code of a deleted folder among
    // them, get a name but no entry.
    EXPECT_EQ(Book::folderText(book, "WA"), "Bons de garantie");
    EXPECT_EQ(Book::folderText(book, ""), "Nouveau dossier 00");
    EXPECT_FALSE(book.contains(""));
    EXPECT_FALSE(book.contains("WA"));
    // Four entries still: "RE" was overwritten in place, and neither "WA" nor the empty code was
    // added.
    EXPECT_EQ(book.size(), 4);
}

TEST(BookLookups, OptionsAndNames)
{
    const QMap<QString, int> options = {{"IN", 1}, {"WA", 0}, {"RE", 3}};
    // Any non-zero stored value reads as true; a missing code reads as false, the same as 0.
    EXPECT_TRUE(Book::folderOption(options, "IN"));
    EXPECT_FALSE(Book::folderOption(options, "WA"));
    EXPECT_FALSE(Book::folderOption(options, "XX"));
    EXPECT_EQ(Book::folderValue(options, "RE"), 3);
    // A code the map lacks gives 0 rather than an error.
    EXPECT_EQ(Book::folderValue(options, "XX"), 0);

    const QMap<QString, QString> book = {{"IN", "Factures"}, {"RE", "Quittances"}};
    // nameInUse ignores letter case but compares whole names, so "Factures 2" is no clash.
    EXPECT_TRUE(Book::nameInUse(book, "factures"));
    EXPECT_TRUE(Book::nameInUse(book, "QUITTANCES"));
    EXPECT_FALSE(Book::nameInUse(book, "Factures 2"));
}

TEST(BookColours, PaletteCodesAndColours)
{
    const auto entries = Book::palette();
    // The expected entries suggest this layout: indices 0 to 24 are hue codes 0 to 96 in steps of
    // 4 (index 14 gives 14 × 4 = 56), index 25 holds -1, and indices 26 to 30 are grey codes 127
    // to 207 in steps of 20 (index 27 gives 147).
    ASSERT_EQ(entries.size(), 31);
    EXPECT_EQ(entries[0].caption, "Couleur  1");
    EXPECT_EQ(entries[14].caption, "Couleur  15");
    EXPECT_EQ(entries[14].code, 56);
    EXPECT_EQ(entries[25].code, -1);
    EXPECT_EQ(entries[27].caption, "Niveaux de gris  2");
    EXPECT_EQ(entries[27].code, 147);

    struct Case
    {
        int code;
        std::optional<int> index;
        QColor colour;
    };
    // By these expectations a hue code n gives hue n / 100 at full saturation and value 0.85 (56
    // gives 0.56), and a grey code n gives value (n − 127) / 100 (147 gives 0.2, 207 gives 0.8).
    // Code 50 still has a colour but no palette index, since it is not a multiple of 4.
    const QVector<Case> table = {
        {0, 0, QColor::fromHsvF(0, 1, 0.85)},
        {56, 14, QColor::fromHsvF(0.56, 1, 0.85)},
        {147, 27, QColor::fromHsvF(0, 0, 0.2)},
        {127, 26, QColor(0, 0, 0)},
        {207, 30, QColor::fromHsvF(0, 0, 0.8)},
        {50, std::nullopt, QColor::fromHsvF(0.5, 1, 0.85)},
    };
    for (const Case &c : table) {
        EXPECT_EQ(Book::paletteIndexOfCode(c.code), c.index) << c.code;
        EXPECT_EQ(Pictures::folderColor(c.code).rgb(), c.colour.rgb()) << c.code;
    }
}

TEST(BookWrites, SaveWritesOnlyHeldCodes)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // "99" is not a folder of the archive; five rows in all afterwards shows no row was added for
    // it.
    const QMap<QString, QString> book = {{"IN", "Rechnungen"}, {"99", "Ghost"}};
    const QMap<QString, int> options = {{"IN", 3}};
    const QMap<QString, bool> totals = {{"WA", true}};
    ASSERT_TRUE(Book::saveFolders(db, book, options, totals).ok());
    TestSql::commit(db);
    EXPECT_EQ(NavFixture::count(db, "SELECT count(*) FROM Book WHERE Typ='IN' AND Name='Rechnungen' AND Option=3"), 1);
    EXPECT_EQ(NavFixture::count(db, "SELECT count(*) FROM Book WHERE Typ='WA' AND Total=1"), 1);
    // RE was in neither the options nor the totals map and keeps the name and option the fixture
    // gave it.
    EXPECT_EQ(NavFixture::count(db, "SELECT count(*) FROM Book WHERE Name='Quittances' AND Option=2"), 1);
    EXPECT_EQ(NavFixture::count(db, "SELECT count(*) FROM Book"), 5);
}

TEST(BookWrites, AFailingSaveLeavesNothingForALaterCommit)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // The second folder's new name is refused, after the first was renamed.
    ASSERT_TRUE(TestSql::refuseRows(a.path, "Book", "Typ = 'RE' AND Name = 'Changed'", "refused"));
    // IN is written before RE is refused; the empty options and totals maps leave those columns
    // alone.
    const Result<void> run = Book::saveFolders(db, {{"IN", "Changed"}, {"RE", "Changed"}}, {}, {});
    EXPECT_FALSE(run.ok());
    EXPECT_TRUE(run.error().text.contains("refused"));
    TestSql::commit(db);
    // No row named "Changed" after the commit: the rename of IN, done before the refusal, is not
    // committed later.
    EXPECT_EQ(NavFixture::count(db, "SELECT count(*) FROM Book WHERE Name='Changed'"), 0);
}

TEST(BookWrites, DeleteEmptiesTheCodeOfItsRecordsInAndOutOfTheTrash)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    // DO is a built-in folder, yet deleteFolder removes it all the same.
    ASSERT_TRUE(Book::deleteFolder(db, "DO").ok());
    TestSql::commit(db);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Book WHERE Typ='DO'"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item WHERE Typ='DO'"), 0);
    // 5 (in the trash), 10 and 11, plus 8 that had none.
    EXPECT_EQ(count(db, "SELECT count(*) FROM Item WHERE Typ=''"), 4);
}

TEST(BookWrites, ColourAndAddAndNameCheck)
{
    NavFixture::Archive a;
    Database &db = *a.db;
    ASSERT_TRUE(Book::updateColor(db, "RE", 147).ok());
    // A code with no Book row still reports success; the row count of 6 below shows no row was
    // added for it.
    ASSERT_TRUE(Book::updateColor(db, "ZZ", 4).ok());
    ArchiveSchema::Folder f;
    // ID 6 goes with code "01", following the code-plus-five rule checked in UserFoldersAndIds.
    f.id = 6;
    f.name = "Banque";
    f.typ = "01";
    f.option = 1;
    f.total = false;
    f.color = 56;
    ASSERT_TRUE(Book::addFolder(db, f).ok());
    TestSql::commit(db);
    EXPECT_EQ(count(db, "SELECT Color FROM Book WHERE Typ='RE'"), 147);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Book"), 6);
    const auto folders = Book::readFolders(db);
    ASSERT_TRUE(folders.has_value());
    // By name: Banque, Bons de garantie, Documents, Factures, Options, Quittances.
    EXPECT_EQ(folders->first().typ, "01");
    EXPECT_EQ(folders->first().color, 56);
    EXPECT_EQ(folders->first().option, 1);

    // Unlike nameInUse, nameTaken matches the stored letter case exactly; a name with a quote
    // gives false rather than an error.
    EXPECT_TRUE(Book::nameTaken(db, "Banque"));
    EXPECT_FALSE(Book::nameTaken(db, "banque"));
    EXPECT_FALSE(Book::nameTaken(db, "Ban'que"));
}

TEST(BookWrites, LiveCountIgnoresTheTrash)
{
    NavFixture::Archive a;
    // DO holds records 5, 10 and 11; record 5 is in the trash, so 2. WA holds only record 9, which
    // is in the trash, so 0.
    EXPECT_EQ(Book::recordCount(*a.db, "DO"), 2);
    EXPECT_EQ(Book::recordCount(*a.db, "WA"), 0);
    ASSERT_TRUE(Trash::setInTrash(*a.db, {10, 11}, true).ok());
    EXPECT_EQ(Book::recordCount(*a.db, "DO"), 0);
}

} // namespace
