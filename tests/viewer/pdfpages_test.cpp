#include "common/testbytes.h"
#include "deeppng.h"
#include "deeptiff.h"
#include "intake/docfiles.h"
#include "kit/languages.h"
#include "platform/childprogram.h"
#include "viewer/docview.h"
#include "viewer/pdfpages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include <unistd.h>
#include "common/testimages.h"
#include "common/testwait.h"

namespace {

QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestBytes::writeFile(path, bytes));
    return path;
}

bool waitFor(const std::function<bool()> &condition, int ms = 20000) { return QTest::qWaitFor(condition, ms); }

// A PDF of `pages` pages of `width` x `height` points, each with a black
// bar across its top and its foot.
QByteArray pdfOfSize(double width, double height, int pages = 1)
{
    const QByteArray w = QByteArray::number(width, 'f', 3);
    const QByteArray h = QByteArray::number(height, 'f', 3);
    const QByteArray draw = "0 g 0 0 " + w + " 10 re f 0 " + QByteArray::number(height - 10, 'f', 3) + ' ' + w + " 10 re f";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int page = int(objects.size()) + 1;
        kids += QByteArray::number(page) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h + "] /Contents "
                       + QByteArray::number(page + 1) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return TestBytes::pdfOfObjects(objects);
}

// A shell script standing for the drawing program.
QString fakeProgram(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = written(dir, name, "#!/bin/sh\n" + body + '\n');
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

qint64 ownMemory() { return ChildProgram::residentBytes(::getpid()); }

// The part of a fake drawing program that answers each band asked with
// black rows (the file's path, sent without an end of line, runs into the
// first request's word).
const QByteArray kDrawsBlack = "while read -r word a b c d e; do\n"
                               "  case \"$word\" in\n"
                               "    *r) %BEFORE% printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * e * 4)) /dev/zero ;;\n"
                               "  esac\n"
                               "done";

QByteArray drawsBlack(const QByteArray &before = {}) { return QByteArray(kDrawsBlack).replace("%BEFORE%", before); }

// The paint events a widget gets.
struct PaintCount : QObject
{
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

} // namespace

TEST(DocView, DrawsThePagesOfAPdfAsTheyComeIntoViewAndCopiesTheirText)
{
    QTemporaryDir dir;
    const QString pdf = written(dir, QStringLiteral("three.pdf"),
                                TestBytes::pdf({QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")},
                                               {.fontSize = 40}));
    DocView view;
    view.resize(300, 300);
    view.show();
    view.load(pdf);
    ASSERT_TRUE(waitFor([&] { return view.pageCount() == 3; }));
    EXPECT_EQ(view.kind(), DocView::Kind::Pdf);
    EXPECT_EQ(view.currentPage(), 0);
    // The first page's text is drawn at the top of the view.
    EXPECT_TRUE(waitFor([&] { return inked(view.grab().toImage(), QRect(0, 0, 300, 150)); }));

    // Scrolled to the end: the last page is the current one and is drawn.
    auto *column = view.findChild<QAbstractScrollArea *>();
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(waitFor([&] {
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        return view.currentPage() == 2;
    }));
    EXPECT_TRUE(waitFor([&] { return inked(view.grab().toImage(), QRect(0, 0, 300, 300)); }));

    QApplication::clipboard()->clear();
    view.copy();
    EXPECT_TRUE(waitFor([] { return !QApplication::clipboard()->text().isEmpty(); }));
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")) && text.contains(QStringLiteral("Page 3"))) << text.toStdString();
}

// The window and the program agree on every page's pixels at any width:
// the last row of each page is asked at each width, and comes. One program
// per page size, all at once. A width costs a drawing of the whole page:
// every 13th width from 200 to 2,000 and those seen failing.
TEST(PdfPages, EveryPageSizeDrawsAtEveryWidth)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QSizeF points;
    } table[] = {
        {"A4", {595.276, 841.89}},       {"A5", {419.528, 595.276}}, {"Letter", {612, 792}},
        {"A4 landscape", {841.89, 595.276}}, {"odd", {300.123, 477.777}},
    };
    struct Size
    {
        const char *name;
        std::unique_ptr<PdfPages> pages = std::make_unique<PdfPages>();
        int at = 0;
        QList<int> failed = {};
        bool done = false;
    };
    std::vector<Size> sizes;
    for (const auto &entry : table)
        sizes.push_back({entry.name});
    QList<int> widths;
    for (int width = 200; width < 2000; width += 13)
        widths << width;
    widths << 1436 << 1464 << 1510 << 2000;
    const auto ask = [&widths](Size &size) {
        const int width = widths.at(size.at);
        const QSize pixels = size.pages->pixels(0, width);
        size.pages->want({{0, pixels.height() - 1, 1}}, width);
    };
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Size &size = sizes[i];
        PdfPages *pages = size.pages.get();
        QObject::connect(pages, &PdfPages::sized, pages, [&size, ask] { ask(size); });
        QObject::connect(pages, &PdfPages::failed, pages, [&size] { size.done = true; });
        QObject::connect(pages, &PdfPages::overBound, pages, [&size] { size.done = true; });
        QObject::connect(pages, &PdfPages::rendered, pages, [&size, &widths, ask](int, int width, int top, const QImage &image) {
            const QSize pixels = size.pages->pixels(0, width);
            // The foot's bar is black across the page.
            if (width != widths.at(size.at) || top != pixels.height() - 1 || image.size() != QSize(pixels.width(), 1)
                || qGray(image.pixel(pixels.width() / 2, 0)) > 100)
                size.failed << width;
            if (++size.at == widths.size()) {
                size.done = true;
                return;
            }
            ask(size);
        });
        pages->open(written(dir, QStringLiteral("%1.pdf").arg(QLatin1String(size.name)),
                            pdfOfSize(table[i].points.width(), table[i].points.height())));
    }
    EXPECT_TRUE(waitFor([&] { return std::all_of(sizes.begin(), sizes.end(), [](const Size &s) { return s.done; }); },
                        900000));
    for (const Size &size : sizes) {
        EXPECT_EQ(size.at, widths.size()) << size.name << ": stopped at " << widths.value(size.at);
        EXPECT_TRUE(size.failed.isEmpty()) << size.name << ": " << size.failed.size() << " widths failed, the first "
                                           << (size.failed.isEmpty() ? 0 : size.failed.first());
    }
}

TEST(DocView, ClearingWhileAPageIsDrawnNeverWaitsForTheDrawing)
{
    QTemporaryDir dir;
    // Bounds far above what the test lets the drawing reach.
    PdfPagesLimits limits;
    limits.residentBytes = qint64(1) << 30;
    limits.answerMs = 600000;
    DocView view(nullptr, limits);
    view.resize(300, 300);
    view.show();
    view.load(written(dir, QStringLiteral("bomb.pdf"), TestBytes::pdfBomb(7)));
    ASSERT_TRUE(waitFor([&] { return view.pageCount() == 1; }));
    view.grab();   // the page in view is asked of the program
    const QList<QProcess *> running = view.findChildren<QProcess *>();
    ASSERT_EQ(running.size(), 1);
    const qint64 pid = running.first()->processId();

    view.clear();
    // The call came back while the program was still drawing (its process
    // is still there to be reaped): nothing waited for the PDF library.
    EXPECT_EQ(view.kind(), DocView::Kind::Blank);
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    EXPECT_TRUE(waitFor([&] { return view.findChildren<QProcess *>().isEmpty(); })) << "ended and let go";
    EXPECT_FALSE(view.overBound());
}

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// The view ends while its program draws: the window's thread goes on at
// once, the program is killed and let go, nothing waits for it.
TEST(DocView, DestroyedWhileAPageIsDrawnLetsTheProgramGoWithoutWaiting)
{
    QTemporaryDir dir;
    PdfPagesLimits limits;
    limits.answerMs = 600000;
    auto *view = new DocView(nullptr, limits);
    view->resize(300, 300);
    view->show();
    view->load(written(dir, QStringLiteral("bomb.pdf"), TestBytes::pdfBomb(7)));
    ASSERT_TRUE(waitFor([&] { return view->pageCount() == 1; }));
    view->grab();
    const QList<QProcess *> running = view->findChildren<QProcess *>();
    ASSERT_EQ(running.size(), 1);
    const QPointer<QProcess> process = running.first();
    const qint64 pid = process->processId();

    g_warnings.clear();
    g_previousHandler = qInstallMessageHandler(keepWarnings);
    delete view;
    // Still there to be reaped: the destruction did not wait for its end.
    const bool notWaitedFor = QFile::exists(QStringLiteral("/proc/%1").arg(pid));
    // The window's thread answers: the process's end arrives and lets it go.
    const bool letGo = waitFor([&] { return process.isNull(); });
    qInstallMessageHandler(g_previousHandler);
    EXPECT_TRUE(notWaitedFor);
    EXPECT_TRUE(letGo);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid))) << "reaped";
    EXPECT_TRUE(g_warnings.filter(QStringLiteral("Destroyed while process")).isEmpty()) << g_warnings.join(u'\n').toStdString();
}

// Each file that cannot be shown: the placeholder and the sentence of its
// own reason; only the file over the bounds is marked so.
TEST(DocView, EveryFileThatCannotBeShownSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray good = pdfOfSize(419.528, 595.276);
    QByteArray locked = TestBytes::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                                 "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\x5a').toHex()
                                                     + "> /U <" + QByteArray(32, '\x5a').toHex() + "> /P -44 >>"},
                                                "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]");
    const QByteArray noPages = TestBytes::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
    PdfPagesLimits noProgram;
    noProgram.program = dir.filePath(QStringLiteral("none"));
    PdfPagesLimits low;
    low.residentBytes = qint64(128) << 20;
    const struct {
        const char *why;
        QByteArray bytes;
        PdfPagesLimits limits;
        Languages::Text words;
    } cases[] = {
        {"locked", locked, {}, DocView::Cons_PdfLocked},
        {"truncated", good.left(good.size() / 2), {}, DocView::Cons_PdfDamaged},
        {"damaged", "%PDF-1.4\nnothing more", {}, DocView::Cons_PdfDamaged},
        {"empty", {}, {}, DocView::Cons_FileEmpty},
        {"not a PDF", "a letter", {}, DocView::Cons_PdfDamaged},
        {"no pages", noPages, {}, DocView::Cons_PdfNoPages},
        {"no program", good, noProgram, DocView::Cons_NoPdfProgram},
        {"a page of hours and gigabytes", TestBytes::pdfBomb(6), low, DocView::Cons_PageOverBound},
    };
    int n = 0;
    for (const auto &c : cases) {
        DocView view(nullptr, c.limits);
        view.resize(300, 300);
        view.show();
        const QString path = written(dir, QStringLiteral("file%1.pdf").arg(++n), c.bytes);
        view.load(path);
        EXPECT_TRUE(waitFor([&] {
            view.grab();
            return !view.notice().isEmpty();
        })) << c.why;
        EXPECT_EQ(view.notice(), Languages::text(c.words)) << c.why;
        EXPECT_FALSE(view.picture().isNull()) << c.why << ": the placeholder";
        EXPECT_EQ(DocFiles::isOverBound(path), c.words.key == DocView::Cons_PageOverBound.key) << c.why;
    }
}

// A scan of 16 bits a channel, in colour or in grey with transparency,
// decodes whole to twice the memory of an ordinary one: the view reads it
// at the size it shows it, within its bound of memory, and shows it, also
// a scan that decoded whole would go over that bound.
TEST(DocView, APictureOfSixteenBitsAChannelIsShownWithinTheBound)
{
    QTemporaryDir dir;
    const qint64 bound = DocView::PictureBytes;
    const QSize size(1200, 1600);
    // Over the bound decoded whole at 8 bytes a pixel, within it at 4.
    const QSize large(4000, 5336);
    ASSERT_GT(qint64(large.width()) * large.height() * 8, bound);
    const QColor red(200, 30, 30), blue(30, 30, 200), dark(40, 40, 40), clear(0, 0, 0, 0);
    const struct { const char *why; std::function<QString()> write; QColor left, right; } cases[] = {
        {"48-bit colour PNG",
         [&] { return written(dir, QStringLiteral("colour.png"), DeepPng::halves(DeepPng::Kind::Rgb48, size, red, blue)); },
         red, blue},
        {"16-bit grey PNG with transparency",
         [&] {
             return written(dir, QStringLiteral("grey.png"), DeepPng::halves(DeepPng::Kind::GreyAlpha32, size, dark, clear));
         },
         dark, clear},
        {"48-bit colour TIFF",
         [&] {
             const QString path = dir.filePath(QStringLiteral("colour.tif"));
             return DeepTiff::write(path, DeepTiff::Kind::Rgb48, size, red, blue) ? path : QString();
         },
         red, blue},
        {"16-bit grey TIFF with transparency",
         [&] {
             const QString path = dir.filePath(QStringLiteral("grey.tif"));
             return DeepTiff::write(path, DeepTiff::Kind::GreyAlpha32, size, dark, clear) ? path : QString();
         },
         dark, clear},
        {"48-bit colour TIFF over the bound decoded whole",
         [&] {
             const QString path = dir.filePath(QStringLiteral("large.tif"));
             return DeepTiff::write(path, DeepTiff::Kind::Rgb48, large, red, blue) ? path : QString();
         },
         red, blue},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = c.write();
        ASSERT_FALSE(path.isEmpty());
        DocView view;
        view.resize(300, 400);
        view.show();
        view.load(path);
        ASSERT_TRUE(waitFor([&] { return !view.notice().isEmpty() || !view.picture().isNull(); }));
        EXPECT_EQ(view.notice(), QString());
        const QImage shown = view.picture();
        EXPECT_LE(shown.sizeInBytes(), bound);
        EXPECT_GE(shown.height(), 400) << "drawn at least at the view's size";
        EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 2).rgba(), c.left.rgba());
        EXPECT_EQ(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2).alpha(), c.right.alpha());
    }
}

// Fake drawing programs that break the protocol: each ends in the
// placeholder and words, and costs the window's process nothing lasting.
TEST(PdfPages, ProgramsOutOfTheirProtocolEndInThePlaceholder)
{
    QTemporaryDir dir;
    const QByteArray sized = "printf 'n 1\\ns 0 200 300\\n'; read request; read request; ";
    const struct {
        const char *why;
        QByteArray body;
        Languages::Text words;
    } cases[] = {
        {"no line end", "exec tr '\\0' x < /dev/zero", DocView::Cons_PdfProgramBroken},
        {"a count of pages past the cap", "printf 'n 999999999999\\n'; exec sleep 60", DocView::Cons_PdfProgramBroken},
        {"too many pages", "printf 'n 2000000\\n'; exec sleep 60", DocView::Cons_PageOverBound},
        {"a band of a huge count", sized + "printf 'p 0 0 100000000 100000000\\n'; exec sleep 60", DocView::Cons_PdfProgramBroken},
        {"an endless stream", sized + "exec cat /dev/zero", DocView::Cons_PdfProgramBroken},
        {"a trickle never done", sized + "while :; do printf 'p'; sleep 0.2; done", DocView::Cons_PageOverBound},
        {"a flood of error output", "exec cat /dev/zero >&2", DocView::Cons_PageOverBound},
        {"nonsense", "echo 'hello there'; exec sleep 60", DocView::Cons_PdfProgramBroken},
        {"an end at once", "exit 0", DocView::Cons_PdfProgramEnded},
    };
    // The first view's own costs (fonts, the placeholder) come before.
    {
        DocView warm;
        warm.resize(300, 300);
        warm.show();
        warm.load(written(dir, QStringLiteral("empty.pdf"), {}));
        warm.grab();
    }
    const qint64 before = ownMemory();
    int n = 0;
    for (const auto &c : cases) {
        PdfPagesLimits limits;
        limits.answerMs = 1500;
        limits.program = fakeProgram(dir, QStringLiteral("fake%1").arg(++n), c.body);
        DocView view(nullptr, limits);
        view.resize(300, 300);
        view.show();
        // A file of its own: one over the bounds is not read again.
        view.load(written(dir, QStringLiteral("letter%1.pdf").arg(n), pdfOfSize(200, 300)));
        EXPECT_TRUE(waitFor([&] {
            view.grab();
            return !view.notice().isEmpty();
        })) << c.why;
        EXPECT_EQ(view.notice(), Languages::text(c.words)) << c.why;
    }
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer keeps freed blocks aside (its quarantine): this process's
    // memory is measured in the plain build only.
    const qint64 after = ownMemory();
    EXPECT_LT(after - before, qint64(20) << 20) << "from " << before << " to " << after;
#else
    (void)before;
#endif
}

// A program killed while it owed nothing is started again at the next
// need; the file is not taken for one over the bounds.
TEST(DocView, AProgramEndedWhileIdleIsStartedAgain)
{
    QTemporaryDir dir;
    const QString pdf = written(dir, QStringLiteral("two.pdf"), pdfOfSize(200, 300, 2));
    DocView view;
    view.resize(300, 300);
    view.show();
    auto *pages = view.findChild<PdfPages *>();
    ASSERT_NE(pages, nullptr);
    QSignalSpy rendered(pages, &PdfPages::rendered);
    view.load(pdf);
    ASSERT_TRUE(waitFor([&] {
        view.grab();
        return !rendered.isEmpty() && pages->sizesKnown() == 2;
    }));
    // Every band in view drawn: the program owes nothing.
    ASSERT_TRUE(waitFor([&] {
        view.grab();
        return !pages->owing();
    }));
    QProcess *process = pages->findChild<QProcess *>();
    ASSERT_NE(process, nullptr);
    ::kill(pid_t(process->processId()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return pages->findChild<QProcess *>() == nullptr; }));
    rendered.clear();
    view.resize(400, 300);   // a new width: the pages are asked again
    EXPECT_TRUE(waitFor([&] {
        view.grab();
        return !rendered.isEmpty();
    }));
    EXPECT_TRUE(view.notice().isEmpty());
    EXPECT_FALSE(view.overBound());
    EXPECT_FALSE(DocFiles::isOverBound(pdf));
}

// Receipt pages of 80 mm x 1 m at a width of 1,500: scrolled from top to
// bottom, the bands the view holds stay within their bound, though the
// bands drawn are many times more.
TEST(DocView, TallPagesAreHeldWithinTheBound)
{
    QTemporaryDir dir;
    const QString pdf = written(dir, QStringLiteral("receipts.pdf"), pdfOfSize(226.772, 2834.646, 2));
    // A whole receipt page drawn at once may take a while on a busy machine.
    PdfPagesLimits limits;
    limits.answerMs = 600000;
    DocView view(nullptr, limits);
    view.resize(1500, 900);
    view.show();
    auto *pages = view.findChild<PdfPages *>();
    int bands = 0;
    qint64 drawnBytes = 0;
    QObject::connect(pages, &PdfPages::rendered, [&](int, int, int, const QImage &image) {
        ++bands;
        drawnBytes += image.sizeInBytes();
    });
    view.load(pdf);
    ASSERT_TRUE(waitFor([&] { return pages->sizesKnown() == 2; }));
    auto *column = view.findChild<QAbstractScrollArea *>();
    QScrollBar *bar = column->verticalScrollBar();
    qint64 most = 0;
    for (int at = 0; at <= bar->maximum(); at += bar->pageStep()) {
        bar->setValue(at);
        const int count = bands;
        view.grab();
        // A band is megabytes through a pipe of 64 KB: the loop turns
        // without a pause between its reads.
        ASSERT_TRUE(TestWait::until([&] { return bands > count; }, 600000)) << "at " << at;
        most = std::max(most, view.heldBytes());
    }
    EXPECT_GT(drawnBytes, 2 * DocView::HeldBytes) << "the file's bands are far more than the bound";
    EXPECT_LE(most, DocView::HeldBytes);
    EXPECT_GT(most, DocView::HeldBytes / 2);
}

// A text that takes longer than its own limit fails the copy only, with
// words: the pages stay, and the file is not taken for one over the bounds.
TEST(DocView, ATextOverItsLimitFailsOnlyTheCopy)
{
    QTemporaryDir dir;
    PdfPagesLimits limits;
    limits.textMs = 500;
    // Draws every band black at once; never answers the text.
    limits.program = fakeProgram(dir, QStringLiteral("slowtext"),
                                 "printf 'n 1\\ns 0 200 300\\n'\n"
                                 "while read -r word a b c d e; do\n"
                                 "  case \"$word\" in\n"
                                 "    *r) printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * e * 4)) /dev/zero ;;\n"
                                 "    *t) exec sleep 60 ;;\n"
                                 "  esac\n"
                                 "done");
    const QString pdf = written(dir, QStringLiteral("slow.pdf"), pdfOfSize(200, 300));
    DocView view(nullptr, limits);
    view.resize(300, 300);
    view.show();
    auto *pages = view.findChild<PdfPages *>();
    QSignalSpy rendered(pages, &PdfPages::rendered);
    QSignalSpy failed(&view, &DocView::copyFailed);
    view.load(pdf);
    ASSERT_TRUE(waitFor([&] {
        view.grab();
        return !rendered.isEmpty();
    }));
    view.copy();
    ASSERT_TRUE(waitFor([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed.first().first().toString(), Languages::text(DocView::Cons_CopyFailed));
    EXPECT_TRUE(view.notice().isEmpty());
    EXPECT_FALSE(view.overBound());
    EXPECT_FALSE(DocFiles::isOverBound(pdf));
    // The pages are still drawn, by the program started again.
    rendered.clear();
    view.resize(400, 300);
    EXPECT_TRUE(waitFor([&] {
        view.grab();
        return !rendered.isEmpty();
    }));
    EXPECT_EQ(view.kind(), DocView::Kind::Pdf);
}

// The program ended while it drew a page. Ended from outside (a kill, a
// session's end) it is started again once and the page is drawn; ended so
// again, the view says the program stopped; neither marks the file. An end
// of its own (its memory cap aborts it) is the page's: the file is marked,
// and the host told of it once, not at the next showing.
TEST(DocView, AProgramEndedWhileItDrawsIsStartedAgainUnlessItReachedItsOwnBound)
{
    QTemporaryDir dir;
    const struct {
        const char *why;
        const char *signal;
        bool once;
        Languages::Text words; // none when the page is drawn
        bool marked;
    } cases[] = {
        {"killed once", "KILL", true, {}, false},
        {"terminated once", "TERM", true, {}, false},
        {"killed each time", "KILL", false, DocView::Cons_PdfProgramEnded, false},
        {"aborted at its memory cap", "ABRT", false, DocView::Cons_PageOverBound, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QByteArray marker = dir.filePath(QStringLiteral("ended%1").arg(++n)).toUtf8();
        const QByteArray end = "kill -" + QByteArray(c.signal) + " $$;";
        const QByteArray before = c.once ? "if [ ! -e " + marker + " ]; then : > " + marker + "; " + end + " fi;" : end;
        PdfPagesLimits limits;
        limits.program = fakeProgram(dir, QStringLiteral("ends%1").arg(n), "printf 'n 1\\ns 0 200 300\\n'\n" + drawsBlack(before));
        const QString pdf = written(dir, QStringLiteral("page%1.pdf").arg(n), pdfOfSize(200, 300));
        DocView view(nullptr, limits);
        view.resize(300, 300);
        view.show();
        auto *pages = view.findChild<PdfPages *>();
        QSignalSpy rendered(pages, &PdfPages::rendered);
        QSignalSpy told(&view, &DocView::pagesOverBound);
        view.load(pdf);
        ASSERT_TRUE(waitFor([&] {
            view.grab();
            return !rendered.isEmpty() || !view.notice().isEmpty();
        }));
        EXPECT_EQ(view.notice(), c.words.key.isEmpty() ? QString() : Languages::text(c.words));
        EXPECT_EQ(rendered.isEmpty(), !c.words.key.isEmpty());
        EXPECT_EQ(DocFiles::isOverBound(pdf), c.marked);
        EXPECT_EQ(view.overBound(), c.marked);

        // Shown again: the same, and the host is not told again.
        view.load(pdf);
        EXPECT_TRUE(waitFor([&] {
            view.grab();
            return rendered.size() > 1 || !view.notice().isEmpty();
        }));
        EXPECT_EQ(view.notice(), c.words.key.isEmpty() ? QString() : Languages::text(c.words));
        EXPECT_EQ(told.size(), c.marked ? 1 : 0);
    }
}

// A long document whose sizes come in many batches over more time than one
// answer may take: each batch is laid out by itself (the layout work is
// the page count, not the page count times the batches), and the file is
// taken whole.
TEST(DocView, ALongDocumentsSizesAreLaidOutAsTheyComeHoweverLongTheyTake)
{
    QTemporaryDir dir;
    constexpr int Batches = 16;
    constexpr int PerBatch = 100;
    constexpr int Pages = Batches * PerBatch;
    PdfPagesLimits limits;
    limits.answerMs = 1500;
    // The sizes a batch at a time, 0.2 s apart (3 s in all).
    const QByteArray body = "printf 'n " + QByteArray::number(Pages) + "\\n'\n"
                            "i=0; while [ $i -lt " + QByteArray::number(Pages) + " ]; do\n"
                            "  [ $i != 0 ] && [ $((i % " + QByteArray::number(PerBatch) + ")) = 0 ] && sleep 0.2\n"
                            "  printf 's %d 200 %d\\n' $i $((300 + i % 7)); i=$((i + 1))\n"
                            "done\n" + drawsBlack();
    limits.program = fakeProgram(dir, QStringLiteral("long"), body);
    DocView view(nullptr, limits);
    view.resize(300, 300);
    auto *pages = view.findChild<PdfPages *>();
    int batches = 0;
    QObject::connect(pages, &PdfPages::sized, [&] { ++batches; });
    view.load(written(dir, QStringLiteral("long.pdf"), pdfOfSize(200, 300)));
    ASSERT_TRUE(waitFor([&] { return pages->sizesKnown() == Pages || !view.notice().isEmpty(); }, 120000));
    EXPECT_TRUE(view.notice().isEmpty()) << view.notice().toStdString();
    EXPECT_FALSE(view.overBound());
    EXPECT_EQ(view.pageCount(), Pages);
    EXPECT_GE(batches, Batches);
    EXPECT_LE(view.layoutWork(), 2 * Pages) << batches << " batches";
}

// A long document's sizes that arrived all at once are taken a batch a turn
// of the event loop, never all in one: the program sends the count and
// 2,000 sizes, and the window's thread reads them only once they are all
// waiting.
TEST(PdfPages, SizesThatArriveAllAtOnceAreTakenABatchATurn)
{
    QTemporaryDir dir;
    constexpr int Pages = 2000;
    const QString sent = dir.filePath(QStringLiteral("sent"));
    PdfPagesLimits limits;
    limits.program = fakeProgram(dir, QStringLiteral("all"),
                                 "i=0; { printf 'n " + QByteArray::number(Pages) + "\\n'\n"
                                 "while [ $i -lt " + QByteArray::number(Pages) + " ]; do printf 's %d 595 842\\n' $i; i=$((i + 1)); done; }\n"
                                 ": > '" + sent.toUtf8() + "'\n" + drawsBlack());
    PdfPages pages(nullptr, limits);
    int known = 0, most = 0;
    QObject::connect(&pages, &PdfPages::sized, [&](int now) {
        most = std::max(most, now - known);
        known = now;
    });
    pages.open(written(dir, QStringLiteral("long.pdf"), pdfOfSize(200, 300)));
    // Everything is written (within the pipe's size) before the window's
    // thread reads any of it.
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(sent) && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(QFile::exists(sent));
    ASSERT_TRUE(waitFor([&] {
        return pages.sizesKnown() == Pages
               || (pages.state() != PdfPages::State::Opening && pages.state() != PdfPages::State::Open);
    }));
    EXPECT_EQ(pages.state(), PdfPages::State::Open);
    EXPECT_EQ(pages.sizesKnown(), Pages);
    EXPECT_LE(most, PdfPages::SizesPerTurn);
    EXPECT_EQ(pages.pageSize(Pages - 1), QSizeF(595, 842));
}

// A long document's first page is drawn and shown while the sizes of the
// later pages are still to come (the program holds them back until it was
// asked for a band), and those sizes, of pages below the view, do not draw
// the view again batch after batch (the program sends each batch when the
// test lets it).
TEST(DocView, ALongDocumentsFirstPageShowsBeforeTheLaterSizesArrive)
{
    QTemporaryDir dir;
    constexpr int Batches = 10;
    constexpr int PerBatch = 100;
    constexpr int Pages = Batches * PerBatch;
    const QByteArray batch = "j=$((i + " + QByteArray::number(PerBatch) + "))\n"
                             "while [ $i -lt $j ]; do printf 's %d 200 300\\n' $i; i=$((i + 1)); done\n";
    const QByteArray body = "printf 'n " + QByteArray::number(Pages) + "\\n'\n"
                            "i=0\n" + batch +
                            "read -r open\n"
                            "read -r word a b c d e\n"
                            "printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * e * 4)) /dev/zero\n"
                            "n=1; while [ $n -lt " + QByteArray::number(Batches) + " ]; do\n"
                            "  while [ ! -e '" + dir.filePath(QStringLiteral("go")).toUtf8() + "'$n ]; do sleep 0.01; done\n"
                            "  " + batch + "  n=$((n + 1))\n"
                            "done\n" + drawsBlack();
    PdfPagesLimits limits;
    limits.answerMs = 10000;
    limits.program = fakeProgram(dir, QStringLiteral("first"), body);
    DocView view(nullptr, limits);
    view.resize(300, 300);
    view.show();
    auto *pages = view.findChild<PdfPages *>();
    int knownWhenDrawn = -1;
    QObject::connect(pages, &PdfPages::rendered, [&] {
        if (knownWhenDrawn < 0)
            knownWhenDrawn = pages->sizesKnown();
    });
    view.load(written(dir, QStringLiteral("long.pdf"), pdfOfSize(200, 300)));
    ASSERT_TRUE(waitFor([&] {
        view.grab();
        return knownWhenDrawn >= 0 || !view.notice().isEmpty();
    }));
    EXPECT_TRUE(view.notice().isEmpty()) << view.notice().toStdString();
    EXPECT_EQ(knownWhenDrawn, PerBatch);
    EXPECT_EQ(view.pageCount(), Pages);
    EXPECT_EQ(view.currentPage(), 0);
    // The first page is shown drawn: the band's black over its white.
    EXPECT_TRUE(inked(view.grab().toImage(), QRect(20, 20, 260, 260)));

    QApplication::processEvents();
    PaintCount painted(view.findChild<QAbstractScrollArea *>()->viewport());
    for (int n = 1; n < Batches; ++n) {
        ASSERT_TRUE(TestBytes::writeFile(dir.filePath(QStringLiteral("go%1").arg(n)), {}));
        ASSERT_TRUE(waitFor([&] { return pages->sizesKnown() == (n + 1) * PerBatch || !view.notice().isEmpty(); }));
        // Any drawing the batch asked for is done before the next comes.
        QApplication::processEvents();
    }
    EXPECT_TRUE(view.notice().isEmpty()) << view.notice().toStdString();
    EXPECT_EQ(pages->sizesKnown(), Pages);
    EXPECT_FALSE(view.overBound());
    EXPECT_LE(painted.count, 1) << "drawn again " << painted.count << " times for " << Batches - 1 << " batches";
    EXPECT_TRUE(inked(view.grab().toImage(), QRect(20, 20, 260, 260)));
}

// A band's rows are taken as they arrive: its black half comes, then the
// program waits for the test's word before it sends the white half; the
// first half is taken meanwhile, and the band comes whole and right.
TEST(PdfPages, ABandsRowsAreTakenAsTheyArrive)
{
    QTemporaryDir dir;
    const QByteArray go = dir.filePath(QStringLiteral("go")).toUtf8();
    PdfPagesLimits limits;
    limits.program = fakeProgram(dir, QStringLiteral("halves"),
                                 "printf 'n 1\\ns 0 200 300\\n'\n"
                                 "read -r open\n"
                                 "read -r word a b c d e\n"
                                 "printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * (e / 2) * 4)) /dev/zero\n"
                                 "while [ ! -e '" + go + "' ]; do sleep 0.01; done\n"
                                 "head -c $((b * (e - e / 2) * 4)) /dev/zero | tr '\\0' '\\377'\n" + drawsBlack());
    PdfPages pages(nullptr, limits);
    QSignalSpy rendered(&pages, &PdfPages::rendered);
    constexpr int Width = 300;
    QObject::connect(&pages, &PdfPages::sized, [&] { pages.want({{0, 0, pages.pixels(0, Width).height()}}, Width); });
    pages.open(written(dir, QStringLiteral("page.pdf"), pdfOfSize(200, 300)));
    ASSERT_TRUE(waitFor([&] { return pages.sizesKnown() == 1 || pages.state() != PdfPages::State::Opening; }));
    const int rows = pages.pixels(0, Width).height();
    ASSERT_EQ(rows, 450);
    EXPECT_TRUE(waitFor([&] { return pages.bandRowsArrived() == rows / 2; }));
    EXPECT_TRUE(rendered.isEmpty());

    ASSERT_TRUE(TestBytes::writeFile(QString::fromUtf8(go), {}));
    ASSERT_TRUE(waitFor([&] { return !rendered.isEmpty(); }));
    const QImage image = rendered.first().at(3).value<QImage>();
    EXPECT_EQ(image.size(), QSize(Width, rows));
    // The first half black, the second white, each row where it belongs.
    EXPECT_EQ(qGray(image.pixel(Width / 2, 0)), 0);
    EXPECT_EQ(qGray(image.pixel(Width / 2, rows / 2 - 1)), 0);
    EXPECT_EQ(qGray(image.pixel(Width / 2, rows / 2)), 255);
    EXPECT_EQ(qGray(image.pixel(Width - 1, rows - 1)), 255);
    EXPECT_EQ(pages.state(), PdfPages::State::Open);
}

// Sizes no page has (1e300 by 1e-300 points and the other way round) get a
// bounded place with the placeholder and words; the sound pages after them
// are drawn.
TEST(DocView, PagesOfImpossibleSizesSayItAndThePagesAfterThemShow)
{
    QTemporaryDir dir;
    PdfPagesLimits limits;
    limits.program = fakeProgram(dir, QStringLiteral("odd"),
                                 "printf 'n 3\\ns 0 1e300 1e-300\\ns 1 1e-300 1e300\\ns 2 200 300\\n'\n" + drawsBlack());
    DocView view(nullptr, limits);
    view.resize(300, 300);
    view.show();
    auto *pages = view.findChild<PdfPages *>();
    QSignalSpy rendered(pages, &PdfPages::rendered);
    view.load(written(dir, QStringLiteral("odd.pdf"), pdfOfSize(200, 300)));
    ASSERT_TRUE(waitFor([&] { return pages->sizesKnown() == 3; }));
    EXPECT_TRUE(pages->pixels(0, 288).isEmpty());
    EXPECT_TRUE(pages->pixels(1, 288).isEmpty());

    // The first page is as wide as it is tall, with words on it.
    const QImage first = view.grab().toImage();
    EXPECT_TRUE(inked(first, QRect(20, 160, 260, 120))) << "the words";
    auto *column = view.findChild<QAbstractScrollArea *>();
    QScrollBar *bar = column->verticalScrollBar();
    EXPECT_LT(bar->maximum(), 3 * 300 + 432) << "each odd page takes a page's room, no more";

    ASSERT_TRUE(waitFor([&] {
        bar->setValue(bar->maximum());
        view.grab();
        return view.currentPage() == 2 && !rendered.isEmpty();
    }));
    for (const QList<QVariant> &band : std::as_const(rendered))
        EXPECT_EQ(band.at(0).toInt(), 2) << "only the sound page is drawn";
    EXPECT_TRUE(view.notice().isEmpty());
    // The sound page is drawn where it shows: black bands over its white.
    const QImage last = view.grab().toImage();
    EXPECT_TRUE(inked(last, QRect(100, 250, 100, 40)));
}

namespace {

// A drawing program that notes each of its starts (and its process) in
// `log`, then waits for its file as the real one does.
QString notedProgram(const QTemporaryDir &dir, const QString &log)
{
    return fakeProgram(dir, QStringLiteral("noted"),
                       "echo $$ >> '" + log.toUtf8() + "'\n"
                       "read -r open\n"
                       "printf 'n 1\\ns 0 200 300\\n'\n" + drawsBlack());
}

QStringList lines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// Opens `file` and asks for its first page whole at 100 pixels: true once
// it came.
bool firstPageDrawn(PdfPages &pages, const QString &file)
{
    bool drawn = false;
    const QMetaObject::Connection asked = QObject::connect(&pages, &PdfPages::sized, [&pages] {
        pages.want({{0, 0, pages.pixels(0, 100).height()}}, 100);
    });
    const QMetaObject::Connection came = QObject::connect(&pages, &PdfPages::rendered, [&drawn] { drawn = true; });
    pages.open(file);
    const bool done = waitFor([&] { return drawn || (pages.state() != PdfPages::State::Open && pages.state() != PdfPages::State::Opening); });
    QObject::disconnect(asked);
    QObject::disconnect(came);
    return done && drawn;
}

} // namespace

// The program started ahead takes the next file (no start at the click),
// and once that file's first band came another is started for the file
// after it.
TEST(PdfPages, AProgramStartedAheadTakesTheNextFileAndAnotherFollows)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("starts"));
    PdfPagesLimits limits;
    limits.program = notedProgram(dir, log);
    PdfPages pages(nullptr, limits);
    pages.startAhead();
    ASSERT_TRUE(waitFor([&] { return pages.aheadReady() && lines(log).size() == 1; }));

    ASSERT_TRUE(firstPageDrawn(pages, written(dir, QStringLiteral("a.pdf"), pdfOfSize(200, 300))));
    EXPECT_EQ(lines(log).size(), 1) << "the file went to a program started for it";
    EXPECT_TRUE(waitFor([&] { return pages.aheadReady() && lines(log).size() == 2; }));
    EXPECT_EQ(pages.state(), PdfPages::State::Open);

    // The next file goes to that one, the one before ended.
    ASSERT_TRUE(firstPageDrawn(pages, written(dir, QStringLiteral("b.pdf"), pdfOfSize(200, 300))));
    EXPECT_TRUE(waitFor([&] { return lines(log).size() == 3; }));
    EXPECT_EQ(pages.failure(), PdfPages::Failure::None);
}

// A program started ahead that ends while it waits (killed, or crashed)
// is let go without a word: the next file starts its own and is shown,
// marked over no bound.
TEST(PdfPages, AProgramStartedAheadThatEndedWhileWaitingIsReplacedWithoutAWord)
{
    for (const int signal : {SIGKILL, SIGSEGV}) {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("starts"));
        PdfPagesLimits limits;
        limits.program = notedProgram(dir, log);
        PdfPages pages(nullptr, limits);
        QSignalSpy failed(&pages, &PdfPages::failed);
        QSignalSpy overBound(&pages, &PdfPages::overBound);
        pages.startAhead();
        ASSERT_TRUE(waitFor([&] { return pages.aheadReady() && lines(log).size() == 1; })) << signal;
        ASSERT_EQ(::kill(lines(log).first().toInt(), signal), 0);
        ASSERT_TRUE(waitFor([&] { return !pages.aheadReady(); })) << signal;

        const QString file = written(dir, QStringLiteral("a.pdf"), pdfOfSize(200, 300));
        EXPECT_TRUE(firstPageDrawn(pages, file)) << signal;
        EXPECT_EQ(lines(log).size(), 2) << signal;
        EXPECT_EQ(pages.state(), PdfPages::State::Open) << signal;
        EXPECT_EQ(failed.count() + overBound.count(), 0) << signal;
        EXPECT_FALSE(DocFiles::isOverBound(file)) << signal;
    }
}

// The program's bands are the library's drawing put on white as the
// window's painter would put it, its edges' partly covered pixels too
// (each channel within one step of rounding), and the page's foot, asked
// alone after its top, comes from the same drawing: at a small width, and
// at a large one whose bands go out in many parts of rows.
TEST(PdfPages, TheProgramsBandsAreThePageOnWhite)
{
    QTemporaryDir dir;
    const QByteArray draw = "1 0 0 rg 10.3 20.6 80.45 30.2 re f 0 0.5 1 rg 30.7 60.2 m 90.1 190.9 l 12.2 180.3 l f "
                            "0 g BT /F1 14 Tf 12.5 250.5 Td (Garage Dupont) Tj ET";
    const QByteArray pdf = TestBytes::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
    });
    const QString file = written(dir, QStringLiteral("colours.pdf"), pdf);
    QPdfDocument document;
    ASSERT_EQ(document.load(file), QPdfDocument::Error::None);
    const struct {
        QSize size;
        int split; // the first band's rows
    } cases[] = {
        {{333, 500}, 200},
        // 12 MB in the first band: a dozen parts, each ending amid the rows.
        {{2000, 3000}, 1500},
    };
    for (const auto &c : cases) {
        const QSize size = c.size;
        SCOPED_TRACE(size.width());
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, document.render(0, size));
        }

        PdfPages pages;
        QImage got(size, QImage::Format_RGB32);
        got.fill(Qt::black);
        int bands = 0;
        QObject::connect(&pages, &PdfPages::rendered, [&](int, int, int top, const QImage &band) {
            ++bands;
            QPainter(&got).drawImage(0, top, band);
        });
        QObject::connect(&pages, &PdfPages::sized, [&] {
            ASSERT_EQ(pages.pixels(0, size.width()), size);
            pages.want({{0, 0, c.split}}, size.width());
        });
        pages.open(file);
        ASSERT_TRUE(waitFor([&] { return bands == 1 || pages.state() == PdfPages::State::Failed; }));
        pages.want({{0, c.split, size.height() - c.split}}, size.width());
        ASSERT_TRUE(waitFor([&] { return bands == 2 || pages.state() == PdfPages::State::Failed; }));

        const QImage drawing = document.render(0, size);
        int partly = 0, worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto *want = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
            const auto *have = reinterpret_cast<const QRgb *>(got.constScanLine(y));
            const auto *library = reinterpret_cast<const QRgb *>(drawing.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = want[x], b = have[x];
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                partly += qAlpha(library[x]) > 0 && qAlpha(library[x]) < 255;
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_GT(partly, 100) << "the page has edges partly covered";
    }
}

namespace {

// The minor faults of process `pid` so far: the pages of memory it touched
// first after the system handed them over; -1 when they cannot be read.
qint64 minorFaults(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: the state, then six fields, then minflt.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields.at(7).toLongLong() : -1;
}

// The share of the pixels of `area` that are not white.
double inkedShare(const QImage &image, const QRect &area)
{
    qint64 inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            inked += qGray(image.pixel(x, y)) < 250;
    return double(inked) / (qint64(area.width()) * area.height());
}

} // namespace

// A plan of 200,000 line segments on one page, which pdftoppm draws in about
// a second, is drawn within the view's own bounds and shown, not taken for a
// page over them: the memory the PDF library empties after each path stays
// with the program, instead of going back to the system to be faulted in
// again at the next path (millions of faults, ten times the drawing's own
// time). A page truly over the bounds, hours of drawing, still gets the
// placeholder (its deadline cut to 4 s so the test does not wait the
// view's 20: hours are over either).
TEST(DocView, APlanOfManyPathsIsDrawnWithinTheBoundsAndAPageOverThemIsNot)
{
    constexpr int Segments = 200000;
    QTemporaryDir dir;
    PdfPagesLimits sooner;
    sooner.answerMs = 4000;
    const struct {
        const char *why;
        QByteArray bytes;
        PdfPagesLimits limits;
        bool drawn;
    } cases[] = {
        {"a plan of 200,000 segments", TestBytes::pdfOfSegments(Segments), {}, true},
        {"a page of hours of drawing", TestBytes::pdfBomb(7), sooner, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = written(dir, QStringLiteral("page%1.pdf").arg(++n), c.bytes);
        DocView view(nullptr, c.limits);
        view.resize(800, 1000);
        view.show();
        auto *pages = view.findChild<PdfPages *>();
        QSignalSpy rendered(pages, &PdfPages::rendered);
        view.load(path);
        // Longer than the view's deadline of an answer.
        ASSERT_TRUE(waitFor(
            [&] {
                view.grab();
                return !rendered.isEmpty() || !view.notice().isEmpty();
            },
            60000));
        if (!c.drawn) {
            EXPECT_TRUE(rendered.isEmpty());
            EXPECT_EQ(view.notice(), Languages::text(DocView::Cons_PageOverBound));
            EXPECT_TRUE(DocFiles::isOverBound(path));
            continue;
        }
        EXPECT_TRUE(view.notice().isEmpty()) << view.notice().toStdString();
        EXPECT_FALSE(DocFiles::isOverBound(path));
        // The drawing shows: the segments ink most of the page.
        EXPECT_GT(inkedShare(view.grab().toImage(), QRect(50, 50, 700, 900)), 0.5);
        const QProcess *process = pages->findChild<QProcess *>();
        ASSERT_NE(process, nullptr);
        const qint64 faults = minorFaults(process->processId());
        EXPECT_GE(faults, 0);
        EXPECT_LT(faults, Segments) << "the library's memory went back to the system path after path";
    }
}
