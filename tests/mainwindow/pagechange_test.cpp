/*
 * Checks that pageChange turns a PageInput (page, selected row, selection count, trash and edit
 * flags, database reachability, display mode, preview modes) into a PageState of optional control
 * settings and plain flags. It also checks a HoldOff timer that reads an injected clock.
 * Table-driven cases feed one input at a time and render the result as short letter strings, so
 * each row reads as the expected UI for one page and selection. An unset optional means pageChange
 * leaves that control as it is.
 */
#include "mainwindow/pagechange.h"

#include <gtest/gtest.h>

using namespace Shell;

namespace {

// Expected enabled states, 'E' enabled, 'D' disabled, '-' left as it is, in
// the order Add, ViewDoc, Edit, Delete, Print, DBOption.
std::string buttons(const PageState &s)
{
    std::string out;
    // The order of this list must match the letters in each expected string, so "-DDDDE" reads as
    // Add untouched, the next four disabled and DBOption enabled.
    for (const std::optional<bool> &b : {s.buttonAdd, s.buttonViewDoc, s.buttonEdit, s.buttonDelete,
                                         s.buttonPrint, s.buttonDBOption})
        out += !b ? '-' : (*b ? 'E' : 'D');
    return out;
}

// Renders the two slider visibilities the same way, M1 then M2, with 'S' for shown, 'H' for hidden
// and '-' for untouched, so "SH" means only M1 shows.
std::string sliders(const PageState &s)
{
    std::string out;
    for (const std::optional<bool> &b : {s.sliderM1Visible, s.sliderM2Visible})
        out += !b ? '-' : (*b ? 'S' : 'H');
    return out;
}

} // namespace

TEST(PageChange, ButtonsSlidersAndTimersByPageAndSelection)
{
    struct Case
    {
        const char *name;
        int page;
        qint64 listIndex, selCount;
        bool trash, recordEdit, db;
        qint64 mode;
        const char *buttons;
        const char *sliders;
        bool readPreview, timerScan;
    };
    // Each row is one input with its whole expected outcome. On the list page the display mode
    // picks the slider: mode 0 hides both, mode 1 shows M1 ("SH") and mode 2 shows M2 ("HS"). On
    // the other pages both stay hidden.
    const Case cases[] = {
        {"list, nothing selected", 0, -1, 0, false, false, true, 0, "EDDDDE", "HH", false, false},
        {"list, one row", 0, 4, 1, false, false, true, 0, "EEEEEE", "HH", true, false},
        {"list, one row in the trash", 0, 4, 1, true, false, true, 1, "EEDEEE", "SH", true, false},
        {"list, three rows", 0, 2, 3, false, false, true, 2, "EDDEEE", "HS", false, false},
        {"list, archive unreachable", 0, -1, 0, false, false, false, 0, "-DDDDE", "HH", false, false},
        {"view, one row", 1, 4, 1, false, false, true, 2, "EEEEED", "HH", false, false},
        {"view, three rows", 1, 2, 3, false, false, true, 0, "EEEEED", "HH", false, false},
        {"view, row in the trash", 1, 4, 1, true, false, true, 0, "EEDEED", "HH", false, false},
        {"view, archive unreachable", 1, 4, 1, false, false, false, 0, "-EEEED", "HH", false, false},
        // Nothing at ListIndex: no row is read, Edit is off.
        {"view, nothing selected", 1, -1, 0, true, false, true, 0, "EEDEED", "HH", false, false},
        {"add, new record", 2, -1, 0, false, false, true, 1, "DDDDDE", "HH", false, true},
        {"add, stored record", 2, 4, 1, false, true, true, 1, "DDDEDD", "HH", false, true},
        {"add, archive unreachable", 2, -1, 0, false, false, false, 0, "DDDDDE", "HH", false, true},
    };
    for (const Case &c : cases) {
        PageInput in;
        in.page = c.page;
        in.listIndex = c.listIndex;
        in.selCount = c.selCount;
        in.listIndexInTrash = c.trash;
        in.recordEdit = c.recordEdit;
        in.dbConnects = c.db;
        in.displayMode = c.mode;
        const PageState s = pageChange(in);
        EXPECT_EQ(buttons(s), c.buttons) << c.name;
        EXPECT_EQ(sliders(s), c.sliders) << c.name;
        EXPECT_EQ(s.readPreview, c.readPreview) << c.name;
        EXPECT_EQ(s.timerScan, c.timerScan) << c.name;
        // These four flags are kept out of the table because they depend on the page alone.
        // Resetting the editor, the currency total and clearing the scan view happen only on the
        // list page, and totals are hidden on every other page.
        EXPECT_EQ(s.resetEditor, c.page == 0) << c.name;
        EXPECT_EQ(s.currencyTotal, c.page == 0) << c.name;
        EXPECT_EQ(s.hideTotals, c.page != 0) << c.name;
        EXPECT_EQ(s.clearScanView, c.page == 0) << c.name;
    }
}

TEST(PageChange, ViewSwitchAndPreviewModeFollowThePage)
{
    // One input is reused, so each case changes only page and display mode and keeps the preview
    // modes set below.
    PageInput in;
    // Read by index: on the list page mode 1 reads entry 1 and expects preview true, while mode 2
    // reads entry 2 and expects false.
    in.previewModes = {false, true, false, true, false};
    struct Case { int page; qint64 mode; std::optional<int> view; std::optional<bool> preview; };
    const Case cases[] = {
        {0, 0, 0, false}, {0, 1, 1, true}, {0, 2, 2, false},
        {0, 7, std::nullopt, std::nullopt},   // unknown mode: switches and preview alone
        {1, 1, 3, true},                     // entry 3 of PreviewOption
        {2, 1, -1, true},                    // always the page picture
    };
    for (const Case &c : cases) {
        in.page = c.page;
        in.displayMode = c.mode;
        const PageState s = pageChange(in);
        EXPECT_EQ(s.selectView, c.view) << c.page << "/" << c.mode;
        EXPECT_EQ(s.previewMode, c.preview) << c.page << "/" << c.mode;
    }
    // Mode 7 matches no case, so besides view and preview the list page also leaves the M1 slider
    // unset.
    in.displayMode = 7;
    in.page = 0;
    EXPECT_FALSE(pageChange(in).sliderM1Visible.has_value());
}

TEST(PageChange, OnlyTheListPageTouchesListAndEditorState)
{
    // No other input is set, so only the page can account for the differences checked here.
    for (int page : {0, 1, 2}) {
        PageInput in;
        in.page = page;
        const PageState s = pageChange(in);
        EXPECT_EQ(s.enableList, page == 0);
        EXPECT_EQ(s.focusList, page == 0);
        EXPECT_EQ(s.restoreCursor, page == 0);
        EXPECT_EQ(s.switchDataAnalysisEnabled, page == 0 ? std::optional<bool>(true) : std::nullopt);
        // Unlike the data analysis switch, the canvas preview is set on every page and is on only
        // for the list page.
        EXPECT_EQ(s.canvasPreviewEnabled, std::optional<bool>(page == 0));
        EXPECT_EQ(s.scrollFormToTop, page == 2);
    }
}

TEST(HoldOff, SpaceAndEscapeWaitTwoHundredMillisecondsAfterTheLastChange)
{
    qint64 now = 1000;
    // The lambda captures now by reference, so assigning now advances the clock that held() reads.
    HoldOff hold([&now] { return now; });
    EXPECT_FALSE(hold.held()) << "never started";
    hold.start();
    EXPECT_TRUE(hold.held());
    // 150 after the first start the hold is still on.
    now = 1150;
    EXPECT_TRUE(hold.held());
    hold.start();   // a second change restarts the period
    // Restarted at 1150, the hold ends at 1150 + 200 = 1350, so it is still held at 1349 and
    // released at exactly 1350.
    now = 1349;
    EXPECT_TRUE(hold.held());
    now = 1350;
    EXPECT_FALSE(hold.held());
}
