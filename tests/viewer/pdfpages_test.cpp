#include "common/testbytes.h"
#include "viewer/docview.h"
#include "viewer/pdfpages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestBytes::writeFile(path, bytes));
    return path;
}

// Whether the rectangle of the image holds a dark pixel (drawn text).
bool inked(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }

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
    EXPECT_EQ(view.kind(), DocView::Kind::Pdf);
    ASSERT_TRUE(waitFor([&] { return view.pageCount() == 3; }));
    EXPECT_EQ(view.currentPage(), 0);
    // The first page's text is drawn at the top of the view.
    EXPECT_TRUE(waitFor([&] { return inked(view.grab().toImage(), QRect(0, 0, 300, 150)); }));

    // Scrolled to the end: the last page is the current one and is drawn.
    auto *column = view.findChild<QAbstractScrollArea *>();
    ASSERT_NE(column, nullptr);
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_TRUE(waitFor([&] { return inked(view.grab().toImage(), QRect(0, 0, 300, 300)); }));

    QApplication::clipboard()->clear();
    view.copy();
    EXPECT_TRUE(waitFor([] { return !QApplication::clipboard()->text().isEmpty(); }));
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")) && text.contains(QStringLiteral("Page 3"))) << text.toStdString();
}

TEST(DocView, ClearingWhileAPageIsDrawnNeverWaitsForTheDrawing)
{
    QTemporaryDir dir;
    // Bounds far above what the test lets the drawing reach.
    PdfPagesLimits limits;
    limits.residentBytes = qint64(1) << 30;
    limits.answerMs = 600000;
    PdfPages::setDefaultLimits(limits);
    DocView view;
    PdfPages::setDefaultLimits(std::nullopt);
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

TEST(PdfPages, FilesItCannotOpenOrThatGoOverTheBounds)
{
    QTemporaryDir dir;
    PdfPagesLimits low;
    low.residentBytes = qint64(128) << 20;
    PdfPagesLimits noProgram;
    noProgram.program = dir.filePath(QStringLiteral("none"));
    const struct {
        const char *why;
        QByteArray bytes;
        PdfPagesLimits limits;
        PdfPages::State state;
    } cases[] = {
        {"a damaged file", "%PDF-1.4\nnothing more", {}, PdfPages::State::Failed},
        {"no program", TestBytes::pdf(), noProgram, PdfPages::State::Failed},
        {"a page of hours and gigabytes", TestBytes::pdfBomb(6), low, PdfPages::State::OverBound},
        {"a letter", TestBytes::pdf(), low, PdfPages::State::Open},
    };
    for (const auto &c : cases) {
        PdfPages pages(nullptr, c.limits);
        QSignalSpy rendered(&pages, &PdfPages::rendered);
        pages.open(written(dir, QStringLiteral("file.pdf"), c.bytes));
        ASSERT_TRUE(waitFor([&] { return pages.state() != PdfPages::State::Opening; })) << c.why;
        pages.want({0}, 200);
        EXPECT_TRUE(waitFor([&] { return pages.state() != PdfPages::State::Open || !rendered.isEmpty(); })) << c.why;
        EXPECT_EQ(pages.state(), c.state) << c.why;
        if (c.state == PdfPages::State::Open) {
            ASSERT_EQ(rendered.size(), 1);
            const QImage image = rendered.first().at(2).value<QImage>();
            EXPECT_EQ(image.width(), 200);
            EXPECT_GT(image.height(), 200) << "an upright page";
        }
    }
}
