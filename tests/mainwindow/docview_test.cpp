#include "common/heldstep.h"
#include "common/testbytes.h"
#include "common/testwindow.h"
#include "intake/docfiles.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"
#include "mainwindow/mainmenu.h"
#include "viewer/docview.h"
#include "viewer/viewercontroller.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Writes `bytes` to `path` and gives the path.
QString written(const QString &path, const QByteArray &bytes)
{
    EXPECT_TRUE(TestBytes::writeFile(path, bytes));
    return path;
}

// A PDF whose pages read "Page 1", "Page 2", ...
QByteArray pdfOf(int pages)
{
    QStringList texts;
    for (int i = 0; i < pages; ++i)
        texts << QStringLiteral("Page %1").arg(i + 1);
    return TestBytes::pdf(texts);
}

QByteArray redPng() { return TestBytes::picture({.size = {60, 40}, .fill = Qt::red, .format = "PNG"}); }

// Drops the mime data on the view; true when the view took the drop.
bool drop(DocView &view, QMimeData *mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dropped);
    return dropped.isAccepted();
}

} // namespace

TEST(DocView, ShowsPdfPictureOrBlankByContent)
{
    QTemporaryDir dir;
    // A PDF whose name says nothing, a picture, a text file named as a PDF
    // (the placeholder, with words), a text file and no file.
    const QString pdf = written(dir.filePath(QStringLiteral("scan")), pdfOf(2));
    const QString png = written(dir.filePath(QStringLiteral("photo.png")), redPng());
    const QString text = written(dir.filePath(QStringLiteral("notes.pdf")), "not a document");
    const QString plain = written(dir.filePath(QStringLiteral("notes.txt")), "not a document");
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    struct Case { QString path; DocView::Kind kind; };
    const Case cases[] = {{pdf, DocView::Kind::Pdf},
                          {png, DocView::Kind::Picture},
                          {text, DocView::Kind::Pdf},
                          {plain, DocView::Kind::Blank},
                          {missing, DocView::Kind::Blank}};
    DocView view;
    QStringList completed;
    QObject::connect(&view, &DocView::documentComplete, [&](const QString &path) { completed << path; });
    for (const Case &c : cases) {
        view.load(c.path);
        EXPECT_EQ(view.file(), c.path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return completed.contains(c.path); }, 10000));
        EXPECT_EQ(view.kind(), c.kind) << c.path.toStdString();
    }
    EXPECT_EQ(completed, QStringList({pdf, png, text, plain, missing}));

    view.load(pdf);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.pageCount() == 2; }, 10000));
    view.load(png);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.picture().isNull(); }, 10000));
    EXPECT_EQ(view.picture().size(), QSize(60, 40));
    EXPECT_EQ(view.pageCount(), 0);
    view.clear();
    EXPECT_EQ(view.kind(), DocView::Kind::Blank);
    EXPECT_TRUE(view.file().isEmpty());
    EXPECT_TRUE(view.picture().isNull());
}

TEST(DocView, TakesDropsOfLocalFilesOnly)
{
    QTemporaryDir dir;
    const QString png = written(dir.filePath(QStringLiteral("a.png")), redPng());
    const QString pdf = written(dir.filePath(QStringLiteral("b.pdf")), pdfOf(1));
    DocView view;
    QList<QStringList> dropped;
    QObject::connect(&view, &DocView::filesDropped, [&](const QStringList &paths) { dropped << paths; });

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.pdf"))});
    EXPECT_FALSE(drop(view, &remote));
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    EXPECT_FALSE(drop(view, &folder));
    QMimeData plainText;
    plainText.setText(png);
    EXPECT_FALSE(drop(view, &plainText));
    EXPECT_TRUE(dropped.isEmpty());

    // Of a mixed drag only the local files are handed on.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(png), QUrl(QStringLiteral("https://example.org/x.png")),
                   QUrl::fromLocalFile(pdf)});
    EXPECT_TRUE(drop(view, &files));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first(), QStringList({png, pdf}));
}

TEST(DocView, KeysAreReportedNotUsedByTheView)
{
    QTemporaryDir dir;
    DocView view;
    view.resize(300, 300);
    view.load(written(dir.filePath(QStringLiteral("c.pdf")), pdfOf(3)));
    view.show();
    QApplication::processEvents();
    QStringList keys;
    QObject::connect(&view, &DocView::keyDown, [&](const QString &key) { keys << key; });
    // A key sent to the column of pages inside never scrolls it: the view reports it.
    auto *pages = view.findChild<QAbstractScrollArea *>();
    ASSERT_NE(pages, nullptr);
    QWidget *inner = pages->viewport();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(inner, &space);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&view, &x);
    EXPECT_EQ(keys, QStringList({QStringLiteral(" "), QStringLiteral("x")}));
}

TEST(DocView, OpensOnlyFilesThatExist)
{
    QTemporaryDir dir;
    EXPECT_FALSE(DocView::openInDefaultApplication(QString()));
    EXPECT_FALSE(DocView::openInDefaultApplication(dir.filePath(QStringLiteral("none.pdf"))));
    EXPECT_FALSE(DocView::openInDefaultApplication(dir.path())) << "a folder is no document";
}

// A picture is read off the window's thread at the size it is shown: a
// valid photograph of 64 megapixels is shown, a file claiming more pixels
// than any memory holds gets the placeholder and words.
TEST(DocView, PicturesAreReadAsideAtTheSizeShown)
{
    QTemporaryDir dir;
    const QString large = written(dir.filePath(QStringLiteral("large.jpg")), TestBytes::jpeg({8000, 8000}, Qt::red));
    // A sound PNG header of 100,000 x 100,000 pixels, and an empty IDAT.
    QByteArray hostile = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    hostile += QByteArray::fromHex("a8520bc8") + QByteArray::fromHex("000000004944415435af061e")
               + QByteArray::fromHex("0000000049454e44ae426082");
    const QString bad = written(dir.filePath(QStringLiteral("hostile.png")), hostile);
    DocView view;
    view.resize(800, 600);
    view.show();

    // Shown as a picture with the picture not read yet: its reading runs aside.
    std::optional<bool> readAtOnce;
    const QMetaObject::Connection complete = QObject::connect(&view, &DocView::documentComplete, [&] {
        EXPECT_EQ(view.kind(), DocView::Kind::Picture);
        readAtOnce = !view.picture().isNull();
    });
    view.load(large);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAtOnce.has_value(); }, 10000));
    QObject::disconnect(complete);
    EXPECT_FALSE(*readAtOnce);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.picture().isNull(); }, 30000));
    EXPECT_LE(view.picture().width(), 2000);
    EXPECT_EQ(view.picture().width(), view.picture().height());
    EXPECT_GT(view.picture().pixelColor(10, 10).red(), 200);
    EXPECT_LT(view.picture().pixelColor(10, 10).green(), 60);
    EXPECT_TRUE(view.notice().isEmpty());

    view.load(bad);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.notice().isEmpty(); }, 30000));
    EXPECT_EQ(view.notice(), Languages::text(DocView::Cons_PictureOverBound));
    // A placeholder of its own, not the padlock of a locked PDF.
    EXPECT_NE(view.picture().convertToFormat(QImage::Format_ARGB32),
              QImage::fromData(DocFiles::placeholderPng()).convertToFormat(QImage::Format_ARGB32));
}

// The look at a file handed to the view (its start read, every image reader
// asked, which loads them all the first time) is taken off the window's
// thread: while it is held, the window's timer ticks and the view stays
// blank; let go, the view shows the file.
TEST(DocView, TheLookAtAFileHandedToItIsTakenOffTheWindowsThread)
{
    QTemporaryDir dir;
    const struct
    {
        QString path;
        DocView::Kind kind;
    } cases[] = {
        {written(dir.filePath(QStringLiteral("scan.pdf")), pdfOf(2)), DocView::Kind::Pdf},
        {written(dir.filePath(QStringLiteral("photo.png")), redPng()), DocView::Kind::Picture},
    };
    DocView view;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        HeldStep gate;
        DocView::setLookWatcher([arrive = gate.arrival()](const QString &) { arrive(); });
        const auto unwatch = qScopeGuard([&] {
            gate.open();
            static_cast<void>(QTest::qWaitFor([&] { return !view.looking(); }, 10000));
            DocView::setLookWatcher({});
        });
        view.load(c.path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 10000));
        ASSERT_FALSE(gate.onWindow()) << "the file was looked at on the window's thread";
        const int held = ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000));
        EXPECT_TRUE(view.looking());
        EXPECT_EQ(view.kind(), DocView::Kind::Blank);

        gate.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.looking(); }, 10000));
        EXPECT_EQ(view.kind(), c.kind);
        EXPECT_EQ(view.file(), c.path);
    }
}

// The main window with its document view showing a one-page PDF whose
// text names a garage, the view in place and shown.
struct WindowWithPdf
{
    QTemporaryDir dir;
    TestWindow window;
    DocView *view = window.controls().HTMLScan;

    bool shown()
    {
        QMainWindow &w = window.widget();
        w.resize(1000, 700);
        w.show();
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            return false;
        window.viewer().SubConnectViewer();
        view->setGeometry(10, 100, 500, 400);
        view->show();
        view->setEnabled(true);
        view->load(written(dir.filePath(QStringLiteral("garage.pdf")),
                           TestBytes::pdf({QStringLiteral("Facture garage Dupont")})));
        return QTest::qWaitFor([&] { return view->pageCount() == 1; }, 20000);
    }

    // A click in the column of pages, as a person gives the view the focus.
    void click()
    {
        auto *column = view->findChild<QAbstractScrollArea *>();
        ASSERT_NE(column, nullptr);
        QTest::mouseClick(column->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    }
};

bool clipboardHasTheGarage()
{
    return QTest::qWaitFor([] { return QApplication::clipboard()->text().contains(QStringLiteral("garage")); }, 20000);
}

// With the document view focused by a click, the Edit menu's Copier is
// enabled and puts the shown document's text on the clipboard.
TEST(DocView, CopierOfTheEditMenuCopiesTheFocusedViewsText)
{
    WindowWithPdf m;
    ASSERT_TRUE(m.shown());
    MainMenu &bar = m.window.menu();
    QAction *copy = bar.item(QStringLiteral("EditCopy"));
    ASSERT_NE(copy, nullptr);
    m.window.widget().setFocus();
    bar.enableItems(&m.window.widget());
    EXPECT_FALSE(copy->isEnabled()) << "the view has not the focus";

    m.click();
    EXPECT_TRUE(m.view->hasFocus());
    bar.enableItems(&m.window.widget());
    ASSERT_TRUE(copy->isEnabled());
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_TRUE(clipboardHasTheGarage()) << QApplication::clipboard()->text().toStdString();
}

// A person's Ctrl+C in the focused view: Control goes down alone first and
// leaves the focus where it is, so the copy finds the view and its text.
// Shift pressed alone keeps the focus too; a plain key still hands it to
// the window.
TEST(DocView, ControlCInTheFocusedViewCopiesItsText)
{
    WindowWithPdf m;
    ASSERT_TRUE(m.shown());
    m.click();
    ASSERT_TRUE(m.view->hasFocus());
    QTest::keyPress(m.view, Qt::Key_Shift);
    QTest::keyRelease(m.view, Qt::Key_Shift);
    EXPECT_TRUE(m.view->hasFocus()) << "Shift alone";

    QApplication::clipboard()->clear();
    QTest::keyPress(m.view, Qt::Key_Control);
    EXPECT_TRUE(m.view->hasFocus()) << "Control alone";
    QTest::keyPress(m.view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(m.view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(m.view, Qt::Key_Control);
    EXPECT_TRUE(clipboardHasTheGarage()) << QApplication::clipboard()->text().toStdString();

    QTest::keyClick(m.view, Qt::Key_X);
    EXPECT_FALSE(m.view->hasFocus()) << "the keys belong to the window";
}
