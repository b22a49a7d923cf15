#include "app/bvmodule.h"
#include "common/testbytes.h"
#include "kit/splitter.h"
#include "kit/canvas.h"
#include "mainwindow/main.h"
#include "common/testwindow.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "viewer/docview.h"
#include "kit/windowcontrols.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// What the window draws of itself on each page, at the designed and at the
// smallest size. With KARTOVEX_SHOTS set to a folder, the pictures are kept
// there for a look (page0-1346x978.png ...).
namespace {

QImage shot(Main &m, int page, const QString &name)
{
    m.controls().MainPage->setValue(page);
    m.SubResize();
    QApplication::processEvents();
    const QImage image = m.controls().Surface->grab().toImage();
    const QString folder = qEnvironmentVariable("KARTOVEX_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name));
    return image;
}

QString samplePdf(const QString &path)
{
    EXPECT_TRUE(TestBytes::writeFile(path, TestBytes::pdf({QStringLiteral("Facture 2024-117")}, {.fontSize = 24})));
    return path;
}

} // namespace

TEST(MainWindowPictures, PagesAtDesignedAndSmallestSize)
{
    QTemporaryDir dir;
    Main m;
    m.controls().SepListV->move(260, m.controls().SepListV->y());
    m.controls().Splitter1->move(254, m.controls().Splitter1->y());
    changeShellSettings(m, [&](SettingsValues &s) { s.IconAndText = true; });
    m.show();
    QApplication::processEvents();
    m.SubIconAndText();
    const QColor line(132, 132, 132);

    struct Size { int w, h; };
    for (const Size size : {Size{1346, 978}, Size{1096, 680}}) {
        m.setContentSize(size.w, size.h);
        QApplication::processEvents();
        ASSERT_EQ(m.contentWidth(), size.w);
        const QString suffix = QStringLiteral("-%1x%2.png").arg(size.w).arg(size.h);

        const QImage list = shot(m, 0, QStringLiteral("page0") + suffix);
        // The band's lower edge and the status bar's upper edge run across
        // the window, one pixel above the divider's top and just below its end.
        EXPECT_EQ(list.pixelColor(5, 74), line);
        EXPECT_EQ(list.pixelColor(150, size.h - 24), line);
        EXPECT_EQ(list.pixelColor(261, 400), QColor(127, 127, 127)) << "the divider";

        m.controls().HTMLScan->load(samplePdf(dir.filePath(QStringLiteral("sample.pdf"))));
        m.controls().HTMLScan->show();
        m.controls().HTMLScan->setEnabled(true);
        const QImage view = shot(m, 1, QStringLiteral("page1") + suffix);
        EXPECT_EQ(m.windowRect(m.controls().HTMLScan).top(), 99);
        EXPECT_EQ(view.pixelColor(5, 74), line);

        const QImage add = shot(m, 2, QStringLiteral("page2") + suffix);
        EXPECT_EQ(add.pixelColor(270, 400), QColor(242, 242, 242)) << "inside the form box";
        const QRect save = m.windowRect(m.controls().RoundRectangleSave);
        EXPECT_EQ(save.bottom(), size.h - 24 - 6 - 1) << "the save box stands on the page's foot";
        EXPECT_EQ(add.pixelColor(save.left() + 3, save.top() + 36), QColor(204, 204, 204));
        m.controls().MainPage->setValue(0);
    }
}
