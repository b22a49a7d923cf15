// Pictures of the document page and the preview panel, kept for a person to
// look at when KARTOVEX_SHOTS names a folder; each also checks what must be
// on it.

#include "app/app.h"
#include "archive/archivesession.h"
#include "common/archivebuilder.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "kit/windowshell.h"
#include <QMainWindow>
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "viewer/viewlogic.h"
#include "kit/windowcontrols.h"
#include "viewer/viewercontroller.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include "common/testimages.h"

namespace {

// Pending events are handled before the grab, so a layout or repaint queued by the last step shows
// in the picture. The shot goes to TestWait::keepShot under a "viewer-" name and is returned for
// the caller's pixel checks.
QImage save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    TestWait::keepShot(img, QStringLiteral("viewer-") + name + ".png");
    return img;
}

// An invoice of eight lines.
QByteArray invoicePdf()
{
    // A title line and an empty line, then eight priced lines whose amount is twenty times the
    // line's number: the third reads "Ligne 3 ... 60.00".
    QStringList lines = {QStringLiteral("Facture 2024-117"), QString()};
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("Ligne %1 ........................ %2.00").arg(i + 1).arg(20 * (i + 1));
    // Joined by newlines, the whole invoice goes in as one entry of the list that TestBytes::pdf
    // takes, with fontSize 14.
    return TestBytes::pdf({lines.join(u'\n')}, {.fontSize = 14});
}

} // namespace

// Writes an archive of one record holding a PDF page and a JPEG page, and lists it as the selected
// row 0. It opens the viewer on it and checks the PDF's text, both bars' colour and the page
// counter, then turns to the picture page.
TEST(ViewerScreenshots, DocumentPageWithAPdfPageAndAPicture)
{
    QTemporaryDir dir;
    // The cache path lies inside the temporary folder and is set before the window is built; the
    // test's last step clears it.
    App::CachesPath = dir.filePath(QStringLiteral("Caches"));
    QDir().mkpath(App::CachesPath);
    TestWindow m;
    ArchiveRecord record;
    record.name = QStringLiteral("Garage Dupont SA");
    // A photo: a light page with rules of text.
    const QByteArray photo = TestBytes::picture({.size = {600, 800}, .fill = QColor(250, 220, 160), .ruled = true});
    record.pages = {{invoicePdf(), QStringLiteral("application/pdf")}, {photo, QStringLiteral("image/jpeg")}};
    const QString file = dir.filePath(QStringLiteral("a.kartovexdb"));
    ASSERT_TRUE(ArchiveBuilder().record(record).write(file));
    // The session's connection is pointed at the archive just written before it connects.
    TestSql::setFile(m.session().connection(), file);
    ASSERT_TRUE(TestSql::connect(m.session().connection()));
    const qint64 id = 1;
    m.controls().BVListItems->AddRow(QStringLiteral("IN"));
    m.controls().BVListItems->setCell(0, DocRow::CellCompany, QStringLiteral("Garage Dupont SA"));
    m.controls().BVListItems->setCell(0, DocRow::CellID, QString::number(id));
    // Row 0 holds the company and this id as text in its cells and is made the current row.
    m.controls().BVListItems->setListIndex(0);
    m.viewer().SubConnectViewer();
    // A message here (a page over its bounds) fails the test in its words
    // rather than waiting on a box no one answers.
    BVMsg::setScript([](const BVMsg::Shown &shown) {
        ADD_FAILURE() << "a message: " << shown.text.toStdString();
        return QString();
    });
    // The guard puts back an empty script on every way out of the test, so the script does not
    // outlive it.
    const auto unscripted = qScopeGuard([] { BVMsg::setScript({}); });
    m.widget().show();
    QApplication::processEvents();

    m.viewer().SubReadPreview();
    emit m.controls().ButtonViewDoc->Action();
    // The page's file is written in the background, and its pages drawn by
    // their program: the page's text shows up in the view once they are (a
    // sanitized program on a loaded machine takes many seconds).
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.controls().HTMLScan->kind() == DocView::Kind::Pdf; }, 10000));
    // The view's rectangle in window coordinates, shrunk by 4 pixels on each side: a 400x600 view
    // becomes 392x592, the region where inked must find the page's text.
    const QRect pdfView = m.shell().windowRect(m.controls().HTMLScan).adjusted(4, 4, -4, -4);
    // The Surface is grabbed afresh on each poll, for up to 60 seconds, because the page is drawn
    // after the view's kind has already turned Pdf.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inked(m.controls().Surface->grab().toImage(), pdfView, 80); }, 60000))
        << "no text of the PDF page in the view";
    const QImage pdf = save(m.controls().Surface, QStringLiteral("document-pdf"));
    const QRect bar = m.shell().windowRect(m.controls().CanvasFondView);
    // Five pixels in and ten down, the top bar and the bottom bar both read the dark grey
    // 62,62,62.
    EXPECT_EQ(pdf.pixelColor(bar.left() + 5, bar.top() + 10), QColor(62, 62, 62));
    const QRect bottom = m.shell().windowRect(m.controls().CanvasBottomView);
    EXPECT_TRUE(m.controls().CanvasBottomView->isVisible()) << "two pages: the bottom bar";
    EXPECT_EQ(pdf.pixelColor(bottom.left() + 5, bottom.top() + 10), QColor(62, 62, 62));
    // The counter numbers the record's two pages and shows the first.
    EXPECT_EQ(m.controls().TextPageView->text(), QStringLiteral("Document 1/2"));

    // Moving right reaches the second page, the JPEG, whose view kind turns Picture.
    emit m.controls().ButtonPRight->Action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.controls().HTMLScan->kind() == DocView::Kind::Picture; }, 10000));
    const QImage picture = save(m.controls().Surface, QStringLiteral("document-picture"));
    const QRect view = m.shell().windowRect(m.controls().HTMLScan);
    // The photo is filled with 250,220,160, so white at the view's centre would mean no picture is
    // drawn there.
    EXPECT_NE(picture.pixelColor(view.center()), QColor(255, 255, 255)) << "the picture in the middle";
    App::CachesPath.clear();
}

// The panel, 279 wide, is grabbed in four looks: empty, a picture in preview mode, details, and
// closed to 18 high. The pixel at x=3, y=30 tells the looks apart: light grey 248 for the
// placeholder and the details, white for the picture.
TEST(ViewerScreenshots, PreviewPanelInEachLook)
{
    BVPreview p;
    p.resize(279, 400);
    p.show();

    const QImage placeholder = save(&p, QStringLiteral("panel-placeholder"));
    EXPECT_EQ(placeholder.pixelColor(3, 30), QColor(248, 248, 248));

    // A page drawn by hand: a title, a black rule and twelve grey bars 200 + (i*37)%110 wide, so
    // bar 3 is 200 + 111%110 = 201 pixels.
    QImage page(380, 520, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter g(&page);
        g.setPen(Qt::black);
        QFont f = g.font();
        f.setPixelSize(24);
        g.setFont(f);
        g.drawText(30, 60, QStringLiteral("Facture 2024-117"));
        g.fillRect(30, 80, 320, 4, Qt::black);
        for (int i = 0; i < 12; ++i)
            g.fillRect(30, 120 + i * 28, 200 + (i * 37) % 110, 8, QColor(150, 150, 150));
    }
    p.SetPicture(page);
    p.setPreviewMode(true);
    const QImage picture = save(&p, QStringLiteral("panel-picture"));
    EXPECT_EQ(picture.pixelColor(3, 30), QColor(255, 255, 255));

    p.setPreviewMode(false);
    // Title, reference and an orange 48x48 icon are set on the fields directly. The detail is the
    // pairs joined by ViewLogic::joinDetail, and the last value holds two file names on two lines.
    p.myTitle = QStringLiteral("Garage Dupont SA");
    p.reference = QStringLiteral("Facture 2024-117");
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(230, 150, 40));
    p.icon = icon;
    p.SetDetail(ViewLogic::joinDetail({{QStringLiteral("Dernière modification"), QStringLiteral("2024-05-01 10:00")},
                                       {QStringLiteral("Dossier"), QStringLiteral("Factures")},
                                       {QStringLiteral("Tags"), QStringLiteral("voiture, entretien")},
                                       {QStringLiteral("Date"), QStringLiteral("12.03.2024")},
                                       {QStringLiteral("Montant"), QStringLiteral("CHF  1'234.50")},
                                       {QStringLiteral("Détail"), QStringLiteral("Service des 60 000 km, pneus d'hiver montés et équilibrés.")},
                                       {QStringLiteral("Fichier"), QStringLiteral("facture.pdf\nphoto.jpg")}}));
    p.Invalidate();
    const QImage details = save(&p, QStringLiteral("panel-details"));
    EXPECT_EQ(details.pixelColor(3, 30), QColor(248, 248, 248));
    // With the seven entries laid out, scrollHeight must pass 200.
    EXPECT_GT(p.scrollHeight, 200);

    p.resize(279, 18);
    p.isShow = false;
    p.Invalidate();
    const QImage closed = save(&p, QStringLiteral("panel-closed"));
    // With isShow false at 18 pixels high, the grab keeps that height.
    EXPECT_EQ(closed.height(), 18);
}
