// The main window as a frame: its own events, page switching, the layout,
// the sidebar handles, the size sliders, the caption mode and the frame memory.

#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvswitch.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/retinacanvas.h"
#include "kit/splitter.h"
#include "kit/canvas.h"
#include "mainwindow/layout.h"
#include "mainwindow/main.h"
#include "mainwindow/mainsurface.h"
#include "mainwindow/firstpicture.h"
#include "viewer/bvpreview.h"
#include "search/bvsearchfield.h"
#include "viewer/docview.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "editor/editorstate.h"
#include "kit/windowcontrols.h"
#include "viewer/viewercontroller.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <utility>

namespace {

// A rectangle of the window moved into the coordinates of a container whose
// window position is origin.
QRect inside(const Shell::Rect &r, QPoint origin)
{
    // Each coordinate is truncated to int and the origin subtracted, so a rectangle at left 300,
    // top 80 inside a container placed at (200, 60) lands at (100, 20) with its size unchanged.
    return QRect(int(r.left) - origin.x(), int(r.top) - origin.y(), int(r.width), int(r.height));
}

// With a zero origin the rectangle keeps the window's coordinates; it is used for widgets placed
// directly in the window, such as ListDB, the preview, the main page and the document view.
QRect toQRect(const Shell::Rect &r) { return inside(r, QPoint(0, 0)); }

// Only the horizontal position changes; the widget keeps the top it already has.
void setLeft(QWidget *w, qint64 left) { w->move(int(left), w->y()); }

// Left and width come from the rectangle, while top and height stay as they are.
void setLeftWidth(QWidget *w, const Shell::Rect &r)
{
    w->setGeometry(int(r.left), w->y(), int(r.width), w->height());
}

// Whether the dark appearance is in effect: a dark window background.
bool darkAppearance(const QWidget *w) { return w->palette().color(QPalette::Window).lightness() < 128; }

} // namespace

// Paints the title band over the area above the list separator, only while the active look is on,
// and then the two lines that frame the separator.
void Main::Event_Paint(QPainter &g)
{
    const int W = contentWidth();
    const int top = ui.SepListV->y();
    const int height = ui.SepListV->height();
    // A window background with lightness under 128 selects the dark band picture and black lines.
    const bool dark = darkAppearance(this);
    if (m_activeLook) {
        const QImage &band = dark ? BVModule::picTitleBkgDark : BVModule::picTitleBkg;
        if (!band.isNull()) {
            // Scaling the band is most of a background paint: it is done again
            // only when its size, its picture or the screen's scale change.
            const qreal scale = ui.Surface->devicePixelRatioF();
            // With a width of 1000, a top of 80 and a scale of 2, the cached pixmap must measure
            // 2000 by 160 device pixels; comparing the cache key also catches a switch between the
            // light and dark band.
            if (TitleBand.size() != QSize(W, top) * scale || TitleBandKey != band.cacheKey()
                || TitleBand.devicePixelRatio() != scale) {
                TitleBand = QPixmap(QSize(W, top) * scale);
                TitleBand.setDevicePixelRatio(scale);
                // A new QPixmap's contents are undefined, so it is cleared to transparent before
                // the band is drawn on it.
                TitleBand.fill(Qt::transparent);
                QPainter scaled(&TitleBand);
                // The band is stretched to W by top logical pixels whatever the image's own size
                // is.
                scaled.drawImage(QRect(0, 0, W, top), band);
                TitleBandKey = band.cacheKey();
            }
            g.drawPixmap(0, 0, TitleBand);
        }
    }
    // The lines lie one pixel above the separator's top and just below its bottom, across the full
    // content width.
    g.setPen(dark ? QColor(0, 0, 0) : QColor(132, 132, 132));
    g.drawLine(0, top - 1, W, top - 1);
    g.drawLine(0, top + height, W, top + height);
}

// Feeds the pointer position and the current places of the separator, the splitter and the
// previous button to Shell::movableAt. Its answer becomes the flag a background press consults.
// While the pointer is over a control, moving is turned off in the input.
void Main::Event_MouseMove(int x, int y)
{
    Shell::MoveRegion region;
    region.enableMove = !m_pointerOverControl;
    region.sepTop = ui.SepListV->y();
    region.windowHeight = contentHeight();
    region.splitterLeft = ui.Splitter1->x();
    region.splitterWidth = ui.Splitter1->width();
    region.previousLeft = ui.BouttonPrevious->x();
    MoveByBackground(Shell::movableAt(region, x, y));
}

bool Main::Event_MouseDown(int x, int y, bool contextual)
{
    Q_UNUSED(x);
    // Only a contextual click above Shell::CaptionMenuBelow opens the caption menu; every other
    // click falls through, and so does the menu itself, since the method returns false in each
    // case.
    if (y >= Shell::CaptionMenuBelow || !contextual)
        return false;
    QMenu menu(this);
    QAction *both = menu.addAction(Languages::text(Languages::Cons_IconAndText));
    both->setData(QStringLiteral("IconAndText"));
    QAction *icons = menu.addAction(Languages::text(Languages::Cons_IconOnly));
    icons->setData(QStringLiteral("IconOnly"));
    // Both entries are checkable, and only the one for the current mode is checked.
    both->setCheckable(true);
    icons->setCheckable(true);
    (m_settings.IconAndText ? both : icons)->setChecked(true);
    // exec blocks until an entry is chosen or the menu is dismissed. A dismissal gives null and
    // leaves the setting as it was.
    const QAction *chosen = menu.exec(QCursor::pos());
    if (chosen) {
        // The data tag, not the translated text, decides the mode; SubIconAndText then lays the
        // window out again for it.
        m_settings.IconAndText = chosen->data().toString() == QLatin1String("IconAndText");
        SubIconAndText();
    }
    return false;
}

void Main::Event_Resizing() { SubResize(); }

bool Main::Event_KeyDown(const QString &key)
{
    Q_UNUSED(key);
    // Every key gets the same answer, and the key itself is not examined.
    return true;
}

void Main::MoveByBackground(bool movable)
{
    // The flag is what a press on the background consults (MainSurface).
    if (movable != MovableBackground)
        MovableBackground = movable;
}

// The controls read the look as they next paint; the callers lay out or
// redraw what changes.
void Main::showActive(bool active) { m_activeLook = active; }

// Holds while SpaceHoldOff runs, which every page switch starts.
bool Main::SpaceKeyUsed() const { return SpaceHoldOff.held(); }

void Main::MainPage_Change()
{
    SpaceHoldOff.start();
    // Suggestions are hidden on every page switch, before any other step.
    m_ports.editor->SubHideSuggestions();
    // Leaving the form by any way drops a merge waiting for its save, so
    // that no later save can write it.
    if (ui.MainPage->Value() != 2 && editor().RecordGroup())
        editor().SubDropMerge();

    // The list, editor, session and preview state are gathered for Shell::pageChange. Each
    // optional field of its result is applied only when it is set, so any control it leaves unset
    // keeps its current state.
    Shell::PageInput in;
    in.page = ui.MainPage->Value();
    in.displayMode = ui.BVListItems->DisplayMode();
    in.listIndex = ui.BVListItems->ListIndex();
    in.selCount = ui.BVListItems->SelCount();
    // A row is read only when there is one at ListIndex.
    in.listIndexInTrash =
        in.listIndex >= 0 && ui.BVListItems->Cell(in.listIndex, DocRow::CellInTrash) == QLatin1String("X");
    in.recordEdit = editor().editorState().RecordEdit;
    // The session is asked about its connection only for pages 0 and 1; on any other page
    // dbConnects keeps the PageInput default.
    if (in.page == 0 || in.page == 1)
        in.dbConnects = m_session->open();
    const std::array<bool, 5> previewModes = m_ports.viewer->settings().PreviewOption;
    for (std::size_t i = 0; i < in.previewModes.size(); ++i)
        in.previewModes[i] = previewModes[i];
    const Shell::PageState s = Shell::pageChange(in);

    if (s.clearScanView) {
        viewer().SubClearScanView();
        ui.HTMLScan->hide();
        ui.HTMLScan->setEnabled(false);
        // The hidden view is also parked 50 pixels left of the window's edge and 20 wide, so it
        // sits outside the visible area.
        ui.HTMLScan->setGeometry(-50, ui.HTMLScan->y(), 20, ui.HTMLScan->height());
    }
    if (s.enableList)
        ui.BVListItems->setEnabled(true);
    if (s.canvasPreviewEnabled)
        ui.BVPreview1->CanvasPreview->setEnabled(*s.canvasPreviewEnabled);
    if (s.previewMode)
        m_ports.viewer->setPreviewMode(*s.previewMode);
    if (s.selectView)
        docList().SubSelectView(*s.selectView);
    if (s.sliderM1Visible)
        ui.SliderSizeM1->setVisible(*s.sliderM1Visible);
    if (s.sliderM2Visible)
        ui.SliderSizeM2->setVisible(*s.sliderM2Visible);
    // Each toolbar button is paired with its optional state from the page decision.
    const std::pair<QWidget *, std::optional<bool>> buttons[] = {
        {ui.ButtonAdd, s.buttonAdd},       {ui.ButtonViewDoc, s.buttonViewDoc}, {ui.ButtonEdit, s.buttonEdit},
        {ui.ButtonDelete, s.buttonDelete}, {ui.ButtonPrint, s.buttonPrint},     {ui.ButtonDBOption, s.buttonDBOption}};
    for (const auto &[button, enabled] : buttons) {
        if (enabled)
            button->setEnabled(*enabled);
    }
    if (s.readPreview)
        viewer().SubReadPreview();
    if (s.resetEditor)
        editor().SubLeaveForm();
    if (s.switchDataAnalysisEnabled)
        ui.SwitchDataAnalysis->setEnabled(*s.switchDataAnalysisEnabled);
    if (s.currencyTotal)
        docList().SubCurrencyTotal();
    if (s.hideTotals) {
        ui.LabelInfo->hide();
        ui.PopupCurrencyInfo->hide();
    }
    if (s.scrollFormToTop)
        ui.ScrollAdd->setValue(0);
    // Unlike the optional fields, the scan timer is always set: it is started when asked for and
    // stopped otherwise.
    if (s.timerScan)
        ui.TimerScan->start();
    else
        ui.TimerScan->stop();
    if (s.focusList)
        m_ports.docList->SubFocusList();
    // Override cursors stack, so all of them are popped; a single restore would leave any cursor
    // pushed earlier still showing.
    if (s.restoreCursor) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

void Main::SubResize()
{
    // The background is made unmovable first, and the next mouse move works the flag out again for
    // the new layout.
    MoveByBackground(false);

    Shell::LayoutInput in;
    in.W = contentWidth();
    in.H = contentHeight();
    in.sepLeft = ui.SepListV->x();
    in.sepWidth = ui.SepListV->width();
    in.sepHeight = ui.SepListV->height();
    in.listDBTop = ui.ListDB->y();
    in.mainPageTop = ui.MainPage->y();
    in.previewShow = ui.BVPreview1->isShow;
    in.previewAutoResizing = ui.BVPreview1->isAutoResizing;
    in.previewHeight = ui.BVPreview1->height();
    in.page = ui.MainPage->Value();
    in.splitterLeft = ui.Splitter1->x();
    in.textPageLeft = ui.TextPage->x();
    in.searchFieldLeft = ui.BVSearchField1->x();
    in.shareWidth = ui.ButtonShare->width();
    in.pagerButtonWidth = ui.ButtonPLeft->width();
    // The info label's text width is measured in the application font as a fractional advance.
    in.labelInfoTextWidth = QFontMetricsF(QApplication::font()).horizontalAdvance(ui.LabelInfo->text());
    in.detailHeight = ui.TextAreaDetail->height();
    in.tagsHeight = ui.BVTags1->height();
    in.scrollValue = ui.ScrollAdd->value();
    in.scrollMaximum = ui.ScrollAdd->maximum();
    const Shell::LayoutResult r = Shell::SubResize(in);

    ui.ListDB->setGeometry(toQRect(r.listDB));
    ui.BVPreview1->maxPreviewHeight = r.maxPreviewHeight;
    ui.BVPreview1->setGeometry(toQRect(r.preview));
    ui.MainPage->setGeometry(toQRect(r.mainPage));
    // The list, the view canvases and the form boxes belong to the main page, so their window
    // rectangles are shifted by the page's position.
    const QPoint page = ui.MainPage->pos();
    ui.BVListItems->setGeometry(inside(r.listItems, page));
    ui.TextPage->resize(int(r.textPageWidth), ui.TextPage->height());

    setLeft(ui.ButtonViewlist, r.viewListLeft);
    setLeft(ui.ButtonViewTable, r.viewTableLeft);
    setLeft(ui.ButtonViewGrid, r.viewGridLeft);
    setLeft(ui.ButtonViewDoc, r.viewDocLeft);
    setLeftWidth(ui.LabelList, r.labelList);
    setLeft(ui.MenuSplitter1, r.menuSplitter1Left);
    setLeft(ui.ButtonAdd, r.addLeft);
    setLeft(ui.ButtonEdit, r.editLeft);
    setLeft(ui.ButtonDelete, r.deleteLeft);
    setLeftWidth(ui.LabelAction, r.labelAction);
    setLeft(ui.MenuSplitter2, r.menuSplitter2Left);
    setLeft(ui.ButtonPrint, r.printLeft);
    setLeftWidth(ui.LabelPrint, r.labelPrint);
    setLeft(ui.ButtonShare, r.shareLeft);
    setLeftWidth(ui.LabelShare, r.labelShare);

    ui.LabelInfo->setGeometry(int(r.labelInfoLeft), ui.LabelInfo->y(), int(r.labelInfoWidth), ui.LabelInfo->height());
    setLeft(ui.PopupCurrencyInfo, r.currencyInfoLeft);

    ui.CanvasFondView->setGeometry(inside(r.fondView, page));
    ui.CanvasBottomView->setGeometry(inside(r.bottomView, page));
    // The pager buttons are placed relative to the bottom view's left edge: with pagerLeft 520 and
    // the bottom view at 400, the left button goes to 120.
    setLeft(ui.ButtonPLeft, r.pagerLeft - r.bottomView.left);
    setLeft(ui.ButtonPRight, r.pagerRight - r.bottomView.left);

    ui.CanvasFondAdd->setGeometry(inside(r.fondAdd, page));
    ui.RoundRectangleAdd->setGeometry(inside(r.formBox, page));
    ui.CanvasScroll->resize(ui.CanvasScroll->width(), int(r.canvasScrollHeight));
    ui.RoundRectangleScanFiles->setGeometry(inside(r.scanBox, page));
    ui.RoundRectangleSave->setGeometry(inside(r.saveBox, page));
    // The scroll bar and the detail line sit inside the form box, so they are shifted by its
    // truncated left and top.
    const QPoint box(int(r.formBox.left), int(r.formBox.top));
    ui.ScrollAdd->setGeometry(inside(r.scrollAdd, box));
    ui.CanvasLineDetail->setGeometry(inside(r.lineDetail, box));
    if (r.scrollVisible) {
        ui.ScrollAdd->setValue(int(r.scrollValue));
        ui.ScrollAdd->setMaximum(int(r.scrollMaximum));
        ui.ScrollAdd->setVisible(true);
    } else {
        // When no scrolling is needed, the value is reset to 0 before the bar is hidden, so the
        // form shows from its top.
        ui.ScrollAdd->setValue(0);
        ui.ScrollAdd->setVisible(false);
    }

    // The document view is moved only when the layout supplies a rectangle for it.
    if (r.htmlScan)
        ui.HTMLScan->setGeometry(toQRect(*r.htmlScan));
}

void Main::SubIconAndText()
{
    // The caption mode and the content height give the top shared by the source list, the
    // separator and the main page, and the separator's height.
    const Shell::CaptionGeometry g = Shell::captionGeometry(m_settings.IconAndText, contentHeight());
    ui.ListDB->move(ui.ListDB->x(), int(g.listDBTop));
    ui.SepListV->setGeometry(ui.SepListV->x(), int(g.listDBTop), ui.SepListV->width(), int(g.sepHeight));
    ui.MainPage->move(ui.MainPage->x(), int(g.listDBTop));
    ui.LabelDBOption->setVisible(m_settings.IconAndText);
    // The share caption shows only when the share button itself is not hidden.
    ui.LabelShare->setVisible(m_settings.IconAndText && !ui.ButtonShare->isHidden());
    for (QLabel *caption : {ui.LabelList, ui.LabelAction, ui.LabelPrint, ui.LabelSearch})
        caption->setVisible(m_settings.IconAndText);
    // The layout runs again for the new tops, and the surface is repainted so the title band and
    // the lines follow the separator.
    SubResize();
    ui.Surface->update();
}

void Main::SubResizeToMemo()
{
    // This restores the frame that SubWinReadFrame stored in the settings.
    setGeometry(m_settings.MainFrame);
}

void Main::SubWinReadFrame()
{
    m_settings.MainFrame = geometry();
}

// Returns false without ever calling then when the window is hidden or has no surface. Otherwise
// it returns true, and then runs once, on whichever comes first of the surface's first picture and
// the 250 ms timer.
bool Main::waitForFirstPicture(std::function<void()> then)
{
    auto *surface = static_cast<MainSurface *>(ui.Surface);
    if (!isVisible() || !surface)
        return false;
    // Whichever comes first: the picture taken in, or the quarter second (a
    // window never painted, a display that does not answer).
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto run = [once] {
        if (*once)
            std::exchange(*once, {})();
    };
    surface->firstPicture()->whenTakenIn(run);
    // Because the timer is tied to this window, destroying the window cancels it.
    QTimer::singleShot(250, this, run);
    return true;
}

void Main::SepListV_Open() { ui.SepListV->setLimits(Shell::HandleMin, Shell::HandleMax); }

void Main::Splitter1_Open() { ui.Splitter1->setLimits(Shell::HandleMin, Shell::HandleMax); }

// Dragging either handle moves the other through the Shell conversion, which keeps the two in
// step. The list is told its width changed, and then the layout runs.
void Main::SepListV_Moved()
{
    ui.Splitter1->move(int(Shell::splitterFromSep(ui.SepListV->x())), ui.Splitter1->y());
    ui.BVListItems->setNewWidth(true);
    SubResize();
}

void Main::Splitter1_Moved()
{
    ui.SepListV->move(int(Shell::sepFromSplitter(ui.Splitter1->x())), ui.SepListV->y());
    ui.BVListItems->setNewWidth(true);
    SubResize();
}

// At the end of a drag the handles are synced and the layout runs again, without flagging a new
// list width.
void Main::SepListV_Finisch()
{
    ui.Splitter1->move(int(Shell::splitterFromSep(ui.SepListV->x())), ui.Splitter1->y());
    SubResize();
}

void Main::Splitter1_Finisch()
{
    ui.SepListV->move(int(Shell::sepFromSplitter(ui.Splitter1->x())), ui.SepListV->y());
    SubResize();
}

// Both sliders set the same default row height, and showSizeSlider shows only one of them at a
// time.
void Main::SliderSizeM1_ValueChanged() { ui.BVListItems->setDefaultRowHeight(ui.SliderSizeM1->value()); }

void Main::SliderSizeM2_ValueChanged() { ui.BVListItems->setDefaultRowHeight(ui.SliderSizeM2->value()); }

void Main::showSizeSlider(int mode)
{
    // A mode other than 1 or 2 hides both sliders.
    ui.SliderSizeM1->setVisible(mode == 1);
    ui.SliderSizeM2->setVisible(mode == 2);
}

void Main::placeSidebarDivider(int left)
{
    ui.SepListV->move(left, ui.SepListV->y());
    ui.Splitter1->move(int(Shell::splitterFromSep(left)), ui.Splitter1->y());
}

void Main::applyHeldSettings()
{
    // Placing the divider through placeSidebarDivider moves the splitter along with it, so the two
    // start in step. takeHeldSettings writes back the same fields, along with the zoom state.
    placeSidebarDivider(m_settings.MainSepV);
    ui.SliderSizeM1->setValue(m_settings.SliderSizeM1);
    ui.SliderSizeM2->setValue(m_settings.SliderSizeM2);
}

void Main::takeHeldSettings()
{
    m_settings.MainMax = BVModule::IsZoomed(this);
    m_settings.MainSepV = ui.SepListV->x();
    m_settings.SliderSizeM1 = ui.SliderSizeM1->value();
    m_settings.SliderSizeM2 = ui.SliderSizeM2->value();
}

void Main::SliderSizeM2_Open()
{
    // Two moves, each changing one coordinate, put SliderSizeM2 at the top and left of
    // SliderSizeM1, so both sliders share one spot.
    ui.SliderSizeM2->move(ui.SliderSizeM2->x(), ui.SliderSizeM1->y());
    ui.SliderSizeM2->move(ui.SliderSizeM1->x(), ui.SliderSizeM2->y());
}
