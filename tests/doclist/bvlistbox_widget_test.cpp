/*
 * Drives a shown BVListBox through real Qt mouse, wheel and key events sent to its rows' area, and
 * checks which row gets selected, how far the list scrolls, and which signals or host calls
 * follow. Each test builds a ListUnderTest, which fills the list and records the Change, CellClick
 * and DoubleClick signals in order. The last test paints the header and the rows separately to see
 * which one settles new column widths.
 */
#include "bvlistbox_test_support.h"

#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A 400 x 422 list of 100 rows, all in folder IN with record IDs 100 to 199, plus the log of its
// signals and the child widget that holds the rows.
struct ListUnderTest
{
    BVListBox list;
    QStringList log;
    QWidget *canvas = nullptr;

    ListUnderTest()
    {
        list.resize(400, 422);
        list.show();
        for (int i = 0; i < 100; ++i) {
            list.AddRow("IN");
            list.setCell(list.LastIndex(), DocRow::CellID, QString::number(100 + i));
        }
        // The widget under (10, 100) is the rows' area, not the list or its header; every event
        // below goes to it, so coordinates are the area's own.
        canvas = list.childAt(10, 100);
        QObject::connect(&list, &BVListBox::Change, [this] { log << "Change"; });
        QObject::connect(&list, &BVListBox::CellClick, [this](qint64 r) { log << QString("CellClick %1").arg(r); });
        QObject::connect(&list, &BVListBox::DoubleClick,
                         [this](qint64 r) { log << QString("DoubleClick %1").arg(r); });
    }

    // Sends a press and then a release at the same point, so both halves of a click arrive; the
    // release reports no button held.
    void press(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, y), canvas->mapToGlobal(QPointF(x, y)), button, button,
                         mods);
        QCoreApplication::sendEvent(canvas, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, y), canvas->mapToGlobal(QPointF(x, y)), button,
                       Qt::NoButton, mods);
        QCoreApplication::sendEvent(canvas, &up);
    }

    // Sends one wheel event at (50, 50); a plain mouse wheel has an empty pixelDelta, and
    // angleDelta is in eighths of a degree, 120 to a notch.
    void wheel(QPoint pixelDelta, QPoint angleDelta)
    {
        QWheelEvent event(QPointF(50, 50), canvas->mapToGlobal(QPointF(50, 50)), pixelDelta, angleDelta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &event);
    }

    void key(int code, Qt::KeyboardModifiers mods = {}, const QString &text = {})
    {
        QKeyEvent event(QEvent::KeyPress, code, mods, text);
        QCoreApplication::sendEvent(canvas, &event);
    }
};

} // namespace

TEST(BVListWidget, MousePressesReachTheSelectionRules)
{
    ListUnderTest t;
    ASSERT_NE(t.canvas, nullptr);
    ASSERT_NE(t.canvas, &t.list);
    // By the expected rows, y 45 lands on row 2, y 125 on row 6 and y 85 on row 4: 20 pixels a
    // row.
    t.press(10, 45, Qt::LeftButton);
    EXPECT_EQ(t.log, (QStringList{"Change", "Change", "CellClick 2"}));
    EXPECT_EQ(t.list.ListIndex(), 2);

    t.log.clear();
    t.press(10, 125, Qt::LeftButton, Qt::ControlModifier); // Ctrl toggles, it is no contextual click
    EXPECT_TRUE(t.list.Selected(2));
    EXPECT_TRUE(t.list.Selected(6));

    t.log.clear();
    t.press(10, 85, Qt::RightButton); // the contextual click
    EXPECT_EQ(t.log, (QStringList{"Change", "Change", "CellClick 4"}));
    EXPECT_EQ(t.list.SelCount(), 1);
}

TEST(BVListWidget, WheelTowardTheUserScrollsDown)
{
    ListUnderTest t;
    t.wheel({}, QPoint(0, -120)); // one notch down
    EXPECT_EQ(t.list.ScrollValue(), 20);
    t.wheel({}, QPoint(0, -60)); // half notches add up
    EXPECT_EQ(t.list.ScrollValue(), 20);
    t.wheel({}, QPoint(0, -60));
    EXPECT_EQ(t.list.ScrollValue(), 40);
    t.wheel(QPoint(0, -7), QPoint(0, -56)); // a trackpad: precise pixels
    EXPECT_EQ(t.list.ScrollValue(), 57);
    // Scrolling up by more than the position stops at 0.
    t.wheel(QPoint(0, 30), QPoint(0, 240));
    EXPECT_EQ(t.list.ScrollValue(), 0);
}

TEST(BVListWidget, KeysMoveTheSelectionAndOthersGoToTheHost)
{
    struct Host : BVListBoxHost
    {
        QStringList keys;
        bool KeyDown(const QString &key) override
        {
            keys << key;
            return true;
        }
    } host;
    ListUnderTest t;
    t.list.setHost(&host);
    t.list.setListIndex(3);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.list.ListIndex(), 4);
    // Ctrl+A, whose text is control character 1, selects every row.
    t.key(Qt::Key_A, Qt::ControlModifier, "\x01");
    EXPECT_EQ(t.list.SelCount(), 100);
    t.log.clear();
    t.key(Qt::Key_Return, {}, "\r");
    EXPECT_EQ(t.log, (QStringList{"DoubleClick 0"}));
    // Keys the list does not use go to the host's KeyDown with their text: Backspace as character
    // 8, then x.
    t.key(Qt::Key_Backspace, {}, "\b");
    t.key(Qt::Key_X, {}, "x");
    EXPECT_EQ(host.keys, (QStringList{QString(QChar(8)), "x"}));
}

// The header and the rows are separate widgets, painted in one picture in
// an order that is the toolkit's. Column widths due again (new rows) are
// settled by whichever paints first: a header painted with the old ones
// would show its separators off the columns for one picture.
TEST(BVListWidget, TheHeaderPaintedFirstShowsTheWidthsOfTheRowsBelowIt)
{
    ListUnderTest t;
    t.list.resize(1000, 422);
    t.list.setColumnCount(DocRow::ListColumns);
    t.list.setNewWidth(true);
    // grab() paints the whole list once, so the widths of the first fill are settled before they
    // are recorded.
    t.list.grab();
    const auto before = t.list.model().ColWidth;
    QWidget *header = t.list.childAt(300, 5);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header, t.canvas);
    ASSERT_NE(header, &t.list);

    t.list.setCell(0, DocRow::CellCompany, QString(40, QLatin1Char('W')));
    t.list.setNewWidth(true);
    // Painting the header alone must settle the widths that are due, so the flag is down and the
    // widened company column is already in the model.
    header->grab();
    EXPECT_FALSE(t.list.NewWidth());
    const auto settled = t.list.model().ColWidth;
    EXPECT_GT(settled[DocRow::CellCompany], before[DocRow::CellCompany]);

    // Painting the rows afterwards finds nothing left to do and keeps the same widths.
    t.canvas->grab();
    EXPECT_EQ(t.list.model().ColWidth, settled);
}
