/*
 * Checks the pure layout functions of the main window, with no widgets involved. SubResize turns
 * one LayoutInput (window size, sidebar divider, page shown, preview and form heights) into a
 * LayoutResult of rectangles, left edges and scroll settings. movableAt tells whether a pointer
 * position may drag the window, and captionGeometry gives the tops that the other inputs build on.
 * Each test starts from the designed() input and changes only the fields under test, so the
 * expected numbers are derived from that one baseline.
 */
#include "mainwindow/layout.h"

#include <gtest/gtest.h>

using namespace Shell;

namespace {

// The designed window with the settings' default sidebar, captions shown
// and a preview panel that is open and follows its width.
LayoutInput designed()
{
    // The tops and divider height here equal captionGeometry(true, 978): 978 - 75 - 24 = 879.
    LayoutInput in;
    in.W = 1346;
    in.H = 978;
    in.sepLeft = 260;
    in.splitterLeft = 254;
    in.sepHeight = 879;
    in.listDBTop = 75;
    in.mainPageTop = 75;
    in.previewShow = true;
    in.previewAutoResizing = true;
    in.searchFieldLeft = 1086;
    return in;
}

} // namespace

TEST(SubResize, DesignedSizePlacesSidebarPagesAndToolbar)
{
    const LayoutResult r = SubResize(designed());
    // The list and the preview share the divider height: 524 + 355 = 879, so the preview starts at
    // 75 + 524 = 599.
    EXPECT_EQ(r.listDB, (Rect{0, 75, 260, 524}));
    EXPECT_EQ(r.preview, (Rect{0, 599, 260, 355}));
    EXPECT_EQ(r.maxPreviewHeight, 658);
    // The pages start 3 past the divider (260 + 3 = 263) and run to the window's right edge: 1346
    // - 263 = 1083.
    EXPECT_EQ(r.mainPage, (Rect{263, 75, 1083, 879}));
    EXPECT_EQ(r.listItems, r.mainPage);
    EXPECT_EQ(r.textPageWidth, 184);

    const std::vector<std::pair<const char *, qint64>> lefts = {
        {"ButtonViewlist", r.viewListLeft}, {"ButtonViewTable", r.viewTableLeft},
        {"ButtonViewGrid", r.viewGridLeft}, {"ButtonViewDoc", r.viewDocLeft},
        {"MenuSplitter1", r.menuSplitter1Left}, {"ButtonAdd", r.addLeft},
        {"ButtonEdit", r.editLeft}, {"ButtonDelete", r.deleteLeft},
        {"MenuSplitter2", r.menuSplitter2Left}, {"ButtonPrint", r.printLeft},
        {"ButtonShare", r.shareLeft}, {"LabelPrint", r.labelPrint.left},
        {"LabelShare", r.labelShare.left}, {"LabelShare width", r.labelShare.width}};
    // The four view buttons sit 42 apart, starting 2 past the pages' left edge (263 + 2 = 265).
    const std::vector<qint64> expected = {265, 307, 349, 391, 455, 487, 529, 571, 635, 667, 719, 653, 713, 53};
    for (std::size_t i = 0; i < lefts.size(); ++i)
        EXPECT_EQ(lefts[i].second, expected[i]) << lefts[i].first;
    EXPECT_FALSE(r.htmlScan.has_value()) << "page 0 leaves the web view where it is";
}

TEST(SubResize, ClosedPreviewGivesTheWholeSidebarToTheList)
{
    LayoutInput in = designed();
    in.previewShow = false;
    // With no preview, the list takes the whole divider height of 879.
    EXPECT_EQ(SubResize(in).listDB.height, 879);
}

TEST(SubResize, ToolbarKeeps500PixelsFromTheSearchField)
{
    LayoutInput in = designed();
    in.W = 1096;
    in.searchFieldLeft = 836;
    in.sepLeft = 420;
    in.splitterLeft = 414;
    const LayoutResult r = SubResize(in);
    EXPECT_EQ(r.mainPage.left, 423);
    // 836 - 500 = 336, so here the toolbar follows the search field and no longer the pages' left
    // edge at 423; the button spacings stay those of the designed layout.
    EXPECT_EQ(r.viewListLeft, 336);
    EXPECT_EQ(r.viewDocLeft - r.viewListLeft, 126);
    EXPECT_EQ(r.shareLeft - r.viewListLeft, 454);
    EXPECT_EQ(r.labelList.left, 336);
}

TEST(SubResize, ViewPagePagerAndWebViewByPageCount)
{
    struct Case { qint64 totalPage; qint64 height; };
    // One page gives the web view the full 879 - 24 = 855; any larger count takes 42 more off
    // (813), so 2 and 7 give the same height.
    for (const Case c : {Case{1, 855}, Case{2, 813}, Case{7, 813}}) {
        LayoutInput in = designed();
        in.page = 1;
        in.totalPage = c.totalPage;
        const LayoutResult r = SubResize(in);
        EXPECT_EQ(r.pagerLeft, 757);
        EXPECT_EQ(r.pagerRight, 819);
        ASSERT_TRUE(r.htmlScan.has_value());
        // The web view starts under a 24-high band: 75 + 24 = 99.
        EXPECT_EQ(*r.htmlScan, (Rect{263, 99, 1083, c.height})) << "pages " << c.totalPage;
    }
}

TEST(SubResize, AddPageWebViewBesideTheForm)
{
    LayoutInput in = designed();
    in.page = 2;
    const LayoutResult r = SubResize(in);
    ASSERT_TRUE(r.htmlScan.has_value());
    // On the add page the web view fills from 771 to the window's edge (771 + 575 = 1346), and the
    // 24-high band above it matches it.
    EXPECT_EQ(*r.htmlScan, (Rect{771, 99, 575, 855}));
    EXPECT_EQ(r.fondAdd, (Rect{771, 75, 575, 24}));
}

// Form box, canvas and scroll range. The page height is the divider's height.
TEST(SubResize, FormScrollRange)
{
    struct Case
    {
        const char *name;
        qint64 pageHeight, detail, tags, value, oldMax;
        qint64 box, canvas, max, finalValue;
        bool visible;
    };
    // From these cases, the box is the page height less 280 and the canvas is 500 plus the tag
    // height. The range is (canvas + detail - box - 130) / 8, truncated, and the value is clamped
    // into it. Example: (529 + 140 - 320 - 130) / 8 = 27.375 gives 27, so a value of 90 drops to
    // 27. When the box is at least as high as the canvas, the bar is hidden, the value goes to 0
    // and the old maximum is kept.
    const Case cases[] = {
        {"short page with detail", 600, 140, 29, 0, 100, 320, 529, 27, 0, true},
        {"value above the new range", 600, 140, 29, 90, 100, 320, 529, 27, 27, true},
        {"value above the old range", 600, 140, 29, 90, 50, 320, 529, 27, 27, true},
        {"tall page fits", 879, 140, 29, 12, 100, 540, 529, 100, 0, false},
        {"box exactly as high as the canvas", 809, 140, 29, 5, 100, 529, 529, 100, 0, false},
        {"negative quotient truncates to 0", 702, 22, 29, 3, 100, 422, 529, 0, 0, true},
        {"grown tag field", 879, 140, 89, 0, 100, 540, 589, 7, 0, true},
        // (500 + 22 - 422 - 130) / 8 = -3.75: the range stays at zero.
        {"never a negative range", 702, 22, 0, 4, 100, 422, 500, 0, 0, true},
    };
    for (const Case &c : cases) {
        LayoutInput in = designed();
        in.sepHeight = c.pageHeight;
        in.detailHeight = c.detail;
        in.tagsHeight = c.tags;
        in.scrollValue = c.value;
        in.scrollMaximum = c.oldMax;
        const LayoutResult r = SubResize(in);
        EXPECT_EQ(r.formBox.height, c.box) << c.name;
        EXPECT_EQ(r.canvasScrollHeight, c.canvas) << c.name;
        EXPECT_EQ(r.scrollMaximum, c.max) << c.name;
        EXPECT_EQ(r.scrollValue, c.finalValue) << c.name;
        EXPECT_EQ(r.scrollVisible, c.visible) << c.name;
        EXPECT_GE(r.scrollMaximum, 0) << c.name;
        // The three boxes stack 4 apart down to the save box at the page's foot.
        EXPECT_EQ(r.scanBox.top, r.formBox.top + r.formBox.height + 4) << c.name;
        // The save box ends 6 above the page's foot; the page starts at the designed top of 75.
        EXPECT_EQ(r.saveBox.top + r.saveBox.height, 75 + c.pageHeight - 6) << c.name;
        EXPECT_EQ(r.scanBox.top + r.scanBox.height, r.saveBox.top - 4) << c.name;
    }
}

TEST(SubResize, NothingNegativeInTheSmallestWindow)
{
    // A preview panel dragged tall in a big window, then the window made as
    // small as it goes, with the sidebar at a stored width beyond the limits.
    LayoutInput in = designed();
    in.W = MinWidth;
    in.H = MinHeight;
    in.sepHeight = MinHeight - 75 - 24;
    in.previewAutoResizing = false;
    // A stored preview height of 900 and a divider at 1000 both exceed what MinWidth by MinHeight
    // can hold. The test only requires that every size stay at zero or more.
    in.previewHeight = 900;
    in.sepLeft = 1000;
    in.splitterLeft = 994;
    in.searchFieldLeft = MinWidth - 260;
    const LayoutResult r = SubResize(in);
    EXPECT_GE(r.preview.top, r.listDB.top);
    EXPECT_GE(r.listDB.height, 0);
    EXPECT_GE(r.preview.height, 0);
    for (const Rect &rect : {r.listDB, r.preview, r.mainPage, r.formBox, r.scanBox, r.saveBox, r.fondAdd,
                             r.scrollAdd, r.bottomView}) {
        EXPECT_GE(rect.width, 0);
        EXPECT_GE(rect.height, 0);
    }
    EXPECT_GE(r.labelInfoWidth, 0);
}

TEST(SubResize, StatusTextCentredUnderThePages)
{
    LayoutInput in = designed();
    in.labelInfoTextWidth = 200.6;
    const LayoutResult r = SubResize(in);
    // Per the comment below, 694.5 truncates to 694, and the currency text starts right after the
    // status text: 694 + 220 = 914.
    EXPECT_EQ(r.labelInfoWidth, 220);
    EXPECT_EQ(r.labelInfoLeft, 694);   // (1083 - 220) / 2 + 263 = 694.5
    EXPECT_EQ(r.currencyInfoLeft, 914);
}

TEST(MoveByBackground, RegionsOfTheWindow)
{
    MoveRegion region;   // designed: divider top 75, window 978 high, grip 254..266, pager 14..70
    struct Case { qint64 x, y; bool movable; const char *why; };
    const Case cases[] = {
        {600, 10, true, "toolbar band"},
        {600, 74, true, "last row of the band"},
        {600, 75, false, "document area"},
        {600, 954, false, "exactly H - 24 is above the status bar"},
        {600, 955, true, "H - 23 is in the status bar"},
        {254, 960, false, "grip's left edge"},
        {266, 960, false, "grip's right edge"},
        {253, 960, true, "left of the grip"},
        {267, 960, true, "right of the grip"},
        {14, 960, false, "pager start"},
        {70, 960, false, "pager span end, beyond the drawn buttons"},
        {13, 960, true, "left of the pager"},
        {71, 960, true, "right of the pager span"},
    };
    // The cases show both ends of the grip and of the pager span are inclusive. Rows from 75
    // through H - 24 belong to the document area.
    for (const Case &c : cases)
        EXPECT_EQ(movableAt(region, c.x, c.y), c.movable) << c.why;
    region.enableMove = false;
    EXPECT_FALSE(movableAt(region, 600, 10)) << "pointer on a toolbar button";
}

TEST(CaptionMode, TopsAndDividerHeight)
{
    // Hiding the captions raises the tops by 15, and the divider keeps H - top - 24: 978 - 60 - 24
    // = 894.
    EXPECT_EQ(captionGeometry(true, 978).listDBTop, 75);
    EXPECT_EQ(captionGeometry(true, 978).sepHeight, 879);
    EXPECT_EQ(captionGeometry(false, 978).listDBTop, 60);
    EXPECT_EQ(captionGeometry(false, 978).sepHeight, 894);
}
