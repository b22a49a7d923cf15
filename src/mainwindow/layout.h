#pragma once

#include <QtGlobal>

#include <optional>

// The geometry rules of the main window, as plain functions from sizes to
// positions so they run without a window. All values are window (content
// area) coordinates in whole pixels; a rule that divides is evaluated in
// double precision and truncated toward zero.
namespace Shell {

struct Rect
{
    qint64 left = 0;
    qint64 top = 0;
    qint64 width = 0;
    qint64 height = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// Designed window and its bands.
inline constexpr qint64 DesignWidth = 1346;
inline constexpr qint64 DesignHeight = 978;
inline constexpr qint64 MinWidth = 1096;
inline constexpr qint64 MinHeight = 680;
inline constexpr qint64 StatusBarHeight = 24;
inline constexpr qint64 SepWidth = 3;
// The sidebar width when the settings hold none.
inline constexpr qint64 DefaultSidebar = 260;
// Drag limits of both sidebar handles' own Left.
inline constexpr qint64 HandleMin = 180;
inline constexpr qint64 HandleMax = 420;
// The status-bar grip stands this far left of the divider.
inline constexpr qint64 GripOffset = 6;

// Where the designed page children stand inside `MainPage` (they follow the
// page by their anchors, so only their offsets from its edges matter).
inline constexpr qint64 TopBarHeight = 24;        // CanvasFondView, CanvasFondAdd
inline constexpr qint64 BottomBarHeight = 42;     // CanvasBottomView
inline constexpr qint64 FondAddOffset = 508;      // CanvasFondAdd from the page's left
inline constexpr qint64 BoxInset = 4;             // RoundRectangleAdd from the page's corner
inline constexpr qint64 BoxWidth = 500;
inline constexpr qint64 SaveBoxHeight = 72;       // RoundRectangleSave
inline constexpr qint64 SaveBoxBottomGap = 6;     // from the page's bottom
inline constexpr qint64 ScrollAddTop = 8;         // ScrollAdd inside RoundRectangleAdd
inline constexpr qint64 ScrollAddBottomGap = 12;
inline constexpr qint64 LineDetailHeight = 8;     // CanvasLineDetail along the box's bottom

// Everything the layout reads.
struct LayoutInput
{
    qint64 W = DesignWidth;
    qint64 H = DesignHeight;
    qint64 sepLeft = DefaultSidebar;    // SepListV.Left: the sidebar's width
    qint64 sepWidth = SepWidth;
    qint64 sepHeight = DesignHeight - 75 - StatusBarHeight;
    qint64 listDBTop = 75;              // ListDB.Top: 75 with captions, 60 without
    qint64 mainPageTop = 75;            // MainPage.Top (kept equal to ListDB.Top)
    bool previewShow = false;           // BVPreview1.isShow
    bool previewAutoResizing = false;   // BVPreview1.isAutoResizing
    qint64 previewHeight = 226;         // BVPreview1.Height as it stands
    int page = 0;                       // MainPage.Value
    qint64 splitterLeft = DefaultSidebar - GripOffset;  // Splitter1.Left
    qint64 textPageLeft = 68;           // TextPage.Left
    qint64 searchFieldLeft = 1086;      // BVSearchField1.Left (follows the right edge)
    qint64 shareWidth = 41;             // ButtonShare.Width
    qint64 pagerButtonWidth = 32;       // ButtonPLeft.Width
    double labelInfoTextWidth = 0;      // LabelInfo.Text measured in the default font
    qint64 totalPage = 0;               // ViewerController::TotalPage
    qint64 detailHeight = 22;           // TextAreaDetail.Height
    qint64 tagsHeight = 29;             // BVTags1.Height
    qint64 scrollValue = 0;             // ScrollAdd.Value
    qint64 scrollMaximum = 100;         // ScrollAdd.Maximum
};

// Everything the layout sets. Controls on the pages that follow `MainPage`
// by their anchors are given here too, as the anchors would place them.
struct LayoutResult
{
    Rect listDB;
    Rect preview;                 // BVPreview1
    qint64 maxPreviewHeight = 0;
    Rect mainPage;
    Rect listItems;               // BVListItems
    qint64 textPageWidth = 0;

    // Toolbar chain.
    qint64 viewListLeft = 0, viewTableLeft = 0, viewGridLeft = 0, viewDocLeft = 0;
    qint64 menuSplitter1Left = 0;
    qint64 addLeft = 0, editLeft = 0, deleteLeft = 0;
    qint64 menuSplitter2Left = 0;
    qint64 printLeft = 0, shareLeft = 0;
    Rect labelList, labelAction, labelPrint, labelShare;   // left and width only

    // Status bar under the pages.
    qint64 labelInfoLeft = 0, labelInfoWidth = 0;
    qint64 currencyInfoLeft = 0;

    // View page.
    Rect fondView;                // CanvasFondView
    Rect bottomView;              // CanvasBottomView
    qint64 pagerLeft = 0, pagerRight = 0;   // ButtonPLeft, ButtonPRight

    // Add/edit page.
    Rect fondAdd;                 // CanvasFondAdd
    Rect formBox;                 // RoundRectangleAdd
    qint64 canvasScrollHeight = 0;
    Rect scanBox;                 // RoundRectangleScanFiles
    Rect saveBox;                 // RoundRectangleSave
    Rect scrollAdd;               // ScrollAdd (geometry)
    Rect lineDetail;              // CanvasLineDetail
    qint64 scrollValue = 0;       // ScrollAdd.Value, set before the Maximum
    qint64 scrollMaximum = 0;     // ScrollAdd.Maximum (unchanged when it hides)
    bool scrollVisible = false;

    // The web view, on pages 1 and 2 only.
    std::optional<Rect> htmlScan;
};

// The window layout, every step in order. Results never go below zero: a
// preview panel taller than the sidebar's room is shortened so that it stands
// below the top of the sidebar, and the form's scroll range never turns
// negative.
LayoutResult SubResize(const LayoutInput &in);

// Moving the window by its background at a pointer position (x, y). The
// band above the divider moves it; the status bar moves it except over the
// divider grip and the pager (56 pixels from BouttonPrevious.Left); the rest
// does not. Edges of the excluded spans count as inside them.
struct MoveRegion
{
    bool enableMove = true;       // the pointer is over no toolbar button nor the search field
    qint64 sepTop = 75;           // SepListV.Top
    qint64 windowHeight = DesignHeight;
    qint64 splitterLeft = DefaultSidebar - GripOffset;
    qint64 splitterWidth = 12;
    qint64 previousLeft = 14;     // BouttonPrevious.Left
};
bool movableAt(const MoveRegion &region, qint64 x, qint64 y);

// The contextual caption menu opens above this y in the toolbar band.
inline constexpr qint64 CaptionMenuBelow = 52;

// Toolbar caption mode: the top of the sidebar and the pages, and the
// divider's height, in a window H high.
struct CaptionGeometry
{
    qint64 listDBTop = 0;
    qint64 sepHeight = 0;
};
CaptionGeometry captionGeometry(bool iconAndText, qint64 H);

// The two sidebar handles: the divider's Left from the grip's and back.
inline qint64 sepFromSplitter(qint64 splitterLeft) { return splitterLeft + GripOffset; }
inline qint64 splitterFromSep(qint64 sepLeft) { return sepLeft - GripOffset; }

} // namespace Shell
