#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

// What a change of the shown page does to the rest of the main window, as a
// decision from plain inputs, so the whole table runs without a window.
// An empty optional leaves that control as it is.
namespace Shell {

struct PageInput
{
    int page = 0;                  // MainPage.Value: 0 list, 1 view, 2 add/edit
    qint64 displayMode = 0;        // BVListItems.DisplayMode
    qint64 listIndex = -1;         // BVListItems.ListIndex
    qint64 selCount = 0;           // BVListItems.SelCount
    bool listIndexInTrash = false; // CellInTrash of row ListIndex holds "X" (only read with a row)
    bool recordEdit = false;       // EditorController::RecordEdit
    bool dbConnects = false;       // the session's open() (asked on pages 0 and 1 only)
    std::array<bool, 5> previewModes{};  // the settings' PreviewOption
};

struct PageState
{
    bool clearScanView = false;    // blank the web view and push it out of sight
    bool enableList = false;       // BVListItems enabled
    bool focusList = false;        // BVListItems takes the keyboard focus
    std::optional<bool> canvasPreviewEnabled;
    std::optional<bool> previewMode;       // BVPreview1.previewMode
    std::optional<int> selectView;         // SubSelectView(n)
    std::optional<bool> sliderM1Visible;
    std::optional<bool> sliderM2Visible;
    std::optional<bool> buttonAdd;
    std::optional<bool> buttonViewDoc;
    std::optional<bool> buttonEdit;
    std::optional<bool> buttonDelete;
    std::optional<bool> buttonPrint;
    std::optional<bool> buttonDBOption;
    std::optional<bool> switchDataAnalysisEnabled;
    bool readPreview = false;      // SubReadPreview
    bool resetEditor = false;      // RecordEdit, DataNotSaved False; LastSelectedScan ""
    bool currencyTotal = false;    // SubCurrencyTotal
    bool hideTotals = false;       // LabelInfo and PopupCurrencyInfo hidden
    bool scrollFormToTop = false;  // ScrollAdd.Value = 0
    bool timerScan = false;        // TimerScan repeating (else off)
    bool restoreCursor = false;    // the standard pointer again
};

// The page change. Page 1 with no row at ListIndex disables Edit without
// reading a row; a display mode outside 0..2 leaves the view switches, the
// sliders and the preview mode alone.
PageState pageChange(const PageInput &in);

// The short hold-off after every page change during which Space and Escape
// do not leave the document view, by the program's clock (platform/clock.h)
// or the one given.
class HoldOff
{
public:
    using Clock = std::function<qint64()>;   // milliseconds, never going back
    static constexpr qint64 Period = 200;

    explicit HoldOff(Clock clock = {});
    // Starts (or restarts) the hold-off now.
    void start();
    // True from start() until Period milliseconds have passed.
    bool held() const;

private:
    Clock m_clock;
    std::optional<qint64> m_started;
};

} // namespace Shell
