#include "archive/archivesession.h"
#include "common/navcontrols.h"
#include "common/testclock.h"
#include "common/listwait.h"
#include "common/windowstate.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "navigation/navigationstate.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"

#include "navfixture.h"
#include "common/testwait.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace NavRows;

namespace {

TEST(NavListDrawing, BadgeWidths)
{
    struct Case
    {
        double textWidth;
        int width;
        int offset;
    };
    const QVector<Case> table = {
        {0, 26, 14}, {7, 26, 10}, {16, 26, 6}, {17, 27, 6}, {20, 32, 7}, {33.4, 52, 10},
    };
    for (const Case &c : table) {
        EXPECT_EQ(NavList::badge(c.textWidth).width, c.width) << c.textWidth;
        EXPECT_EQ(NavList::badge(c.textWidth).textOffset, c.offset) << c.textWidth;
    }
    EXPECT_FALSE(NavList::hasCount(""));
    EXPECT_FALSE(NavList::hasCount("0"));
    EXPECT_TRUE(NavList::hasCount("12"));
}

struct Shown
{
    TestClock day{NavFixture::today()};
    NavFixture::Archive a;
    TestWindow m;
    Shown()
    {
        m.shell().showActive(true);
        openArchive(m, a.path);
        m.widget().show();
        QApplication::processEvents();
    }
    NavList *nav() { return &NavControls::navList(m); }
    QImage rowPicture(int row)
    {
        QImage image(m.controls().ListDB->viewport()->width(), 20, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        nav()->paintRow(p, row, image.width(), 20);
        return image;
    }
};

TEST(NavListDrawing, MarkedRowsAndBadges)
{
    Shown s;
    NavList *nav = s.nav();
    const int in = nav->findRow(CellCode, "IN");
    NavControls::clickShown(s.m, in);
    const int month = nav->findRow(CellCaption, "Dernier mois");
    NavControls::clickShown(s.m, month);
    const int width = s.m.controls().ListDB->viewport()->width();

    // Blue for the record filter, orange for the date filter, at the left edge.
    EXPECT_EQ(s.rowPicture(in).pixelColor(1, 10), QColor(140, 168, 200));
    EXPECT_EQ(s.rowPicture(month).pixelColor(1, 10), QColor(216, 138, 82));
    // A title keeps the base colour although it is selected.
    NavControls::clickShown(s.m, 0);
    EXPECT_EQ(s.rowPicture(0).pixelColor(1, 10), QColor(209, 215, 226));
    // A marked row's badge is filled blue; an unmarked one only outlined.
    EXPECT_EQ(s.rowPicture(in).pixelColor(width - 7 - 1, 10), QColor(72, 142, 202));
    const int db = nav->findRow(CellCode, "DB");
    EXPECT_EQ(s.rowPicture(db).pixelColor(width - 7 - 1, 10), QColor(209, 215, 226));
    // Inactive: grey marker, single grey pill.
    s.m.shell().showActive(false);
    EXPECT_EQ(s.rowPicture(in).pixelColor(1, 10), QColor(182, 182, 182));
    EXPECT_EQ(s.rowPicture(in).pixelColor(width - 7 - 1, 10), QColor(168, 168, 168));
    s.m.shell().showActive(true);
}

// Counts come from a worker while the user may be renaming a row: the
// typed caption stays in the editor, and the new count is drawn.
TEST(NavListDrawing, ACountArrivingWhileACaptionIsEditedKeepsTheTypedText)
{
    Shown s;
    NavList *nav = s.nav();
    const int in = nav->findRow(CellCode, "IN");
    nav->editCaption(in);
    auto *editor = s.m.controls().ListDB->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText("Mes factures");
    nav->setCell(in, CellCount, "999");
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), "Mes factures");
    EXPECT_EQ(nav->cell(in, CellCount), "999");
}

// The tree on screen draws each row as paintRow does, the filter markers
// included. With KARTOVEX_SHOTS set the picture is kept.
TEST(NavListDrawing, Screenshot)
{
    Shown s;
    NavList *nav = s.nav();
    // A branch's rows arrive from a worker.
    nav->setExpanded(nav->findRow(CellCode, "IN"), true);
    ASSERT_TRUE(waitForList(s.m));
    NavControls::clickShown(s.m, nav->findRow(CellCaption, "O'Brien"));
    NavControls::clickShown(s.m, nav->findRow(CellCaption, "12 derniers mois"));
    nav->setExpanded(nav->findRow(CellCode, "IsW"), true);
    ASSERT_TRUE(waitForList(s.m));
    s.m.controls().ListDB->resize(279, 560);
    QApplication::processEvents();
    const QImage shot = s.m.controls().ListDB->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    TestWait::keepShot(shot, QStringLiteral("navigation_list.png"));

    const QImage view = s.m.controls().ListDB->viewport()->grab().toImage();
    const qreal dpr = view.devicePixelRatio();
    // The tree's items in flat row order.
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(s.m.controls().ListDB); *it; ++it)
        items << *it;
    ASSERT_EQ(items.size(), nav->rowCount());
    const int plain = nav->findRow(CellCode, "DB");
    for (const char *caption : {"O'Brien", "12 derniers mois"}) {
        const int row = nav->findRow(CellCaption, caption);
        ASSERT_GE(row, 0) << caption;
        const QRect place = s.m.controls().ListDB->visualItemRect(items[row]);
        const QColor marker = s.rowPicture(row).pixelColor(1, 10);
        EXPECT_NE(marker, s.rowPicture(plain).pixelColor(1, 10)) << caption << " is marked";
        EXPECT_EQ(view.pixelColor(int(1 * dpr), int((place.top() + 10) * dpr)), marker) << caption;
    }
}

} // namespace
