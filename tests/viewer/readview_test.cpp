/*
 * Drives the main window's viewer through its document list, preview panel, document page and add
 * page against a real archive file in a temporary folder. The checks cover what is shown, what is
 * written to the caches folder and what is opened in another program. ViewerFixture builds the
 * window and archive and sends message boxes and external opening into its own lists. It adds each
 * record both to the archive and as a list row, so row N is the Nth record added. Tests reach a
 * page as a user would: select a row, let the preview panel count pages, click its page buttons,
 * then ask the viewer for the view. Much of the work runs off the window's thread, so requests are
 * followed by waitForPreview or settle, except where a test starts requests without waiting to
 * check that late answers are dropped.
 */
#include "kit/button.h"
#include "app/app.h"
#include "archive/archivesession.h"
#include "common/intakecontrols.h"
#include "common/windowstate.h"
#include "common/archivebuilder.h"
#include "common/standinprograms.h"
#include "common/testbytes.h"
#include "common/heldstep.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/viewercontrols.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "intake/intakelist.h"
#include "kit/bvmsg.h"
#include "kit/menubutton.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "hostilepictures.h"
#include "viewer/bvpreview.h"
#include "heldpicture.h"
#include "intake/docfiles.h"
#include "viewer/docview.h"
#include "viewer/pdfpages.h"
#include "viewer/viewerstate.h"
#include "viewer/viewlogic.h"
#include "viewer/viewstore.h"
#include "doclist/doclistcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "viewer/viewercontroller.h"

#include <QMainWindow>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <map>

#include <gtest/gtest.h>

namespace {

// Encoded picture bytes of one solid colour, JPEG unless another format such as "PNG" is given;
// the tests tell pages apart by sampling a pixel's colour.
QByteArray pictureOf(const QColor &fill, const char *format = "JPG")
{
    return TestBytes::picture({.fill = fill, .format = format});
}

// A main window over an archive in a temporary folder, its caches folder
// there too, and the document list holding one row per record added.
struct ViewerFixture
{
    // Owns the archive file and the caches folder; both are removed with the fixture.
    QTemporaryDir dir;
    QString caches;
    // The window under test; the constructor points its session's connection at the archive file.
    TestWindow m;

    ViewerFixture()
    {
        caches = dir.filePath(QStringLiteral("Caches"));
        QDir().mkpath(caches);
        // The viewer writes page files under App::CachesPath, so pointing it into the temporary
        // folder lets tests list and read what was written; the destructor clears it again.
        App::CachesPath = caches;
        const QString file = dir.filePath(QStringLiteral("a.kartovexdb"));
        EXPECT_TRUE(ArchiveBuilder().write(file));
        // The file is set before connecting; addRecord later writes through a separate
        // ArchiveWriter on the same file, which the viewer then reads.
        TestSql::setFile(m.session().connection(), file);
        EXPECT_TRUE(TestSql::connect(m.session().connection()));
        // Every message box is answered "yes" at once and its text kept, so a test can assert that
        // no message appeared, or exactly one.
        BVMsg::setScript([this](const BVMsg::Shown &s) {
            messages << s.text;
            return QStringLiteral("yes");
        });
        // Opening a file in another program is replaced by recording its path and reporting
        // success; openedNames and the newWindow checks read this list.
        ViewStore::setOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // Both hooks capture this, so they are cleared before the fixture goes; otherwise a later
    // message or opening would call into a destroyed fixture.
    ~ViewerFixture()
    {
        BVMsg::setScript({});
        ViewStore::setOpener({});
        App::CachesPath.clear();
    }

    // A record with its pages (numbered from 1), listed as the last row.
    qint64 addRecord(const QString &company, const QVector<ArchivePage> &pages, const QString &tags = {})
    {
        ArchiveRecord record;
        record.name = company;
        record.tags = tags;
        record.saveDate = QStringLiteral("2024-05-01 10:00:00");
        record.pages = pages;
        // Each record is written and committed on its own before its list row exists, so the row's
        // CellID names a stored record.
        ArchiveWriter writer(TestSql::file(m.session().connection()));
        const qint64 id = writer.add(record);
        EXPECT_TRUE(writer.commit());
        // The row goes last in the list: the first record added is row 0, the second row 1, and so
        // on, which select and turnTo rely on.
        m.controls().BVListItems->AddRow(QStringLiteral("IN"));
        const qint64 row = m.controls().BVListItems->LastIndex();
        m.controls().BVListItems->setCell(row, DocRow::CellCompany, company);
        m.controls().BVListItems->setCell(row, DocRow::CellCurrency, QStringLiteral("EUR"));
        // Currency and amount feed the panel's detail, expected there as "EUR  12.50".
        m.controls().BVListItems->setCell(row, DocRow::CellAmount, QStringLiteral("12.50"));
        m.controls().BVListItems->setCell(row, DocRow::CellID, QString::number(id));
        return id;
    }

    // Moves the list's selection, then calls SubNoPageCounted on the viewer; on the list page the
    // selection itself starts the panel's read off the window's thread.
    void select(qint64 row)
    {
        m.controls().BVListItems->setListIndex(row);
        m.viewer().SubNoPageCounted();
    }

    // Page `page` of row `row`'s record is the one the viewer shows next,
    // reached as the user reaches it: the row selected and its pages counted
    // by the preview panel, then the panel's page buttons clicked.
    bool turnTo(qint64 row, qint64 page)
    {
        // The preview is read again when another row is wanted or no page count is shown, since
        // the page buttons only move within a counted record; a record without pages counts 0 and
        // so is read again each time.
        if (m.controls().BVListItems->ListIndex() != row || ViewerDrive::shownPages(m).second == 0) {
            select(row);
            m.viewer().SubReadPreview();
            if (!waitForPreview(m))
                return false;
        }
        // Each click moves one page and waits for the panel before the next: going from page 1 to
        // page 3 takes two Next clicks. Page 0 of a record without pages already matches the shown
        // (0, 0) and needs no click.
        while (ViewerDrive::shownPages(m).first != page) {
            MenuButton *button = ViewerDrive::shownPages(m).first < page ? m.controls().BouttonNext : m.controls().BouttonPrevious;
            // A disabled button means the page lies outside the counted range; without this check
            // the loop would never end.
            if (!button->isEnabled()) {
                ADD_FAILURE() << "page " << page << " out of reach from " << m.controls().TextPage->text().toStdString();
                return false;
            }
            emit button->Action();
            if (!waitForPreview(m))
                return false;
        }
        return true;
    }

    // The names of the opened files, each relative to the caches folder.
    std::string openedNames() const
    {
        QStringList names;
        for (const QString &path : opened)
            names << QDir(caches).relativeFilePath(path);
        return names.join(u'|').toStdString();
    }

    // Only files, sorted by name, so two listings compare equal when nothing was added.
    QStringList cachesFiles() const { return QDir(caches).entryList(QDir::Files, QDir::Name); }

    // Waits until the page files asked of the viewer were shown or opened
    // (they are written off the window's thread), or dropped.
    void settle() { EXPECT_TRUE(waitForSettled()); }

    // Texts of the message boxes shown, in order.
    QStringList messages;
    // Paths handed to the opener, in order.
    QStringList opened;
};

} // namespace

// Viewing a page again shows the copy already written: five views of a
// page leave one file in the caches folder.
TEST(ReadView, AViewedPageIsWrittenOnce)
{
    ViewerFixture f;
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {{TestBytes::pdf(), QStringLiteral("application/pdf")},
                                                           {pictureOf(Qt::red), QStringLiteral("image/jpeg")}});
    // view % 2 alternates pages 1 and 2 (1, 2, 1, 2, 1), so the five views cover two pages and
    // must leave exactly two files, one per page.
    for (int view = 0; view < 5; ++view) {
        ASSERT_TRUE(f.turnTo(0, 1 + view % 2));
        f.m.viewer().SubReadView(QString::number(id));
        f.settle();
    }
    // The listing is printed on failure to show which extra files were written.
    EXPECT_EQ(f.cachesFiles().size(), 2) << f.cachesFiles().join(u',').toStdString();
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ReadView, PageFileByTypeOrBySignatureWhenTheTypeIsEmpty)
{
    ViewerFixture f;
    const QByteArray pdf = TestBytes::pdf();
    const QByteArray jpeg = pictureOf(Qt::red);
    // Page 1 is typed PDF, page 2 holds PDF bytes with an empty type, and page 3 holds JPEG bytes
    // under an image type no extension is known for; the cases give the extension and view kind
    // expected for each.
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {{pdf, QStringLiteral("application/pdf")},
                                                           {pdf, QString()},
                                                           {jpeg, QStringLiteral("image/whatever")}});
    const struct { qint64 page; const char *ext; DocView::Kind kind; QByteArray bytes; } cases[] = {
        {1, ".pdf", DocView::Kind::Pdf, pdf},
        {2, ".pdf", DocView::Kind::Pdf, pdf},
        {3, ".jpg", DocView::Kind::Picture, jpeg},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.turnTo(0, c.page));
        f.m.viewer().SubReadView(QString::number(id));
        f.settle();
        // The view's file, the page written into the caches folder.
        const QFileInfo shown(f.m.controls().HTMLScan->file());
        // Page files start with "File_" and lie directly in the caches folder, not in a subfolder.
        EXPECT_TRUE(shown.fileName().startsWith(QLatin1String("File_"))) << c.page;
        EXPECT_TRUE(shown.fileName().endsWith(QLatin1String(c.ext))) << c.page;
        EXPECT_EQ(shown.absolutePath(), QFileInfo(f.caches).absoluteFilePath());
        QFile written(f.m.controls().HTMLScan->file());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Bytes compared whole: the page is written as stored, not re-encoded.
        EXPECT_EQ(written.readAll(), c.bytes) << "the stored bytes unchanged";
        EXPECT_EQ(f.m.controls().HTMLScan->kind(), c.kind) << c.page;
        // MainPage value 1 is the document page; the other tests use 0 for the list page and 2 for
        // the add page.
        EXPECT_EQ(f.m.controls().MainPage->Value(), 1);
        EXPECT_TRUE(f.m.controls().HTMLScan->isVisibleTo(&f.m.widget()));
    }
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ReadView, NothingToShowLeavesTheViewBlankNotThePreviousPage)
{
    ViewerFixture f;
    const ArchivePage red{pictureOf(Qt::red), QStringLiteral("image/jpeg")};
    // Record id (row 0) has a good page 1 and an empty page 2, none (row 1) has no pages, and
    // shrunk (row 2) has two pages, one of which is deleted during its case.
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {red, {QByteArray(), QStringLiteral("image/jpeg")}});
    const qint64 none = f.addRecord(QStringLiteral("None"), {});
    const qint64 shrunk = f.addRecord(QStringLiteral("Shrunk"), {red, red});
    // `removed`: the page is taken from the archive once counted, as another
    // copy of the program would, so the page asked lies beyond the last one.
    const struct { const char *why; qint64 row; qint64 page; QString id; bool removed; } cases[] = {
        {"page 0", 1, 0, QString::number(none), false},
        {"beyond the last page", 2, 2, QString::number(shrunk), true},
        {"empty bytes", 0, 2, QString::number(id), false},
        {"unknown record", 0, 1, QStringLiteral("999"), false},
        {"not a record ID", 0, 1, QStringLiteral("1 OR 1=1"), false},
    };
    for (const auto &c : cases) {
        // A good picture is shown first, so a Blank result proves the earlier page was dropped
        // rather than never drawn.
        ASSERT_TRUE(f.turnTo(0, 1)) << c.why;
        f.m.viewer().SubReadView(QString::number(id));
        f.settle();
        ASSERT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Picture) << c.why;
        ASSERT_TRUE(f.turnTo(c.row, c.page)) << c.why;
        if (c.removed) {
            // The page is deleted after turnTo counted it, so the panel still says page 2 of 2
            // while the archive holds only page 1.
            ASSERT_TRUE(TestSql::exec(f.m.session().connection(), QStringLiteral("DELETE FROM Scan WHERE ItemID = ? AND Page = ?"),
                                      {shrunk, c.page}));
            // Committed only when the statement left a transaction open, so that the viewer's
            // reads see the deletion.
            if (TestSql::inTransaction(f.m.session().connection()))
                ASSERT_TRUE(TestSql::commit(f.m.session().connection()));
        }
        f.m.viewer().SubReadView(c.id);
        f.settle();
        EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Blank) << c.why;
        EXPECT_TRUE(f.m.controls().HTMLScan->file().isEmpty()) << c.why;
        EXPECT_EQ(f.m.controls().MainPage->Value(), 1) << "the document page is shown all the same";
    }
}

TEST(ReadView, BottomBarAndPageButtons)
{
    ViewerFixture f;
    const ArchivePage p{pictureOf(Qt::red), QStringLiteral("image/jpeg")};
    const qint64 three = f.addRecord(QStringLiteral("Three"), {p, p, p});
    const qint64 one = f.addRecord(QStringLiteral("One"), {p});
    // Shown and laid out, since the checks compare window geometry and visibility.
    f.m.widget().show();
    QApplication::processEvents();

    // Left is disabled on page 1, right on page 3 (the last), and page 2 enables both.
    const struct { qint64 page; bool left, right; } cases[] = {{1, false, true}, {2, true, true}, {3, true, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(f.turnTo(0, c.page));
        f.m.viewer().SubReadView(QString::number(three));
        f.settle();
        EXPECT_EQ(f.m.controls().ButtonPLeft->isEnabled(), c.left) << c.page;
        EXPECT_EQ(f.m.controls().ButtonPRight->isEnabled(), c.right) << c.page;
        EXPECT_TRUE(f.m.controls().CanvasBottomView->isVisible());
        // The bottom bar starts on the pixel row right after the view's last one: no gap and no
        // overlap.
        EXPECT_EQ(f.m.shell().windowRect(f.m.controls().HTMLScan).bottom() + 1, f.m.shell().windowRect(f.m.controls().CanvasBottomView).top());
    }

    // One page: the bar hides, the view reaches the page's foot, the buttons stay.
    ASSERT_TRUE(f.turnTo(1, 1));
    f.m.viewer().SubReadView(QString::number(one));
    f.settle();
    EXPECT_FALSE(f.m.controls().CanvasBottomView->isVisible());
    // With the bar hidden the view runs down to the document page's bottom and starts right under
    // the title bar CanvasFondView.
    EXPECT_EQ(f.m.shell().windowRect(f.m.controls().HTMLScan).bottom(), f.m.shell().windowRect(f.m.controls().MainPage).bottom());
    EXPECT_EQ(f.m.shell().windowRect(f.m.controls().HTMLScan).top(), f.m.shell().windowRect(f.m.controls().CanvasFondView).bottom() + 1);
    // With one page, left stays enabled and right is disabled.
    EXPECT_TRUE(f.m.controls().ButtonPLeft->isEnabled());
    EXPECT_FALSE(f.m.controls().ButtonPRight->isEnabled());
}

TEST(ReadView, PreviewPanelCountsPagesAndFollowsTheButtons)
{
    ViewerFixture f;
    // A folder named "Factures" for the list type "IN", which addRecord gives every row, yields
    // the detail's Dossier entry.
    useFolders(f.m, {{1, QStringLiteral("Factures"), QStringLiteral("IN"), 0, true, 0}});
    // Each page carries a stored name and its own preview picture; page 2's preview is PNG, so a
    // second format must decode as well.
    const QVector<ArchivePage> pages = {
        {TestBytes::pdf(), QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), pictureOf(Qt::red)},
        {pictureOf(Qt::green), QStringLiteral("image/jpeg"), QStringLiteral("b.jpg"), pictureOf(Qt::green, "PNG")},
        {pictureOf(Qt::blue), QStringLiteral("image/jpeg"), QStringLiteral("c.jpg"), pictureOf(Qt::blue)},
    };
    // Tags stored separated by "</tags>" are expected back as "a, b, c".
    const qint64 id = f.addRecord(QStringLiteral("ACME"), pages, QStringLiteral("a</tags>b</tags>c"));
    f.select(0);
    f.m.viewer().SubReadPreview();
    ASSERT_TRUE(waitForPreview(f.m));

    BVPreview *panel = f.m.controls().BVPreview1;
    // shownPages gives (current page, page count); the same "Document 1/3" text is on the panel
    // and on the document page.
    EXPECT_EQ(ViewerDrive::shownPages(f.m), std::make_pair(qint64(1), qint64(3)));
    EXPECT_EQ(f.m.controls().TextPage->text(), QStringLiteral("Document 1/3"));
    EXPECT_EQ(f.m.controls().TextPageView->text(), QStringLiteral("Document 1/3"));
    EXPECT_FALSE(f.m.controls().BouttonPrevious->isEnabled());
    EXPECT_TRUE(f.m.controls().BouttonNext->isEnabled());
    EXPECT_EQ(panel->myTitle, QStringLiteral("ACME"));
    ASSERT_FALSE(panel->PicPreview().isNull());
    // The first page's preview is red, sampled at (10, 10).
    EXPECT_GT(panel->PicPreview().pixelColor(10, 10).red(), 200);

    const QVector<ViewLogic::DetailEntry> details = ViewLogic::parseDetail(panel->detail);
    QStringList values;
    for (const auto &e : details)
        values << e.label + u'=' + e.value;
    EXPECT_TRUE(values.contains(QStringLiteral("Dossier=Factures"))) << values.join(u'|').toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("Tags=a, b, c")));
    EXPECT_TRUE(values.contains(QStringLiteral("Montant=EUR  12.50")));
    // The stored file names are listed one per line under a single Fichier entry.
    EXPECT_TRUE(values.contains(QStringLiteral("Fichier=a.pdf\nb.jpg\nc.jpg")));
    // The captions the user gave the date fields (this record has a date only).
    useCaptions(f.m, {{Labels::Category, QStringLiteral("Rubrique")},
                      {Labels::Date, QStringLiteral("Reçu le")},
                      {Labels::Date2, QStringLiteral("Payé le")}});
    f.m.viewer().SubReadPreview();
    ASSERT_TRUE(waitForPreview(f.m));
    QStringList labels;
    for (const auto &e : ViewLogic::parseDetail(panel->detail))
        labels << e.label;
    EXPECT_TRUE(labels.contains(QStringLiteral("Reçu le"))) << labels.join(u'|').toStdString();

    // A page added meanwhile is not counted again: only the buttons move.
    TestSql::insert(f.m.session().connection(), QStringLiteral("Scan"), {{QStringLiteral("ItemID"), id}, {QStringLiteral("Page"), qint64(4)}});
    TestSql::commit(f.m.session().connection());
    emit f.m.controls().BouttonNext->Action();
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(ViewerDrive::shownPages(f.m), std::make_pair(qint64(2), qint64(3)));
    EXPECT_TRUE(f.m.controls().BouttonPrevious->isEnabled());
    EXPECT_TRUE(f.m.controls().BouttonNext->isEnabled());
    EXPECT_GT(panel->PicPreview().pixelColor(10, 10).green(), 200) << "page 2's PNG preview";
    EXPECT_EQ(f.m.controls().TextPage->text(), QStringLiteral("Document 2/3"));
    emit f.m.controls().BouttonNext->Action();
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    // A Next click on page 3 of 3 must leave the panel on page 3.
    emit f.m.controls().BouttonNext->Action();   // the last page: no further
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(ViewerDrive::shownPages(f.m).first, 3);
    EXPECT_FALSE(f.m.controls().BouttonNext->isEnabled());
    // Page moves on the list page never open the document page.
    EXPECT_EQ(f.m.controls().MainPage->Value(), 0) << "the list page stays: no document page opened";
}

TEST(ReadView, PreviewPanelWithoutPagesOrSelection)
{
    ViewerFixture f;
    f.addRecord(QStringLiteral("Empty"), {});
    f.select(0);
    f.m.viewer().SubReadPreview();
    ASSERT_TRUE(waitForPreview(f.m));
    // No pages: position and count are both 0, both buttons are off, there is no preview picture
    // and no Fichier entry.
    EXPECT_EQ(ViewerDrive::shownPages(f.m), std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(f.m.controls().TextPage->text(), QStringLiteral("Document 0/0"));
    EXPECT_FALSE(f.m.controls().BouttonPrevious->isEnabled());
    EXPECT_FALSE(f.m.controls().BouttonNext->isEnabled());
    EXPECT_TRUE(f.m.controls().BVPreview1->PicPreview().isNull());
    for (const auto &e : ViewLogic::parseDetail(f.m.controls().BVPreview1->detail))
        EXPECT_NE(e.label, QStringLiteral("Fichier"));

    // No row selected: the panel is reset and nothing reads a row.
    f.m.controls().BVListItems->setListIndex(-1);
    f.m.viewer().SubReadPreview();
    EXPECT_TRUE(f.m.controls().BVPreview1->detail.isEmpty());
    EXPECT_TRUE(f.m.controls().BVPreview1->myTitle.isEmpty());
    // With nothing selected, neither the View button nor a click on the panel may leave the list
    // page.
    emit f.m.controls().ButtonViewDoc->Action();
    f.settle();
    emit f.m.controls().BVPreview1->Action();
    EXPECT_EQ(f.m.controls().MainPage->Value(), 0);
}

TEST(ReadView, PageButtonsOnTheDocumentPageAlsoMoveItsPage)
{
    ViewerFixture f;
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg")},
                                                           {pictureOf(Qt::blue), QStringLiteral("image/png")}});
    // ButtonViewDoc is pressed without waiting for the panel's read; settle then waits for both
    // before the page is checked.
    f.select(0);
    f.m.viewer().SubReadPreview();
    emit f.m.controls().ButtonViewDoc->Action();   // the page the panel shows
    f.settle();
    ASSERT_EQ(f.m.controls().MainPage->Value(), 1);
    EXPECT_TRUE(f.m.controls().HTMLScan->file().endsWith(QLatin1String(".jpg")));
    // On the document page the bottom bar's right button moves the panel and the view together:
    // page 2 is the PNG.
    emit f.m.controls().ButtonPRight->Action();
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(ViewerDrive::shownPages(f.m).first, 2);
    EXPECT_TRUE(f.m.controls().HTMLScan->file().endsWith(QLatin1String(".png")));
    EXPECT_TRUE(f.m.controls().ButtonPLeft->isEnabled());
    EXPECT_FALSE(f.m.controls().ButtonPRight->isEnabled());
    emit f.m.controls().ButtonPLeft->Action();
    f.settle();
    EXPECT_FALSE(f.m.controls().ButtonPLeft->isEnabled()) << "back on page 1";
    EXPECT_TRUE(f.m.controls().ButtonPRight->isEnabled());
    // The record ID is not needed here; the selected list row leads the viewer.
    Q_UNUSED(id);

    // Closing returns to the list page; from there Next must move the panel only and leave the
    // view's file as it was.
    emit f.m.controls().BouttonViewClose->Action();
    EXPECT_EQ(f.m.controls().MainPage->Value(), 0);
    const QString before = f.m.controls().HTMLScan->file();
    emit f.m.controls().BouttonNext->Action();
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(ViewerDrive::shownPages(f.m).first, 2);
    EXPECT_EQ(f.m.controls().HTMLScan->file(), before) << "on the list page only the panel moves";
}

TEST(ReadView, ConnectedEventsOnceAndPanelPlaces)
{
    ViewerFixture f;
    f.addRecord(QStringLiteral("ACME"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg")},
                                         {pictureOf(Qt::red), QStringLiteral("image/jpeg")},
                                         {pictureOf(Qt::red), QStringLiteral("image/jpeg")}});
    f.select(0);
    f.m.viewer().SubReadPreview();
    ASSERT_TRUE(waitForPreview(f.m));
    // Connecting twice must not double the handlers: one Next click moves one page, from 1 to 2.
    f.m.viewer().SubConnectViewer();
    f.m.viewer().SubConnectViewer();
    emit f.m.controls().BouttonNext->Action();
    f.settle();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(ViewerDrive::shownPages(f.m).first, 2) << "one step per click";

    // DisplayAction(false) hides the page buttons and page text; DisplayAction(true) shows them
    // again.
    emit f.m.controls().BVPreview1->DisplayAction(false);
    EXPECT_TRUE(f.m.controls().BouttonPrevious->isHidden());
    EXPECT_TRUE(f.m.controls().BouttonNext->isHidden());
    EXPECT_TRUE(f.m.controls().TextPage->isHidden());
    emit f.m.controls().BVPreview1->DisplayAction(true);
    EXPECT_FALSE(f.m.controls().TextPage->isHidden());

    // NewPreviewMode stores its flag in PreviewOption at an index set by where the panel is: with
    // list view mode 2 on the list page the last value, false, lands at index 2, and on the add
    // page, true lands at index 4.
    f.m.controls().BVListItems->setViewMode(2);
    emit f.m.controls().BVPreview1->NewPreviewMode(true);
    emit f.m.controls().BVPreview1->NewPreviewMode(false);
    EXPECT_FALSE(f.m.settings().PreviewOption[2]);
    f.m.controls().MainPage->setValue(2);
    emit f.m.controls().BVPreview1->NewPreviewMode(true);
    EXPECT_TRUE(f.m.settings().PreviewOption[4]);
    f.m.controls().MainPage->setValue(0);

    // A click on the panel itself opens the document page for the selected row.
    emit f.m.controls().BVPreview1->Action();
    f.settle();
    EXPECT_EQ(f.m.controls().MainPage->Value(), 1) << "a click on the panel opens the document page";
}

TEST(ReadView, TitleBarCentresTheCompanyOrStaysEmpty)
{
    ViewerFixture f;
    f.addRecord(QStringLiteral("ACME"), {});
    QWidget *bar = f.m.controls().CanvasFondView;
    // grab makes the bar lay itself out and paint at its current size; render then draws it over
    // black, so pixels the bar leaves unpainted stay black.
    const auto paint = [bar] {
        // The bar draws itself as the window paints it (its buttons aside),
        // at the size the window lays it out.
        bar->grab();
        QImage img(bar->size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        bar->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        return img;
    };
    // Columns holding at least one pure white pixel, each listed once; the title's text is the
    // only white expected.
    const auto whiteColumns = [](const QImage &img) {
        QVector<int> xs;
        for (int x = 0; x < img.width(); ++x) {
            for (int y = 0; y < img.height(); ++y) {
                if (img.pixelColor(x, y) == QColor(255, 255, 255)) {
                    xs << x;
                    break;
                }
            }
        }
        return xs;
    };
    f.m.controls().BVListItems->setListIndex(-1);
    const QImage none = paint();
    // The bar's fixed colours at x = 3, in the middle and on rows near its top and bottom edge,
    // where no title reaches.
    EXPECT_EQ(none.pixelColor(3, 10), QColor(62, 62, 62));
    EXPECT_EQ(none.pixelColor(3, 1), QColor(92, 92, 92));
    EXPECT_EQ(none.pixelColor(3, 23), QColor(32, 32, 32));
    EXPECT_TRUE(whiteColumns(none).isEmpty()) << "no row: no title";

    f.m.controls().BVListItems->setListIndex(0);
    const QImage titled = paint();
    const QVector<int> xs = whiteColumns(titled);
    ASSERT_FALSE(xs.isEmpty());
    // The midpoint of the first and last white columns must lie within 4 pixels of the bar's
    // centre.
    EXPECT_NEAR((xs.first() + xs.last()) / 2.0, titled.width() / 2.0, 4) << "centred";
}

TEST(ReadView, IntakeFileViewAndNewWindow)
{
    ViewerFixture f;
    IntakeList *list = &IntakeDrive::intakeList(f.m);
    ASSERT_NE(list, nullptr);
    // A real file in the temporary folder, since intake rows point at files on disk rather than at
    // archive pages.
    const QString picture = f.dir.filePath(QStringLiteral("scan.png"));
    QFile out(picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pictureOf(Qt::red, "PNG"));
    out.close();
    IntakeRow row;
    row.name = QStringLiteral("scan.png");
    row.path = picture;
    row.source = QStringLiteral("DRAG");
    list->AddRow(row);
    // The add page, where SubReadScanView shows the selected intake file.
    f.m.controls().MainPage->setValue(2);

    // With no intake row selected the view is blank, not a picture.
    list->setListIndex(-1);
    f.m.viewer().SubReadScanView();
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Blank);
    list->setListIndex(0);
    f.m.viewer().SubReadScanView();
    // The picture is read off the window's thread; waiting lets it arrive before the kind is
    // checked.
    ASSERT_TRUE(waitForSettled());
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Picture);
    // On the add page the view starts right under CanvasFondAdd rather than under the document
    // page's title bar.
    EXPECT_EQ(f.m.shell().windowRect(f.m.controls().HTMLScan).top(), f.m.shell().windowRect(f.m.controls().CanvasFondAdd).bottom() + 1);

    // The new-window request opens the intake file itself.
    emit f.m.controls().HTMLScan->newWindow();
    // The opened path is the intake file itself, not a copy in the caches folder.
    EXPECT_EQ(f.opened, QStringList({picture}));

    // The file has gone: blank, not the picture shown before.
    QFile::remove(picture);
    f.m.viewer().SubReadScanView();
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Blank);
    emit f.m.controls().HTMLScan->newWindow();
    EXPECT_EQ(f.opened.size(), 1) << "nothing to open";
}

TEST(OpenInPreview, NumberedNamesAndStoredNamesStayInsideTheCaches)
{
    ViewerFixture f;
    const qint64 unnamed = f.addRecord(QStringLiteral("A"), {{TestBytes::pdf(), QStringLiteral("application/pdf")},
                                                             {pictureOf(Qt::red), QStringLiteral("image/jpeg")},
                                                             {pictureOf(Qt::red, "PNG"), QStringLiteral("image/png")}});
    // Without stored names each page is named Preview_<n> with the extension of its type, n
    // counting on across openings: the second opening continues at 4.
    f.m.viewer().SubOpenInPreview(QString::number(unnamed));
    f.settle();
    // The caches folder's absolute path with a trailing slash, used to read two written files
    // back.
    const QString c = QDir(f.caches).absolutePath() + u'/';
    EXPECT_EQ(f.openedNames(), "Preview_1.pdf|Preview_2.jpg|Preview_3.png");
    f.opened.clear();
    f.m.viewer().SubOpenInPreview(QString::number(unnamed));
    f.settle();
    EXPECT_EQ(f.openedNames(), "Preview_4.pdf|Preview_5.jpg|Preview_6.png");

    // Stored names: reduced to a base name with an accepted extension; the
    // same name twice gives two files; anything else is numbered.
    const QByteArray first = pictureOf(Qt::red);
    const QByteArray second = pictureOf(Qt::blue);
    const QByteArray pdf = TestBytes::pdf();
    // Expected names: "../x.pdf" is cut to its base name, the second "a.jpg" becomes "a_1.jpg",
    // "run.desktop" falls back to Preview_7.jpg for its image/jpeg type, and an empty name with
    // type "image/jpg" gives Preview_8 with no extension.
    const qint64 named = f.addRecord(QStringLiteral("B"), {{pdf, QStringLiteral("application/pdf"), QStringLiteral("../x.pdf")},
                                                           {first, QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")},
                                                           {second, QStringLiteral("image/jpeg"), QStringLiteral("a.jpg")},
                                                           {first, QStringLiteral("image/jpeg"), QStringLiteral("run.desktop")},
                                                           {first, QStringLiteral("image/jpg"), QString()}});
    f.opened.clear();
    f.m.viewer().SubOpenInPreview(QString::number(named));
    f.settle();
    EXPECT_EQ(f.openedNames(), "x.pdf|a.jpg|a_1.jpg|Preview_7.jpg|Preview_8");
    // The "../" part did not place a file in the folder above the caches folder.
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("x.pdf")))) << "nothing outside the caches folder";
    QFile a(c + "a.jpg");
    QFile a1(c + "a_1.jpg");
    // a.jpg and a_1.jpg hold different bytes, so the suffix went to the later page and the first
    // was not overwritten.
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && a1.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), first);
    EXPECT_EQ(a1.readAll(), second);

    // A first page without bytes: nothing is written or opened.
    const qint64 empty = f.addRecord(QStringLiteral("C"), {{QByteArray(), QStringLiteral("application/pdf")},
                                                           {TestBytes::pdf(), QStringLiteral("application/pdf")}});
    f.opened.clear();
    const QStringList before = f.cachesFiles();
    f.m.viewer().SubOpenInPreview(QString::number(empty));
    f.settle();
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.cachesFiles(), before);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ReadView, ThePageFileIsWrittenOffTheWindowsThreadForTheShowingThatAskedIt)
{
    ViewerFixture f;
    const QByteArray jpeg = pictureOf(Qt::red);
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {{jpeg, QStringLiteral("image/jpeg")}});
    // A file outside the archive, shown through SubReadFileView to overtake a pending page
    // request.
    const QString guide = f.dir.filePath(QStringLiteral("guide.png"));
    ASSERT_TRUE(TestBytes::writeFile(guide, pictureOf(Qt::blue, "PNG")));
    ASSERT_TRUE(f.turnTo(0, 1));

    // The call returns before the page's bytes are read and written: the
    // document page is shown blank, its file follows.
    f.m.viewer().SubReadView(QString::number(id));
    EXPECT_GT(Worker::unsettled(), 0) << "the page's file is still on its way";
    EXPECT_TRUE(f.m.controls().HTMLScan->file().isEmpty());
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Blank);
    EXPECT_EQ(f.m.controls().MainPage->Value(), 1);
    f.settle();
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Picture);
    EXPECT_FALSE(f.m.controls().HTMLScan->file().isEmpty());

    // Another file shown meanwhile keeps the view.
    f.m.viewer().SubReadView(QString::number(id));
    ASSERT_TRUE(f.m.viewer().SubReadFileView(guide, QStringLiteral("Guide")));
    f.settle();
    EXPECT_EQ(f.m.controls().HTMLScan->file(), QFileInfo(guide).absoluteFilePath());

    // The archive closed meanwhile: the page of that opening is dropped.
    f.m.viewer().SubReadView(QString::number(id));
    f.m.session().close();
    f.settle();
    EXPECT_TRUE(f.m.controls().HTMLScan->file().isEmpty());
    EXPECT_EQ(f.m.controls().HTMLScan->kind(), DocView::Kind::Blank);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(OpenInPreview, PagesAreWrittenOffTheWindowsThreadForTheOpeningThatAskedThem)
{
    ViewerFixture f;
    const qint64 id = f.addRecord(QStringLiteral("A"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg")},
                                                        {pictureOf(Qt::red, "PNG"), QStringLiteral("image/png")}});
    // Right after the call nothing is opened yet and work is pending; the opener sees the files
    // only once they are written.
    f.m.viewer().SubOpenInPreview(QString::number(id));
    EXPECT_TRUE(f.opened.isEmpty()) << "nothing is opened before the files are written";
    EXPECT_GT(Worker::unsettled(), 0) << "the files are still on their way";
    f.settle();
    EXPECT_EQ(f.openedNames(), "Preview_1.jpg|Preview_2.png");

    // The archive closed meanwhile: nothing of that opening is opened.
    f.opened.clear();
    f.m.viewer().SubOpenInPreview(QString::number(id));
    f.m.session().close();
    f.settle();
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ReadView, AStoredPdfOverTheBoundsShowsThePlaceholderWhileTheWindowAnswers)
{
    // The bomb's page would take hours and tens of gigabytes: the real
    // drawing program draws it for seconds up to its memory bound. Its
    // stand-in, which the window's document view finds, aborts at the
    // bomb's first band, as the program does at its memory cap, and draws
    // any other page black.
    StandInPrograms programs;
    // The script reads a byte count, then that many bytes as the PDF's path. A file containing "/X
    // Do" gets one page of 595 by 842 and the process aborts on the first band request. Any other
    // file gets one page of 200 by 300, and each r request is answered with a header and b × e × 4
    // zero bytes.
    ASSERT_TRUE(programs.add(QStringLiteral("kartovex-pdfview"),
                             "read -r open bytes\n"
                             "path=$(dd bs=\"$bytes\" count=1 iflag=fullblock 2>/dev/null)\n"
                             "if grep -qF -e '/X Do' \"$path\"; then\n"
                             "  printf 'n 1\\ns 0 595 842\\n'\n"
                             "  read -r band\n"
                             "  kill -ABRT $$\n"
                             "fi\n"
                             "printf 'n 1\\ns 0 200 300\\n'\n"
                             "while read -r word a b c d e; do\n"
                             "  case \"$word\" in\n"
                             "    r) printf 'p %s %s %s %s\\n' \"$a\" \"$d\" \"$b\" \"$e\"; head -c $((b * e * 4)) /dev/zero ;;\n"
                             "  esac\n"
                             "done"));
    ViewerFixture f;
    DocView *shown = f.m.controls().HTMLScan;

    // Page 1 is an ordinary PDF, drawn black by the script; page 2 is the bomb.
    const qint64 id = f.addRecord(QStringLiteral("ACME"), {{TestBytes::pdf(), QStringLiteral("application/pdf")},
                                                           {TestBytes::pdfBomb(6), QStringLiteral("application/pdf")}});
    // A visible window of fixed size gives the view a real size to draw at.
    f.m.widget().resize(900, 700);
    f.m.widget().show();
    f.m.viewer().SubConnectViewer();
    ASSERT_TRUE(f.turnTo(0, 2));
    f.m.viewer().SubReadView(QString::number(id));

    // A zero timer is served while the page is read and drawn.
    bool served = false;
    bool overBoundWhenServed = true;
    // Queued before the wait: if the window's thread were kept busy drawing, the timer would run
    // only after overBound was set, leaving overBoundWhenServed true.
    QTimer::singleShot(0, [&] {
        served = true;
        overBoundWhenServed = shown->overBound();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->overBound(); }, 30000));
    EXPECT_TRUE(served);
    EXPECT_FALSE(overBoundWhenServed) << "the window answered before the bound was met";
    EXPECT_EQ(shown->kind(), DocView::Kind::Pdf);
    // The over-bound placeholder has the preview size but differs from placeholderPng, which a
    // locked PDF shows.
    EXPECT_EQ(shown->picture().size(), QSize(DocFiles::PreviewWidth, DocFiles::PreviewHeight)) << "the placeholder";
    EXPECT_NE(shown->picture().convertToFormat(QImage::Format_ARGB32),
              QImage::fromData(DocFiles::placeholderPng()).convertToFormat(QImage::Format_ARGB32))
        << "not the padlock of a locked PDF";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.messages.isEmpty(); }, 10000));
    ASSERT_EQ(f.messages.size(), 1);
    // The single message names the record and page, "ACME — Document 2/2", on its first line, then
    // gives the over-bound sentence.
    EXPECT_TRUE(f.messages.first().startsWith(QStringLiteral("ACME \u2014 Document 2/2\n"))) << f.messages.first().toStdString();
    EXPECT_TRUE(f.messages.first().contains(Languages::text(DocView::Cons_PageOverBound)));

    // The record's other page is still drawn.
    ASSERT_TRUE(f.turnTo(0, 1));
    f.m.viewer().SubReadView(QString::number(id));
    f.settle();
    // pageCount 1 is the script's answer for the ordinary PDF, and the over-bound flag is cleared
    // for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->pageCount() == 1; }, 10000));
    EXPECT_FALSE(shown->overBound());
    EXPECT_EQ(f.messages.size(), 1);

    // Shown again, the page over the bounds is said in the view alone: the
    // message came once.
    ASSERT_TRUE(f.turnTo(0, 2));
    f.m.viewer().SubReadView(QString::number(id));
    f.settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->overBound(); }, 10000));
    EXPECT_EQ(shown->notice(), Languages::text(DocView::Cons_PageOverBound));
    // Posted events are flushed so that a message queued by this second showing would already be
    // counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.messages.size(), 1);
}

// Each page that cannot be shown shows a placeholder of its own kind with
// the sentence of its reason, alike in the record's view and the add view:
// only a locked PDF has the padlock of the intake's previews.
TEST(ReadView, EachPageThatCannotBeShownSaysWhyInTheRecordsViewAndTheAddView)
{
    // A one-page PDF whose trailer names an encryption dictionary; the view must report it as
    // locked and show the padlock.
    const QByteArray locked = TestBytes::pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\x5a').toHex() + "> /U <"
             + QByteArray(32, '\x5a').toHex() + "> /P -44 >>"},
        "/Encrypt 4 0 R /ID [<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]");
    const QByteArray png = pictureOf(Qt::red, "PNG");
    // The four placeholder pictures expected; several reasons share one picture.
    enum class Drawn { Padlock, Torn, TooLarge, Questioned };
    const struct {
        const char *why;
        QByteArray bytes;
        QString type;
        QString name;
        Languages::Text words;
        Drawn drawn;
        // A record keeps no empty page: the view of one shows nothing.
        bool stored = true;
    } cases[] = {
        {"a sound TIFF of floating-point samples", HostilePictures::floatTiff({64, 48}), QStringLiteral("image/tiff"),
         QStringLiteral("float.tif"), DocView::Cons_FormatUnsupported, Drawn::Questioned},
        {"bytes no reader takes, named as a JPEG", "not a picture at all", QStringLiteral("image/jpeg"),
         QStringLiteral("letter.jpg"), DocView::Cons_FormatUnsupported, Drawn::Questioned},
        {"350 bytes of a progressive JPEG declaring 16,384 x 16,384",
         HostilePictures::jpegDeclaring({16, 16}, {16384, 16384}, true, true), QStringLiteral("image/jpeg"),
         QStringLiteral("tiny.jpg"), DocView::Cons_PictureDamaged, Drawn::Torn},
        {"a PNG cut in its rows", png.left(png.size() / 2), QStringLiteral("image/png"), QStringLiteral("cut.png"),
         DocView::Cons_PictureDamaged, Drawn::Torn},
        {"a PNG of 16,384 x 16,384 black pixels", HostilePictures::pngOfZeros({16384, 16384}, 8, 2),
         QStringLiteral("image/png"), QStringLiteral("black.png"), DocView::Cons_PictureOverBound, Drawn::TooLarge},
        {"an empty file", QByteArray(), QStringLiteral("image/png"), QStringLiteral("empty.png"),
         DocView::Cons_FileEmpty, Drawn::Torn, false},
        {"a damaged PDF", "%PDF-1.4\nnothing more", QStringLiteral("application/pdf"), QStringLiteral("damaged.pdf"),
         DocView::Cons_PdfDamaged, Drawn::Torn},
        {"a locked PDF", locked, QStringLiteral("application/pdf"), QStringLiteral("locked.pdf"),
         DocView::Cons_PdfLocked, Drawn::Padlock},
    };
    ViewerFixture f;
    DocView *view = f.m.controls().HTMLScan;
    f.m.widget().resize(900, 700);
    f.m.widget().show();
    f.m.viewer().SubConnectViewer();
    QVector<ArchivePage> pages;
    // Only stored cases become pages, so the record's page numbers skip the empty file: seven
    // pages for eight cases.
    for (const auto &c : cases) {
        if (c.stored)
            pages.append({c.bytes, c.type});
    }
    const qint64 id = f.addRecord(QStringLiteral("ACME"), pages);
    f.select(0);
    IntakeList *list = &IntakeDrive::intakeList(f.m);
    // Every case, the empty file included, becomes an intake row backed by a file in the temporary
    // folder, so row i is case i.
    for (const auto &c : cases) {
        IntakeRow row;
        row.name = c.name;
        row.path = f.dir.filePath(c.name);
        row.source = QStringLiteral("DRAG");
        ASSERT_TRUE(TestBytes::writeFile(row.path, c.bytes));
        list->AddRow(row);
    }

    // The placeholder shown, once the view said why.
    const auto shown = [&](const char *where, const auto &c) {
        SCOPED_TRACE(where);
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->notice().isEmpty(); }, 30000) && waitForSettled(30000));
        EXPECT_EQ(view->notice(), Languages::text(c.words));
        EXPECT_NE(view->kind(), DocView::Kind::Blank);
        return view->picture().convertToFormat(QImage::Format_ARGB32);
    };
    // The first picture seen for each kind, against which later ones of that kind are compared.
    std::map<Drawn, QImage> drawn;
    const auto same = [&](const char *where, const auto &c, const QImage &picture) {
        // emplace keeps an existing entry, so the first case of a kind sets its picture and each
        // later one, in either view, must equal it.
        const auto [kept, first] = drawn.emplace(c.drawn, picture);
        EXPECT_EQ(picture, kept->second) << where << ": " << c.why << ", a picture of its kind";
    };
    int page = 0;
    for (const auto &c : cases) {
        if (!c.stored)
            continue;
        // page counts stored cases only, matching the record's pages.
        ASSERT_TRUE(f.turnTo(0, ++page));
        f.m.viewer().SubReadView(QString::number(id));
        same("the record's view", c, shown("the record's view", c));
    }
    // The add page, where SubReadScanView shows the selected intake row's file.
    f.m.controls().MainPage->setValue(2);
    int row = 0;
    for (const auto &c : cases) {
        list->setListIndex(row++);
        f.m.viewer().SubReadScanView();
        same("the add view", c, shown("the add view", c));
    }
    // Exactly four kinds were seen, the padlock is the intake's placeholderPng, and no two kinds
    // share a picture.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[Drawn::Padlock], QImage::fromData(DocFiles::placeholderPng()).convertToFormat(QImage::Format_ARGB32));
    for (const auto &[kind, picture] : drawn) {
        for (const auto &[other, otherPicture] : drawn)
            EXPECT_TRUE(kind == other || picture != otherPicture) << int(kind) << " and " << int(other) << " alike";
    }
}

// A record's texts and pages may be megabytes stored before the columns the
// preview panel shows: the panel's reads run off the window's thread, and
// an answer for a row that is no longer the one asked is dropped.
TEST(ReadView, ThePreviewIsReadOffTheWindowsThreadForTheRowThatAskedIt)
{
    ViewerFixture f;
    f.addRecord(QStringLiteral("ACME"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg"), QStringLiteral("a.jpg"), pictureOf(Qt::red)}});
    f.addRecord(QStringLiteral("Beta"), {{pictureOf(Qt::blue), QStringLiteral("image/jpeg"), QStringLiteral("b.jpg"), pictureOf(Qt::blue)},
                                         {pictureOf(Qt::blue), QStringLiteral("image/jpeg"), QStringLiteral("c.jpg"), pictureOf(Qt::blue)}});
    // Counts statements containing "FROM Item": all of them, and those run on the window's thread.
    TestSql::StatementCount itemReads(QStringLiteral("FROM Item"));
    // Only a connection opened with the observer set reports.
    TestSql::close(f.m.session().connection());
    ASSERT_TRUE(TestSql::connect(f.m.session().connection()));
    BVPreview *panel = f.m.controls().BVPreview1;

    // The selection moved on before the answer, on the document page (where
    // the list's selection leaves the panel as it is): the answer is dropped.
    f.select(0); // the list's selection asks the panel
    // Checked right after select: the read is pending and the panel still empty.
    ASSERT_GT(Worker::unsettled(), 0) << "the panel's read is on its way";
    ASSERT_TRUE(panel->myTitle.isEmpty()) << "the answer has not come yet";
    // On the document page, selecting row 1 no longer asks the panel, so no new read replaces the
    // pending one for row 0.
    f.m.controls().MainPage->setValue(1);
    f.select(1);
    ASSERT_TRUE(waitForPreview(f.m));
    // Row 0's answer came for a row no longer selected and was dropped: no title, no picture and
    // no count.
    EXPECT_TRUE(panel->myTitle.isEmpty());
    EXPECT_TRUE(panel->PicPreview().isNull());
    EXPECT_EQ(ViewerDrive::shownPages(f.m).second, 0) << "no count shown";

    // Another row picked before the answer: the panel shows that one alone.
    f.m.controls().MainPage->setValue(0);
    // Both selections ask the panel on the list page; only row 1's answer may show.
    f.select(0);
    f.select(1);
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_EQ(panel->myTitle, QStringLiteral("Beta"));
    EXPECT_EQ(ViewerDrive::shownPages(f.m).second, 2);
    EXPECT_EQ(f.m.controls().TextPage->text(), QStringLiteral("Document 1/2"));
    ASSERT_FALSE(panel->PicPreview().isNull());
    EXPECT_GT(panel->PicPreview().pixelColor(10, 10).blue(), 200);
    // At least one Item read took place, and none of them ran on the window's thread.
    EXPECT_GE(itemReads.all(), 1);
    EXPECT_EQ(itemReads.onWindow(), 0);
    EXPECT_TRUE(f.messages.isEmpty());
}

// A record's stored preview comes from an archive that may come from
// elsewhere and hold a picture that takes long to decode: it is decoded off
// the window's thread, the window answers meanwhile and the panel shows
// what it showed until the picture comes; a row selected meanwhile is the
// one shown.
TEST(ReadView, TheStoredPreviewIsDecodedOffTheWindowsThread)
{
    ViewerFixture f;
    f.addRecord(QStringLiteral("Blue"), {{pictureOf(Qt::blue), QStringLiteral("image/jpeg"), QStringLiteral("b.jpg"), pictureOf(Qt::blue)}});
    // Held's stored preview is HeldPicture::bytes, whose decoding the gate can stop; it is later
    // expected to show green.
    f.addRecord(QStringLiteral("Held"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg"), QStringLiteral("h.jpg"), HeldPicture::bytes()}});
    f.addRecord(QStringLiteral("Red"), {{pictureOf(Qt::red), QStringLiteral("image/jpeg"), QStringLiteral("r.jpg"), pictureOf(Qt::red)}});
    BVPreview *panel = f.m.controls().BVPreview1;
    // True when the panel shows the title and its pixel at (10, 10) lies within 40 of the colour
    // in each channel, allowing for JPEG's loss.
    const auto shows = [panel](const QString &title, QRgb colour) {
        const QImage picture = panel->PicPreview();
        return panel->myTitle == title && !picture.isNull() && qAbs(qRed(picture.pixel(10, 10)) - qRed(colour)) < 40
               && qAbs(qGreen(picture.pixel(10, 10)) - qGreen(colour)) < 40 && qAbs(qBlue(picture.pixel(10, 10)) - qBlue(colour)) < 40;
    };
    f.select(0);
    ASSERT_TRUE(waitForPreview(f.m));
    ASSERT_TRUE(shows(QStringLiteral("Blue"), qRgb(0, 0, 255)));

    // The gate learns when HeldPicture's decoding is reached and on which thread, and holds it
    // until opened.
    HeldStep gate;
    HeldPicture::setArrival(gate.arrival());
    // Runs on every exit, failed assertions included: opens the gate so the decoding ends, waits
    // for the panel, then removes the hook so later decoding runs normally.
    const auto release = qScopeGuard([&] {
        gate.open();
        static_cast<void>(waitForPreview(f.m));
        HeldPicture::setArrival({});
    });
    int ticks = 0;
    // Ticks every 5 ms; ticks grows only while the window's thread serves events.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    f.select(1);
    // Waits until the decoding is reached or is seen on the window's thread, and fails in the
    // second case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 10000));
    ASSERT_FALSE(gate.onWindow()) << "the stored preview was decoded on the window's thread";
    const int held = ticks;
    // Three more ticks after the decoding was reached show that the event loop kept running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= held + 3; }, 10000)) << "the window answers while it is decoded";
    EXPECT_GT(Worker::unsettled(), 0) << "the picture is still being decoded";
    EXPECT_TRUE(shows(QStringLiteral("Blue"), qRgb(0, 0, 255))) << "the panel keeps what it showed";

    // Row 2 is selected while row 1's picture is held; opening the gate then lets the late answer
    // arrive, and the panel must still show Red.
    f.select(2);
    gate.open();
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_TRUE(shows(QStringLiteral("Red"), qRgb(255, 0, 0))) << "the newest row is the one shown";

    // Alone, the record's picture shows once decoded.
    f.select(1);
    ASSERT_TRUE(waitForPreview(f.m));
    EXPECT_TRUE(shows(QStringLiteral("Held"), qRgb(0, 255, 0)));
    // The held picture is expected at 40 by 60 pixels.
    EXPECT_EQ(panel->PicPreview().size(), QSize(40, 60));
    EXPECT_TRUE(f.messages.isEmpty());
}

// A record asked for before the preview panel counted its pages shows its
// first page at once, read beside the panel's count, and its page bar and
// buttons come with the count. A second record asked meanwhile is the one
// shown: the first one's page never shows under it.
TEST(ReadView, ARecordNotCountedYetShowsItsFirstPageAtOnceAndNeverUnderAnother)
{
    ViewerFixture f;
    const ArchivePage red{pictureOf(Qt::red), QStringLiteral("image/jpeg")};
    const ArchivePage blue{pictureOf(Qt::blue), QStringLiteral("image/jpeg")};
    const qint64 two = f.addRecord(QStringLiteral("Two"), {red, blue});
    const qint64 other = f.addRecord(QStringLiteral("Other"), {blue});
    f.m.widget().show();
    QApplication::processEvents();
    // File names the view reports as complete, in order, one entry per finished page.
    QStringList shown;
    QObject::connect(f.m.controls().HTMLScan, &DocView::documentComplete,
                     [&shown](const QString &path) { shown << QFileInfo(path).fileName(); });

    f.select(0);
    f.m.viewer().SubReadPreview();
    // The count is still pending when SubReadView is asked, which is the case this test covers.
    ASSERT_GT(Worker::unsettled(), 0) << "the panel's count is on its way";
    ASSERT_EQ(ViewerDrive::shownPages(f.m).second, 0) << "no count shown yet";
    f.m.viewer().SubReadView(QString::number(two));
    // The document page comes at once, not once the count came.
    EXPECT_EQ(f.m.shell().currentPage(), 1);
    ASSERT_TRUE(waitForPreview(f.m));
    f.settle();
    // Only page 1 of record two was shown, named File_v<id>-1.jpg; once the count came, the bar
    // and buttons read page 1 of 2.
    EXPECT_EQ(shown, QStringList{QStringLiteral("File_v%1-1.jpg").arg(two)});
    EXPECT_EQ(ViewerDrive::shownPages(f.m), std::make_pair(qint64(1), qint64(2)));
    EXPECT_TRUE(f.m.controls().CanvasBottomView->isVisible());
    EXPECT_FALSE(f.m.controls().ButtonPLeft->isEnabled());
    EXPECT_TRUE(f.m.controls().ButtonPRight->isEnabled());

    // Asked again for the first record, then at once for the other.
    shown.clear();
    f.select(0);
    f.m.viewer().SubReadPreview();
    f.m.viewer().SubReadView(QString::number(two));
    f.select(1);
    f.m.viewer().SubReadPreview();
    f.m.viewer().SubReadView(QString::number(other));
    ASSERT_TRUE(waitForPreview(f.m));
    f.settle();
    // Only Other's page was completed, so record two's page never showed even briefly; Other has
    // one page, so the bottom bar is hidden.
    EXPECT_EQ(shown, QStringList{QStringLiteral("File_v%1-1.jpg").arg(other)});
    EXPECT_EQ(QFileInfo(f.m.controls().HTMLScan->file()).fileName(), QStringLiteral("File_v%1-1.jpg").arg(other));
    EXPECT_FALSE(f.m.controls().CanvasBottomView->isVisible());
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
}
