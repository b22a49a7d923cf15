// The main window's document view: stored pages and intake files shown in
// the web view, the document page's bars and page buttons, the preview
// panel's content and events, and pages opened in their default application.

#include "app/app.h"
#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "intake/intakelist.h"
#include "intake/scantype.h"
#include "kit/button.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "mainwindow/canvas.h"
#include "mainwindow/main.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "viewer/viewerstate.h"
#include "viewer/viewlogic.h"
#include "viewer/viewstore.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The captions the user gave the category and date fields (built-in ones
// until the archive's are read).
QString caption(const QString &given, const QString &builtIn) { return given.isEmpty() ? builtIn : given; }
QString categoryCaption(Main &m) { return caption(m.Var_Category, Languages::text(Languages::Cons_Category)); }
QString dateCaption(Main &m) { return caption(m.Var_Date, Languages::text(Languages::Cons_Date)); }
QString date2Caption(Main &m)
{
    return caption(m.Var_Date2, Languages::text(Languages::Cons_Date) + QStringLiteral(" 2"));
}

// The document list's selected row, or nullopt when none is selected.
std::optional<qint64> selectedRow(const Main &m)
{
    const qint64 row = m.BVListItems->ListIndex();
    if (row < 0 || row >= m.BVListItems->ListCount())
        return std::nullopt;
    return row;
}

// Cell 20 of the selected row: the record ID.
std::optional<QString> selectedRecordId(const Main &m)
{
    const auto row = selectedRow(m);
    if (!row)
        return std::nullopt;
    return m.BVListItems->Cell(*row, DocRow::CellID);
}

// The native path in cell 1 of the selected intake row, "" without one.
QString selectedIntakePath(const Main &m)
{
    const IntakeList *list = m.scanList();
    const int row = list ? list->ListIndex() : -1;
    return row < 0 ? QString() : list->Cell(row, DocRow::CellCompany);
}

void ioError(const QString &operation, int code)
{
    BVMsg::Error(Languages::text(Languages::Cons_Error),
                 QStringLiteral("IOException in class ") + operation + QStringLiteral(": ") + QString::number(code));
}

// One page back or forward in the selected record, shown in the preview
// panel and, while it is shown, on the document page.
void stepShownPage(Main &m, int delta)
{
    const auto page = ViewLogic::stepPage(m.ActualPage, m.TotalPage, delta);
    if (!page)
        return;
    m.ActualPage = *page;
    m.SubReadPreview();
    if (m.MainPage->Value() == 1) {
        if (const auto id = selectedRecordId(m))
            m.SubReadView(*id);
    }
}

// The document view under the page's title bar, down to the page's foot or
// to the page bar, which shows only for `pageBar`.
void placeDocView(Main &m, bool pageBar)
{
    const QRect fond = m.windowRect(m.CanvasFondView);
    const QRect page = m.windowRect(m.MainPage);
    const int top = fond.top() + fond.height();
    int height = page.top() + page.height() - top;
    if (!pageBar) {
        m.CanvasBottomView->hide();
    } else {
        height -= m.CanvasBottomView->height();
        m.CanvasBottomView->show();
    }
    m.HTMLScan->setGeometry(fond.left(), top, fond.width(), std::max(0, height));
}

// The document page in front with the view's content, the view focused.
void showDocPage(Main &m)
{
    if (m.MainPage->Value() != 1)
        m.MainPage->setValue(1);
    m.HTMLScan->show();
    m.HTMLScan->setEnabled(true);
    m.HTMLScan->update();
    m.HTMLScan->setFocus();
    m.CanvasFondView->update();
    m.CanvasBottomView->update();
    m.DataNotSaved = false;
}

} // namespace

void Main::SubConnectViewer()
{
    // Unique connections: a second call adds nothing.
    const auto unique = Qt::UniqueConnection;
    connect(CanvasFondView, &Canvas::Paint, this, &Main::CanvasFondView_Paint, unique);
    connect(CanvasBottomView, &Canvas::Paint, this, &Main::CanvasBottomView_Paint, unique);
    connect(BouttonViewClose, &Button::Paint, this, &Main::BouttonViewClose_Paint, unique);
    connect(BouttonViewClose, &Button::Action, this, &Main::BouttonViewClose_Action, unique);
    connect(ButtonPLeft, &MenuButton::Action, this, &Main::ButtonPLeft_Action, unique);
    connect(ButtonPRight, &MenuButton::Action, this, &Main::ButtonPRight_Action, unique);
    connect(BouttonPrevious, &MenuButton::Action, this, &Main::BouttonPrevious_Action, unique);
    connect(BouttonNext, &MenuButton::Action, this, &Main::BouttonNext_Action, unique);
    connect(ButtonViewDoc, &MenuButton::Action, this, &Main::ButtonViewDoc_Action, unique);
    connect(HTMLScan, &DocView::keyDown, this, &Main::HTMLScan_KeyDown, unique);
    connect(HTMLScan, &DocView::newWindow, this, &Main::HTMLScan_NewWindow, unique);
    connect(BVPreview1, &BVPreview::Action, this, &Main::BVPreview1_Action, unique);
    connect(BVPreview1, &BVPreview::AutoSize, this, &Main::BVPreview1_AutoSize, unique);
    connect(BVPreview1, &BVPreview::DisplayAction, this, &Main::BVPreview1_DisplayAction, unique);
    connect(BVPreview1, &BVPreview::NewPreviewMode, this, &Main::BVPreview1_NewPreviewMode, unique);
}

void Main::SubReadView(const QString &id)
{
    viewerState->ViewTitle.clear();
    placeDocView(*this, TotalPage > 1);

    // A page that cannot be shown leaves the view blank, never showing the
    // page of the record shown before under this record's title.
    bool shown = false;
    const auto record = ViewStore::recordId(id);
    if (record && !App::CachesPath.isEmpty() && session->open()) {
        const ViewStore::PageFile file =
            ViewStore::writeViewPage(session->connection(), *record, ActualPage, App::CachesPath, ViewStore::microseconds());
        if (file.found && file.errorCode != 0) {
            ioError(QStringLiteral("ReadView"), file.errorCode);
        } else if (file.found) {
            viewerState->ViewName = QFileInfo(file.path).absoluteFilePath();
            HTMLScan->load(viewerState->ViewName);
            shown = true;
            if (TotalPage > 1) {
                const ViewLogic::PageButtons b = ViewLogic::pageButtons(ActualPage, TotalPage);
                ButtonPLeft->setEnabled(b.previous);
                ButtonPRight->setEnabled(b.next);
                ButtonPLeft->update();
                ButtonPRight->update();
            }
        }
    }
    if (!shown) {
        viewerState->ViewName.clear();
        HTMLScan->clear();
    }
    showDocPage(*this);
}

bool Main::SubReadFileView(const QString &path, const QString &title)
{
    // The add page would lose what its form holds.
    if (MainPage->Value() == 2)
        return false;
    viewerState->ViewTitle = title;
    placeDocView(*this, false);
    viewerState->ViewName = QFileInfo(path).absoluteFilePath();
    HTMLScan->load(viewerState->ViewName);
    showDocPage(*this);
    return true;
}

void Main::SubClearScanView()
{
    // The view keeps its content while it has no size.
    if (HTMLScan->width() > 0 && HTMLScan->height() > 0)
        HTMLScan->clear();
    CanvasFondAdd->update();
}

void Main::SubReadScanView()
{
    const QRect band = windowRect(CanvasFondAdd);
    const QRect page = windowRect(MainPage);
    const int top = band.top() + band.height();
    HTMLScan->setGeometry(band.left(), top, band.width(), std::max(0, page.top() + page.height() - top));
    HTMLScan->show();
    HTMLScan->setEnabled(true);

    const IntakeList *list = scanList();
    if (!list || list->ListIndex() < 0) {
        SubClearScanView();
    } else {
        const QString path = selectedIntakePath(*this);
        // A file that has gone shows the blank page, not the file shown before.
        if (!QFileInfo(path).isFile())
            HTMLScan->clear();
        else
            HTMLScan->load(path);
    }
    CanvasFondAdd->update();
}

bool Main::HTMLScan_KeyDown(const QString &key)
{
    Q_UNUSED(key);
    // The keys belong to the window (Escape and Space leave the document page).
    setFocus();
    return true;
}

void Main::HTMLScan_NewWindow()
{
    QString path;
    if (MainPage->Value() == 1)
        path = viewerState->ViewName;
    else if (MainPage->Value() == 2)
        path = selectedIntakePath(*this);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        ViewStore::openFile(path);
}

void Main::CanvasFondView_Paint(QPainter &g)
{
    const int w = CanvasFondView->width();
    const int h = CanvasFondView->height();
    g.fillRect(QRect(0, 0, w, h), QColor(62, 62, 62));
    g.setPen(QColor(92, 92, 92));
    g.drawLine(0, 1, w, 1);
    g.setPen(QColor(32, 32, 32));
    g.drawLine(0, 0, w, 0);
    g.drawLine(0, h - 1, w, h - 1);

    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setBold(true);
    g.setFont(font);
    // A file of no record shows its own title; no row selected: an empty title.
    const auto row = selectedRow(*this);
    const QString company = !viewerState->ViewTitle.isEmpty() ? viewerState->ViewTitle
                            : row                              ? BVListItems->Cell(*row, DocRow::CellCompany)
                                                               : QString();
    const QFontMetricsF metrics(font);
    const int tw = int(std::trunc(std::min(double(w - 60), metrics.horizontalAdvance(company))));
    const int x = int(std::trunc((w - tw) / 2.0));
    const QString shown = metrics.elidedText(company, Qt::ElideRight, tw + 20);
    g.setPen(QColor(0, 0, 0));
    g.drawText(QPointF(x, 18), shown);
    g.setPen(QColor(255, 255, 255));
    g.drawText(QPointF(x, 17), shown);
}

void Main::BouttonViewClose_Paint(QPainter *g) { drawCloseButton(*BouttonViewClose, *g); }

void Main::BouttonViewClose_Action() { MainPage->setValue(0); }

void Main::CanvasBottomView_Paint(QPainter &g)
{
    const int w = CanvasBottomView->width();
    const int h = CanvasBottomView->height();
    g.fillRect(QRect(0, 0, w, h), QColor(62, 62, 62));
    g.setPen(QColor(32, 32, 32));
    g.drawLine(0, 0, w, 0);
    g.drawLine(0, h - 1, w, h - 1);
}

void Main::ButtonPLeft_Action() { stepShownPage(*this, -1); }

void Main::ButtonPRight_Action() { stepShownPage(*this, +1); }

void Main::BouttonPrevious_Action() { stepShownPage(*this, -1); }

void Main::BouttonNext_Action() { stepShownPage(*this, +1); }

void Main::ButtonViewDoc_Action()
{
    SubSelectView(3);
    SliderSizeM1->hide();
    SliderSizeM2->hide();
    // The page the preview panel shows, not always page 1.
    if (const auto id = selectedRecordId(*this))
        SubReadView(*id);
}

void Main::SubReadPreview()
{
    BVPreview *panel = BVPreview1;
    panel->Reset();
    if (const auto row = selectedRow(*this)) {
        if (!session->open()) {
            panel->SetDetail(QString());
        } else {
            const QString code = BVListItems->Cell(*row, DocRow::CellFolder);
            const auto cell = [&](DocRow::Cell c) { return BVListItems->Cell(*row, c); };
            if (Var_Icon.contains(code))
                panel->icon = Var_Icon.value(code);
            panel->myTitle = cell(DocRow::CellCompany);
            panel->reference = cell(DocRow::CellReference);

            ViewLogic::DetailInput in;
            in.category = cell(DocRow::CellCategory);
            in.date = cell(DocRow::CellDate);
            in.date2 = cell(DocRow::CellDate2);
            in.amount = cell(DocRow::CellAmount);
            in.warrantyEnd = cell(DocRow::CellWarrantyEnd);
            in.contract = cell(DocRow::CellContractDate);
            in.currency = cell(DocRow::CellCurrency);
            if (Var_Book.contains(code))
                in.folderName = Var_Book.value(code);
            in.labelLastChange = Languages::text(Languages::Cons_LastChange);
            in.labelFolder = Languages::text(Languages::Cons_Folder);
            in.labelCategory = categoryCaption(*this);
            in.labelTags = Languages::text(Languages::Cons_Tags);
            in.labelDate = dateCaption(*this);
            in.labelDate2 = date2Caption(*this);
            in.labelAmount = Languages::text(Languages::Cons_Amount);
            in.labelWarrantyEnd = Languages::text(Languages::Cons_WarrantyEnd);
            in.labelContract = Languages::text(Languages::Cons_Contract);
            in.labelDetail = Languages::text(Languages::Cons_Detail);
            in.labelFile = Languages::text(Languages::Cons_File);

            // A record ID that is not a number has no rows.
            if (const auto record = ViewStore::recordId(cell(DocRow::CellID))) {
                const ViewStore::PreviewRecord r = ViewStore::readPreview(session->connection(), *record);
                in.haveItem = r.haveItem;
                in.saveDate = r.saveDate;
                in.tags = r.tags;
                in.detail = r.detail;
                in.fileNames = r.fileNames;
                if (TotalPage == 0) {
                    if (const auto pages = ViewStore::countPages(session->connection(), *record)) {
                        TotalPage = *pages;
                        ActualPage = 1;
                    }
                }
                panel->SetPicture(ViewStore::previewPicture(session->connection(), *record, ActualPage));
            }
            panel->SetDetail(ViewLogic::joinDetail(ViewLogic::detailEntries(in)));
        }
    } else {
        // No selected record: no page of one to count.
        ActualPage = 0;
        TotalPage = 0;
    }

    panel->Invalidate();
    const ViewLogic::PageButtons b = ViewLogic::pageButtons(ActualPage, TotalPage);
    BouttonPrevious->setEnabled(b.previous);
    BouttonNext->setEnabled(b.next);
    const QString label = ViewLogic::pageLabel(Languages::text(Languages::Cons_Page), ActualPage, TotalPage);
    TextPage->setText(label);
    TextPageView->setText(label);
    TextPage->setEnabled(TotalPage > 0);
}

void Main::BVPreview1_Action()
{
    // Doing nothing without a selected row is sound: the click comes only
    // while the panel holds the selected record's picture.
    if (const auto id = selectedRecordId(*this))
        SubReadView(*id);
}

void Main::BVPreview1_AutoSize() { SubResize(); }

void Main::BVPreview1_DisplayAction(bool shown)
{
    BouttonPrevious->setVisible(shown);
    BouttonNext->setVisible(shown);
    TextPage->setVisible(shown);
}

void Main::BVPreview1_NewPreviewMode(bool mode)
{
    qint64 place = 0;
    switch (MainPage->Value()) {
    case 0: place = BVListItems->DisplayMode(); break;
    case 1: place = 3; break;
    case 2: place = 4; break;
    default: place = 0; break;
    }
    if (place >= 0 && place < 5)
        settings.PreviewOption[std::size_t(place)] = mode;
}

void Main::SubOpenInPreview(const QString &id)
{
    const auto record = ViewStore::recordId(id);
    if (!record || App::CachesPath.isEmpty() || !session->open())
        return;
    const ViewStore::Opened opened = ViewStore::openRecordPages(
        session->connection(), *record, App::CachesPath, [](const QString &path) { return ViewStore::openFile(path); });
    if (opened.errorCode != 0)
        ioError(QStringLiteral("OpenInPreview"), opened.errorCode);
}
