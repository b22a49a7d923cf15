// The main window as a frame: its own events, page switching, the layout,
// the sidebar handles, the size sliders, the caption mode and the frame memory.

#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "kit/bvswitch.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/retinacanvas.h"
#include "kit/splitter.h"
#include "mainwindow/canvas.h"
#include "mainwindow/layout.h"
#include "mainwindow/main.h"
#include "viewer/bvpreview.h"
#include "search/bvsearchfield.h"
#include "viewer/docview.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A rectangle of the window moved into the coordinates of a container whose
// window position is origin.
QRect inside(const Shell::Rect &r, QPoint origin)
{
    return QRect(int(r.left) - origin.x(), int(r.top) - origin.y(), int(r.width), int(r.height));
}

QRect toQRect(const Shell::Rect &r) { return inside(r, QPoint(0, 0)); }

void setLeft(QWidget *w, qint64 left) { w->move(int(left), w->y()); }

void setLeftWidth(QWidget *w, const Shell::Rect &r)
{
    w->setGeometry(int(r.left), w->y(), int(r.width), w->height());
}

// Whether the dark appearance is in effect: a dark window background.
bool darkAppearance(const QWidget *w) { return w->palette().color(QPalette::Window).lightness() < 128; }

} // namespace

void Main::Event_Paint(QPainter &g)
{
    const int W = contentWidth();
    const int top = SepListV->y();
    const int height = SepListV->height();
    const bool dark = darkAppearance(this);
    if (BVModule::AppActive) {
        const QImage &band = dark ? BVModule::picTitleBkgDark : BVModule::picTitleBkg;
        if (!band.isNull())
            g.drawImage(QRect(0, 0, W, top), band);
    }
    g.setPen(dark ? QColor(0, 0, 0) : QColor(132, 132, 132));
    g.drawLine(0, top - 1, W, top - 1);
    g.drawLine(0, top + height, W, top + height);
}

void Main::Event_MouseMove(int x, int y)
{
    Shell::MoveRegion region;
    region.enableMove = BVModule::enableMove;
    region.sepTop = SepListV->y();
    region.windowHeight = contentHeight();
    region.splitterLeft = Splitter1->x();
    region.splitterWidth = Splitter1->width();
    region.previousLeft = BouttonPrevious->x();
    MoveByBackground(Shell::movableAt(region, x, y));
}

bool Main::Event_MouseDown(int x, int y, bool contextual)
{
    Q_UNUSED(x);
    if (y >= Shell::CaptionMenuBelow || !contextual)
        return false;
    QMenu menu(this);
    QAction *both = menu.addAction(Languages::text(Languages::Cons_IconAndText));
    both->setData(QStringLiteral("IconAndText"));
    QAction *icons = menu.addAction(Languages::text(Languages::Cons_IconOnly));
    icons->setData(QStringLiteral("IconOnly"));
    both->setCheckable(true);
    icons->setCheckable(true);
    (settings.IconAndText ? both : icons)->setChecked(true);
    const QAction *chosen = menu.exec(QCursor::pos());
    if (chosen) {
        settings.IconAndText = chosen->data().toString() == QLatin1String("IconAndText");
        SubIconAndText();
    }
    return false;
}

void Main::Event_Resizing() { SubResize(); }

bool Main::Event_KeyDown(const QString &key)
{
    Q_UNUSED(key);
    return true;
}

void Main::MoveByBackground(bool movable)
{
    // The flag is what a press on the background consults (MainSurface).
    if (movable != MovableBackground)
        MovableBackground = movable;
}

bool Main::SpaceKeyUsed() const { return SpaceHoldOff.held(); }

void Main::MainPage_Change()
{
    SpaceHoldOff.start();
    BVSearchResult1->Hide();
    // Leaving the form by any way drops a merge waiting for its save, so
    // that no later save can write it.
    if (MainPage->Value() != 2 && RecordGroup) {
        RecordGroup = false;
        RecordGroupPlan = {};
    }

    Shell::PageInput in;
    in.page = MainPage->Value();
    in.displayMode = BVListItems->DisplayMode();
    in.listIndex = BVListItems->ListIndex();
    in.selCount = BVListItems->SelCount();
    // A row is read only when there is one at ListIndex.
    in.listIndexInTrash =
        in.listIndex >= 0 && BVListItems->Cell(in.listIndex, DocRow::CellInTrash) == QLatin1String("X");
    in.recordEdit = RecordEdit;
    if (in.page == 0 || in.page == 1)
        in.dbConnects = session->open();
    for (std::size_t i = 0; i < in.previewModes.size(); ++i)
        in.previewModes[i] = settings.PreviewOption[i];
    const Shell::PageState s = Shell::pageChange(in);

    if (s.clearScanView) {
        SubClearScanView();
        HTMLScan->hide();
        HTMLScan->setEnabled(false);
        HTMLScan->setGeometry(-50, HTMLScan->y(), 20, HTMLScan->height());
    }
    if (s.enableList)
        BVListItems->setEnabled(true);
    if (s.canvasPreviewEnabled)
        BVPreview1->CanvasPreview->setEnabled(*s.canvasPreviewEnabled);
    if (s.previewMode)
        BVPreview1->setPreviewMode(*s.previewMode);
    if (s.selectView)
        SubSelectView(*s.selectView);
    if (s.sliderM1Visible)
        SliderSizeM1->setVisible(*s.sliderM1Visible);
    if (s.sliderM2Visible)
        SliderSizeM2->setVisible(*s.sliderM2Visible);
    const std::pair<QWidget *, std::optional<bool>> buttons[] = {
        {ButtonAdd, s.buttonAdd},       {ButtonViewDoc, s.buttonViewDoc}, {ButtonEdit, s.buttonEdit},
        {ButtonDelete, s.buttonDelete}, {ButtonPrint, s.buttonPrint},     {ButtonDBOption, s.buttonDBOption}};
    for (const auto &[button, enabled] : buttons) {
        if (enabled)
            button->setEnabled(*enabled);
    }
    if (s.readPreview)
        SubReadPreview();
    if (s.resetEditor) {
        RecordEdit = false;
        DataNotSaved = false;
        LastSelectedScan.clear();
    }
    if (s.switchDataAnalysisEnabled)
        SwitchDataAnalysis->setEnabled(*s.switchDataAnalysisEnabled);
    if (s.currencyTotal)
        SubCurrencyTotal();
    if (s.hideTotals) {
        LabelInfo->hide();
        PopupCurrencyInfo->hide();
    }
    if (s.scrollFormToTop)
        ScrollAdd->setValue(0);
    if (s.timerScan)
        TimerScan->start();
    else
        TimerScan->stop();
    if (s.focusList)
        BVListItems->SetFocus();
    if (s.restoreCursor) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

void Main::SubResize()
{
    MoveByBackground(false);

    Shell::LayoutInput in;
    in.W = contentWidth();
    in.H = contentHeight();
    in.sepLeft = SepListV->x();
    in.sepWidth = SepListV->width();
    in.sepHeight = SepListV->height();
    in.listDBTop = ListDB->y();
    in.mainPageTop = MainPage->y();
    in.previewShow = BVPreview1->isShow;
    in.previewAutoResizing = BVPreview1->isAutoResizing;
    in.previewHeight = BVPreview1->height();
    in.page = MainPage->Value();
    in.splitterLeft = Splitter1->x();
    in.textPageLeft = TextPage->x();
    in.searchFieldLeft = BVSearchField1->x();
    in.shareWidth = ButtonShare->width();
    in.pagerButtonWidth = ButtonPLeft->width();
    in.labelInfoTextWidth = QFontMetricsF(QApplication::font()).horizontalAdvance(LabelInfo->text());
    in.detailHeight = TextAreaDetail->height();
    in.tagsHeight = BVTags1->height();
    in.scrollValue = ScrollAdd->value();
    in.scrollMaximum = ScrollAdd->maximum();
    const Shell::LayoutResult r = Shell::SubResize(in);

    ListDB->setGeometry(toQRect(r.listDB));
    BVPreview1->maxPreviewHeight = r.maxPreviewHeight;
    BVPreview1->setGeometry(toQRect(r.preview));
    MainPage->setGeometry(toQRect(r.mainPage));
    const QPoint page = MainPage->pos();
    BVListItems->setGeometry(inside(r.listItems, page));
    TextPage->resize(int(r.textPageWidth), TextPage->height());

    setLeft(ButtonViewlist, r.viewListLeft);
    setLeft(ButtonViewTable, r.viewTableLeft);
    setLeft(ButtonViewGrid, r.viewGridLeft);
    setLeft(ButtonViewDoc, r.viewDocLeft);
    setLeftWidth(LabelList, r.labelList);
    setLeft(MenuSplitter1, r.menuSplitter1Left);
    setLeft(ButtonAdd, r.addLeft);
    setLeft(ButtonEdit, r.editLeft);
    setLeft(ButtonDelete, r.deleteLeft);
    setLeftWidth(LabelAction, r.labelAction);
    setLeft(MenuSplitter2, r.menuSplitter2Left);
    setLeft(ButtonPrint, r.printLeft);
    setLeftWidth(LabelPrint, r.labelPrint);
    setLeft(ButtonShare, r.shareLeft);
    setLeftWidth(LabelShare, r.labelShare);

    LabelInfo->setGeometry(int(r.labelInfoLeft), LabelInfo->y(), int(r.labelInfoWidth), LabelInfo->height());
    setLeft(PopupCurrencyInfo, r.currencyInfoLeft);

    CanvasFondView->setGeometry(inside(r.fondView, page));
    CanvasBottomView->setGeometry(inside(r.bottomView, page));
    setLeft(ButtonPLeft, r.pagerLeft - r.bottomView.left);
    setLeft(ButtonPRight, r.pagerRight - r.bottomView.left);

    CanvasFondAdd->setGeometry(inside(r.fondAdd, page));
    RoundRectangleAdd->setGeometry(inside(r.formBox, page));
    CanvasScroll->resize(CanvasScroll->width(), int(r.canvasScrollHeight));
    RoundRectangleScanFiles->setGeometry(inside(r.scanBox, page));
    RoundRectangleSave->setGeometry(inside(r.saveBox, page));
    const QPoint box(int(r.formBox.left), int(r.formBox.top));
    ScrollAdd->setGeometry(inside(r.scrollAdd, box));
    CanvasLineDetail->setGeometry(inside(r.lineDetail, box));
    if (r.scrollVisible) {
        ScrollAdd->setValue(int(r.scrollValue));
        ScrollAdd->setMaximum(int(r.scrollMaximum));
        ScrollAdd->setVisible(true);
    } else {
        ScrollAdd->setValue(0);
        ScrollAdd->setVisible(false);
    }

    if (r.htmlScan)
        HTMLScan->setGeometry(toQRect(*r.htmlScan));
}

void Main::SubIconAndText()
{
    const Shell::CaptionGeometry g = Shell::captionGeometry(settings.IconAndText, contentHeight());
    ListDB->move(ListDB->x(), int(g.listDBTop));
    SepListV->setGeometry(SepListV->x(), int(g.listDBTop), SepListV->width(), int(g.sepHeight));
    MainPage->move(MainPage->x(), int(g.listDBTop));
    LabelDBOption->setVisible(settings.IconAndText);
    LabelShare->setVisible(settings.IconAndText && !ButtonShare->isHidden());
    for (QLabel *caption : {LabelList, LabelAction, LabelPrint, LabelSearch})
        caption->setVisible(settings.IconAndText);
    SubResize();
    Surface->update();
}

void Main::SubResizeToMemo()
{
    setGeometry(settings.MainFrame);
}

void Main::SubWinReadFrame()
{
    settings.MainFrame = geometry();
}

void Main::SepListV_Open() { SepListV->setLimits(Shell::HandleMin, Shell::HandleMax); }

void Main::Splitter1_Open() { Splitter1->setLimits(Shell::HandleMin, Shell::HandleMax); }

void Main::SepListV_Moved()
{
    Splitter1->move(int(Shell::splitterFromSep(SepListV->x())), Splitter1->y());
    BVListItems->setNewWidth(true);
    SubResize();
}

void Main::Splitter1_Moved()
{
    SepListV->move(int(Shell::sepFromSplitter(Splitter1->x())), SepListV->y());
    BVListItems->setNewWidth(true);
    SubResize();
}

void Main::SepListV_Finisch()
{
    Splitter1->move(int(Shell::splitterFromSep(SepListV->x())), Splitter1->y());
    SubResize();
}

void Main::Splitter1_Finisch()
{
    SepListV->move(int(Shell::sepFromSplitter(Splitter1->x())), SepListV->y());
    SubResize();
}

void Main::SliderSizeM1_ValueChanged() { BVListItems->setDefaultRowHeight(SliderSizeM1->value()); }

void Main::SliderSizeM2_ValueChanged() { BVListItems->setDefaultRowHeight(SliderSizeM2->value()); }

void Main::SliderSizeM2_Open()
{
    SliderSizeM2->move(SliderSizeM2->x(), SliderSizeM1->y());
    SliderSizeM2->move(SliderSizeM1->x(), SliderSizeM2->y());
}
