/*
 * Drives ExportRun step by step over fixture archives and checks the files it leaves in a
 * temporary output folder. Export bundles the archive, its own empty output folder and Options
 * whose folderText maps codes to folder names; make builds a run over (key, item id) pairs, and
 * all() calls step() and answers each Ask until the status is neither Running nor Ask. The tests
 * cover names per option, counters per destination, shortened names, page order and extensions,
 * records that give no file, files and links already in place, and failures while writing, making
 * a folder or reading the archive.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/testsql.h"
#include "exportfixture.h"
#include "output/exportrun.h"

using namespace ExportFixture;

namespace {

QString folderText(const QString &code)
{
    // Unknown codes map to themselves; "01" maps to a name with "../" so a test can check that a
    // sub-folder stays inside the chosen folder.
    static const QMap<QString, QString> names = {{"IN", "Factures"}, {"RE", "Reçus"}, {"01", "../Évasion"}};
    return names.value(code, code);
}

struct Export
{
    // Held by reference: the Archive must outlive the Export and its runs.
    Archive &archive;
    QTemporaryDir out;
    ExportRun::Options options;

    explicit Export(Archive &a) : archive(a)
    {
        options.folderText = folderText;
        options.subFolders = false;
    }

    // Runs to the end, answering every question with `answer`.
    ExportRun::Status all(ExportRun &run, bool answer = true, int *asked = nullptr)
    {
        // The guard turns a run that never ends into a test failure instead of a hang; an Ask is
        // counted and answered, and the loop goes on stepping.
        for (int guard = 0; guard < 10000; ++guard) {
            const ExportRun::Status s = run.step();
            if (s == ExportRun::Status::Ask) {
                if (asked)
                    ++*asked;
                run.answer(answer);
                continue;
            }
            // Done, Stopped and Failed all end the loop and are returned to the test.
            if (s != ExportRun::Status::Running)
                return s;
        }
        ADD_FAILURE() << "the run does not end";
        return ExportRun::Status::Failed;
    }

    std::unique_ptr<ExportRun> make(const QVector<ExportRun::Record> &records)
    {
        return std::make_unique<ExportRun>(archive.db, out.path(), options, records);
    }

    // Paths relative to the output folder, sorted by the QMap.
    QStringList files() const { return filesUnder(out.path()).keys(); }
};

} // namespace

// Without sub-folders one counter runs over all records: Garage's pages get 1 and 2, Pharmacie 3,
// the nameless record 4. ByStoredName keeps "facture.pdf" as a base and replaces the blank name
// with "Export"; the pattern ends in "-", so its serial has no underscore, and the nameless
// record's NULL date leaves "YYYYMMDD" as letters.
TEST(ExportRun, NamesPerOptionWithOneCounterPerDestination)
{
    Archive a;
    Record garage;
    garage.company = "Garage";
    garage.reference = "F12";
    garage.pages = pdfPages(2);
    garage.pages[0].fileName = "facture.pdf";
    garage.pages[1].fileName = "  ";
    const qint64 g = a.add(garage);
    Record pharmacie;
    pharmacie.company = "Pharmacie";
    pharmacie.reference = "R/7";
    pharmacie.typ = "RE";
    pharmacie.pages = pdfPages(1);
    const qint64 p = a.add(pharmacie);
    Record nameless;
    nameless.company = "";
    nameless.pages = pdfPages(1);
    nameless.itemDate = "";
    const qint64 n = a.add(nameless);

    const struct
    {
        ExportNames::NameOption option;
        QStringList names;
    } cases[] = {
        {ExportNames::ByCompany, {"Garage_00001.pdf", "Garage_00002.pdf", "Pharmacie_00003.pdf", "_00004.pdf"}},
        {ExportNames::ByReference, {"F12_00001.pdf", "F12_00002.pdf", "R_7_00003.pdf", "_00004.pdf"}},
        {ExportNames::ByStoredName,
         {"facture.pdf_00001.pdf", "Export_00002.pdf", "Export_00003.pdf", "Export_00004.pdf"}},
        {ExportNames::ByFolderName, {"Factures_00001.pdf", "Factures_00002.pdf", "Reçus_00003.pdf", "Factures_00004.pdf"}},
        {ExportNames::ByPattern,
         {"x-Garage-20230305-00001.pdf", "x-Garage-20230305-00002.pdf", "x-Pharmacie-20230305-00003.pdf",
          "x--YYYYMMDD-00004.pdf"}},
    };
    for (const auto &c : cases) {
        Export r(a);
        r.options.naming = c.option;
        r.options.pattern = "x-#SU-#YYYY#MM#DD-";
        // The keys 0, 1 and 5 belong to the caller; fileNames() reports results under them.
        auto run = r.make({{0, g}, {1, p}, {5, n}});
        ASSERT_EQ(r.all(*run), ExportRun::Status::Done) << c.option;
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(r.files(), expected) << c.option;
        // A record's names are joined with ", " in page order.
        EXPECT_EQ(run->fileNames().value(0), c.names[0] + ", " + c.names[1]) << c.option;
        EXPECT_EQ(run->fileNames().value(1), c.names[2]) << c.option;
        EXPECT_EQ(run->fileNames().value(5), c.names[3]) << c.option;
        EXPECT_EQ(run->recordsStarted(), 3);
        EXPECT_EQ(run->pagesWritten(), 4);
    }
}

// With sub-folders each folder counts from 1 across records: Factures gets 1 to 3 from two
// records, Reçus 1. The run writes to outer/chosen, so a file escaping through "../Évasion" would
// show up in filesUnder(outer); folderName turns it into "_._Évasion".
TEST(ExportRun, EverySubFolderCountsFromOneAndStaysInside)
{
    Archive a;
    Record in1;
    in1.company = "Garage";
    in1.pages = pdfPages(2);
    Record re;
    re.company = "Pharmacie";
    re.typ = "RE";
    re.pages = pdfPages(1);
    Record in2 = in1;
    in2.pages = pdfPages(1);
    Record hostile;  // a folder named "../Évasion"
    hostile.company = "A/B";
    hostile.typ = "01";
    hostile.pages = pdfPages(1);
    const qint64 ids[] = {a.add(in1), a.add(re), a.add(in2), a.add(hostile)};

    QTemporaryDir outer;
    Export r(a);
    r.options.subFolders = true;
    auto run = std::make_unique<ExportRun>(a.db, QDir(outer.path()).filePath("chosen"), r.options,
                                           QVector<ExportRun::Record>{{0, ids[0]}, {1, ids[1]}, {2, ids[2]}, {3, ids[3]}});
    QDir(outer.path()).mkdir("chosen");
    ASSERT_EQ(r.all(*run), ExportRun::Status::Done);
    EXPECT_EQ(filesUnder(outer.path()).keys(),
              (QStringList{"chosen/Factures/Garage_00001.pdf",
                           "chosen/Factures/Garage_00002.pdf", "chosen/Factures/Garage_00003.pdf",
                           "chosen/Reçus/Pharmacie_00001.pdf", "chosen/_._Évasion/A_B_00001.pdf"}));
}

// Names longer than the file system takes are shortened and names that
// would be hidden get a "_": the run writes every page and goes on.
TEST(ExportRun, LongAndDotNamesAreShortenedOrShownAndTheRunGoesOn)
{
    Archive a;
    QVector<ExportRun::Record> records;
    // Index order sets the serials: 300 "é" get 00001 and are cut to 122, "." and "/" both give
    // "__" and differ only by serial, ".." gives "_._".
    const QString companies[] = {QString(300, u'é'), ".", "..", "/", QString::fromUtf8("Société Générale")};
    for (const QString &company : companies) {
        Record r;
        r.company = company;
        r.pages = pdfPages(1);
        records.append({records.size(), a.add(r)});
    }
    Export run(a);
    auto e = run.make(records);
    ASSERT_EQ(run.all(*e), ExportRun::Status::Done) << e->failure().text.toStdString();
    EXPECT_EQ(run.files(), (QStringList{QString::fromUtf8("Société Générale_00005.pdf"), "_._00003.pdf",
                                        "__00002.pdf", "__00004.pdf", QString(122, u'é') + "_00001.pdf"}));
    EXPECT_EQ(e->pagesWritten(), 5);
}

// Pages are stored as 3, 1, 2 but written in page order, so serials follow page numbers; an
// untyped page takes its extension from its bytes, and empty bytes on a later page still give an
// empty file.
TEST(ExportRun, PagesInPageOrderWithTheExtensionOfTheirTypeOrBytes)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = {{"%PDF third", "application/pdf", "", 3},
               {"\x89PNG first", "", "", 1},         // no type: the bytes tell
               {"", "image/jpeg", "", 2}};            // empty bytes after the first page: an empty file
    const qint64 id = a.add(r);
    Export run(a);
    auto e = run.make({{0, id}});
    ASSERT_EQ(run.all(*e), ExportRun::Status::Done);
    const auto files = filesUnder(run.out.path());
    EXPECT_EQ(files.keys(), (QStringList{"Garage_00001.png", "Garage_00002.jpg", "Garage_00003.pdf"}));
    EXPECT_EQ(files.value("Garage_00001.png"), "\x89PNG first");
    EXPECT_EQ(files.value("Garage_00002.jpg"), "");
    EXPECT_EQ(files.value("Garage_00003.pdf"), "%PDF third");
}

// A record without pages, one whose first page is empty even though its second has bytes, and an
// unknown id 999 all count as started yet give no file and use no serial, so "Un" gets 00001.
TEST(ExportRun, RecordsWithoutPagesOrWithAnEmptyFirstPageGiveNoFile)
{
    Archive a;
    Record none;
    none.company = "Rien";
    Record emptyFirst;
    emptyFirst.company = "Vide";
    emptyFirst.pages = {{"", "application/pdf", "", 0}, {"%PDF", "application/pdf", "", 0}};
    Record one;
    one.company = "Un";
    one.pages = pdfPages(1);
    const qint64 ids[] = {a.add(none), a.add(emptyFirst), a.add(one)};
    Export r(a);
    auto run = r.make({{0, ids[0]}, {1, ids[1]}, {2, ids[2]}, {3, 999}});
    ASSERT_EQ(r.all(*run), ExportRun::Status::Done);
    EXPECT_EQ(r.files(), QStringList{"Un_00001.pdf"});
    EXPECT_EQ(run->fileNames().keys(), QList<qint64>{2});
    EXPECT_EQ(run->recordsStarted(), 4);
}

// Ticked, files in place are overwritten without asking; unticked, one question per file, and a
// "no" stops at the first question with both old files untouched and no names reported.
TEST(ExportRun, AFileInPlaceIsReplacedOrAskedAbout)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = pdfPages(2);
    r.pages[0].image = "%PDF new 1";
    r.pages[1].image = "%PDF new 2";
    const qint64 id = a.add(r);

    const struct
    {
        bool replace;
        bool answer;
        ExportRun::Status end;
        int asked;
        const char *first;
        const char *second;
    } cases[] = {
        {true, false, ExportRun::Status::Done, 0, "%PDF new 1", "%PDF new 2"},   // ticked: replaced silently
        {false, true, ExportRun::Status::Done, 2, "%PDF new 1", "%PDF new 2"},   // unticked, "yes"
        {false, false, ExportRun::Status::Stopped, 1, "old 1", "old 2"},         // unticked, "no": stops
    };
    for (const auto &c : cases) {
        Export run(a);
        writeFile(QDir(run.out.path()).filePath("Garage_00001.pdf"), "old 1");
        writeFile(QDir(run.out.path()).filePath("Garage_00002.pdf"), "old 2");
        run.options.replaceExisting = c.replace;
        auto e = run.make({{0, id}});
        int asked = 0;
        EXPECT_EQ(run.all(*e, c.answer, &asked), c.end);
        EXPECT_EQ(asked, c.asked);
        const auto files = filesUnder(run.out.path());
        EXPECT_EQ(files.size(), 2);
        EXPECT_EQ(files.value("Garage_00001.pdf"), c.first);
        EXPECT_EQ(files.value("Garage_00002.pdf"), c.second);
        EXPECT_EQ(e->fileNames().isEmpty(), c.end == ExportRun::Status::Stopped);
    }
}

// The run replaces the link itself, so the file it points to keeps "keep" and the new file is no
// symbolic link.
TEST(ExportRun, ALinkInPlaceIsReplacedNotWrittenThrough)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = pdfPages(1);
    const qint64 id = a.add(r);
    Export run(a);
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("victim");
    writeFile(outside, "keep");
    ASSERT_TRUE(QFile::link(outside, QDir(run.out.path()).filePath("Garage_00001.pdf")));
    auto e = run.make({{0, id}});
    ASSERT_EQ(run.all(*e), ExportRun::Status::Done);
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_FALSE(QFileInfo(QDir(run.out.path()).filePath("Garage_00001.pdf")).isSymLink());
}

// The first page is written and reported, the second meets a non-empty folder and fails with its
// native path and the EEXIST text, the third is never written, and a later step() still answers
// Failed.
TEST(ExportRun, AWriteFailureStopsTheRunAndClaimsNothingMore)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = pdfPages(3);
    const qint64 id = a.add(r);
    Export run(a);
    run.options.replaceExisting = true;
    // A folder that holds a file stands at the second page's name: the run
    // can neither replace it nor write through it.
    const QString second = QDir(run.out.path()).filePath("Garage_00002.pdf");
    ASSERT_TRUE(QDir().mkpath(second));
    writeFile(QDir(second).filePath("kept"), "kept");
    auto e = run.make({{0, id}});
    EXPECT_EQ(run.all(*e), ExportRun::Status::Failed);
    EXPECT_EQ(e->failure().text, QDir::toNativeSeparators(second) + ": " + qt_error_string(EEXIST));
    EXPECT_EQ(e->fileNames().value(0), "Garage_00001.pdf");
    EXPECT_EQ(run.files(), (QStringList{"Garage_00001.pdf", "Garage_00002.pdf/kept"}));
    EXPECT_EQ(e->step(), ExportRun::Status::Failed);
}

// The file in the sub-folder's place is left untouched, and the failure text names the folder's
// native path followed by a reason.
TEST(ExportRun, ASubFolderThatCannotBeMadeIsAFailure)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = pdfPages(1);
    const qint64 id = a.add(r);
    Export run(a);
    run.options.subFolders = true;
    // A file stands where the sub-folder should go.
    writeFile(QDir(run.out.path()).filePath("Factures"), "not a folder");
    auto e = run.make({{0, id}});
    EXPECT_EQ(run.all(*e), ExportRun::Status::Failed);
    const QString folder = QDir::toNativeSeparators(QDir(run.out.path()).filePath("Factures")) + ": ";
    EXPECT_TRUE(e->failure().text.startsWith(folder)) << e->failure().text.toStdString();
    EXPECT_GT(e->failure().text.size(), folder.size());
    EXPECT_TRUE(e->fileNames().isEmpty());
    EXPECT_EQ(readFile(QDir(run.out.path()).filePath("Factures")), "not a folder");
}

// Dropping Scan makes the page query fail; the failure names the archive file and the missing
// table, and nothing is written.
TEST(ExportRun, AnArchiveErrorIsAFailure)
{
    Archive a;
    Record r;
    r.company = "Garage";
    r.pages = pdfPages(1);
    const qint64 id = a.add(r);
    ASSERT_TRUE(TestSql::exec(a.db, "DROP TABLE Scan"));
    ASSERT_TRUE(TestSql::commit(a.db));
    Export run(a);
    auto e = run.make({{0, id}});
    EXPECT_EQ(run.all(*e), ExportRun::Status::Failed);
    EXPECT_TRUE(e->failure().text.startsWith(QDir::toNativeSeparators(a.file()) + ": "));
    EXPECT_TRUE(e->failure().text.contains("Scan"));
    EXPECT_TRUE(run.files().isEmpty());
}
