/*
 * Decides, from a plain snapshot of the list and editor, what showing page 0 (list), 1 (document
 * view) or 2 (add/edit form) enables, shows and starts. The caller applies the returned PageState,
 * and an optional left empty leaves its control alone. HoldOff times a short span after a page
 * change against a millisecond clock that can be injected, and keeps only its start time.
 */
#include "mainwindow/pagechange.h"

#include "platform/clock.h"

namespace Shell {

PageState pageChange(const PageInput &in)
{
    PageState s;
    const bool oneRow = in.listIndex != -1 && in.selCount == 1;
    // Guards the previewModes index: with a mode outside 0..2 the array is not read and those
    // optionals stay empty.
    const bool modeKnown = in.displayMode >= 0 && in.displayMode <= 2;

    switch (in.page) {
    case 0:
        s.clearScanView = true;
        s.enableList = true;
        s.canvasPreviewEnabled = true;
        if (modeKnown) {
            s.previewMode = in.previewModes[std::size_t(in.displayMode)];
            s.selectView = int(in.displayMode);
            s.sliderM1Visible = in.displayMode == 1;
            s.sliderM2Visible = in.displayMode == 2;
        }
        if (in.dbConnects)
            s.buttonAdd = true;
        if (oneRow) {
            s.buttonViewDoc = true;
            s.buttonEdit = !in.listIndexInTrash;
            s.buttonDelete = true;
            s.buttonPrint = true;
            s.readPreview = true;
        } else {
            s.buttonViewDoc = false;
            s.buttonEdit = false;
            // With several rows selected, delete and print still act on the whole selection, while
            // view and edit need exactly one row.
            s.buttonDelete = in.selCount > 1;
            s.buttonPrint = in.selCount > 1;
        }
        s.resetEditor = true;
        s.switchDataAnalysisEnabled = true;
        s.currencyTotal = true;
        s.timerScan = false;
        s.focusList = true;
        s.buttonDBOption = true;
        s.restoreCursor = true;
        break;
    case 1:
        s.selectView = 3;
        s.buttonViewDoc = true;
        s.canvasPreviewEnabled = false;
        s.sliderM1Visible = false;
        s.sliderM2Visible = false;
        if (in.dbConnects)
            s.buttonAdd = true;
        s.buttonEdit = in.listIndex != -1 && !in.listIndexInTrash;
        s.buttonDelete = true;
        s.buttonPrint = true;
        s.hideTotals = true;
        s.timerScan = false;
        s.buttonDBOption = false;
        // The view page takes its preview mode from slot 3 of the settings, whatever the list's
        // display mode.
        s.previewMode = in.previewModes[3];
        break;
    case 2:
        s.scrollFormToTop = true;
        s.selectView = -1;
        s.buttonViewDoc = false;
        s.sliderM1Visible = false;
        s.sliderM2Visible = false;
        s.canvasPreviewEnabled = false;
        s.buttonAdd = false;
        s.buttonEdit = false;
        // Delete and the database option are opposites here: RecordEdit true enables delete, false
        // enables the database option.
        s.buttonDelete = in.recordEdit;
        s.buttonDBOption = !in.recordEdit;
        s.buttonPrint = false;
        s.hideTotals = true;
        s.timerScan = true;
        s.previewMode = true;
        break;
    default:
        // Any other page value returns the defaults: every optional empty and every flag false.
        break;
    }
    return s;
}

// An empty function falls back to the program's clock, so m_clock is always callable.
HoldOff::HoldOff(Clock clock) : m_clock(clock ? std::move(clock) : Clock(::Clock::milliseconds)) {}

void HoldOff::start() { m_started = m_clock(); }

// False before any start(). For example, if started at 1000 it is held at 1199 and released from
// 1200.
bool HoldOff::held() const { return m_started && m_clock() - *m_started < Period; }

} // namespace Shell
