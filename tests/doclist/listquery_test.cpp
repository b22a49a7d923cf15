/*
 * Exercises ListQuery, which turns an Input of filters, search text, full-text flag and sort
 * clause into ID-list statements and reads rows of display cells for those IDs. Most tests build
 * the statement with idList or idListAmong, run it with readIDs, then pass the IDs to readBlock
 * with a RowReader; the company cells of the rows are what they compare. readFirstPage and
 * readBatch wrap the same steps in a Result that carries the connection's error. Further groups
 * check the sort-clause builders, per-currency totals, and the split read that runs the ID list in
 * two halves and merges them.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <tuple>

#include "app/forms.h"
#include "archive/itemfilters.h"
#include "archive/shownfield.h"
#include "common/temparchive.h"
#include "common/testsql.h"
#include "doclist/bvlistbox_test_support.h"
#include "doclist/docrow.h"
#include "doclist/listquery.h"

namespace {

// Companies of the listed records, in list order.
QStringList listed(Database &db, const ListQuery::Input &input)
{
    QVector<qint64> ids;
    // Builds the statement from the input and reads its IDs in list order; on failure the
    // connection's error goes into the test output.
    EXPECT_TRUE(ListQuery::readIDs(db, ListQuery::idList(input), ids)) << TestSql::error(db);
    QStringList names;
    // The reader takes the current time because some cells depend on today, such as whether a
    // warranty still runs.
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    ListQuery::RowBlock block;
    // An empty folder-flag map, since this helper ignores totals.
    EXPECT_TRUE(ListQuery::readBlock(db, ids, reader, {}, block));
    for (const DocRow::Cells &cells : block.cells)
        names << cells[DocRow::CellCompany];
    return names;
}

class ListQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five records: three live ones in folders IN, RE and DO, dated in 2023 and 2024, and two
        // in the trash (toDel) dated 2019 and 2023, so each filter case below separates them. Only
        // the garage and the pharmacy records have pages.
        ArchiveRecord r;
        r.name = "Garage Müller"; r.typ = "IN"; r.itemDate = "2023-05-02"; r.amount = 120;
        r.category = "Voiture";
        r.pages = {pdfPage("Facture entretien"), pdfPage("Vidange et pneus"), pdfPage("Conditions")};
        a.add(r);
        // Assigning {} resets every field to its default before the next record is filled.
        r = {}; r.name = "Pharmacie Blanc"; r.typ = "RE"; r.itemDate = "2024-01-10"; r.amount = 35.5;
        r.pages = {pdfPage("Ordonnance")};
        a.add(r);
        r = {}; r.name = "L'Étoile Assurances"; r.typ = "DO"; r.itemDate = "2023-11-30"; r.amount = 800;
        a.add(r);
        r = {}; r.name = "Old Bin"; r.typ = "IN"; r.itemDate = "2019-07-01"; r.toDel = true;
        a.add(r);
        r = {}; r.name = "Trash 2023"; r.typ = "RE"; r.itemDate = "2023-02-02"; r.toDel = true;
        a.add(r);
    }

    TempArchive a;
};

TEST_F(ListQueryTest, FiltersSelectTheRecordsOfTheMarkedRows)
{
    struct Case
    {
        const char *what;
        ListQuery::Filters filters;
        QStringList expected; // sorted by name
    };
    // With no filter, the trashed records are left out. The RE folder keeps its live record but
    // not the trashed 'Trash 2023'. IN in 2024 matches nothing because the garage record is dated
    // 2023. In the trash case the second field is true and the 2024 year filter has no effect.
    const Case cases[] = {
        {"no marked row falls back to all data", {}, {"Garage Müller", "L'Étoile Assurances", "Pharmacie Blanc"}},
        {"a folder", {ItemFilters::folder("RE"), false, {}}, {"Pharmacie Blanc"}},
        {"all data in a year", {ItemFilters::allData(), false, ItemFilters::year("2023")},
         {"Garage Müller", "L'Étoile Assurances"}},
        {"a folder in a year", {ItemFilters::folder("IN"), false, ItemFilters::year("2024")}, {}},
        {"the trash ignores the date filter", {ItemFilters::trash(), true, ItemFilters::year("2024")},
         {"Old Bin", "Trash 2023"}},
    };
    for (const Case &c : cases) {
        ListQuery::Input in;
        in.filters = c.filters;
        // A fixed order lets each expected list be written sorted by name.
        in.sort = " order by upper(Name)";
        EXPECT_EQ(listed(a.db, in), c.expected) << c.what;
    }
}

TEST_F(ListQueryTest, SearchTextIsFoldedAndBound)
{
    struct Case
    {
        QString text;
        bool fullText;
        QStringList expected;
    };
    // Metadata search folds case and accents, so 'MÜLLER' finds 'Müller'. The text is passed as a
    // bound LIKE pattern: '%' and '_' keep their wildcard meaning, while quotes stay plain
    // characters. The text shaped like SQL statements finds nothing in either mode.
    const Case cases[] = {
        {"MÜLLER", false, {"Garage Müller"}},
        {"l'étoile", false, {"L'Étoile Assurances"}},
        {"''", false, {"Garage Müller", "L'Étoile Assurances", "Pharmacie Blanc"}}, // folds to nothing
        {"g%ller", false, {"Garage Müller"}},                                      // "%" stays a wildcard
        {"pharmaci_", false, {"Pharmacie Blanc"}},
        {" garage", false, {}},   // a leading blank stays in the pattern
        {"ordonnance", false, {}}, // page text is not searched in metadata mode
        {"ordonnance", true, {"Pharmacie Blanc"}},
        {"'; DROP TABLE Item; --", false, {}},
        {"'; DROP TABLE Item; --", true, {}},
    };
    for (const Case &c : cases) {
        ListQuery::Input in;
        in.searchText = c.text;
        in.fullText = c.fullText;
        in.sort = " order by upper(Name)";
        EXPECT_EQ(listed(a.db, in), c.expected) << c.text << (c.fullText ? " (full text)" : "");
    }
    // The hostile text harmed nothing.
    auto rs = TestSql::select(a.db, "SELECT count(*) FROM Item");
    ASSERT_TRUE(rs);
    // Still all five records of SetUp, trash included.
    EXPECT_EQ(rs->integer(0), 5);
}

TEST_F(ListQueryTest, FullTextHitOnOnePageOfThreeListsTheRecordOnce)
{
    ListQuery::Input in;
    in.searchText = "VIDANGE";
    in.fullText = true;
    // Only the second of the garage record's three pages holds the word, and the record is listed
    // once.
    EXPECT_EQ(listed(a.db, in), QStringList{"Garage Müller"});
    // Words on every page, and in the record's own search text too.
    in.searchText = "e";
    const QStringList all = listed(a.db, in);
    // 'e' occurs in all three live records. The garage record matches on several pages and in its
    // own search text, yet it still comes back once.
    EXPECT_EQ(all.size(), 3);
    EXPECT_EQ(all.count("Garage Müller"), 1);
}

// A keystroke runs the statements of the one before with another text
// bound: on the list's reader it compiles none of them, neither anew nor
// again inside a step.
TEST_F(ListQueryTest, AKeystrokeCompilesNoStatementOnTheReader)
{
    struct Case
    {
        const char *before;
        const char *typed;
        bool fullText;
        QStringList expected;
    };
    const Case cases[] = {
        {"garag", "garage", false, {"Garage Müller"}},
        {"vidan", "vidange", true, {"Garage Müller"}},
        {"l'éto", "l'étoi", false, {"L'Étoile Assurances"}}, // the form with the apostrophe's second test
    };
    // A separate read-only connection plays the list's reader, so compilations counts only the
    // statements this test runs on it.
    TestSql::Connection reader(a.path);
    TestSql::setReadOnly(reader, true);
    ASSERT_TRUE(TestSql::connect(reader));
    ListQuery::RowReader rows(QDateTime::currentDateTime());
    for (const Case &c : cases) {
        ListQuery::Input in;
        in.fullText = c.fullText;
        in.sort = " order by upper(Name)";
        in.searchText = c.before;
        // The search with the shorter text prepares the statements; the count taken after it is
        // the baseline.
        ASSERT_TRUE(ListQuery::readFirstPage(reader, in, rows, {}).ok());
        const qint64 compiled = TestSql::compilations(reader);
        in.searchText = c.typed;
        const Result<ListQuery::FirstPageRead> read = ListQuery::readFirstPage(reader, in, rows, {});
        ASSERT_TRUE(read.ok()) << read.error().text.toStdString();
        QStringList names;
        for (const DocRow::Cells &cells : read->rows.cells)
            names << cells[DocRow::CellCompany];
        EXPECT_EQ(names, c.expected) << c.typed;
        // The longer text must reuse the prepared statements with a new bound value, adding no
        // compilation at all.
        EXPECT_EQ(TestSql::compilations(reader) - compiled, 0) << c.typed;
    }
}

// Whether the plan of the ID list reads the page-text table.
bool planReadsPageText(Database &db, const ListQuery::Input &input)
{
    const ListQuery::Statement st = ListQuery::idList(input);
    // EXPLAIN QUERY PLAN runs over the ID-list statement with its own bound values; each plan
    // row's detail text names what it reads.
    auto plan = TestSql::select(db, QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.values);
    EXPECT_TRUE(plan) << TestSql::error(db).toStdString();
    bool reads = false;
    for (; plan && !plan->atEnd(); plan->MoveNext())
        reads = reads || plan->text(QStringLiteral("detail")).contains(QStringLiteral("DocIndex"));
    return reads;
}

// Full-text mode with nothing to look for lists every record without
// reading the page text; a text to look for reads it.
TEST_F(ListQueryTest, FullTextReadsThePageTextOnlyForATextToLookFor)
{
    const struct
    {
        const char *typed;
        bool fullText;
        bool readsPageText;
    } cases[] = {
        {"", true, false},
        {"''", true, false}, // folds to nothing
        {"", false, false},
        {"vidange", true, true},
        {"vidange", false, false},
    };
    // An empty text, or one that folds to nothing, never reads DocIndex, even in full-text mode;
    // metadata mode never reads it.
    for (const auto &c : cases) {
        ListQuery::Input in;
        in.searchText = QString::fromUtf8(c.typed);
        in.fullText = c.fullText;
        EXPECT_EQ(planReadsPageText(a.db, in), c.readsPageText) << c.typed << (c.fullText ? " (full text)" : "");
    }
    ListQuery::Input in;
    in.fullText = true;
    in.sort = " order by upper(Name)";
    // Full-text mode with no text to look for still lists all three live records.
    EXPECT_EQ(listed(a.db, in), (QStringList{"Garage Müller", "L'Étoile Assurances", "Pharmacie Blanc"}));
}

// An archive made before apostrophes were folded alike keeps the typographic
// one in its stored texts; the typed plain one finds it, in the record's
// search text and in its page text.
// Over some records only, the list's statement keeps those the whole list
// shows, in its order; a record with several matching pages comes once.
TEST_F(ListQueryTest, AmongSomeRecordsTheOrderAndFiltersOfTheWholeList)
{
    struct Case
    {
        const char *what;
        ListQuery::Filters filters;
        QString searchText;
        bool fullText;
    };
    const Case cases[] = {
        {"all data", {}, {}, false},
        {"a folder", {ItemFilters::folder("RE"), false, {}}, {}, false},
        {"the trash", {ItemFilters::trash(), true, {}}, {}, false},
        {"metadata search", {}, "GARAGE", false},
        {"full text on every page", {}, "e", true},
    };
    // All five IDs, newest first, to pick subsets from.
    QVector<qint64> every;
    ASSERT_TRUE(ListQuery::readIDs(a.db, {"SELECT ID FROM Item order by ID DESC", {}}, every));
    ASSERT_EQ(every.size(), 5);
    // Three subsets: every record, the first, third and fifth of that order, and a single one.
    const QVector<QVector<qint64>> subsets{every, {every[0], every[2], every[4]}, {every[1]}};
    for (const Case &c : cases) {
        ListQuery::Input in;
        in.filters = c.filters;
        in.searchText = c.searchText;
        in.fullText = c.fullText;
        in.sort = " order by ItemDate DESC";
        QVector<qint64> whole;
        ASSERT_TRUE(ListQuery::readIDs(a.db, ListQuery::idList(in), whole)) << c.what;
        for (const QVector<qint64> &subset : subsets) {
            QVector<qint64> expected;
            // The expected result keeps only the IDs the whole statement returns, in its order, so
            // filters and sort are checked together.
            for (qint64 id : std::as_const(whole)) {
                if (subset.contains(id))
                    expected.append(id);
            }
            QVector<qint64> among;
            // idListAmong restricts the same statement to the given IDs. In the full-text case
            // over 'e', the garage record matches on several pages and must still appear once.
            ASSERT_TRUE(ListQuery::readIDs(a.db, ListQuery::idListAmong(in, subset), among)) << TestSql::error(a.db).toStdString();
            EXPECT_EQ(among, expected) << c.what;
        }
    }
}

TEST(ListQuerySearch, AnOlderArchivesGuideIsFoundWithAPlainApostrophe)
{
    TempArchive a;
    ArchiveRecord guide;
    guide.typ = "DO";
    guide.name = "Brovik Kartovex V4.6";
    guide.info = "Guide de l’utilisateur";
    guide.category = "Aide";
    // The stored search text keeps the typographic apostrophe.
    guide.search = QStringLiteral("aide|brovik kartovex v4.6|guide de l’utilisateur|05.03.24|00.00|chf");
    guide.pages = {pdfPage("Guide")};
    // The page text keeps typographic apostrophes too.
    guide.pages[0].text = QStringLiteral("cliquez sur l’icone d’ajout");
    a.add(guide);
    ArchiveRecord other;
    other.name = "Garage";
    other.pages = {pdfPage("Facture de l'atelier")};
    a.add(other);

    // A plain or a typographic apostrophe finds either kind. Accents fold, so 'icône' matches the
    // stored 'icone'. Page text is searched only in full-text mode, and the second record's plain
    // apostrophe on its page is found by a typed typographic one.
    const struct { const char *typed; bool fullText; QStringList expected; } cases[] = {
        {"guide de l'util", false, {"Brovik Kartovex V4.6"}},
        {"GUIDE DE L’UTIL", false, {"Brovik Kartovex V4.6"}},
        {"l'icône d'ajout", true, {"Brovik Kartovex V4.6"}},
        {"l'icône d'ajout", false, {}},
        {"de l’atelier", true, {"Garage"}},
    };
    for (const auto &c : cases) {
        ListQuery::Input in;
        in.searchText = QString::fromUtf8(c.typed);
        in.fullText = c.fullText;
        EXPECT_EQ(listed(a.db, in), c.expected) << c.typed << (c.fullText ? " (full text)" : "");
    }
}

TEST(ListQuerySort, ClausesOfTheSettingsAndOfTheHeadings)
{
    // defaultSort's keys 0 to 5 give SaveDate, ItemDate, Name, Info, Category and Amount; text
    // columns are compared through upper(), and keys 7 and -1 give an empty clause.
    EXPECT_EQ(ListQuery::defaultSort(0, false), " order by SaveDate");
    EXPECT_EQ(ListQuery::defaultSort(1, true), " order by ItemDate DESC");
    EXPECT_EQ(ListQuery::defaultSort(2, false), " order by upper(Name)");
    EXPECT_EQ(ListQuery::defaultSort(3, false), " order by upper(Info)");
    EXPECT_EQ(ListQuery::defaultSort(4, true), " order by upper(Category) DESC");
    EXPECT_EQ(ListQuery::defaultSort(5, false), " order by Amount");
    EXPECT_EQ(ListQuery::defaultSort(7, true), "");
    EXPECT_EQ(ListQuery::defaultSort(-1, false), "");

    // headerSort's nine column indices in order, each with ' DESC' appended when descending; 9 and
    // -1 give nothing.
    const char *const columns[] = {" order by Typ",      " order by upper(Name)", " order by upper(Info)",
                                   " order by upper(Category)", " order by ItemDate",    " order by ItemDate2",
                                   " order by Amount",   " order by WRDate",      " order by ContractDate"};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(ListQuery::headerSort(c, false), columns[c]);
        EXPECT_EQ(ListQuery::headerSort(c, true), QString(columns[c]) + " DESC");
    }
    EXPECT_EQ(ListQuery::headerSort(9, true), "");
    EXPECT_EQ(ListQuery::headerSort(-1, false), "");

    // uniqueOrder appends ID as the last key so records with equal keys keep a fixed order; with
    // no clause, ID is the only key.
    EXPECT_EQ(ListQuery::uniqueOrder(" order by Amount DESC"), " order by Amount DESC, ID");
    EXPECT_EQ(ListQuery::uniqueOrder(""), " order by ID");
}

TEST(ListQuerySort, DescendingOrderWithTiesInIdOrder)
{
    TempArchive a;
    // Three records share the amount 10, so the descending amount sort shows how ties are broken.
    for (const auto &[name, amount] : {std::pair{"b", 10.0}, {"a", 30.0}, {"c", 10.0}, {"d", 20.0}, {"e", 10.0}}) {
        ArchiveRecord r;
        r.name = name;
        r.amount = amount;
        a.add(r);
    }
    ListQuery::Input in;
    in.sort = ListQuery::headerSort(6, true);
    // Descending by amount gives 30 (a), then 20 (d), then the three tens in ascending ID order b,
    // c, e rather than reversed.
    EXPECT_EQ(listed(a.db, in), (QStringList{"a", "d", "b", "c", "e"}));
    in.sort = ListQuery::headerSort(1, true);
    // headerSort(1) sorts by upper(Name), here in reverse from e down to a.
    EXPECT_EQ(listed(a.db, in), (QStringList{"e", "d", "c", "b", "a"}));
    // Key 9 yields an empty clause, so the records come in the order they were added.
    in.sort = ListQuery::defaultSort(9, true); // no sort key: record order
    EXPECT_EQ(listed(a.db, in), (QStringList{"b", "a", "c", "d", "e"}));
}

TEST(ListQueryRows, CellsOfADocumentRow)
{
    using namespace DocRow;
    const QLocale fr(QLocale::French, QLocale::France);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QString todayText = Forms::sqlDate(today);
    const QString tomorrowText = Forms::sqlDate(today.addDays(1));
    // Expected dates are formatted the same way a row formats a stored SQL date, in French.
    auto shortOf = [&](const QString &stored) { return Forms::shortDate(Forms::fromSqlDate(stored), fr); };

    struct Case
    {
        const char *what;
        ArchiveRecord record;
        QList<std::pair<DocRow::Cell, QString>> cells;
    };
    ArchiveRecord unlimited;
    // A warranty time of 0 shows no end date and counts as running, whatever WRDate is stored.
    unlimited.warranty = true; unlimited.warrantyTime = 0; unlimited.wrDate = "2001-01-01";
    ArchiveRecord endsToday;
    // An end date of today is shown but no longer counts as running; one of tomorrow still runs.
    endsToday.warranty = true; endsToday.warrantyTime = 24; endsToday.wrDate = todayText;
    ArchiveRecord endsTomorrow;
    endsTomorrow.warranty = true; endsTomorrow.warrantyTime = 12; endsTomorrow.wrDate = tomorrowText;
    ArchiveRecord noEnd;
    noEnd.warranty = true; noEnd.warrantyTime = 12;
    ArchiveRecord contract2;
    contract2.contractTyp = 2;
    ArchiveRecord contract0;
    contract0.contractTyp = 0; contract0.contractDate = "2025-06-30";
    ArchiveRecord contract3;
    contract3.contractTyp = 3; contract3.contractDate = "2025-06-30";
    ArchiveRecord malformed;
    // Dates without zero padding, with a trailing blank, or with month 13 and day 45 give empty
    // date cells. The contract date cell shows a single blank instead, because contractTyp is
    // nonzero, as in the contract 2 case with no date at all.
    malformed.itemDate = "2024-3-15"; malformed.itemDate2 = "2024-03-15 "; malformed.contractTyp = 1;
    malformed.contractDate = "2024-13-45";
    ArchiveRecord plain;
    plain.typ = "RE"; plain.name = "Café"; plain.info = " ref "; plain.category = "Cat"; plain.amount = -1234.5;
    // No itemDate is set here, yet the date cell expects 15 March 2024, the value the record takes
    // when none is given.
    plain.currency = "CHF"; plain.toDel = true; plain.itemDate2 = "2024-04-01";

    const Case cases[] = {
        {"unlimited warranty", unlimited,
         {{CellWarrantyEnd, ""}, {CellWarrantyRuns, "X"}, {CellHasWarranty, "X"}}},
        {"warranty ending today", endsToday,
         {{CellWarrantyEnd, shortOf(todayText)}, {CellWarrantyRuns, ""}, {CellHasWarranty, "X"}}},
        {"warranty ending tomorrow", endsTomorrow,
         {{CellWarrantyEnd, shortOf(tomorrowText)}, {CellWarrantyRuns, "X"}, {CellHasWarranty, "X"}}},
        {"limited warranty without end", noEnd,
         {{CellWarrantyEnd, ""}, {CellWarrantyRuns, ""}, {CellHasWarranty, "X"}}},
        {"contract 2 without a date", contract2, {{CellContractDate, " "}, {CellContractState, "2"}}},
        {"no contract with a date", contract0, {{CellContractDate, ""}, {CellContractState, "0"}}},
        {"contract 3 with a date", contract3, {{CellContractDate, shortOf("2025-06-30")}, {CellContractState, "3"}}},
        {"malformed dates", malformed, {{CellDate, ""}, {CellDate2, ""}, {CellContractDate, " "}}},
        {"plain cells as stored", plain,
         {{CellFolder, "RE"}, {CellCompany, "Café"}, {CellReference, " ref "}, {CellCategory, "Cat"},
          {CellDate, shortOf("2024-03-15")}, {CellDate2, shortOf("2024-04-01")},
          {CellAmount, Forms::amountDisplay(-1234.5, fr)}, {CellWarrantyEnd, ""}, {CellWarrantyRuns, ""},
          {CellHasWarranty, ""}, {CellCurrency, "CHF"}, {CellInTrash, "X"}, {CellFolderCopy, "RE"},
          {CellSaveDate, "2024-03-16 10:00:00"}}},
    };
    for (const Case &c : cases) {
        TempArchive a;
        const qint64 id = a.add(c.record);
        // The reader gets the fixed 'now' and the French locale, the same ones used to build the
        // expected cells.
        ListQuery::RowReader reader(now, fr);
        ListQuery::RowBlock rows;
        ASSERT_TRUE(ListQuery::readBlock(a.db, {id}, reader, {}, rows));
        ASSERT_EQ(rows.cells.size(), 1u) << c.what;
        EXPECT_EQ(rows.cells[0][CellID], QString::number(id)) << c.what;
        EXPECT_EQ(rows.ids[0], id) << c.what;
        for (const auto &[cell, text] : c.cells)
            EXPECT_EQ(rows.cells[0][size_t(cell)], text) << c.what << ", cell " << cell;
        // The cells without a name.
        for (int cell : {9, 15, 17, 18})
            EXPECT_TRUE(rows.cells[0][size_t(cell)].isEmpty()) << c.what << ", cell " << cell;
        // amounts keep the raw number alongside the formatted amount cell.
        EXPECT_DOUBLE_EQ(rows.amounts[0], c.record.amount) << c.what;
    }
}

TEST(ListQueryRows, RowsComeInListOrderAndMissingRecordsAreLeftOut)
{
    TempArchive a;
    QVector<qint64> ids;
    for (const char *name : {"one", "two", "three"}) {
        ArchiveRecord r;
        r.name = name;
        ids << a.add(r);
    }
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    ListQuery::RowBlock rows;
    // 999 names no record and is dropped; the others come back in the order they were asked for,
    // not in ID order.
    ASSERT_TRUE(ListQuery::readBlock(a.db, {ids[2], 999, ids[0], ids[1]}, reader, {}, rows));
    QStringList names;
    for (const DocRow::Cells &cells : rows.cells)
        names << cells[DocRow::CellCompany];
    EXPECT_EQ(names, (QStringList{"three", "one", "two"}));
    EXPECT_EQ(rows.ids, (std::vector<qint64>{ids[2], ids[0], ids[1]}));
}

// A company or a reference of any size (an archive is a file from outside)
// is cut by SQLite to what a row shows, while the search still looks
// through the whole text.
TEST(ListQueryRows, ARowHoldsNoMoreOfAHugeTextThanItShows)
{
    TempArchive a;
    ArchiveRecord r;
    // 300000 characters come before the searched word, so the word lies beyond what the company
    // cell keeps.
    r.name = QString(300000, u'n') + QStringLiteral("aiguille");
    r.info = QString(300000, u'r');
    a.add(r);
    ListQuery::Input input;
    input.searchText = QStringLiteral("aiguille");
    QVector<qint64> ids;
    // The search still finds the word at the end of the stored name.
    ASSERT_TRUE(ListQuery::readIDs(a.db, ListQuery::idList(input), ids)) << TestSql::error(a.db);
    ASSERT_EQ(ids.size(), 1);
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    ListQuery::RowBlock rows;
    ASSERT_TRUE(ListQuery::readBlock(a.db, ids, reader, {}, rows));
    ASSERT_EQ(rows.cells.size(), 1u);
    // The cell holds exactly ShownField::Chars characters, taken from the head of the stored text.
    EXPECT_EQ(rows.cells[0][DocRow::CellCompany], QString(ShownField::Chars, u'n'));
    EXPECT_EQ(rows.cells[0][DocRow::CellReference], QString(ShownField::Chars, u'r'));
}

// A reload's first page and a batch hand back their rows, or, when a
// statement fails, the connection's error in their place.
TEST(ListQueryRows, AFailedReadHandsBackTheConnectionsErrorInsteadOfRows)
{
    TempArchive a;
    QVector<qint64> ids;
    for (const char *name : {"one", "two"}) {
        ArchiveRecord r;
        r.name = name;
        r.itemDate = "2024-01-02";
        ids << a.add(r);
    }
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    // An empty input lists every record; the IDs are sorted below only to compare them as a set.
    const Result<ListQuery::FirstPageRead> first = ListQuery::readFirstPage(a.db, {}, reader, {});
    ASSERT_TRUE(first.ok()) << first.error().text.toStdString();
    QVector<qint64> listed = first->ids;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, ids);
    EXPECT_EQ(first->rows.ids.size(), size_t(2));
    const Result<ListQuery::RowBlock> batch = ListQuery::readBatch(a.db, {ids[1]}, reader, {});
    ASSERT_TRUE(batch.ok()) << batch.error().text.toStdString();
    EXPECT_EQ(batch->ids, std::vector<qint64>{ids[1]});

    // Renaming the table makes every later statement fail with SQLite's 'no such table'.
    ASSERT_TRUE(TestSql::exec(a.db, "ALTER TABLE Item RENAME TO Gone"));
    ASSERT_TRUE(TestSql::commit(a.db));
    const Result<ListQuery::FirstPageRead> failedFirst = ListQuery::readFirstPage(a.db, {}, reader, {});
    const Result<ListQuery::RowBlock> failedBatch = ListQuery::readBatch(a.db, ids, reader, {});
    ASSERT_FALSE(failedFirst.ok());
    ASSERT_FALSE(failedBatch.ok());
    for (const Error &error : {failedFirst.error(), failedBatch.error()}) {
        EXPECT_TRUE(error.text.contains("no such table: Item")) << error.text.toStdString();
        EXPECT_EQ(error.code, 1) << "SQLite's code of the failed statement";
    }
}

// One reader keeps the days and repeated texts it has met; over a long
// batch every row must still read as it does with a fresh reader.
TEST(ListQueryRows, OneReaderForManyRowsReadsEachRowAsAFreshOne)
{
    const QLocale fr(QLocale::French, QLocale::France);
    const QDateTime now = QDateTime::currentDateTime();
    const char *const days[] = {"2024-03-15", "1900-01-01", "2099-12-31", "1850-06-01", "2150-01-31",
                                "2019-02-30", "2019-13-01", "2019-00-10", "2024-3-15",  "",
                                "2024/03/15", "2024-03-15", "0000-01-01", "2024-02-29"};
    TempArchive a;
    QVector<ArchiveRecord> records;
    // 600 records cycle through 14 day texts, valid and not, so the shared reader meets each day
    // many times and in different fields.
    for (int i = 0; i < 600; ++i) {
        ArchiveRecord r;
        // Names of one length that differ only in the middle land on the
        // same places of the shared texts and must replace each other.
        r.name = QStringLiteral("Société %1 Martin").arg(i % 257, 3, 10, QLatin1Char('0'));
        r.info = QString::number(i);
        r.category = i % 3 ? QStringLiteral("Énergie") : QString();
        r.typ = i % 2 ? QStringLiteral("IN") : QStringLiteral("RE");
        r.currency = i % 5 ? QStringLiteral("EUR") : QStringLiteral("CHF");
        r.itemDate = days[i % std::size(days)];
        r.itemDate2 = days[(i * 7) % std::size(days)];
        r.warranty = i % 4 == 0;
        r.warrantyTime = 12;
        r.wrDate = days[(i * 3) % std::size(days)];
        r.amount = i * 10.125;
        records << r;
    }
    // One write for all of them.
    const QVector<qint64> ids = a.add(records);
    // The bulk add returns one ID per record.
    ASSERT_EQ(ids.size(), records.size());
    ListQuery::RowReader shared(now, fr);
    ListQuery::RowBlock rows;
    ASSERT_TRUE(ListQuery::readBlock(a.db, ids, shared, {}, rows));
    ASSERT_EQ(rows.cells.size(), size_t(ids.size()));
    // Each row of the shared batch must equal, cell by cell, the same row read alone with a fresh
    // reader.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        ListQuery::RowReader fresh(now, fr);
        ListQuery::RowBlock alone;
        ASSERT_TRUE(ListQuery::readBlock(a.db, {ids[i]}, fresh, {}, alone));
        ASSERT_EQ(alone.cells.size(), 1u);
        for (size_t cell = 0; cell < rows.cells[i].size(); ++cell)
            ASSERT_EQ(rows.cells[i][cell], alone.cells[0][cell]) << "row " << i << ", cell " << cell;
    }
    // Row i's date is days[i % 14]: row 0 reads 2024-03-15 and row 3 reads 1850-06-01, both
    // formatted although far from today.
    EXPECT_EQ(rows.cells[0][DocRow::CellDate], Forms::shortDate(QDate(2024, 3, 15), fr));
    EXPECT_EQ(rows.cells[3][DocRow::CellDate], Forms::shortDate(QDate(1850, 6, 1), fr));
    EXPECT_EQ(rows.cells[5][DocRow::CellDate], ""); // 30 February
}

TEST(ListQueryTotals, OnlyFoldersFlaggedForTotalsCount)
{
    // Only folders flagged true count: WA is flagged false, and an empty Typ is not in the map.
    const QMap<QString, bool> flags{{"IN", true}, {"RE", true}, {"WA", false}};
    TempArchive a;
    QVector<qint64> ids;
    for (const auto &[typ, currency, amount] :
         {std::tuple{"IN", "EUR", 10.0}, {"RE", "EUR", 2.5}, {"IN", "USD", 7.0}, {"WA", "EUR", 100.0},
          {"", "EUR", 1000.0}, {"IN", "", 3.0}}) {
        ArchiveRecord r;
        r.typ = typ;
        r.currency = currency;
        r.amount = amount;
        ids << a.add(r);
    }
    ListQuery::RowReader reader(QDateTime::currentDateTime());
    ListQuery::RowBlock rows;
    ASSERT_TRUE(ListQuery::readBlock(a.db, ids, reader, flags, rows));
    // EUR is 10 from IN plus 2.5 from RE, and USD is 7. The IN record with an empty currency
    // totals under the empty key. The 100 in WA and the 1000 with no folder are left out.
    EXPECT_EQ(rows.totals, (QMap<QString, double>{{"EUR", 12.5}, {"USD", 7}, {"", 3}}));
}

} // namespace

namespace {

// The list's IDs read in halves and merged, as the reload reads them on two
// processors; empty (with a failure) when a half is of no use.
QVector<qint64> mergedHalves(Database &db, const ListQuery::Input &input)
{
    const ListQuery::IDHalf lower = ListQuery::readIDHalf(db, input, false);
    const ListQuery::IDHalf upper = ListQuery::readIDHalf(db, input, true);
    // A half that is not usable fails the test.
    EXPECT_TRUE(lower.usable && upper.usable) << TestSql::error(db).toStdString();
    QVector<qint64> ids;
    EXPECT_TRUE(ListQuery::mergeHalves(lower, upper, ids));
    return ids;
}

} // namespace

// Read in two halves side by side and merged, the ID list is the one the
// whole statement gives, for every sort of the settings and the headings,
// both ways, and every kind of list; over keys of every kind SQLite orders
// (NULL, integers and reals side by side and equal, texts with accents and
// cases, blobs) with ties across the halves.
TEST(ListQueryHalves, MergedHalvesListAsTheWholeStatement)
{
    TempArchive a;
    QVector<ArchiveRecord> records;
    for (int i = 0; i < 60; ++i) {
        ArchiveRecord r;
        // Names repeat every 7 records, RE falls on every third and 'entretien' pages on every
        // fourth, so the search and folder lists each hold several records.
        r.name = QStringLiteral("n%1").arg(i % 7);
        r.typ = i % 3 == 0 ? "RE" : "IN";
        r.pages = {pdfPage(i % 4 == 0 ? "entretien" : "vidange")};
        records.append(r);
    }
    a.add(records);
    // Keys of every kind, repeated so that equal keys fall in both halves.
    const QVariant keys[] = {QVariant(), 10, 10.0, 2.5, -3, QStringLiteral("10"), QString(), QStringLiteral("Émile"),
                             QStringLiteral("émile"), QStringLiteral("zeta"), QStringLiteral("Zeta"),
                             QByteArray("\x00\xff", 2), qint64(9007199254740993LL), 9007199254740992.0,
                             QStringLiteral("2024-01-10"), QStringLiteral("2023-12-31")};
    const int keyCount = int(std::size(keys));
    const char *const columns[] = {"Typ", "Name", "Info", "Category", "ItemDate", "ItemDate2", "Amount", "WRDate",
                                   "ContractDate", "SaveDate"};
    QVector<qint64> ids;
    ASSERT_TRUE(ListQuery::readIDs(a.db, {"SELECT ID FROM Item order by ID", {}}, ids));
    for (qsizetype row = 0; row < ids.size(); ++row) {
        for (int c = 0; c < int(std::size(columns)); ++c) {
            // Typ stays a folder code: the folder filter needs some.
            if (c == 0 && row % 2 == 0)
                continue;
            // The index mixes row and column, so each column gets many kinds of keys and the same
            // key lands on rows in both halves.
            const QVariant &key = keys[(row * 7 + c * 5 + row / 9) % keyCount];
            ASSERT_TRUE(TestSql::exec(a.db, QStringLiteral("UPDATE Item SET %1=? WHERE ID=?").arg(columns[c]), {key, ids[row]}))
                << TestSql::error(a.db).toStdString();
        }
    }
    // Sorts: none, the six default keys and the nine headings, each both ways, 31 clauses in all.
    QStringList sorts{QString()};
    for (int key = 0; key < 6; ++key)
        sorts << ListQuery::defaultSort(key, false) << ListQuery::defaultSort(key, true);
    for (int column = 0; column < 9; ++column)
        sorts << ListQuery::headerSort(column, false) << ListQuery::headerSort(column, true);
    struct List
    {
        const char *what;
        ListQuery::Filters filters;
        QString searchText;
        bool fullText;
    };
    const List lists[] = {
        {"all data", {}, {}, false},
        {"a folder", {ItemFilters::folder("RE"), false, {}}, {}, false},
        {"metadata search", {}, "n3", false},
        {"full text", {}, "entretien", true},
    };
    for (const List &list : lists) {
        for (const QString &sort : std::as_const(sorts)) {
            ListQuery::Input in;
            in.filters = list.filters;
            in.searchText = list.searchText;
            in.fullText = list.fullText;
            in.sort = sort;
            QVector<qint64> whole;
            ASSERT_TRUE(ListQuery::readIDs(a.db, ListQuery::idList(in), whole)) << TestSql::error(a.db).toStdString();
            ASSERT_GT(whole.size(), 3) << list.what;
            // The merged halves must give exactly the whole statement's IDs, in the same order.
            EXPECT_EQ(mergedHalves(a.db, in), whole) << list.what << qPrintable(sort);
        }
    }
}

// Halves are merged only where their order is SQLite's: a key that is not
// AUTOINCREMENT (an ID may then be NULL or a text), a sort column of another
// collation, or a UTF-16 file (whose texts SQLite compares as UTF-16) make
// each half of no use, and the list is read whole.
TEST(ListQueryHalves, OnlyListsSQLiteOrdersAsTheMergeAreReadInHalves)
{
    struct Case
    {
        const char *what;
        const char *encoding;
        const char *table;
        const char *sort;
        bool usable;
    };
    // Each case builds a bare Item table. In the first, ItemDate is NOCASE but the sort is on
    // upper(Name), so the halves stay usable; sorting on the NOCASE column itself is not.
    const Case cases[] = {
        {"our own table", "UTF-8",
         "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ, ToDel, ItemDate COLLATE NOCASE, Name)",
         " order by upper(Name)", true},
        {"a sort column of NOCASE", "UTF-8",
         "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ, ToDel, ItemDate COLLATE NOCASE, Name)",
         " order by ItemDate", false},
        {"no AUTOINCREMENT", "UTF-8", "CREATE TABLE Item (ID INTEGER PRIMARY KEY, Typ, ToDel, ItemDate, Name)",
         " order by ItemDate", false},
        {"a UTF-16 file", "UTF-16le",
         "CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Typ, ToDel, ItemDate, Name)", " order by ItemDate",
         false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        TestSql::Connection db(dir.filePath(QStringLiteral("a.kartovexdb")));
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("PRAGMA encoding='%1'").arg(c.encoding)));
        ASSERT_TRUE(TestSql::exec(db, QString::fromLatin1(c.table)));
        // Three ItemDate values differ only in case, so NOCASE ordering differs from the default
        // one.
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("INSERT INTO Item (Typ, ToDel, ItemDate, Name) VALUES "
                                                     "('IN', 0, 'b', 'x'), ('IN', 0, 'A', 'y'), ('IN', 0, 'a', 'z')")));
        // Commits only if the statements left a transaction open.
        if (TestSql::inTransaction(db)) {
            ASSERT_TRUE(TestSql::commit(db));
        }
        ListQuery::Input in;
        in.sort = c.sort;
        // Both halves must agree with the expected usability.
        for (const bool upper : {false, true})
            EXPECT_EQ(ListQuery::readIDHalf(db, in, upper).usable, c.usable) << c.what;
    }
}

// Of the two reads of a split list, only the one that ends second goes on to
// the first page, with the merged list (or none, to read it whole, when the
// halves cannot be merged); read again, it goes on again and the other
// still does not.
TEST(ListQueryHalves, TheReadThatEndsSecondTakesTheFirstPage)
{
    for (const bool mergeable : {true, false}) {
        QTemporaryDir dir;
        TestSql::Connection db(dir.filePath(QStringLiteral("a.kartovexdb")));
        ASSERT_TRUE(TestSql::create(db));
        // AUTOINCREMENT is added only in the mergeable case, which the previous test shows the
        // halves need.
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY%1, Typ, ToDel, Name)")
                                          .arg(mergeable ? " AUTOINCREMENT" : "")));
        for (int i = 0; i < 9; ++i) {
            // Names run from n8 down to n0, so sorting by name reverses the ID order.
            ASSERT_TRUE(TestSql::exec(db, QStringLiteral("INSERT INTO Item (Typ, ToDel, Name) VALUES ('IN', 0, ?)"),
                                      {QStringLiteral("n%1").arg(8 - i)}));
        }
        if (TestSql::inTransaction(db)) {
            ASSERT_TRUE(TestSql::commit(db));
        }
        ListQuery::Input in;
        in.sort = ListQuery::headerSort(1, false);
        QVector<qint64> whole;
        ASSERT_TRUE(ListQuery::readIDs(db, ListQuery::idList(in), whole));
        ASSERT_EQ(whole.size(), 9);
        ListQuery::SplitRead split;
        // In turn: the half read, whether it goes on to the first page.
        const std::pair<int, bool> steps[] = {{1, false}, {0, true}, {1, false}, {0, true}};
        // Half 1 ends first and stops; half 0 ends second and goes on; then the pair is read again
        // in the same order.
        for (const auto &[half, firstPage] : steps) {
            const ListQuery::SplitRead::Turn turn = split.readHalf(db, half, in);
            EXPECT_EQ(turn.firstPage, firstPage) << "half " << half << (mergeable ? "" : " (no AUTOINCREMENT)");
            // Only the table with AUTOINCREMENT merges; otherwise the read that goes on carries no
            // IDs, and the IDs are compared only after a merge.
            EXPECT_EQ(turn.merged, firstPage && mergeable);
            if (turn.merged) {
                EXPECT_EQ(turn.ids, whole);
            }
        }
    }
}
