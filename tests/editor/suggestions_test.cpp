/*
 * Checks how the editor builds completions for the company, category and reference fields from the
 * Item table, and how supplier detection finds company names in document text. The Candidates
 * fixture gives each test a fresh archive in a temporary directory. Its add inserts and commits
 * one Item row and returns the row id, which page then uses to attach OCR text in DocIndex. The
 * tests without the fixture call pure functions and need no database. Many rows and typed strings
 * hold quotes, "%" and "_", to show that typed text reaches the queries as bound values.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "archive/firstrecord.h"
#include "archive/schema.h"
#include "common/testsql.h"
#include "editor/suggestions.h"
#include "editor/supplier.h"
#include "intake/docfiles.h"
#include "common/printers.h"

namespace {

class Candidates : public ::testing::Test
{
protected:
    // The steps depend on each other in order: the file path needs a valid directory, and the
    // tables need the created file. The final commit means every test starts from committed, empty
    // tables. A failing ASSERT here ends SetUp, so the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TestSql::setFile(db, dir.filePath(QStringLiteral("s.kartovexdb")));
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(ArchiveSchema::createTables(db));
        ASSERT_TRUE(TestSql::commit(db));
    }

    // The fields follow the Item columns in the order aggregate initialisation fills them. A test
    // can give only a name and keep the defaults, or give every field positionally; the "Obrist"
    // row, for example, sets inTrash to true.
    struct Row
    {
        QString name;
        QString info{};
        QString category{};
        QString typ = QStringLiteral("IN");
        QString saveDate = QStringLiteral("2024-01-01 10:00:00");
        bool warranty = false;
        qint64 months = 0;
        bool inTrash = false;
    };
    // EXPECT is used rather than ASSERT because gtest allows ASSERT only in functions returning
    // void. Each row is committed at once, so the Suggestions queries see it. The returned row id
    // is the ItemID that page expects.
    qint64 add(const Row &r)
    {
        EXPECT_TRUE(TestSql::insert(db, QStringLiteral("Item"),
                                        {{QStringLiteral("Name"), r.name},
                                         {QStringLiteral("Info"), r.info},
                                         {QStringLiteral("Category"), r.category},
                                         {QStringLiteral("Typ"), r.typ},
                                         {QStringLiteral("SaveDate"), r.saveDate},
                                         {QStringLiteral("Warranty"), r.warranty},
                                         {QStringLiteral("WarrantyTime"), r.months},
                                         {QStringLiteral("ToDel"), r.inTrash}}));
        EXPECT_TRUE(TestSql::commit(db));
        return TestSql::lastRowID(db);
    }
    // Stores one OCR page for an item; the word search of Supplier::detect scores these pages.
    void page(qint64 item, const QString &text)
    {
        EXPECT_TRUE(TestSql::insert(db, QStringLiteral("DocIndex"), {{QStringLiteral("ItemID"), item},
                                                                     {QStringLiteral("OCR"), text}}));
        EXPECT_TRUE(TestSql::commit(db));
    }

    QTemporaryDir dir;
    TestSql::Connection db;
};

// The rows mix apostrophes, a non-ASCII category, the "_" character, a category made only of
// blanks and one trashed row, so each query below shows how it treats such text.
TEST_F(Candidates, TypedTextIsBoundWithItsQuotesAndWildcards)
{
    add({"O'Brien", "F'1", "L'été"});
    add({"Garage", "F-2", "Auto"});
    add({"GARAGE", "", "  "});
    add({"Obrist", "G_7", "AUTO ", "IN", "2024-01-01", false, 0, true});
    // Takes the list by value and sorts the copy, so each comparison ignores the order the query
    // returns rows in.
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    const struct
    {
        const char *typed;
        QStringList companies;
    } cases[] = {
        {"o'b", {"O'Brien"}},
        {"'); DROP TABLE Item; --", {}},
        {" gar ", {"GARAGE", "Garage"}},     // trimmed; two spellings are two rows
        {"g_r", {"GARAGE", "Garage"}},        // "_" is any one character
        {"%", {"GARAGE", "Garage", "O'Brien", "Obrist"}},
    };
    // Streaming c.typed names the failing row. The "DROP TABLE" entry returns nothing, and the
    // check after the loop shows the Item table still exists, so the text was bound and not run.
    // "g_r" still matches both Garage rows, so "%" and "_" keep their LIKE meaning.
    for (const auto &c : cases)
        EXPECT_EQ(sorted(Suggestions::companies(db, QString::fromUtf8(c.typed))), c.companies) << c.typed;
    EXPECT_TRUE(TestSql::tableExists(db, QStringLiteral("Item")));

    // "Auto" and the trashed "AUTO " both match, but the category made of two blanks is never
    // offered.
    EXPECT_EQ(sorted(Suggestions::categories(db, QStringLiteral("au"))), (QStringList{"AUTO ", "Auto"}))
        << "blank values never, trailing blanks kept, trash included";
    EXPECT_EQ(Suggestions::categories(db, QStringLiteral("l'é")), (QStringList{"L'été"}));
    // SQLite's LIKE folds case only for ASCII letters, so "É" does not match "é" here.
    EXPECT_TRUE(Suggestions::categories(db, QStringLiteral("L'ÉT")).isEmpty()) << "LIKE folds A to Z only";
    // The first argument narrows the rows to those whose company matches "o'b"; the second matches
    // their references.
    EXPECT_EQ(Suggestions::references(db, QStringLiteral("o'b"), QStringLiteral("'")), (QStringList{"F'1"}));
    // Empty company and reference texts give every reference except the empty one of the "GARAGE"
    // row.
    EXPECT_EQ(sorted(Suggestions::references(db, QString(), QString())), (QStringList{"F'1", "F-2", "G_7"}));
    // Of the two Garage rows only "F-2" comes back, because the "GARAGE" row's reference is empty.
    EXPECT_EQ(Suggestions::references(db, QStringLiteral("Gar"), QStringLiteral("_")), (QStringList{"F-2"}));
    // Unlike categories(), the menu keeps the blank-only "  " and lists every distinct spelling.
    EXPECT_EQ(sorted(Suggestions::categoryMenu(db)), (QStringList{"  ", "AUTO ", "Auto", "L'été"}));
}

// Covers the pure rules: tags filters keys with the typed text trimmed and case ignored, and an
// empty text keeps all keys. offered is false for an empty list or for a single entry that equals
// the typed text apart from case. The row helpers keep the row at 0 or higher and below the count
// given.
TEST(SuggestionRules, TagsAndTheOfferRule)
{
    const QStringList keys = {"auto", "l'été", "Maison", "voiture"};
    EXPECT_EQ(Suggestions::tags(keys, QStringLiteral(" AU")), (QStringList{"auto"}));
    EXPECT_EQ(Suggestions::tags(keys, QStringLiteral("'")), (QStringList{"l'été"}));
    EXPECT_EQ(Suggestions::tags(keys, QString()), keys);
    EXPECT_FALSE(Suggestions::offered({"Garage"}, QStringLiteral("garage")));
    EXPECT_TRUE(Suggestions::offered({"Garage"}, QStringLiteral("gar")));
    EXPECT_TRUE(Suggestions::offered({"Garage", "GARAGE"}, QStringLiteral("garage")));
    EXPECT_FALSE(Suggestions::offered({}, QString()));
    EXPECT_EQ(Suggestions::rowAbove(-1), 0);
    EXPECT_EQ(Suggestions::rowAbove(0), 0);
    EXPECT_EQ(Suggestions::rowBelow(-1, 3), 0);
    EXPECT_EQ(Suggestions::rowBelow(2, 3), 2);
}

// Rows are grouped by reference, and the group whose own newest save date is latest wins. Here
// F-old's newest date (2024-03-01) beats F-new's (2023-06-01), so the reference, folder code "RE"
// and 36 warranty months all come from that 2024 row.
TEST_F(Candidates, AutoFillTakesEachValueFromTheNewestGroup)
{
    // Group "F-old" holds the newest record overall but was also used long
    // ago; the newest save date of each group decides, not any row of it.
    add({"Garage du Lac", "F-old", "Auto", "IN", "2020-01-01 08:00:00", true, 24});
    add({"Garage du Lac", "F-new", "Entretien", "WA", "2023-06-01 08:00:00", false, 0});
    add({"Garage du Lac", "F-old", "Auto", "RE", "2024-03-01 08:00:00", true, 36});
    add({"Autre", "X", "Z", "DO", "2025-01-01 08:00:00"});

    // The typed " du lac " is trimmed and matched inside "Garage du Lac". The false argument means
    // no folder was chosen on the form, so a folder code may be filled in.
    Suggestions::AutoFill fill = Suggestions::autoFill(db, QStringLiteral(" du lac "), false);
    EXPECT_EQ(fill.reference, QStringLiteral("F-old"));
    EXPECT_EQ(fill.folderCode, QStringLiteral("RE"));
    // ASSERT stops the test before the optional is dereferenced when it holds no category.
    ASSERT_TRUE(fill.category);
    EXPECT_EQ(fill.category->name, "Auto");
    EXPECT_TRUE(fill.category->warranty);
    EXPECT_EQ(fill.category->warrantyTime, 36) << "the warranty of the group's newest record";

    // A folder chosen on the form is kept.
    EXPECT_FALSE(Suggestions::autoFill(db, QStringLiteral("Garage"), true).folderCode);

    // The newest group with an empty category gives neither category nor warranty.
    add({"Garage du Lac", "", "", "", "2026-01-01 08:00:00", true, 12});
    // The 2026 row with an empty reference and category is now the newest group. It gives no
    // reference, no folder code and no category, even though its own Warranty flag is set.
    fill = Suggestions::autoFill(db, QStringLiteral("Garage du Lac"), false);
    EXPECT_FALSE(fill.reference);
    EXPECT_FALSE(fill.folderCode);
    EXPECT_FALSE(fill.category);

    // A company made only of blanks fills nothing, and a quote in the text is matched as a value
    // without error.
    EXPECT_FALSE(Suggestions::autoFill(db, QStringLiteral("  "), false).reference);
    EXPECT_FALSE(Suggestions::autoFill(db, QStringLiteral("Inconnu'"), false).reference);
}

// A name counts only when a blank stands on both sides of it. For that reason "facture" at the
// very start, "garages" at the very end and "arage" inside a word are all missed.
TEST(SupplierDetection, KnownNamesStandBetweenBlanks)
{
    // The lambda passes the OCR cleaner used for the archive's documents, so names and text are
    // compared after the same cleaning.
    const auto clean = [](const QString &t) { return DocFiles::clearOCR(t); };
    const QString text = QStringLiteral("facture garage du lac montant garages");
    EXPECT_TRUE(Supplier::nameInText(text, QStringLiteral("garage du lac")));
    EXPECT_FALSE(Supplier::nameInText(text, QStringLiteral("facture")))  << "at the very start";
    EXPECT_FALSE(Supplier::nameInText(text, QStringLiteral("garages"))) << "at the very end";
    EXPECT_FALSE(Supplier::nameInText(text, QStringLiteral("arage")))   << "inside a word";
    EXPECT_FALSE(Supplier::nameInText(text, QString()));
    EXPECT_EQ(Supplier::knownNamesIn(text, {"Garage du Lac", "GARAGE DU LAC", "Montant 24", "Facture"}, clean),
              (QStringList{"Garage du Lac", "GARAGE DU LAC", "Montant 24"}))
        << "names differing in case are two findings; digits are cleaned away";
}

// orderedWords keeps "bon" once and drops the two-letter words "le", "de" and "du". A newline does
// not split "ab\nc". Words of the same length fall in reverse alphabetical order, which puts "zzz"
// before "bon".
TEST(SupplierDetection, WordsSearchesAndScores)
{
    EXPECT_EQ(Supplier::orderedWords(QStringLiteral("le bon de commande du garage bon ab\nc zzz")),
              (QStringList{"commande", "garage", "ab\nc", "zzz", "bon"}))
        << "longest first, then reverse alphabetical; only blanks cut words";
    // Two words give no search. Three words give one search holding only the first word. Five
    // words give three sliding windows of three.
    EXPECT_TRUE(Supplier::searches({"aaa", "bbb"}).isEmpty());
    EXPECT_EQ(Supplier::searches({"aaa", "bbb", "ccc"}), (QVector<QStringList>{{"aaa"}}));
    EXPECT_EQ(Supplier::searches({"a", "b", "c", "d", "e"}),
              (QVector<QStringList>{{"a", "b", "c"}, {"b", "c", "d"}, {"c", "d", "e"}}));

    // pieceCount ignores case when it splits: "garage du GARAGE" splits into "", " du " and "",
    // which is 3 pieces. An empty needle gives 0.
    EXPECT_EQ(Supplier::pieceCount(QStringLiteral("garage du GARAGE"), QStringLiteral("garage")), 3);
    EXPECT_EQ(Supplier::pieceCount(QStringLiteral("aaaa"), QStringLiteral("aa")), 3);
    EXPECT_EQ(Supplier::pieceCount(QStringLiteral("abc"), QStringLiteral("x")), 1);
    EXPECT_EQ(Supplier::pieceCount(QStringLiteral("abc"), QString()), 0);
    // The score adds the piece count of each word: "x" splits "x y x" into 3 pieces, "y" into 2,
    // and "z", which is absent, leaves 1 piece.
    EXPECT_EQ(Supplier::pageScore(QStringLiteral("x y x"), {"x", "y", "z"}), 3 + 2 + 1);

    // totals merges names that differ only in case (Beta 4 + BETA 1 = 5, alpha 2 + Alpha 3 = 5)
    // and keeps the first spelling seen. The entry with an empty name is dropped despite its score
    // of 9.
    const QVector<Supplier::Candidate> pages = {{"Beta", 4}, {"alpha", 2}, {"", 9}, {"BETA", 1}, {"Gamma", 5}, {"Alpha", 3}};
    const QVector<Supplier::Candidate> totals = Supplier::offerOrder(Supplier::totals(pages));
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals[0].name, "Gamma");
    EXPECT_EQ(totals[0].score, 5);
    // All three totals are 5, so the name order decides. It ignores case, since in plain
    // code-point order lower-case "alpha" would come first.
    EXPECT_EQ(totals[1].name, "Beta") << "equal scores in reverse alphabetical order";
    EXPECT_EQ(totals[1].score, 5);
    EXPECT_EQ(totals[2].name, "alpha");
    EXPECT_EQ(totals[2].score, 5);
}

TEST_F(Candidates, DetectionOverTheArchive)
{
    const auto clean = [](const QString &t) { return DocFiles::clearOCR(t); };
    // Only the two garages get pages. The bakery row has none, so the word search cannot reach it.
    const qint64 lac = add({"Garage du Lac"});
    const qint64 sud = add({"Garage du Sud"});
    add({"Boulangerie"});
    page(lac, QStringLiteral("revision vehicule pneumatiques garage du lac"));
    page(sud, QStringLiteral("revision vehicule pneumatiques pneumatiques"));

    // One known name: taken at once, no word search.
    Supplier::Detection found = Supplier::detect(db, QStringLiteral("merci garage du lac a bientot"), clean);
    // A known name in the text is taken directly, and the word search is skipped.
    EXPECT_EQ(found.names, (QStringList{"Garage du Lac"}));
    EXPECT_EQ(found.wordSearches, 0);
    // A name alone on its line of the PDF text.
    EXPECT_EQ(Supplier::detect(db, QStringLiteral("facture\ngarage du lac\r\nmerci"), clean).names,
              (QStringList{"Garage du Lac"}));

    // No known name: the longest words find both garages; the one whose
    // pages hold them more often comes first.
    found = Supplier::detect(db, QStringLiteral("pneumatiques revision vehicule"), clean);
    // The three words make one search for "pneumatiques", found on both pages. Sud's page holds it
    // twice (3 pieces) and Lac's page once (2 pieces), so Sud ranks first.
    EXPECT_EQ(found.names, (QStringList{"Garage du Sud", "Garage du Lac"}));
    EXPECT_EQ(found.wordSearches, 1);

    // Words with quotes and wildcards stay values.
    found = Supplier::detect(db, QStringLiteral("x'); drop table item; -- a%b c_d e'f"), clean);
    // Quotes, "%" and "_" in the words find nothing, and the Item table is still there afterwards.
    EXPECT_TRUE(found.names.isEmpty());
    EXPECT_TRUE(TestSql::tableExists(db, QStringLiteral("Item")));

    // Searches stop at the bound when none hits.
    found = Supplier::detect(db, QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"), clean, 3);
    // Ten words would give eight windows, but the last argument limits the run to 3 searches when
    // none of them hits.
    EXPECT_TRUE(found.names.isEmpty());
    EXPECT_EQ(found.wordSearches, 3);
    EXPECT_TRUE(Supplier::detect(db, QString(), clean).names.isEmpty());
}

// A new archive holds the user guide's record: its long page of common
// words would match any document, but the guide is never a company.
TEST_F(Candidates, TheUserGuideIsNeverOfferedAsACompany)
{
    const auto clean = [](const QString &t) { return DocFiles::clearOCR(t); };
    FirstRecord::Page guide;
    guide.typ = QStringLiteral("application/pdf");
    guide.fileName = QStringLiteral("UserGuide.pdf");
    guide.text = QStringLiteral("guide de lutilisateur cliquez document fichier archive enregistrer facture montant "
                                "brovik kartovex v4.6 dossier categorie");
    // Writes the archive's first record, which holds the user guide page with the given date,
    // version and locale. ok() must hold, or the checks after it would not concern the guide.
    ASSERT_TRUE(FirstRecord::write(db, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QStringLiteral("4.6"), guide,
                                   QLocale(QLocale::French, QLocale::France), QStringLiteral("fr"))
                    .ok());
    // This text shares many words with the guide page. Detection still offers nothing, so the
    // guide's record never counts as a company.
    const QString unrelated = QStringLiteral("facture numero document fichier archive montant total brovik kartovex v4.6");
    EXPECT_TRUE(Supplier::detect(db, unrelated, clean).names.isEmpty());

    // A company of the archive is still found by the same words, alone.
    const qint64 garage = add({"Garage du Lac"});
    // Once a real company has a page with the same words, it is found, and it is the only name
    // found.
    page(garage, QStringLiteral("facture document fichier archive montant total"));
    EXPECT_EQ(Supplier::detect(db, unrelated, clean).names, (QStringList{"Garage du Lac"}));

    // The accepted cases end in "V" followed by a dot, with or without digits. A mark without the
    // dot, a missing mark, or words after the mark are all rejected.
    for (const char *name : {"Brovik Kartovex V4.6", "Brovik Kartovex V12.0", "Brovik Kartovex V."})
        EXPECT_TRUE(FirstRecord::isGuideName(QString::fromUtf8(name))) << name;
    for (const char *name : {"Brovik Kartovex", "Brovik Kartovex V4", "Brovik Kartovex V4.6 SA", "Garage"})
        EXPECT_FALSE(FirstRecord::isGuideName(QString::fromUtf8(name))) << name;
}

} // namespace
