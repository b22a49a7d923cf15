#include "app/app.h"
#include "common/navcontrols.h"
#include "common/testclock.h"
#include "common/formdrive.h"
#include "editor/editorstate.h"
#include <QTemporaryDir>
#include "app/bvmodule.h"
#include "doclist/bvlistbox.h"
#include "editor/bveditlabel.h"
#include "mainwindow/anchors.h"
#include "kit/canvas.h"
#include "mainwindow/main.h"
#include "common/testwindow.h"
#include "kit/button.h"
#include "kit/controlwindow.h"
#include "kit/menubutton.h"
#include "kit/retinacanvas.h"
#include "kit/splitter.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "viewer/bvpreview.h"
#include "search/bvsearchfield.h"
#include "viewer/docview.h"
#include "app/appcontroller.h"
#include "editor/editorcontroller.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navlist.h"
#include "kit/windowcontrols.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A shown main window at its designed size, laid out once.
struct ShownMain
{
    // Built before the constructor body runs, so show() acts on a complete window.
    Main m;
    ShownMain()
    {
        // processEvents delivers the show and resize events, so the layout has run before any test
        // reads a geometry.
        m.show();
        QApplication::processEvents();
    }
    // The sidebar as the settings' default puts it.
    void defaultSidebar()
    {
        // Divider at x 260 and handle at 254: the handle stays six pixels left of the divider, the
        // gap SidebarHandlesStaySixPixelsApart checks.
        m.controls().SepListV->move(260, m.controls().SepListV->y());
        m.controls().Splitter1->move(254, m.controls().Splitter1->y());
        // Moving the two widgets lays nothing out by itself; SubResize places the pages from the
        // new sidebar edge.
        m.SubResize();
    }
};

// Picks the entry with the given tag from the next pop-up menu that opens.
void chooseFromNextMenu(const QString &tag)
{
    // A zero-delay timer fires on the first event-loop pass after this call. If the next call
    // opens a menu in its own loop, that pass runs while the menu is open.
    QTimer::singleShot(0, [tag] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no pop-up open when the timer fires, nothing happens and the pick is spent.
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            // Entries are matched by their data tag, not their shown text, so a renamed caption
            // does not change which entry is picked.
            if (a->data().toString() == tag) {
                // Making the entry active and sending Return triggers it as a keyboard choice
                // would.
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
                return;
            }
        }
        // With no entry carrying the tag, the menu is closed so that the call that opened it
        // returns.
        menu->close();
    });
}

} // namespace

TEST(MainWindow, ControlsStandAtTheirDesignedWindowRectangles)
{
    Main m;   // not shown: nothing has been laid out yet
    // Each case pairs a control with its rectangle in window coordinates. The object name labels a
    // failing case.
    struct Case { QWidget *control; QRect designed; };
    const Case cases[] = {
        {m.controls().MainPage, {303, 75, 1043, 883}},
        {m.controls().FieldCompany, {422, 248, 350, 22}},
        {m.controls().LabelDetail, {320, 460, 100, 22}},
        {m.controls().ScrollAdd, {785, 87, 15, 517}},
        {m.controls().ListScan, {321, 701, 314, 183}},
        {m.controls().ButtonSave, {653, 893, 140, 20}},
        {m.controls().ButtonAddClose, {820, 76, 22, 22}},
        {m.controls().CanvasSaveInfo4, {340, 847, 16, 16}},
        {m.controls().BouttonViewClose, {320, 76, 22, 22}},
        {m.controls().TextPageView, {1144, 928, 182, 18}},
        {m.controls().ButtonPRight, {644, 921, 32, 32}},
        {m.controls().BVListItems, {323, 93, 1003, 826}},
        {m.controls().ButtonDBOption, {20, 23, 41, 32}},
        {m.controls().Splitter1, {285, 955, 12, 24}},
        {m.controls().SepListV, {290, 75, 3, 879}},
        {m.controls().BVSearchField1, {1086, 27, 240, 24}},
        // The grid slider shares the row slider's place.
        {m.controls().SliderSizeM2, {1180, 960, 128, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m.windowRect(c.control), c.designed) << c.control->objectName().toStdString();
    // The designed content size. MainPage's right edge, 303 + 1043 = 1346, meets it exactly.
    EXPECT_EQ(m.contentWidth(), 1346);
    EXPECT_EQ(m.contentHeight(), 978);
}

TEST(MainWindow, DesignedStateOfButtonsSlidersAndTimers)
{
    Main m;
    // Every command button starts disabled, because there is no archive, record or selection yet.
    // Only ButtonDBOption below starts enabled.
    for (QWidget *off : std::initializer_list<QWidget *>{m.controls().ButtonViewDoc, m.controls().ButtonAdd, m.controls().ButtonEdit, m.controls().ButtonDelete, m.controls().ButtonPrint, m.controls().ButtonPLeft,
                         m.controls().ButtonPRight, m.controls().ButtonShare, m.controls().BouttonPrevious, m.controls().BouttonNext, m.controls().ButtonSave})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(m.controls().ButtonDBOption->isEnabled());
    EXPECT_TRUE(m.controls().SliderSizeM1->isHidden());
    EXPECT_TRUE(m.controls().SliderSizeM2->isHidden());
    // Both size sliders start hidden, with their own values: 128 for the row slider and 256 for
    // the grid one.
    EXPECT_EQ(m.controls().SliderSizeM1->value(), 128);
    EXPECT_EQ(m.controls().SliderSizeM2->value(), 256);
    EXPECT_FALSE(m.controls().TextPage->isEnabled());
    EXPECT_EQ(m.controls().TextPage->text(), QStringLiteral("Document"));
    // Before an archive is open the status line shows no unfilled "$$".
    EXPECT_EQ(m.controls().LabelInfo->text(), QString());
    EXPECT_EQ(m.controls().FieldCompany->maxLength(), 255);
    EXPECT_EQ(m.controls().FieldWarranty->currentText(), QStringLiteral("0"));
    EXPECT_FALSE(m.controls().FieldWarranty->isEnabled());
    EXPECT_EQ(m.controls().LabelTyp->Value(), QStringLiteral("Type"));
    EXPECT_EQ(m.controls().LabelCompany->Value(), QString()) << "renamable captions wait for an archive";
    // TimerOpen is not among controls(), so it is looked up by object name under app().
    for (const QTimer *t : {static_cast<const QTimer *>(m.controls().TimerScan), static_cast<const QTimer *>(m.controls().TimerUpdateSearch),
                           static_cast<const QTimer *>(m.controls().TimerOpenWinAddFolder),
                           static_cast<const QTimer *>(m.app().findChild<QTimer *>(QStringLiteral("TimerOpen")))})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    // The scan timer's period is 5000 ms. It starts only when page 2 is shown (see
    // PageChangeSetsTimersButtonsAndWebView).
    EXPECT_EQ(m.controls().TimerScan->interval(), 5000);
    // Page 0 is the list page the window opens on.
    EXPECT_EQ(m.controls().MainPage->Value(), 0);
}

TEST(MainWindow, LayoutAtTheDesignedSize)
{
    ShownMain w;
    w.defaultSidebar();
    Main &m = w.m;
    // The panel opens by default; these figures are those of a closed panel.
    m.controls().BVPreview1->isShow = false;
    m.SubResize();
    // The list fills the sidebar up to the divider at x 260. Its height 879 runs from the top bar
    // at 75 down to 954.
    EXPECT_EQ(m.windowRect(m.controls().ListDB), QRect(0, 75, 260, 879)) << "preview panel closed";
    // 263 = 260 plus the divider's width of 3, and the width 1083 = 1346 - 263 reaches the
    // window's right edge.
    EXPECT_EQ(m.windowRect(m.controls().MainPage), QRect(263, 75, 1083, 879));
    EXPECT_EQ(m.windowRect(m.controls().BVListItems), QRect(263, 75, 1083, 879));
    EXPECT_EQ(m.controls().TextPage->width(), 184);
    // Toolbar positions measured in window coordinates, from the page's left edge at 263: the
    // first button sits 2 pixels in.
    const std::pair<QWidget *, int> lefts[] = {
        {m.controls().ButtonViewlist, 265}, {m.controls().ButtonViewDoc, 391}, {m.controls().MenuSplitter1, 455}, {m.controls().ButtonAdd, 487},
        {m.controls().ButtonDelete, 571}, {m.controls().MenuSplitter2, 635}, {m.controls().ButtonPrint, 667}, {m.controls().ButtonShare, 719},
        {m.controls().LabelPrint, 653}, {m.controls().LabelShare, 713}};
    for (const auto &[control, left] : lefts)
        EXPECT_EQ(m.windowRect(control).left(), left) << control->objectName().toStdString();
    EXPECT_EQ(m.windowRect(m.controls().ButtonPLeft).left(), 757);
    EXPECT_EQ(m.windowRect(m.controls().ButtonPRight).left(), 819);
    EXPECT_EQ(m.windowRect(m.controls().RoundRectangleSave), QRect(267, 876, 500, 72));
    // A control anchored to a page's bottom keeps its distance to it (43).
    m.controls().MainPage->setValue(2);
    QApplication::processEvents();
    EXPECT_EQ(m.windowRect(m.controls().CanvasSaveInfo), QRect(270, 751, 380, 160));
}

TEST(MainWindow, SmallestWindowKeepsAnchoredControlsAtTheirEdges)
{
    ShownMain w;
    Main &m = w.m;
    // 420 is the sidebar's largest position (PosMax). The handle again goes six pixels to its
    // left.
    m.controls().SepListV->move(420, m.controls().SepListV->y());
    m.controls().Splitter1->move(414, m.controls().Splitter1->y());
    m.setContentSize(1096, 680);
    QApplication::processEvents();
    ASSERT_EQ(m.contentWidth(), 1096);
    ASSERT_EQ(m.contentHeight(), 680);
    // In the designed 1346-wide window the field stands at 1086. Both 1086 and 836 are 260 pixels
    // from the right edge, so the field is anchored right.
    EXPECT_EQ(m.windowRect(m.controls().BVSearchField1).left(), 836);
    EXPECT_EQ(m.windowRect(m.controls().ButtonViewlist).left(), 336) << "500 pixels left of the search field";
    // The slider keeps its distance to the bottom-right corner: 1096 - 166 = 930 and 680 - 18 =
    // 662, as 1346 - 166 = 1180 and 978 - 18 = 960 in the designed rectangles.
    EXPECT_EQ(m.windowRect(m.controls().SliderSizeM1).topLeft(), QPoint(930, 662));
    // 680 - 23 = 657, the same distance to the bottom as the designed 978 - 23 = 955.
    EXPECT_EQ(m.windowRect(m.controls().Splitter1).top(), 657);
    // The divider stretches between the top bar and the handle row: 680 - 75 - 24 = 581, as 978 -
    // 75 - 24 = 879 at the designed size.
    EXPECT_EQ(m.controls().SepListV->height(), 581);
    // The page starts right after the divider, at 420 + 3 = 423, and fills the rest: 1096 - 423 =
    // 673.
    EXPECT_EQ(m.windowRect(m.controls().MainPage), QRect(423, 75, 673, 581));
    EXPECT_EQ(m.windowRect(m.controls().LabelSearch).left(), 836);
}

TEST(MainWindow, SidebarHandlesStaySixPixelsApart)
{
    ShownMain w;
    Main &m = w.m;
    for (PaneDivider *handle : std::initializer_list<PaneDivider *>{m.controls().SepListV, m.controls().Splitter1}) {
        // Both handles clamp between 180 and 420, so neither can drag the sidebar beyond the
        // other's range.
        EXPECT_EQ(handle->PosMin(), 180);
        EXPECT_EQ(handle->PosMax(), 420);
    }

    // Moving the divider to 300 and emitting Moved puts the handle six to its left (294) and the
    // pages three to its right (303).
    m.controls().SepListV->move(300, m.controls().SepListV->y());
    emit m.controls().SepListV->Moved();
    EXPECT_EQ(m.controls().Splitter1->x(), 294);
    EXPECT_EQ(m.controls().MainPage->x(), 303);
    // Going the other way, the handle at 200 sets the divider to 206, and the list takes that
    // width.
    m.controls().Splitter1->move(200, m.controls().Splitter1->y());
    emit m.controls().Splitter1->Finisch();
    EXPECT_EQ(m.controls().SepListV->x(), 206);
    EXPECT_EQ(m.controls().ListDB->width(), 206);

    // Where the pages keep their width, only a move re-measures the list's
    // columns; a release without a move leaves them.
    m.controls().BVListItems->setNewWidth(false);
    emit m.controls().Splitter1->Finisch();
    emit m.controls().SepListV->Finisch();
    EXPECT_FALSE(m.controls().BVListItems->NewWidth());
    emit m.controls().Splitter1->Moved();
    EXPECT_TRUE(m.controls().BVListItems->NewWidth());
    m.controls().BVListItems->setNewWidth(false);
    emit m.controls().SepListV->Moved();
    EXPECT_TRUE(m.controls().BVListItems->NewWidth());
}

TEST(MainWindow, SizeSlidersSetTheListRowHeight)
{
    Main m;
    // Either slider sets the same row height, and the one moved last wins.
    m.controls().SliderSizeM1->setValue(200);
    EXPECT_EQ(m.controls().BVListItems->RowHeight(), 200);
    m.controls().SliderSizeM2->setValue(300);
    EXPECT_EQ(m.controls().BVListItems->RowHeight(), 300);
}

TEST(MainWindow, CaptionModeMovesSidebarAndPages)
{
    ShownMain w;
    Main &m = w.m;
    struct Case { bool captions; int top; int sepHeight; };
    // Without captions the sidebar and pages start at 60 and are 894 tall; with captions they
    // start at 75 and are 879 tall. Both end at 954, so only the top edge moves.
    for (const Case c : {Case{false, 60, 894}, Case{true, 75, 879}}) {
        // changeShellSettings only changes the stored setting. SubIconAndText then applies it to
        // the captions and the layout.
        changeShellSettings(m, [&](SettingsValues &s) { s.IconAndText = c.captions; });
        m.SubIconAndText();
        EXPECT_EQ(m.controls().ListDB->y(), c.top);
        EXPECT_EQ(m.controls().SepListV->y(), c.top);
        EXPECT_EQ(m.controls().SepListV->height(), c.sepHeight);
        EXPECT_EQ(m.controls().MainPage->y(), c.top);
        EXPECT_EQ(m.controls().MainPage->height(), c.sepHeight);
        for (QLabel *caption : {m.controls().LabelDBOption, m.controls().LabelList, m.controls().LabelAction, m.controls().LabelPrint, m.controls().LabelSearch})
            EXPECT_EQ(caption->isVisible(), c.captions) << caption->objectName().toStdString();
        EXPECT_EQ(m.controls().LabelShare->isVisible(), c.captions) << "the share button is shown (though disabled)";
    }
    // With its button hidden, the share caption hides even though captions are on.
    m.controls().ButtonShare->hide();
    m.SubIconAndText();
    EXPECT_FALSE(m.controls().LabelShare->isVisible()) << "the share caption follows its button";
}

TEST(MainWindow, CaptionMenuOnAContextualClickInTheBand)
{
    ShownMain w;
    Main &m = w.m;
    changeShellSettings(m, [&](SettingsValues &s) { s.IconAndText = true; });
    // Queued before the click, so the pick acts on the menu that the click opens.
    chooseFromNextMenu(QStringLiteral("IconOnly"));
    m.Event_MouseDown(400, 51, true);
    EXPECT_FALSE(m.settings().IconAndText);
    // 60 is the sidebar's top in icon-only mode, as in CaptionModeMovesSidebarAndPages.
    EXPECT_EQ(m.controls().ListDB->y(), 60);

    // Choosing the marked entry lays the window out again all the same.
    m.controls().ListDB->move(0, 10);
    chooseFromNextMenu(QStringLiteral("IconOnly"));
    m.Event_MouseDown(400, 20, true);
    EXPECT_EQ(m.controls().ListDB->y(), 60);

    // Below the band, or a plain click: no menu, no change.
    chooseFromNextMenu(QStringLiteral("IconAndText"));
    m.Event_MouseDown(400, 52, true);
    m.Event_MouseDown(400, 20, false);
    // Lets the queued pick run while no menu is open.
    QApplication::processEvents();
    EXPECT_FALSE(m.settings().IconAndText);
}

TEST(MainWindow, BackgroundMovesTheWindowOnlyWhereAllowed)
{
    ShownMain w;
    Main &m = w.m;
    // y 10 lies in the top band, where a drag on the background moves the window.
    m.Event_MouseMove(600, 10);
    EXPECT_TRUE(m.movableBackground());
    // Not while the pointer is over a toolbar button or the search field.
    for (QWidget *control : {static_cast<QWidget *>(m.controls().ButtonAdd), static_cast<QWidget *>(m.controls().BVSearchField1)}) {
        // The enter event marks the pointer as over the control, which blocks moving until the
        // leave event below.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(control, &enter);
        m.Event_MouseMove(600, 10);
        EXPECT_FALSE(m.movableBackground()) << control->objectName().toStdString();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
        m.Event_MouseMove(600, 10);
        EXPECT_TRUE(m.movableBackground()) << control->objectName().toStdString();
    }
    // After a layout the flag stays off until the next mouse move sets it.
    m.SubResize();
    EXPECT_FALSE(m.movableBackground()) << "every layout switches it off";
    // y 970 lies near the bottom of the 978-pixel window, a movable band too. y 500, over the
    // pages, is not.
    m.Event_MouseMove(600, 970);
    EXPECT_TRUE(m.movableBackground());
    m.Event_MouseMove(600, 500);
    EXPECT_FALSE(m.movableBackground());
}

// The controls ask the window they lie in how to look: the main window
// answers with the look it was told to show.
TEST(MainWindow, ItsControlsTakeTheLookItShows)
{
    ShownMain w;
    Main &m = w.m;
    const QWidget *controls[] = {m.controls().ButtonAdd, m.controls().BVListItems, m.controls().BVPreview1,
                                 m.controls().ListDB, m.controls().BVSearchField1};
    // true, false, true checks both directions of the change, and a return to the first look.
    for (const bool active : {true, false, true}) {
        m.showActive(active);
        EXPECT_EQ(m.activeLook(), active);
        for (const QWidget *control : controls)
            EXPECT_EQ(ControlWindow::activeLookOf(control), active) << control->objectName().toStdString();
    }
}

TEST(MainWindow, FrameMemoryRoundTrip)
{
    ShownMain w;
    Main &m = w.m;
    const QRect before = m.geometry();
    // SubWinReadFrame copies the window's current geometry into settings().MainFrame.
    m.SubWinReadFrame();
    EXPECT_EQ(m.settings().MainFrame, before);
    // SubResizeToMemo applies the stored frame. Right after reading it, the window must not move.
    m.SubResizeToMemo();
    EXPECT_EQ(m.geometry(), before);

    changeShellSettings(m, [&](SettingsValues &s) { s.MainFrame = QRect(40, 30, 1200, 800); });
    m.SubResizeToMemo();
    EXPECT_EQ(m.geometry(), QRect(40, 30, 1200, 800));
}

TEST(MainWindow, PageChangeSetsTimersButtonsAndWebView)
{
    ShownMain w;
    Main &m = w.m;
    // The clock starts at 5000 ms, and the test advances time by adding to now instead of waiting.
    TestClock clock(5000);
    qint64 &now = clock.now;

    m.controls().MainPage->setValue(2);
    EXPECT_TRUE(m.controls().TimerScan->isActive());
    EXPECT_FALSE(m.controls().ButtonAdd->isEnabled());
    EXPECT_FALSE(m.controls().LabelInfo->isVisible());
    EXPECT_TRUE(m.controls().ButtonDBOption->isEnabled()) << "a new record";
    EXPECT_TRUE(m.controls().BVPreview1->isPreviewMode);
    // After a page change, SpaceKeyUsed stays true through 199 ms and turns false at 200 ms.
    EXPECT_TRUE(m.SpaceKeyUsed());
    now += 199;
    EXPECT_TRUE(m.SpaceKeyUsed());
    now += 1;
    EXPECT_FALSE(m.SpaceKeyUsed());

    // The view is placed and shown by hand, so that the return to page 0 visibly parks it.
    m.controls().HTMLScan->setGeometry(300, 100, 500, 400);
    m.controls().HTMLScan->show();
    m.controls().MainPage->setValue(1);
    EXPECT_TRUE(m.SpaceKeyUsed()) << "each change starts the hold-off again";
    EXPECT_FALSE(m.controls().TimerScan->isActive());
    // On page 1 the DB option button is off; pages 0 and 2 (with a new record) enable it.
    EXPECT_FALSE(m.controls().ButtonDBOption->isEnabled());
    EXPECT_FALSE(m.controls().ButtonEdit->isEnabled()) << "no row to edit";

    m.controls().MainPage->setValue(0);
    // Back on page 0 the web view is hidden and disabled, parked off-screen at x -50 with width
    // 20, and blanked.
    EXPECT_TRUE(m.controls().HTMLScan->isHidden());
    EXPECT_FALSE(m.controls().HTMLScan->isEnabled());
    EXPECT_EQ(m.controls().HTMLScan->geometry().left(), -50);
    EXPECT_EQ(m.controls().HTMLScan->width(), 20);
    EXPECT_EQ(m.controls().HTMLScan->kind(), DocView::Kind::Blank);
    EXPECT_TRUE(m.controls().ButtonDBOption->isEnabled());
}

TEST(MainWindow, WebViewFillsTheViewPageUnderItsTopBar)
{
    ShownMain w;
    w.defaultSidebar();
    Main &m = w.m;
    // SubResize after the page change applies the layout of the page now shown.
    m.controls().MainPage->setValue(1);
    m.SubResize();
    // On page 1 the view starts at 263 and at 99 = 75 + 24, below the top bar. It ends at 912,
    // leaving 954 - 912 = 42 pixels for the pager.
    EXPECT_EQ(m.windowRect(m.controls().HTMLScan), QRect(263, 99, 1083, 813)) << "room for the pager below";
    m.controls().MainPage->setValue(2);
    m.SubResize();
    // On page 2 it fills the right part: from 771 to 1346 (width 575), and from 99 down to the
    // page's bottom at 954.
    EXPECT_EQ(m.windowRect(m.controls().HTMLScan), QRect(771, 99, 575, 855));
}

TEST(MainWindow, ReturnAndEscapeReachSaveAndCancelOnTheAddPage)
{
    ShownMain w;
    Main &m = w.m;
    // Only the routing of the keys counts here, not what saving and
    // cancelling then do.
    QObject::disconnect(m.controls().ButtonSave, nullptr, &m.editor(), nullptr);
    QObject::disconnect(m.controls().ButtonCancel, nullptr, &m.editor(), nullptr);
    int saved = 0;
    int cancelled = 0;
    QObject::connect(m.controls().ButtonSave, &QPushButton::clicked, [&] { ++saved; });
    QObject::connect(m.controls().ButtonCancel, &QPushButton::clicked, [&] { ++cancelled; });
    // Sends only a key press, with no release, to the given widget.
    auto press = [](QWidget *target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
    };

    // On page 0, Surface receives the key.
    press(m.controls().Surface, Qt::Key_Return);
    EXPECT_EQ(saved, 0) << "the list page has no default button";

    m.controls().MainPage->setValue(2);
    QApplication::processEvents();
    press(m.controls().FieldCompany, Qt::Key_Return);
    EXPECT_EQ(saved, 0) << "Save is disabled until the record can be saved";
    // Enabled by hand: no record here would make it saveable.
    m.controls().ButtonSave->setEnabled(true);
    press(m.controls().FieldCompany, Qt::Key_Return);
    EXPECT_EQ(saved, 1);
    press(m.controls().FieldCompany, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

// A key no control took ends at the window, on the list page and on the
// add page alike: it goes no further.
TEST(MainWindow, TheWindowSwallowsEveryOtherKey)
{
    ShownMain w;
    // A letter, a digit, Return with its text, and two keys without text, so both printable and
    // non-printable keys are covered.
    const struct
    {
        int key;
        const char *text;
    } keys[] = {{Qt::Key_A, "a"}, {Qt::Key_5, "5"}, {Qt::Key_Return, "\r"}, {Qt::Key_F5, ""}, {Qt::Key_Left, ""}};
    for (int page : {0, 2}) {
        w.m.controls().MainPage->setValue(page);
        for (const auto &k : keys) {
            QKeyEvent key(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
            // A new event starts out accepted, so without this reset the check would pass even if
            // no handler took the key.
            key.setAccepted(false);
            QApplication::sendEvent(w.m.controls().Surface, &key);
            EXPECT_TRUE(key.isAccepted()) << "page " << page << ", key " << k.key;
        }
    }
}

TEST(Anchors, ControlsFollowTheEdgesAlsoWhenTheParentWasHidden)
{
    QWidget parent;
    parent.resize(400, 300);
    // Each control keeps its distance to the edges it is anchored to. A control anchored to both
    // opposite edges stretches with the parent instead.
    Anchors anchors;
    auto *right = new QWidget(&parent);
    right->setGeometry(350, 10, 40, 20);
    auto *stretch = new QWidget(&parent);
    stretch->setGeometry(10, 10, 380, 280);
    auto *bottomLeft = new QWidget(&parent);
    bottomLeft->setGeometry(10, 270, 50, 20);
    // Right edge at 390, 10 pixels from the parent's right edge at 400.
    anchors.add(right, Anchors::T | Anchors::R);
    anchors.add(stretch, Anchors::L | Anchors::T | Anchors::R | Anchors::B);
    anchors.add(bottomLeft, Anchors::L | Anchors::B);

    parent.resize(500, 350);   // hidden: the resize reaches the anchors when shown
    bottomLeft->move(30, 270); // a place given in between is kept
    parent.show();
    QApplication::processEvents();
    // The parent grew by 100 by 50. The right-anchored control moves 100 (350 to 450), and the
    // stretched one grows by 100 by 50. The bottom-left one keeps its new x of 30 and moves down
    // 50 (270 to 320).
    EXPECT_EQ(right->geometry(), QRect(450, 10, 40, 20));
    EXPECT_EQ(stretch->geometry(), QRect(10, 10, 480, 330));
    EXPECT_EQ(bottomLeft->geometry(), QRect(30, 320, 50, 20));

    // Shrinking by 100 by 50 undoes the same amounts: 450 - 200 = 250 and 480 - 200 = 280 wide.
    parent.resize(300, 250);
    QApplication::processEvents();
    EXPECT_EQ(right->geometry(), QRect(250, 10, 40, 20));
    EXPECT_EQ(stretch->geometry(), QRect(10, 10, 280, 230));
}

TEST(MainWindow, TabFollowsTheDesignedPositionsOfTheForm)
{
    Main m;
    // The form's fields in their designed tab positions on the canvas,
    // whatever the order they were made in.
    const QList<QWidget *> designed = {m.controls().PopupType, m.controls().FieldCategory, m.controls().FieldCompany, m.controls().FieldReference,
                                       m.controls().FieldDate, m.controls().FieldDate2, m.controls().FieldAmount, m.controls().PopupCurrency,
                                       m.controls().CheckWarranty, m.controls().FieldWarranty, m.controls().PopupContract,
                                       m.controls().FieldDateContract, m.controls().TextAreaDetail};
    // Walks the focus chain from PopupType and keeps each designed field the first time it
    // appears. The chain is circular, so the guard of 2000 steps ends the walk if a field is never
    // reached.
    QList<QWidget *> chain;
    QWidget *w = m.controls().PopupType;
    for (int guard = 0; guard < 2000 && chain.size() < designed.size(); ++guard, w = w->nextInFocusChain()) {
        if (designed.contains(w) && !chain.contains(w))
            chain << w;
    }
    // Equal lists mean the tab key meets the fields in their designed order, with other widgets
    // possibly in between.
    EXPECT_EQ(chain, designed);
    // The intake box comes after the form box on the add page, Save before Cancel.
    EXPECT_EQ(m.controls().ButtonSave->nextInFocusChain(), m.controls().ButtonCancel);
}

// The field combo boxes are made editable without their pop-up's list,
// which is made when it first opens; the sidebar and the intake list get
// their row heights from their delegates alone.
TEST(MainWindow, FieldCombosAndListRowsAsDesigned)
{
    ShownMain shown;
    Main &m = shown.m;
    for (QComboBox *field : {m.controls().FieldDate, m.controls().FieldDate2, m.controls().FieldCategory,
                             m.controls().FieldWarranty, m.controls().FieldDateContract}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Each field must accept typed text as it stands: no completer changes it and NoInsert
        // keeps it out of the item list.
        ASSERT_TRUE(field->isEditable());
        EXPECT_EQ(field->completer(), nullptr);
        EXPECT_EQ(field->insertPolicy(), QComboBox::NoInsert);
        field->lineEdit()->setText(QStringLiteral("typed 12"));
        EXPECT_EQ(field->currentText(), QStringLiteral("typed 12"));
    }
    QComboBox *category = m.controls().FieldCategory;
    category->addItems({QStringLiteral("Aide"), QStringLiteral("Auto")});
    // On page 2 the form is visible, so its pop-up can open.
    m.controls().MainPage->setValue(2);
    category->showPopup();
    ASSERT_NE(category->view(), nullptr);
    EXPECT_TRUE(category->view()->isVisible());
    EXPECT_EQ(category->view()->model()->rowCount(), 2);
    category->hidePopup();

    // The sidebar's rows are added through NavList. ListDB is the widget that shows them.
    NavList *sidebar = &NavControls::navList(m);
    NavRows::Row documents;
    documents.caption = QStringLiteral("Documents");
    documents.code = QStringLiteral("RE");
    sidebar->addRow(documents);
    // 20 for a sidebar row and 18 for an intake row, heights that come from their delegates.
    EXPECT_EQ(m.controls().ListDB->visualItemRect(m.controls().ListDB->topLevelItem(0)).height(), 20);
    auto *scan = new QTreeWidgetItem(m.controls().ListScan, {QStringLiteral("scan.pdf")});
    EXPECT_EQ(m.controls().ListScan->visualItemRect(scan).height(), 18);
}

TEST(MainWindow, EditorFlagsLastUntilTheListPageIsShown)
{
    ShownMain w;
    Main &m = w.m;
    // The archive file lives in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    // Opens a stored record in the editor. The flags below describe an edit of an existing record,
    // not a new one.
    ASSERT_TRUE(FormDrive::editStoredRecord(m, dir.filePath(QStringLiteral("test.kartovexdb"))));
    // Marks the form as changed, which sets the editor's unsaved-data flag.
    m.editor().formEdited();
    m.controls().MainPage->setValue(2);
    // With a stored record, Delete is on and the DB option is off. A new record on page 2 enables
    // the option (see PageChangeSetsTimersButtonsAndWebView).
    EXPECT_TRUE(m.controls().ButtonDelete->isEnabled());
    EXPECT_FALSE(m.controls().ButtonDBOption->isEnabled());
    // Page 1 keeps both editor flags.
    m.controls().MainPage->setValue(1);
    EXPECT_TRUE(m.editor().editorState().RecordEdit);
    EXPECT_TRUE(m.editor().editorState().DataNotSaved);
    // Only the list page clears both flags.
    m.controls().MainPage->setValue(0);
    EXPECT_FALSE(m.editor().editorState().RecordEdit);
    EXPECT_FALSE(m.editor().editorState().DataNotSaved);
}

// Making and showing the window reads no picture through an image plug-in:
// a first read by file name asks every plug-in, so each of them, and the
// libraries behind them, would be loaded on the window's thread. A suite of
// its own, so that it runs in a process no earlier test has loaded them in.
TEST(FirstWindowOfAProcess, MakingTheWindowLoadsNoImagePlugin)
{
    // Lists the file names of libraries mapped into this process from an imageformats directory.
    // If the maps file cannot be read the list is empty, and the test can then prove nothing.
    const auto imagePlugins = [] {
        QStringList mapped;
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray &line : maps.readAll().split('\n'))
                if (line.contains("/imageformats/"))
                    mapped << QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
        // One library maps several segments, so its name would appear more than once.
        mapped.removeDuplicates();
        return mapped;
    };
    QTemporaryDir support;
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    // Restores the quit setting and clears the three App paths on every way out of the test,
    // including the skip and any failed ASSERT.
    const auto restore = qScopeGuard([quitOnClose] {
        QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
        App::AppPath.clear();
        App::CachesPath.clear();
        App::DBPath.clear();
    });
    // Opens the application on an empty temporary support directory.
    ASSERT_TRUE(App::Event_Open(support.path()));
    if (!imagePlugins().isEmpty())
        GTEST_SKIP() << "an earlier test of this process loaded them";
    {
        ShownMain shown;
        shown.m.repaint();
    }
    // Joined with spaces, so a failure names every plug-in that was loaded.
    EXPECT_EQ(imagePlugins().join(u' ').toStdString(), "");
}

// The window's first picture holds the paints after it until the display
// has taken it in: a paint asked for meanwhile waits, then comes, and the
// navigation list's scroll bar goes back to showing only when needed.
TEST(MainWindow, APaintAskedForWhileTheFirstPictureGoesOutComesOnceItIsIn)
{
    // Forwards every paint event it sees to painted and never consumes it. Returning false lets
    // each paint go on to its widget.
    class Watch : public QObject
    {
    public:
        std::function<void(QObject *)> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted(watched);
            return false;
        }
    };
    Main m;
    // The navigation list shows its scroll bar only when needed once the
    // first picture is in (a bar shown meanwhile would ask the display).
    const auto pictureIn = [&m] { return m.controls().ListDB->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded; };
    QLabel *info = m.controls().LabelInfo;
    // infoPaints counts LabelInfo's paints. before stays -1 until the first paint of Surface, and
    // whileHeld stays -1 until the queued check has run.
    int infoPaints = 0;
    int before = -1;
    int whileHeld = -1;
    bool held = false;
    Watch watch;
    watch.painted = [&](QObject *watched) {
        // The label's paints are only counted.
        if (watched == info) {
            ++infoPaints;
            return;
        }
        // Only the first paint of Surface queues the check. Later paints return here.
        if (before >= 0)
            return;
        before = infoPaints;
        // Once this first paint of the window has gone out.
        QTimer::singleShot(0, &m, [&] {
            // held is true when, at this moment, the first picture is not in yet.
            held = !pictureIn();
            before = infoPaints;
            // update() only queues a paint. Sending the posted update request at once would paint
            // the label now, unless paints are being held.
            info->update();
            QCoreApplication::sendPostedEvents(&m, QEvent::UpdateRequest);
            // Records the count after the forced request. Equal to before means the paint waited.
            whileHeld = infoPaints;
        });
    };
    m.controls().Surface->installEventFilter(&watch);
    info->installEventFilter(&watch);
    m.show();
    // Waits until the queued check has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return whileHeld >= 0; }));
    EXPECT_TRUE(held);
    EXPECT_EQ(whileHeld, before);
    // Then the picture comes in, the scroll bar policy turns back to as-needed, and the held paint
    // of the label arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureIn() && infoPaints > whileHeld; }));
    m.controls().Surface->removeEventFilter(&watch);
    info->removeEventFilter(&watch);
}
