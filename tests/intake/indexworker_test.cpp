#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <iostream>

#include <atomic>
#include <chrono>
#include <optional>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "app/app.h"
#include "archive/archivesession.h"
#include "archive/database.h"
#include "archive/indexpending.h"
#include "archive/writerun.h"
#include "common/faultydisk.h"
#include "common/heldindexrebuild.h"
#include "common/standinprograms.h"
#include "common/temparchive.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "heapcount.h"
#include "heldmemory.h"
#include "intake/docfiles.h"
#include "intake/indexworker.h"
#include "intake/pdfplaintext.h"
#include "intake/pdftextprocess.h"
#include "intake/pickedfiles.h"
#include "platform/childprogram.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "common/testwindow.h"
#include "app/appcontroller.h"
#include "intake/intakecontroller.h"
#include "intake/scanfiles.h"
#include "kit/windowcontrols.h"
#include "viewer/docview.h"

namespace {

// A run's outcome; none for a failed one.
std::optional<IndexRebuild::Rebuilt::Outcome> outcome(const IndexRebuild::Result &result)
{
    if (!result)
        return std::nullopt;
    return result->outcome;
}

// A PDF page showing `shown` whose text row reads `stored` (null: no row yet).
ArchivePage pdfShowing(const QString &shown, const QString &stored = QString())
{
    ArchivePage page = pdfPage(shown);
    page.text = stored;
    return page;
}

// A picture page with the text row `stored` (null: none).
ArchivePage picture(const QString &stored = QString())
{
    ArchivePage page = jpegPage();
    page.text = stored;
    return page;
}

ArchiveRecord withPages(const QVector<ArchivePage> &pages)
{
    ArchiveRecord record;
    record.pages = pages;
    return record;
}

class IndexRebuildTest : public ::testing::Test
{
protected:
    TempArchive archive{ArchiveBuilder(), QStringLiteral("a.kartovexdb")};
    QTemporaryDir &dir = archive.dir;
    QString archivePath = archive.path;
    QTemporaryDir work;
    std::atomic<bool> cancel{false};
    std::atomic<int> maximum{0};
    std::atomic<int> value{0};
    PdfTextProcess::Limits limits{};
    IndexRebuild::HeldBytes held{};
    bool userAsked = false;

    // A run, the text taken by `textProgram` (by default the program the
    // application runs).
    IndexRebuild::Result rebuild(const QString &textProgram = PdfTextProcess::program())
    {
        IndexRebuild::Options options;
        options.archivePath = archivePath;
        options.workFolder = work.path();
        options.textProgram = textProgram;
        options.textLimits = limits;
        options.held = held;
        options.userAsked = userAsked;
        options.cancel = &cancel;
        options.maximum = &maximum;
        options.value = &value;
        return IndexRebuild::run(options);
    }

    // A run in a work folder of its own, the text taken by `textProgram`.
    IndexRebuild::Result rebuildInNewFolder(const QString &textProgram)
    {
        QTemporaryDir fresh;
        work.swap(fresh);
        return rebuild(textProgram);
    }

    // A run on a thread of its own, the text taken by `textProgram`:
    // `meanwhile` is done here once the program made the file `signal`
    // (the program's path and `suffix`), while the run waits for it.
    IndexRebuild::Result rebuildMeanwhile(const QString &textProgram, const QString &suffix,
                                          const std::function<void()> &meanwhile)
    {
        const QString signal = textProgram + suffix;
        QFile::remove(signal);
        std::optional<IndexRebuild::Result> result;
        std::thread run([&] { result = rebuild(textProgram); });
        const bool signalled = QTest::qWaitFor([&] { return QFileInfo::exists(signal); }, 20000);
        EXPECT_TRUE(signalled) << "the program never made " << signal.toStdString();
        if (signalled)
            meanwhile();
        else
            cancel = true;
        run.join();
        return std::move(*result);
    }

    // A text program that, asked its first page, makes the file ".started"
    // beside it and takes nothing until the file ".go" is there; then it is
    // the real program (the page waits in its input).
    QString heldAtItsFirstPage()
    {
        QFile::remove(dir.filePath(QStringLiteral("held-at-first-page.go")));
        return script(QStringLiteral("held-at-first-page"),
                      "touch \"$0.started\"\n"
                      "while [ ! -e \"$0.go\" ]; do sleep 0.01; done\n"
                      "exec '" + QFile::encodeName(PdfTextProcess::program()) + '\'');
    }
    // Lets a program made by heldAtItsFirstPage() go on.
    void letGo(const QString &program) { EXPECT_TRUE(TestBytes::writeFile(program + QStringLiteral(".go"), "")); }

    // What a run says when its text program is missing or broke its protocol.
    static QString noTextProgram()
    {
        return Languages::text(BVMsg::Cons_UpdateIndexError) + u' ' + Languages::text(PickedFiles::Cons_IndexNoReader);
    }

    // This process's peak resident memory.
    static long peakKilobytes()
    {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return use.ru_maxrss;
    }

    // A program made by a shell script in the archive's folder.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestBytes::writeFile(path, "#!/bin/sh\n" + body + '\n'));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    // Programs that give no answer: one missing, one that ends at once, one
    // that ends in the middle of its first answer.
    QStringList notAnswering()
    {
        const QString endsAtOnce = QStandardPaths::findExecutable(QStringLiteral("true"));
        EXPECT_FALSE(endsAtOnce.isEmpty());
        return {dir.filePath(QStringLiteral("no-such-program")), endsAtOnce,
                script(QStringLiteral("half-answer"), "printf '40\\ngarage'")};
    }

    // "ItemID:OCR" of every DocIndex row, in table order.
    QStringList index()
    {
        QStringList rows;
        archive.db.SQLSelectEach(QStringLiteral("SELECT ItemID,OCR FROM DocIndex ORDER BY rowid"), {},
                                 [&](const RecordSet &r) {
                                     rows << QString::number(r.integer(0)) + u':' + r.text(1).trimmed();
                                     return true;
                                 });
        return rows;
    }
};

} // namespace

TEST_F(IndexRebuildTest, GivesOneRowPerPdfPageAndReplacesTheRecordsRows)
{
    ArchivePage upperCaseType = pdfShowing(QStringLiteral("Seconde page"));
    upperCaseType.typ = QStringLiteral("application/PDF");
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Café Müller"), QStringLiteral("stale")),
                                              picture(QStringLiteral("")), upperCaseType}));
    const qint64 two = archive.add(withPages({pdfShowing(QStringLiteral("Garage"), QStringLiteral("stale"))}));

    const IndexRebuild::Result result = rebuild();
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->pages, 3);
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(value, 3);
    const QString a = QString::number(one);
    const QString b = QString::number(two);
    EXPECT_EQ(index(), (QStringList{a + QStringLiteral(":cafe muller"), a + QStringLiteral(":seconde page"),
                                            b + QStringLiteral(":garage")}));
    // The page files went one by one; only the run's text store is left.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("index.db")});
}

TEST_F(IndexRebuildTest, WithoutPdfPagesTheIndexStaysUntouched)
{
    const qint64 one = archive.add(withPages({picture(QStringLiteral("kept"))}));

    const IndexRebuild::Result result = rebuild();
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::NoPages);
    EXPECT_EQ(index(), QStringList{QString::number(one) + QStringLiteral(":kept")});
    EXPECT_EQ(maximum, 0);
}

TEST_F(IndexRebuildTest, CancelKeepsTheOldIndex)
{
    const qint64 one = archive.add(
        withPages({pdfShowing(QStringLiteral("Un"), QStringLiteral("old")), pdfShowing(QStringLiteral("Deux"))}));

    // One page held at a time: the second is read only once the first is
    // answered, so no page but the first is begun before the cancel.
    held.pages = 1;
    const QString program = heldAtItsFirstPage();
    // Asked for while the first page is with the program.
    const IndexRebuild::Result result =
        rebuildMeanwhile(program, QStringLiteral(".started"), [this] { cancel = true; });
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::Cancelled);
    EXPECT_EQ(value, 1) << "no page begun after the cancel";
    EXPECT_EQ(index(), QStringList{QString::number(one) + QStringLiteral(":old")});
}

// A disk that fills during the run: what befell it in words and what to
// do first, SQLite's own words after them.
TEST_F(IndexRebuildTest, AFullDiskIsToldInWordsThenInSQLitesOwn)
{
    for (int i = 0; i < 4; ++i)
        archive.add(withPages({pdfShowing(QStringLiteral("Un"), QStringLiteral("old"))}));
    IndexRebuild::Result result = Error(QString());
    {
        const FaultyDisk disk({.fullAt = QFileInfo(archivePath).size()});
        result = rebuild(script(QStringLiteral("long-texts"),
                                "while read n; do\n"
                                "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                "  printf '30000\\n'; head -c 30000 /dev/zero | tr '\\0' x\n"
                                "done"));
    }
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().text.startsWith(Languages::text(WriteFailure::Cons_ArchiveDiskFull) + "\r\r"))
        << result.error().text.toStdString();
    EXPECT_TRUE(result.error().text.endsWith("database or disk is full")) << result.error().text.toStdString();
}

// An extraction job that fails stops the run, and says so in the user's
// words, never in the exception's own: out of memory as it takes a long
// text, or on an exception of another kind as it makes its text program
// (which once ended the whole program). The faults are planted in the heap
// of the jobs' threads.
TEST_F(IndexRebuildTest, AFailingExtractionJobKeepsTheOldIndexAndSaysWhy)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Un"), QStringLiteral("old"))}));
    // Answers 4 MB of text to every page.
    const QString longText = script(QStringLiteral("long-text"),
                                    "while read n; do\n"
                                    "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                    "  printf '4194304\\n'; head -c 4194304 /dev/zero | tr '\\0' x\n"
                                    "done");
    const QString failedIndex = Languages::text(BVMsg::Cons_UpdateIndexError) + u' ';
    const struct
    {
        const char *name;
        HeapCount::Fault::Kind fault;
        std::size_t atLeast;
        QString program;
        QString message;
    } failures[] = {
        // The 4 MB of the answer are refused: Qt throws std::bad_alloc.
        {"out of memory", HeapCount::Fault::OutOfMemory, std::size_t(1) << 20, longText,
         failedIndex + Languages::text(BVMsg::Cons_NotEnoughMemory)},
        // The first block of 512 bytes or more that a job asks through
        // operator new is the making of its text program's queue.
        {"another exception", HeapCount::Fault::Throws, 512, PdfTextProcess::program(),
         failedIndex + Languages::text(IndexRebuild::Cons_Unexpected)},
    };
    int planted = 0;
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        if (!HeapCount::Fault::canPlant(failure.fault)) {
            std::cout << "[ NOT RUN  ] " << failure.name << ": a sanitized build's malloc is the sanitizer's\n";
            continue;
        }
        ++planted;
        QTemporaryDir fresh;
        work.swap(fresh);
        IndexRebuild::Result result = Error(QString());
        std::int64_t hits = 0;
        {
            const HeapCount::Fault fault(failure.fault, failure.atLeast);
            result = rebuild(failure.program);
            hits = HeapCount::Fault::hits();
        }
        EXPECT_GE(hits, 1) << "the fault was met";
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text, failure.message);
        EXPECT_EQ(index(), QStringList{QString::number(one) + QStringLiteral(":old")});
    }
    EXPECT_GE(planted, 1) << "every build plants at least the exception of another kind";
}

TEST_F(IndexRebuildTest, AnErrorKeepsTheOldIndexAndSaysWhy)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Un"), QStringLiteral("old"))}));

    // A failing write into the archive is rolled back whole: the new text
    // rows are refused once the old ones are deleted.
    ASSERT_TRUE(TestSql::refuseRows(archivePath, QStringLiteral("DocIndex"), QStringLiteral("OCR <> 'old'"),
                                    QStringLiteral("no new rows")));
    IndexRebuild::Result result = rebuild();
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error().text.contains(QStringLiteral("no new rows"))) << result.error().text.toStdString();
    EXPECT_EQ(index(), QStringList{QString::number(one) + QStringLiteral(":old")});

    // A file that is no archive.
    archivePath = dir.filePath(QStringLiteral("missing.kartovexdb"));
    EXPECT_FALSE(rebuild().ok());
}

// The archive's mark of a rebuild it waits for goes with a finished index
// only: a cut-short run is started again at the next opening.
TEST_F(IndexRebuildTest, ThePendingMarkGoesOnlyWithAFinishedIndex)
{
    const auto marked = [this] {
        ASSERT_TRUE(IndexPending::mark(archive.db) && archive.db.Commit());
    };
    const auto stillMarked = [this] { return IndexPending::isMarked(archive.db); };

    marked();
    EXPECT_EQ(outcome(rebuild()), IndexRebuild::Rebuilt::NoPages);
    EXPECT_FALSE(stillMarked());

    archive.add(withPages({pdfShowing(QStringLiteral("Un")), pdfShowing(QStringLiteral("Deux"))}));
    marked();
    // Cancelled while the first page is with the program.
    EXPECT_EQ(outcome(rebuildMeanwhile(heldAtItsFirstPage(), QStringLiteral(".started"), [this] { cancel = true; })),
              IndexRebuild::Rebuilt::Cancelled);
    EXPECT_TRUE(stillMarked());
    cancel = false;

    // The archive has no text rows yet: every new one is refused.
    ASSERT_TRUE(TestSql::refuseRows(archivePath, QStringLiteral("DocIndex"), QStringLiteral("ItemID IS NOT NULL"),
                                    QStringLiteral("no new rows")));
    QTemporaryDir second;
    work.swap(second);
    EXPECT_FALSE(rebuild().ok());
    EXPECT_TRUE(stillMarked());

    ASSERT_TRUE(TestSql::allowRows(archivePath, QStringLiteral("DocIndex"), QStringLiteral("no new rows")));
    QTemporaryDir third;
    work.swap(third);
    EXPECT_EQ(outcome(rebuild()), IndexRebuild::Rebuilt::Done);
    EXPECT_FALSE(stillMarked());
}

// The text taken by the program in its own process is the text of the
// library or the plain reader, also for pages it cannot read and pages larger
// than a pipe holds, asked one at a time or many ahead; a program that gives
// no answer, or ends in the middle of one, gives none (the caller then says so).
TEST_F(IndexRebuildTest, TheTextProgramGivesTheTextOfThisProcessOrNone)
{
    QStringList manyPages;
    for (int p = 0; p < 400; ++p)
        manyPages << QStringLiteral("Relevé %1 du compte courant").arg(p);
    struct Page
    {
        const char *name;
        QByteArray bytes;
    };
    const Page pages[] = {
        {"words", TestBytes::pdf({QStringLiteral("Facture Café Müller\nl'été")})},
        {"blank", TestBytes::pdf({QString()})},
        {"no bytes", QByteArray()},
        {"two pages", TestBytes::pdf({QStringLiteral("Un"), QStringLiteral("Deux")})},
        {"damaged", QByteArray("%PDF-1.4 no more")},
        {"not a pdf", TestBytes::picture()},
        {"larger than a pipe", TestBytes::pdf(manyPages)},
        {"after the large one", TestBytes::pdf({QStringLiteral("Garage Dupont")})},
    };
    // The text of each page read in this process, once.
    QStringList here;
    for (const Page &p : pages)
        here << ScanFiles::SubExtractPdfText(p.bytes);
    ASSERT_GT(pages[6].bytes.size(), 256 * 1024);
    ASSERT_TRUE(here.at(6).contains(QStringLiteral("releve 399 du compte")));
    ASSERT_FALSE(PdfTextProcess::program().isEmpty()) << "kartovex-pdftext is built with the program";

    PdfTextProcess program(PdfTextProcess::program(), nullptr);
    for (qsizetype i = 0; i < here.size(); ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_EQ(program.text(pages[i].bytes), std::optional<QString>(here.at(i)));
    }
    // All asked before the first answer is taken.
    for (const Page &p : pages)
        ASSERT_TRUE(program.ask(p.bytes)) << p.name;
    for (qsizetype i = 0; i < here.size(); ++i) {
        SCOPED_TRACE(pages[i].name);
        EXPECT_EQ(program.take(), std::optional<QString>(here.at(i)));
    }

    for (const QString &other : notAnswering()) {
        PdfTextProcess failing(other, nullptr);
        for (const Page &p : pages) {
            SCOPED_TRACE(other.toStdString() + ": " + p.name);
            EXPECT_EQ(failing.text(p.bytes), std::nullopt);
        }
    }
}

// A text program that is missing, ends of itself, or answers out of its
// protocol (a line without end, a count over its cap or past any number, an
// endless stream, a flood of error output, nonsense, an answer that
// trickles past its deadline) fails the run in words and keeps the old
// index: no page is read in this process instead, and what the program
// sent costs this process no memory.
TEST_F(IndexRebuildTest, ATextProgramOutOfItsProtocolFailsTheRunInWords)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Garage Dupont"), QStringLiteral("old")),
                                              pdfShowing(QStringLiteral("Pharmacie"), QStringLiteral("old"))}));
    const QString a = QString::number(one);
    const QStringList old{a + QStringLiteral(":old"), a + QStringLiteral(":old")};
    // The program itself, its input cut after 500 bytes: it answers the
    // pages before and ends amid a page, every time it is started.
    const QString killedAmid = script(QStringLiteral("killed-amid"),
                                      "head -c 500 | '" + QFile::encodeName(PdfTextProcess::program()) + '\'');
    struct Case
    {
        const char *name;
        QString program;
    };
    const Case cases[] = {
        {"missing", notAnswering().at(0)},
        {"ends at once", notAnswering().at(1)},
        {"half an answer", notAnswering().at(2)},
        {"killed amid a file", killedAmid},
        {"no line end", script("no-line-end", "head -c 100000 /dev/zero | tr '\\0' 7\nexec sleep 600")},
        {"huge count", script("huge-count", "printf '1000000000000\\n'\nhead -c 100000000 /dev/zero\nexec sleep 600")},
        {"overflow count",
         script("overflow-count", "printf '9223372036854775807\\n'\nhead -c 100000000 /dev/zero\nexec sleep 600")},
        {"endless stream", script("endless", "printf '5\\nabcde'\nexec cat /dev/zero")},
        {"error flood", script("error-flood", "head -c 20000000 /dev/zero >&2\nexit 0")},
        {"nonsense", script("nonsense", "printf 'garage dupont\\n'\nexec sleep 600")},
        {"trickle", script("trickle", "printf '100\\n'\nwhile :; do printf x; sleep 0.2; done")},
        // Every page answered, then bytes nobody asked for: at once, or at
        // the end of its input.
        {"answers then floods", script("answers-then-floods", "printf '6\\ngarage5\\nvilla'\nexec cat /dev/zero")},
        {"floods at its end", script("floods-at-end", "'" + QFile::encodeName(PdfTextProcess::program()) + "'\nexec cat /dev/zero")},
    };
    // A first run starts the jobs' threads and the store's caches. It runs
    // within the usual deadlines: a slow machine may take over a second and a
    // half to start the program.
    ASSERT_EQ(outcome(rebuildInNewFolder(PdfTextProcess::program())), IndexRebuild::Rebuilt::Done);
    limits.fileMs = 1500;
    const HeldMemory memory;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        archive.db.SQLExecute(QStringLiteral("UPDATE DocIndex SET OCR='old'"));
        ASSERT_TRUE(archive.db.Commit());
        const IndexRebuild::Result result = rebuildInNewFolder(c.program);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().text, noTextProgram());
        EXPECT_EQ(index(), old);
    }
    memory.expectLittleMore();
}

// Every page goes to the program, which reads a plain page itself: the text
// of a plain page is the program's answer, never the run's own reading.
TEST_F(IndexRebuildTest, APlainPageIsReadByTheProgramNotByTheRun)
{
    ArchivePage plain = pdfShowing(QString(), QStringLiteral("old"));
    plain.image = TestBytes::pdfStandardFont({QStringLiteral("Facture 12\nGarage Dupont")});
    ASSERT_TRUE(PdfPlainText::text(plain.image).has_value());
    const qint64 one = archive.add(withPages({plain, pdfShowing(QStringLiteral("Pharmacie"))}));
    // Answers "echo" to every file, whatever it is.
    const QString echoes = script(QStringLiteral("echoes"),
                                  "while read n; do\n"
                                  "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                  "  printf '4\\necho'\n"
                                  "done");
    const IndexRebuild::Result run = rebuildInNewFolder(echoes);
    ASSERT_EQ(outcome(run), IndexRebuild::Rebuilt::Done);
    const QString a = QString::number(one);
    EXPECT_EQ(index(), QStringList({a + QStringLiteral(":echo"), a + QStringLiteral(":echo")}));

    // The real program reads it as the plain reader does.
    ASSERT_EQ(outcome(rebuildInNewFolder(PdfTextProcess::program())), IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(index(), QStringList({a + QStringLiteral(":facture 12\r\ngarage dupont"), a + QStringLiteral(":pharmacie")}));
}

// A page over the program's bounds (here one it never answers) costs its
// deadline once: it is indexed without text and not asked again in the same
// run; the pages asked after it go to a new program.
TEST_F(IndexRebuildTest, APageOverTheBoundsIsAskedOncePerRun)
{
    ArchivePage stalls = pdfShowing(QString(), QStringLiteral("old"));
    stalls.image = "%PDF-1.4 stalls" + QByteArray(4321 - 15, ' ');
    QVector<ArchivePage> pages;
    for (int p = 0; p < 6; ++p)
        pages << pdfShowing(QStringLiteral("Page %1").arg(p), QStringLiteral("old"));
    pages.insert(3, stalls);
    for (const ArchivePage &p : pages)
        ASSERT_TRUE(p.image == stalls.image || p.image.size() != 4321);
    const qint64 one = archive.add(withPages(pages));
    // Writes the size of every file it is given in its log, and stalls on the
    // file of 4321 bytes.
    const QString stalling = script(QStringLiteral("stalling"),
                                    "while read n; do\n"
                                    "  echo \"$n\" >> \"$0.log\"\n"
                                    "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                    "  [ \"$n\" = 4321 ] && exec sleep 600\n"
                                    "  printf '4\\necho'\n"
                                    "done");
    limits.fileMs = 1500;
    const IndexRebuild::Result result = rebuildInNewFolder(stalling);
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->skippedPages, 1);
    const QString a = QString::number(one);
    QStringList expected(7, a + QStringLiteral(":echo"));
    expected[3] = a + u':';
    EXPECT_EQ(index(), expected);
    QFile log(stalling + QStringLiteral(".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().split('\n').count("4321"), 1);
}

namespace {

// A page of `bytes` bytes, the start of a PDF followed by blanks: a program
// made by script() tells it by its size.
ArchivePage pageOfSize(qsizetype bytes)
{
    ArchivePage page = pdfShowing(QString(), QStringLiteral("old"));
    page.image = "%PDF-1.4 " + QByteArray(bytes - 9, ' ');
    return page;
}

} // namespace

// Pages of a table of sizes (many small, large scans, small pages whose
// text is long) taken by the text program: the run holds their bytes and
// their texts within its bounds (the heap counted, however many of them
// come together), and every text is stored whole.
TEST_F(IndexRebuildTest, ARebuildHoldsItsPagesAndTextsWithinItsBoundsWhateverTheirSizes)
{
    constexpr qsizetype kScan = 512 << 10;
    constexpr qsizetype kLongTextPage = 4321;
    constexpr qsizetype kLongText = 512 << 10; // characters of a long text
    constexpr int kRecords = 32;
    // "ItemID:length:start" of every row expected, in page order.
    QStringList expected;
    for (int r = 0; r < kRecords; ++r) {
        const bool scan = r % 2 == 0;
        const bool small = r % 4 < 2;
        QVector<ArchivePage> pages{pageOfSize(scan ? kScan : kLongTextPage)};
        if (small)
            pages.prepend(pageOfSize(1200));
        const QString a = QString::number(archive.add(withPages(pages)));
        if (small)
            expected << a + QStringLiteral(":4:echo");
        expected << (scan ? a + QStringLiteral(":4:echo") : a + u':' + QString::number(kLongText) + QStringLiteral(":xxxx"));
    }
    const QString answers = script(QStringLiteral("long-texts"),
                                   "while read n; do\n"
                                   "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                   "  if [ \"$n\" = 4321 ]; then\n"
                                   "    printf '524288\\n'; head -c 524288 /dev/zero | tr '\\0' x\n"
                                   "  else printf '4\\necho'; fi\n"
                                   "done");
    const auto stored = [this] {
        QStringList rows;
        archive.db.SQLSelectEach(QStringLiteral("SELECT ItemID, length(OCR), substr(OCR,1,4) FROM DocIndex ORDER BY rowid"),
                                 {}, [&](const RecordSet &r) {
                                     rows << QString::number(r.integer(0)) + u':' + QString::number(r.integer(1)) + u':'
                                                 + r.text(2);
                                     return true;
                                 });
        return rows;
    };
    // What all the scans and all the texts come to.
    constexpr qint64 kAll = qint64(kRecords / 2) * (kScan + 2 * kLongText);
    IndexRebuild::Options options;
    options.archivePath = archivePath;
    options.workFolder = work.path();
    options.textProgram = answers;
    options.held.pages = qint64(256) << 10;
    options.held.texts = qint64(256) << 10;
    options.cancel = &cancel;
    HeapCount::start();
    const IndexRebuild::Result result = IndexRebuild::run(options);
    const HeapCount::Taken taken = HeapCount::taken();
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(stored(), expected);
    // Less than half of that, whichever of them came together.
    EXPECT_LT(taken.peakBytes, kAll / 2) << "bytes held at once";
}

// Small pages that never answer (such as pages that loop in the PDF
// library) among good ones cost each a deadline scaled to their size, not
// the longest one: seven of them take the run less than one full deadline,
// are counted, and every good page keeps its text.
TEST_F(IndexRebuildTest, SmallPagesThatNeverAnswerCostTheRunLessThanOneFullDeadline)
{
    QStringList expected;
    for (int r = 0; r < 7; ++r) {
        const qint64 id = archive.add(withPages({pageOfSize(1200), pageOfSize(339), pageOfSize(1200)}));
        const QString a = QString::number(id);
        expected << a + QStringLiteral(":echo") << a + u':' << a + QStringLiteral(":echo");
    }
    const QString stalling = script(QStringLiteral("stalls-on-small"),
                                    "while read n; do\n"
                                    "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                    "  [ \"$n\" = 339 ] && exec sleep 600\n"
                                    "  printf '4\\necho'\n"
                                    "done");
    limits.fileMs = 60000;
    limits.smallFileMs = 1500;
    QElapsedTimer clock;
    clock.start();
    const IndexRebuild::Result result = rebuildInNewFolder(stalling);
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->skippedPages, 7);
    EXPECT_EQ(index(), expected);
    EXPECT_LT(took, limits.fileMs) << "seven pages cost less than one full deadline";
}

// A program that stops answering (stopped, hung) is ended once its file's
// deadline passed: that file is indexed without text, the pages asked after
// it go to a new one, and a program that never answers fails the run.
TEST_F(IndexRebuildTest, ASilentTextProgramIsEndedAtItsFilesDeadline)
{
    for (int r = 0; r < 4; ++r)
        archive.add(withPages({pdfShowing(QStringLiteral("Garage %1").arg(r), QStringLiteral("old")),
                               pdfShowing(QStringLiteral("Pharmacie %1").arg(r))}));
    const QByteArray real = QFile::encodeName(PdfTextProcess::program());
    // The first one started (of the jobs starting at once) says nothing and
    // reads nothing; the later ones are the real program.
    const QString silentFirst = script(QStringLiteral("silent-first"),
                                       "mkdir \"$0.started\" 2>/dev/null && exec sleep 600\nexec '" + real + "'");
    const QString neverAnswers = script(QStringLiteral("never-answers"), "exec sleep 600");
    limits.fileMs = 2000;
    QStringList expected;
    archive.db.SQLSelectEach(QStringLiteral("SELECT ItemID, Image FROM Scan ORDER BY ItemID, rowid"), {},
                             [&](const RecordSet &r) {
                                 expected << QString::number(r.integer(0)) + u':'
                                                 + ScanFiles::SubExtractPdfText(r.blob(QStringLiteral("Image"))).trimmed();
                                 return true;
                             });
    const IndexRebuild::Result result = rebuildInNewFolder(silentFirst);
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->skippedPages, 1);
    const QStringList rows = index();
    ASSERT_EQ(rows.size(), expected.size());
    int without = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != expected.at(i)) {
            ++without;
            EXPECT_TRUE(rows.at(i).endsWith(u':')) << rows.at(i).toStdString();
        }
    }
    EXPECT_EQ(without, 1);

    const IndexRebuild::Result never = rebuildInNewFolder(neverAnswers);
    ASSERT_FALSE(never.ok());
    EXPECT_EQ(never.error().text, noTextProgram());
    EXPECT_EQ(index(), rows);
}

// A page that would take the program past its memory or its time (a PDF
// bomb) ends only the program: that page is indexed without text, and the
// other pages keep theirs.
TEST_F(IndexRebuildTest, APageOverTheProgramsBoundsIsIndexedWithoutText)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitized build cannot cap the program's address space";
#endif
    ArchivePage bomb = pdfShowing(QString(), QStringLiteral("old"));
    bomb.image = TestBytes::pdfBomb(7);
    const qint64 id = archive.add(withPages({pdfShowing(QStringLiteral("Garage Dupont")), bomb,
                                             pdfShowing(QStringLiteral("Pharmacie"))}));
    limits.fileMs = 3000;
    limits.memoryBytes = qint64(768) << 20;
    const IndexRebuild::Result result = rebuildInNewFolder(PdfTextProcess::program());
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->skippedPages, 1);
    const QString a = QString::number(id);
    EXPECT_EQ(index(), (QStringList{a + QStringLiteral(":garage dupont"), a + u':', a + QStringLiteral(":pharmacie")}));
}

// A cancel that comes while the pages are being listed stops the listing
// at once: a quit waits for the run, and the listing of an archive of
// 300,000 records takes seconds. Nothing is written.
TEST_F(IndexRebuildTest, ACancelStopsTheListingOfThePagesAtOnce)
{
    archive.add(QVector<ArchiveRecord>(400, withPages({pdfShowing(QStringLiteral("Garage"), QStringLiteral("old"))})));
    const QStringList before = index();
    // The cancel comes at the listing's first read of the archive's pages;
    // the disk counts the reads from then on. The run is on this thread.
    bool listing = false;
    int readsAfter = 0;
    TestSql::setStatementObserver([&](const QString &sql) { listing = sql.contains(QLatin1String("FROM Scan")); });
    const QByteArray file = QFile::encodeName(QFileInfo(archivePath).absoluteFilePath());
    IndexRebuild::Result result = Error(QString());
    {
        const FaultyDisk disk({.beforeRead = [&](const FaultyDisk::Read &read) {
            if (file != read.file || read.offset < 512)
                return;
            if (cancel)
                ++readsAfter;
            else if (listing)
                cancel = true;
        }});
        result = rebuild();
    }
    TestSql::setStatementObserver({});
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::Cancelled);
    // Listed to its end, the pages' rows are read all over the file.
    const qint64 pages = firstNumberIn(archivePath, QStringLiteral("PRAGMA page_count"));
    EXPECT_LT(readsAfter, pages / 4) << "the listing went on after the cancel";
    EXPECT_EQ(maximum, 0) << "the pages were all listed";
    EXPECT_EQ(index(), before);
}

// Every page stored without its text is counted for the end message: those
// over the program's bounds, and those the program could not read (a
// damaged file, a cut one, a locked one). A blank page was read: it has no
// text to miss.
TEST_F(IndexRebuildTest, EveryPageStoredWithoutItsTextIsCounted)
{
    const QByteArray good = TestBytes::pdf({QStringLiteral("Garage Dupont")});
    const QByteArray locked = TestBytes::pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\x5a').toHex() + "> /U <"
             + QByteArray(32, '\x5a').toHex() + "> /P -44 >>"},
        "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]");
    const auto page = [](const QByteArray &bytes) {
        ArchivePage p = pdfShowing(QString(), QStringLiteral("old"));
        p.image = bytes;
        return p;
    };
    const qint64 id = archive.add(withPages({page(good), page("%PDF-1.4\n1 0 obj garbage"), page(good.left(good.size() / 2)),
                                             page(locked), page(TestBytes::pdf({QString()}))}));
    const IndexRebuild::Result result = rebuildInNewFolder(PdfTextProcess::program());
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    const QString a = QString::number(id);
    ASSERT_EQ(index(), (QStringList{a + QStringLiteral(":garage dupont"), a + u':', a + u':', a + u':', a + u':'}));
    EXPECT_EQ(result->skippedPages, 3);
}

// A page in Helvetica, not embedded, read one after another by the program
// (which keeps the library set up) and by this process while a hold keeps
// it: the same words each time. Its line of one letter leaves it to the
// library.
TEST_F(IndexRebuildTest, PagesInAFontThatIsNotEmbeddedReadTheSameInALongLivedLibrary)
{
    const QByteArray page =
        TestBytes::pdfStandardFont({QStringLiteral("Facture 12\nSoci\u00e9t\u00e9 Caf\u00e9 (Lyon)\nA")});
    ASSERT_FALSE(PdfPlainText::text(page).has_value());
    // The library ends a line with a carriage return and a line feed.
    const QString expected = QStringLiteral("facture 12\r\nsociete cafe (lyon)\r\na");
    PdfTextProcess program(PdfTextProcess::program(), nullptr);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(program.text(page), std::optional<QString>(expected)) << n;
    const DocFiles::PdfLibraryHold hold;
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(ScanFiles::SubExtractPdfText(page), expected) << n;
}

// A program is started anew only once its resident memory passes its bound:
// pages of text, read by hundreds, do not make it grow, and a program over
// its bound makes way at the next look, every answer still given in order.
TEST_F(IndexRebuildTest, TheTextProgramMakesWayOnlyOnceItsMemoryIsOverItsBound)
{
    const QByteArray pages[] = {
        TestBytes::pdfStandardFont({QStringLiteral("Facture 1\nGarage Dupont")}),
        TestBytes::pdfStandardFont({QStringLiteral("Relev\u00e9 2\nBanque")}),
        TestBytes::pdf({QStringLiteral("Contrat 3\nl'\u00e9t\u00e9")}),
    };
    QStringList expected;
    for (const QByteArray &page : pages)
        expected << ScanFiles::SubExtractPdfText(page);
    constexpr int kFiles = 600;
    struct Case
    {
        const char *name;
        qint64 residentBytes;
        int starts;
    };
    // Looked at every 256 files: over the bound at 256 and at 512.
    for (const Case &c : {Case{"default bound", PdfTextProcess::Limits{}.residentBytes, 1}, Case{"always over", 1, 3}}) {
        SCOPED_TRACE(c.name);
        limits.residentBytes = c.residentBytes;
        PdfTextProcess program(PdfTextProcess::program(), nullptr, limits);
        QStringList texts;
        int asked = 0;
        for (int n = 0; n < kFiles; ++n) {
            if (!program.ask(pages[n % 3])) {
                for (; asked > 0; --asked)
                    texts << program.take().value_or(QStringLiteral("none"));
                ASSERT_TRUE(program.ask(pages[n % 3])) << n;
            }
            ++asked;
        }
        for (; asked > 0; --asked)
            texts << program.take().value_or(QStringLiteral("none"));
        ASSERT_EQ(texts.size(), kFiles);
        for (int n = 0; n < kFiles; ++n)
            ASSERT_EQ(texts.at(n), expected.at(n % 3)) << n;
        EXPECT_EQ(program.starts(), c.starts);
    }
}

// Pages of many records, taken by several jobs at once, give exactly the
// index of taking them one after another, in page order.
TEST_F(IndexRebuildTest, ParallelExtractionGivesTheIndexOfOnePageAfterAnother)
{
    struct Shape
    {
        int pdfPages;
        bool unreadable; // a damaged PDF page among them
    };
    const Shape shapes[] = {{1, false}, {0, false}, {37, false}, {2, true}, {70, false}, {5, true}};
    qint64 pictureOnly = 0;
    for (int r = 0; r < int(std::size(shapes)); ++r) {
        QVector<ArchivePage> pages;
        for (int p = 0; p < shapes[r].pdfPages; ++p)
            pages << pdfShowing(QStringLiteral("Dossier %1 feuille %2").arg(r).arg(p), QStringLiteral("stale"));
        if (shapes[r].unreadable) {
            ArchivePage damaged = pdfShowing(QString(), QStringLiteral("stale"));
            damaged.image = QByteArray("%PDF-1.4 no more");
            pages.insert(1, damaged);
        }
        pages << picture(QStringLiteral("kept"));
        const qint64 id = archive.add(withPages(pages));
        if (shapes[r].pdfPages == 0)
            pictureOnly = id;
    }
    // One page after another, in the order of the pages.
    QStringList expected{QString::number(pictureOnly) + QStringLiteral(":kept")};
    archive.db.SQLSelectEach(
        QStringLiteral("SELECT ItemID, Image FROM Scan WHERE Typ LIKE '%pdf%' ORDER BY ItemID, rowid"),
        {}, [&](const RecordSet &r) {
            expected << QString::number(r.integer(0)) + u':'
                            + ScanFiles::SubExtractPdfText(r.blob(QStringLiteral("Image"))).trimmed();
            return true;
        });
    ASSERT_EQ(expected.size(), 1 + 1 + 37 + 3 + 70 + 6);
    ASSERT_TRUE(expected.last().endsWith(QStringLiteral(":dossier 5 feuille 4")));

    const IndexRebuild::Result result = rebuild();
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->pages, expected.size() - 1);
    EXPECT_EQ(value.load(), maximum.load());
    EXPECT_EQ(index(), expected);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("index.db")});
}

// A cancel while several batches are under way ends the run with the old
// index whole and no page file left behind.
TEST_F(IndexRebuildTest, ACancelAmidTheBatchesKeepsTheOldIndex)
{
    // A job has at most 33 pages sent and not answered: with at most four
    // jobs, 39 answers and 132 pages sent leave pages of the 200 unbegun.
    for (int r = 0; r < 100; ++r)
        archive.add(withPages({pdfShowing(QStringLiteral("Recto"), QStringLiteral("old")), pdfShowing(QStringLiteral("Verso"))}));
    const QStringList before = index();
    // Each program started logs every page it reads; once 40 were read,
    // over all of them, each one stops answering, and the one that read the
    // 40th makes the file ".at40".
    const QString program = script(QStringLiteral("stops-at-40"),
                                   "while read n; do\n"
                                   "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                                   "  echo >> \"$0.log\"\n"
                                   "  if [ \"$(wc -l < \"$0.log\")\" -ge 40 ]; then touch \"$0.at40\"; exec sleep 600; fi\n"
                                   "  printf '4\\necho'\n"
                                   "done");
    // The cancel, not a deadline, ends the waits.
    limits.fileMs = limits.smallFileMs = 60000;
    const IndexRebuild::Result result = rebuildMeanwhile(program, QStringLiteral(".at40"), [this] { cancel = true; });
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::Cancelled);
    EXPECT_EQ(index(), before);
    EXPECT_GE(value.load(), 40);
    EXPECT_LT(value.load(), maximum.load());
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("index.db")});
}

// A rebuild the user asked for marks the archive before it reads a page, so
// a run cut short is resumed at the next opening; the mark goes with the
// rebuilt index.
TEST_F(IndexRebuildTest, TheUsersRunIsMarkedBeforeItsFirstPage)
{
    archive.add(withPages({pdfShowing(QStringLiteral("Un")), pdfShowing(QStringLiteral("Deux"))}));
    std::optional<IndexPending::Origin> atFirstPage;
    userAsked = true;
    // Looked at while the first page waits for the program.
    const QString program = heldAtItsFirstPage();
    const IndexRebuild::Result result = rebuildMeanwhile(program, QStringLiteral(".started"), [&] {
        Database other(archivePath);
        atFirstPage = other.Connect() ? IndexPending::pending(other) : std::nullopt;
        letGo(program);
    });
    EXPECT_EQ(outcome(result), IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(atFirstPage, IndexPending::Origin::User);
    EXPECT_EQ(IndexPending::pending(archive.db), std::nullopt);
}

// Only what a rebuild makes in the caches folder, by its exact names, goes.
TEST(IndexRebuildLeftovers, OnlyTheRunsOwnFilesGo)
{
    QTemporaryDir caches;
    const QDir top(caches.path());
    const auto make = [&](const QString &relative) {
        top.mkpath(QFileInfo(relative).path());
        return TestBytes::writeFile(top.filePath(relative), "x");
    };
    const QStringList gone = {"index-Ab12Cd/index.db",       "index-Ab12Cd/index.db-journal", "index-Ab12Cd/index_0.pdf",
                              "index-Ab12Cd/index_1234.pdf", "index-zzzzzz/index.db",         "index-QwErTy/index.db"};
    const QStringList kept = {"index-QwErTy/notes.txt", "index-abc/index.db",       "index-Ab12Cd7/index.db",
                              "myindex-Ab12Cd/index.db", "index_3.pdf",              "index.db",
                              "Print/index.db",          "index-X1y2Z3/index_.pdf", "index-X1y2Z3/index_1.pdf.txt",
                              "index-X1y2Z3/Index.db"};
    for (const QString &file : gone + kept)
        ASSERT_TRUE(make(file)) << file.toStdString();
    ASSERT_TRUE(QFile::link(top.filePath(QStringLiteral("index-QwErTy")), top.filePath(QStringLiteral("index-L1nk00"))));

    IndexRebuild::removeLeftovers(caches.path());
    for (const QString &file : gone)
        EXPECT_FALSE(QFileInfo::exists(top.filePath(file))) << file.toStdString();
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(top.filePath(file))) << file.toStdString();
    EXPECT_FALSE(top.exists(QStringLiteral("index-Ab12Cd")));
    EXPECT_TRUE(QFileInfo(top.filePath(QStringLiteral("index-L1nk00"))).isSymLink());
}

TEST_F(IndexRebuildTest, RecordsSavedWhileItRunsKeepTheirRows)
{
    const qint64 kept = archive.add(withPages({pdfShowing(QStringLiteral("Alpha"), QStringLiteral("old alpha"))}));
    const qint64 edited = archive.add(withPages({pdfShowing(QStringLiteral("Beta"), QStringLiteral("old beta"))}));
    const qint64 deleted = archive.add(withPages({pdfShowing(QStringLiteral("Gamma"), QStringLiteral("old gamma"))}));

    qint64 added = 0;
    const QString program = heldAtItsFirstPage();
    // While the first page is with the program, the interface saves through
    // its own connection: an edited record gets new pages and text, a new
    // record is added, another record is deleted for good.
    const IndexRebuild::Result result = rebuildMeanwhile(program, QStringLiteral(".started"), [&] {
        {
            Database ui(archivePath);
            EXPECT_TRUE(ui.Connect());
            EXPECT_TRUE(ui.SQLExecute(QStringLiteral("DELETE FROM Scan WHERE ItemID=?"), {edited}));
            EXPECT_TRUE(ui.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID=?"), {edited}));
            EXPECT_TRUE(ui.SQLExecute(QStringLiteral("UPDATE Item SET SaveDate='2024-05-05 05:05:05' WHERE ID=?"),
                                      {edited}));
            EXPECT_TRUE(ui.InsertRecord(QStringLiteral("Scan"), {{QStringLiteral("ItemID"), edited},
                                                                 {QStringLiteral("Image"), TestBytes::pdf({"Delta"})},
                                                                 {QStringLiteral("Typ"), QStringLiteral("application/pdf")}}));
            EXPECT_TRUE(ui.InsertRecord(QStringLiteral("DocIndex"),
                                        {{QStringLiteral("ItemID"), edited}, {QStringLiteral("OCR"), QStringLiteral("delta")}}));
            EXPECT_TRUE(ui.InsertRecord(QStringLiteral("Item"), {{QStringLiteral("Typ"), QStringLiteral("IN")}}));
            added = ui.LastRowID();
            EXPECT_TRUE(ui.InsertRecord(QStringLiteral("DocIndex"),
                                        {{QStringLiteral("ItemID"), added}, {QStringLiteral("OCR"), QStringLiteral("new")}}));
            for (const char *table : {"Item", "Scan", "DocIndex"}) {
                const QString key = QLatin1String(table) == QLatin1String("Item") ? QStringLiteral("ID")
                                                                                   : QStringLiteral("ItemID");
                EXPECT_TRUE(ui.SQLExecute(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(QLatin1String(table), key),
                                          {deleted}));
            }
            EXPECT_TRUE(ui.Commit());
        }
        letGo(program);
    });
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    ASSERT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(result->records, 1);
    EXPECT_EQ(result->keptRecords, 2);
    QStringList rows = index();
    rows.sort();
    QStringList expected{QString::number(kept) + QStringLiteral(":alpha"), QString::number(edited) + QStringLiteral(":delta"),
                         QString::number(added) + QStringLiteral(":new")};
    expected.sort();
    EXPECT_EQ(rows, expected);
}

TEST_F(IndexRebuildTest, WaitsForAWriteOfTheInterfaceToEnd)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Un"))}));
    Database ui(archivePath);
    ASSERT_TRUE(ui.Connect());
    std::thread commitLater;
    std::atomic<bool> runEnded{false};
    std::atomic<bool> runWaited{false};
    const QString program = heldAtItsFirstPage();
    const IndexRebuild::Result result = rebuildMeanwhile(program, QStringLiteral(".started"), [&] {
        {
            // The interface is in the middle of a write when the run ends,
            // and ends it only once the run waits for it.
            EXPECT_TRUE(ui.InsertRecord(QStringLiteral("DocIndex"),
                                        {{QStringLiteral("ItemID"), qint64(99)}, {QStringLiteral("OCR"), QStringLiteral("ui")}}));
            commitLater = std::thread([&] {
                while (!Database::writersWaiting() && !runEnded.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                runWaited = Database::writersWaiting();
                ui.Commit();
            });
        }
        letGo(program);
    });
    runEnded = true;
    commitLater.join();
    EXPECT_TRUE(runWaited.load()) << "the run reached the interface's write lock and waited";
    ASSERT_TRUE(result.ok()) << result.error().text.toStdString();
    EXPECT_EQ(result->outcome, IndexRebuild::Rebuilt::Done);
    EXPECT_EQ(index(), (QStringList{QStringLiteral("99:ui"), QString::number(one) + QStringLiteral(":un")}));
}

namespace {

// A main window over an archive file, whose messages are recorded.
class MainRebuildTest : public IndexRebuildTest
{
protected:
    TestWindow m;
    QStringList shown;
    QString caches = dir.filePath(QStringLiteral("Caches"));
    QString previousCaches = App::CachesPath;

    void SetUp() override
    {
        m.intake().SubConnectIntake();
        m.session().setFile(archivePath);
        ASSERT_TRUE(QDir().mkpath(caches + QStringLiteral("/Print")));
        App::CachesPath = caches;
        BVMsg::setScript([this](const BVMsg::Shown &s) {
            shown << s.operation + u'|' + s.title + u'|' + s.text;
            return QStringLiteral("yes");
        });
    }
    void TearDown() override
    {
        BVMsg::setScript({});
        App::CachesPath = previousCaches;
    }
    bool waitForEnd() { return QTest::qWaitFor([this] { return !m.intake().ThreadDocIndex_Running(); }, 20000); }
};

} // namespace

TEST_F(MainRebuildTest, RefusesASecondStartAndEndsWithItsMessage)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Un"))}));
    // The viewer's page files and the print folder live beside the run's
    // folder; the page the document view shows is in use.
    for (const char *name : {"/File_1-1.pdf", "/File_1-2.pdf"}) {
        QFile page(caches + QLatin1String(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("page");
    }
    m.controls().HTMLScan->load(caches + QStringLiteral("/File_1-2.pdf"));

    // The run's folder, looked for in the caches folder at each statement
    // the run makes on its own connection, while it is under way.
    std::mutex seenLock;
    QStringList seen;
    TestSql::setStatementObserver([&](const QString &) {
        const QStringList folders = QDir(caches).entryList({QStringLiteral("index-*")}, QDir::Dirs);
        std::lock_guard lock(seenLock);
        for (const QString &folder : folders) {
            if (!seen.contains(folder))
                seen << folder;
        }
    });
    const auto unobserved = qScopeGuard([] { TestSql::setStatementObserver({}); });
    ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
    EXPECT_FALSE(m.intake().ThreadDocIndex_Start());
    EXPECT_TRUE(m.intake().ThreadDocIndex_Running());
    ASSERT_TRUE(waitForEnd());
    TestSql::setStatementObserver({});
    ASSERT_EQ(seen.size(), 1) << seen.join(u' ').toStdString();
    const QString runFolder = QDir(caches).filePath(seen.first());

    EXPECT_EQ(shown, QStringList{QStringLiteral("Ok|") + Languages::text(Languages::Cons_DBIndexTitle) + u'|'
                                 + Languages::text(Languages::Cons_DBIndexOK)});
    EXPECT_EQ(m.intake().ThreadIndexMax(), 0);
    EXPECT_EQ(m.intake().ThreadIndexValue(), 0);
    EXPECT_EQ(index(), QStringList{QString::number(one) + QStringLiteral(":un")});
    EXPECT_FALSE(QFileInfo::exists(runFolder));
    EXPECT_FALSE(QFile::exists(caches + QStringLiteral("/File_1-1.pdf")));
    EXPECT_TRUE(QFile::exists(caches + QStringLiteral("/File_1-2.pdf")));
    EXPECT_TRUE(QFileInfo(caches + QStringLiteral("/Print")).isDir());
    EXPECT_FALSE(m.app().Event_CancelClose(false));
    // It can run again once ended.
    EXPECT_TRUE(m.intake().ThreadDocIndex_Start());
    ASSERT_TRUE(waitForEnd());
}

// A run that indexed pages without their text (over the program's bounds)
// says how many, and that their records are still found by their other
// fields, in the user's language: never that it went well.
TEST_F(MainRebuildTest, PagesThatCouldNotBeReadAreToldAtTheEnd)
{
    const qint64 one = archive.add(withPages({pdfShowing(QStringLiteral("Un")), pageOfSize(339), pageOfSize(339)}));
    // The text program the window finds: the pages of 339 bytes end it, as
    // a page that reaches its memory cap does; a new one is started for
    // each, which answers the empty file it is first asked.
    StandInPrograms programs;
    ASSERT_TRUE(programs.add(QStringLiteral("kartovex-pdftext"),
                             "while read -r n; do\n"
                             "  [ \"$n\" -gt 0 ] && dd bs=\"$n\" count=1 iflag=fullblock of=/dev/null 2>/dev/null\n"
                             "  [ \"$n\" = 339 ] && kill -ABRT $$\n"
                             "  if [ \"$n\" = 0 ]; then printf '0\\n'; else printf '2\\nun'; fi\n"
                             "done"));
    const QLocale previous;
    for (const QString &language : {QStringLiteral("fr"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        QLocale::setDefault(QLocale(language == QLatin1String("fr") ? QLocale::French : QLocale::English));
        shown.clear();
        ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
        const bool ended = waitForEnd();
        QLocale::setDefault(previous);
        ASSERT_TRUE(ended);
        const QString told = Languages::fillFirst(Languages::text(IndexRebuild::Cons_SkippedPages, language), u"$$",
                                                  QStringLiteral("2"));
        EXPECT_EQ(shown, QStringList{QStringLiteral("Ok|") + Languages::text(Languages::Cons_DBIndexTitle, language)
                                     + u'|' + told});
        EXPECT_TRUE(told.contains(language == QLatin1String("fr") ? QStringLiteral("2 page(s) PDF n'ont pas pu être lues")
                                                                 : QStringLiteral("2 PDF page(s) could not be read")))
            << told.toStdString();
        const QString a = QString::number(one);
        EXPECT_EQ(index(), (QStringList{a + QStringLiteral(":un"), a + u':', a + u':'}));
    }
}

TEST_F(MainRebuildTest, AnErrorStillEndsTheRunAndKeepsNoMsg)
{
    m.session().setFile(dir.filePath(QStringLiteral("missing.kartovexdb")));
    m.intake().setNoMsg(true);
    ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Error|") + Languages::text(Languages::Cons_Error) + u'|'));
    EXPECT_EQ(m.intake().ThreadIndexMax(), 0);
    EXPECT_EQ(m.intake().ThreadIndexValue(), 0);
    // The quiet run is still asked for: the next rebuild that goes through
    // ends without its message.
    shown.clear();
    m.session().setFile(archivePath);
    ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(MainRebuildTest, TheUpgradesRunEndsSilentlyAndClearsNoMsg)
{
    archive.add(withPages({picture()}));
    m.intake().setNoMsg(true);
    ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(m.intake().ThreadIndexMax(), 0);
    // Quiet once: the next rebuild ends with its message.
    ASSERT_TRUE(m.intake().ThreadDocIndex_Start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ok|") + Languages::text(Languages::Cons_DBIndexTitle) + u'|'
                                 + Languages::text(Languages::Cons_DBIndexOK)});
}

// Ctrl+. cancels the rebuild from any window of the program and goes no
// further; any other key, or Ctrl+. with no rebuild running, goes on to
// the control that has it.
TEST_F(MainRebuildTest, CtrlPeriodCancelsTheRunFromAnyWindowAndIsTaken)
{
    struct KeyCounter : QWidget
    {
        int presses = 0;
        void keyPressEvent(QKeyEvent *event) override
        {
            ++presses;
            event->accept();
        }
    } other;
    const auto press = [&other](Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Period, modifiers);
        QApplication::sendEvent(&other, &key);
        return other.presses;
    };
    EXPECT_EQ(press(Qt::ControlModifier), 1) << "no rebuild runs";

    archive.add(withPages({pdfShowing(QStringLiteral("Un"))}));
    HeldIndexRebuild rebuild(m);
    ASSERT_TRUE(m.intake().ThreadDocIndex_Running());
    EXPECT_EQ(press(Qt::NoModifier), 2);
    EXPECT_TRUE(m.intake().ThreadDocIndex_Running());
    EXPECT_EQ(press(Qt::ControlModifier), 2) << "the cancel key is taken";
    EXPECT_TRUE(waitForEnd()) << "the run was cancelled";
}

TEST_F(IndexRebuildTest, ACancelledRunStillEndsOnTheCallersThreadAndAStoppedOneDoesNot)
{
    for (int i = 0; i < 40; ++i)
        archive.add(withPages({pdfShowing(QStringLiteral("Page"))}));
    QVector<std::optional<IndexRebuild::Rebuilt::Outcome>> ended;
    Qt::HANDLE endedOn = nullptr;
    IndexWorker run([&](const IndexRebuild::Result &result) {
        ended << outcome(result);
        endedOn = QThread::currentThreadId();
    });
    ASSERT_TRUE(run.startRun(archivePath, work.path(), &maximum, &value));
    EXPECT_FALSE(run.startRun(archivePath, work.path(), &maximum, &value)) << "one at a time";
    run.cancel();
    EXPECT_TRUE(run.running()) << "running until its end step ran";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, 20000));
    EXPECT_EQ(ended, QVector<std::optional<IndexRebuild::Rebuilt::Outcome>>{IndexRebuild::Rebuilt::Cancelled});
    EXPECT_EQ(endedOn, QThread::currentThreadId());
    EXPECT_FALSE(QFileInfo::exists(run.workFolder())) << "the run's folder goes with its thread";

    // A new run gets a cancel of its own; stopped, its end step never runs.
    ASSERT_TRUE(run.startRun(archivePath, work.path(), &maximum, &value));
    run.stop();
    EXPECT_FALSE(run.running());
    QTest::qWait(0);
    EXPECT_EQ(ended.size(), 1);
}
