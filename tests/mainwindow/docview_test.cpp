#include "common/testbytes.h"
#include "viewer/docview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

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
    // A PDF whose name says nothing, a picture, a text file and no file.
    const QString pdf = written(dir.filePath(QStringLiteral("scan")), pdfOf(2));
    const QString png = written(dir.filePath(QStringLiteral("photo.png")), redPng());
    const QString text = written(dir.filePath(QStringLiteral("notes.pdf")), "not a document");
    const QString missing = dir.filePath(QStringLiteral("gone.pdf"));
    struct Case { QString path; DocView::Kind kind; };
    const Case cases[] = {{pdf, DocView::Kind::Pdf},
                          {png, DocView::Kind::Picture},
                          {text, DocView::Kind::Blank},
                          {missing, DocView::Kind::Blank}};
    DocView view;
    QStringList completed;
    QObject::connect(&view, &DocView::documentComplete, [&](const QString &path) { completed << path; });
    for (const Case &c : cases) {
        view.load(c.path);
        EXPECT_EQ(view.kind(), c.kind) << c.path.toStdString();
        EXPECT_EQ(view.file(), c.path);
    }
    EXPECT_EQ(completed, QStringList({pdf, png, text, missing}));

    view.load(pdf);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.pageCount() == 2; }, 10000));
    view.load(png);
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
