// The main window's document view: stored pages and intake files shown in
// the web view, the document page's bars and page buttons, the preview
// panel's content and events, and pages opened in their default application.

#include "app/app.h"
#include "app/settings.h"
#include "archive/archiveport.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/readworker.h"
#include "archive/writerun.h"
#include "doclist/docrow.h"
#include "intake/docfiles.h"
#include "intake/scantype.h"
#include "kit/button.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/canvas.h"
#include "viewer/viewercontroller.h"
#include "viewer/bvpreview.h"
#include "viewer/docview.h"
#include "viewer/viewerstate.h"
#include "viewer/viewlogic.h"
#include "viewer/viewstore.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPointer>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The captions the user gave the category and date fields (built-in ones
// until the archive's are read).
QString caption(const QString &given, const QString &builtIn) { return given.isEmpty() ? builtIn : given; }
QString categoryCaption(ViewerController &m) { return caption(m.ports.docList->Var_Category(), Languages::text(Languages::Cons_Category)); }
QString dateCaption(ViewerController &m) { return caption(m.ports.docList->Var_Date(), Languages::text(Languages::Cons_Date)); }
QString date2Caption(ViewerController &m)
{
    return caption(m.ports.docList->Var_Date2(), Languages::text(Languages::Cons_Date) + QStringLiteral(" 2"));
}

// The cells of the document list's selected row, or nullopt when none is selected.
std::optional<DocRow::Cells> selectedRow(const ViewerController &m) { return m.ports.docList->currentRow(); }

// Cell 20 of the selected row: the record ID.
std::optional<QString> selectedRecordId(const ViewerController &m)
{
    const auto row = selectedRow(m);
    if (!row)
        return std::nullopt;
    return (*row)[DocRow::CellID];
}

// The native path of the selected intake row, "" without one.
QString selectedIntakePath(const ViewerController &m)
{
    const auto row = m.ports.intake->selectedScanRow();
    return row ? row->path : QString();
}

// What failed in words; the operation and its code after them, as the detail.
void ioError(const DialogOwner &owner, const QString &operation, int code)
{
    BVMsg::Error(Languages::text(Languages::Cons_Error),
                 Languages::fillFirst(Languages::text(ViewStore::Cons_ViewNotPrepared), u"$$", Backup::causeText(code))
                     + QStringLiteral("\r\r")
                     + Languages::fillFirst(Languages::text(WriteFailure::Cons_Detail), u"$$",
                                            QStringLiteral("IOException in class ") + operation + QStringLiteral(": ")
                                                + QString::number(code)),
                 owner);
}

// The picture of a record's stored preview (a JPEG or a PNG): bytes of an
// archive from outside may hold any picture, read at no more than a
// preview's size and stopped by `stop`; null when it cannot be read.
QImage decodedPreview(const QByteArray &bytes, const std::atomic<bool> &stop)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return {};
    Pictures::ReadBounds bounds;
    bounds.cancel = &stop;
    return Pictures::readShrunk(&buffer, QSize(DocFiles::PreviewWidth, DocFiles::PreviewHeight), bounds);
}

// The document view under the page's title bar, down to the page's foot or
// to the page bar, which shows only for `pageBar`.
void placeDocView(ViewerController &m, bool pageBar)
{
    const QRect fond = m.shell.windowRect(m.ui.CanvasFondView);
    const QRect page = m.shell.pageRect();
    const int top = fond.top() + fond.height();
    int height = page.top() + page.height() - top;
    if (!pageBar) {
        m.ui.CanvasBottomView->hide();
    } else {
        height -= m.ui.CanvasBottomView->height();
        m.ui.CanvasBottomView->show();
    }
    m.ui.HTMLScan->setGeometry(fond.left(), top, fond.width(), std::max(0, height));
}

// The document page in front with the view's content, the view focused.
void showDocPage(ViewerController &m)
{
    if (m.shell.currentPage() != 1)
        m.shell.changePage(1);
    m.ui.HTMLScan->show();
    m.ui.HTMLScan->setEnabled(true);
    m.ui.HTMLScan->update();
    m.ui.HTMLScan->setFocus();
    m.ui.CanvasFondView->update();
    m.ui.CanvasBottomView->update();
    m.ports.editor->documentPageShown();
}

} // namespace

void ViewerController::SubConnectViewer()
{
    // Unique connections: a second call adds nothing.
    const auto unique = Qt::UniqueConnection;
    connect(ui.CanvasFondView, &Canvas::Paint, this, &ViewerController::CanvasFondView_Paint, unique);
    connect(ui.CanvasBottomView, &Canvas::Paint, this, &ViewerController::CanvasBottomView_Paint, unique);
    connect(ui.BouttonViewClose, &Button::Paint, this, &ViewerController::BouttonViewClose_Paint, unique);
    connect(ui.BouttonViewClose, &Button::Action, this, &ViewerController::BouttonViewClose_Action, unique);
    connect(ui.ButtonPLeft, &MenuButton::Action, this, &ViewerController::ButtonPLeft_Action, unique);
    connect(ui.ButtonPRight, &MenuButton::Action, this, &ViewerController::ButtonPRight_Action, unique);
    connect(ui.BouttonPrevious, &MenuButton::Action, this, &ViewerController::BouttonPrevious_Action, unique);
    connect(ui.BouttonNext, &MenuButton::Action, this, &ViewerController::BouttonNext_Action, unique);
    connect(ui.ButtonViewDoc, &MenuButton::Action, this, &ViewerController::ButtonViewDoc_Action, unique);
    connect(ui.HTMLScan, &DocView::keyDown, this, &ViewerController::HTMLScan_KeyDown, unique);
    connect(ui.HTMLScan, &DocView::newWindow, this, &ViewerController::HTMLScan_NewWindow, unique);
    connect(ui.HTMLScan, &DocView::pagesOverBound, this, &ViewerController::HTMLScan_PagesOverBound, unique);
    connect(ui.HTMLScan, &DocView::copyFailed, this, &ViewerController::HTMLScan_CopyFailed, unique);
    connect(ui.HTMLScan, &DocView::filesDropped, this, &ViewerController::HTMLScan_FilesDropped, unique);
    connect(ui.BVPreview1, &BVPreview::Action, this, &ViewerController::BVPreview1_Action, unique);
    connect(ui.BVPreview1, &BVPreview::AutoSize, this, &ViewerController::BVPreview1_AutoSize, unique);
    connect(ui.BVPreview1, &BVPreview::DisplayAction, this, &ViewerController::BVPreview1_DisplayAction, unique);
    connect(ui.BVPreview1, &BVPreview::NewPreviewMode, this, &ViewerController::BVPreview1_NewPreviewMode, unique);
    connect(session, &ArchiveSession::opened, this, &ViewerController::SubStartViewAhead, unique);
}

void ViewerController::SubStartViewAhead() { ui.HTMLScan->startAhead(); }

void ViewerController::SubReadView(const QString &id)
{
    // The page shown is the panel's. A record the panel's read has not
    // counted yet shows the page that read will set, its first, read side
    // by side with it; the page bar and buttons follow the count.
    const bool uncounted = m_TotalPage == 0 && previewPending() && m_PreviewRecord == id;
    m_ViewAfterPreview = uncounted ? id : QString();
    viewerState->ViewTitle.clear();
    placeDocView(*this, m_TotalPage > 1);

    // A page that cannot be shown leaves the view blank, never showing the
    // page of the record shown before under this record's title: the view
    // is blank until this page's file is written.
    const quint64 asked = ++m_ViewAsked;
    viewerState->ViewName.clear();
    ui.HTMLScan->clear();
    const auto record = ViewStore::recordId(id);
    if (record && !App::CachesPath.isEmpty() && session->open()) {
        if (!m_PageReads)
            m_PageReads = std::make_unique<ReadWorker>();
        const qint64 page = uncounted ? 1 : m_ActualPage;
        m_ViewPage = page;
        const auto row = selectedRow(*this);
        const QString title = row ? (*row)[DocRow::CellCompany] : QString();
        // The page's bytes may be a hundred megabytes: read and written off
        // the window's thread, shown while the opening lasts.
        m_PageReads->submit(*session, this,
                            [this, asked, record = *record, page, title,
                             caches = App::CachesPath](Database &reader, quint64) -> ReadWorker::Delivery {
                                const ViewStore::PageFile file = ViewStore::writeViewPage(reader, record, page, caches);
                                return [this, asked, file, page, title] {
                                    // Something else was shown meanwhile, or the document page left.
                                    if (asked != m_ViewAsked || shell.currentPage() != 1)
                                        return;
                                    if (file.readError) {
                                        // A page that cannot be read is not a record without pages.
                                        ports.archive->SubArchiveReadFailed(*file.readError);
                                    } else if (file.found && file.errorCode != 0) {
                                        ioError(shell.dialogOwner(), QStringLiteral("ReadView"), file.errorCode);
                                    } else if (file.found) {
                                        m_ViewRecordTitle = title;
                                        m_ViewPage = page;
                                        viewerState->ViewName = QFileInfo(file.path).absoluteFilePath();
                                        ui.HTMLScan->load(viewerState->ViewName);
                                        // Counted by now, or once the panel's read comes.
                                        showViewPages();
                                    }
                                };
                            });
    }
    showDocPage(*this);
}

// The page count of the record shown, and its page buttons, once counted.
void ViewerController::showViewPages()
{
    m_ViewPages = m_TotalPage;
    if (m_TotalPage <= 1)
        return;
    const ViewLogic::PageButtons b = ViewLogic::pageButtons(m_ViewPage, m_TotalPage);
    ui.ButtonPLeft->setEnabled(b.previous);
    ui.ButtonPRight->setEnabled(b.next);
    ui.ButtonPLeft->update();
    ui.ButtonPRight->update();
}

bool ViewerController::previewPending() const { return m_PreviewReads && m_PreviewReads->pending(); }

void ViewerController::HTMLScan_PagesOverBound(const QString &path)
{
    // Only a record's page shown on the document page is named; a file of
    // the add page was told of when it was picked.
    if (path.isEmpty() || path != viewerState->ViewName || !viewerState->ViewTitle.isEmpty() || shell.currentPage() != 1)
        return;
    const QString page = ViewLogic::pageLabel(Languages::text(Languages::Cons_Page), m_ViewPage, m_ViewPages);
    // Told once the view has shown the placeholder.
    warnLater(m_ViewRecordTitle + QStringLiteral(" \u2014 ") + page + u'\n' + Languages::text(DocView::Cons_PageOverBound));
}

void ViewerController::HTMLScan_CopyFailed(const QString &words) { warnLater(words); }

// The view's own call ends first: the message's event loop would run inside it.
void ViewerController::warnLater(const QString &text)
{
    QPointer<ViewerController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text] {
            if (self)
                BVMsg::Warning(Languages::text(Languages::Cons_Error), text, self->shell.dialogOwner());
        },
        Qt::QueuedConnection);
}

bool ViewerController::SubReadFileView(const QString &path, const QString &title)
{
    // The add page would lose what its form holds.
    if (shell.currentPage() == 2)
        return false;
    ++m_ViewAsked;
    viewerState->ViewTitle = title;
    placeDocView(*this, false);
    viewerState->ViewName = QFileInfo(path).absoluteFilePath();
    ui.HTMLScan->load(viewerState->ViewName);
    showDocPage(*this);
    return true;
}

void ViewerController::SubClearScanView()
{
    ++m_ViewAsked;
    // The view keeps its content while it has no size.
    if (ui.HTMLScan->width() > 0 && ui.HTMLScan->height() > 0)
        ui.HTMLScan->clear();
    ports.editor->SubRedrawAddBar();
}

void ViewerController::SubReadScanView()
{
    const QRect band = ports.editor->addBarRect();
    const QRect page = shell.pageRect();
    const int top = band.top() + band.height();
    ui.HTMLScan->setGeometry(band.left(), top, band.width(), std::max(0, page.top() + page.height() - top));
    ui.HTMLScan->show();
    ui.HTMLScan->setEnabled(true);
    ++m_ViewAsked;

    if (!ports.intake->selectedScanRow()) {
        SubClearScanView();
    } else {
        const QString path = selectedIntakePath(*this);
        // A file that has gone shows the blank page, not the file shown
        // before; one whose reading went over the bounds shows the
        // placeholder again, without being read again.
        if (!QFileInfo(path).isFile())
            ui.HTMLScan->clear();
        else
            ui.HTMLScan->load(path);
    }
    ports.editor->SubRedrawAddBar();
}

bool ViewerController::HTMLScan_KeyDown(const QString &key)
{
    Q_UNUSED(key);
    // The keys belong to the window (Escape and Space leave the document page).
    shell.focusWindow();
    return true;
}

void ViewerController::HTMLScan_NewWindow()
{
    QString path;
    if (shell.currentPage() == 1)
        path = viewerState->ViewName;
    else if (shell.currentPage() == 2)
        path = selectedIntakePath(*this);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        ViewStore::openFile(path);
}

void ViewerController::CanvasFondView_Paint(QPainter &g)
{
    const int w = ui.CanvasFondView->width();
    const int h = ui.CanvasFondView->height();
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
                            : row                              ? (*row)[DocRow::CellCompany]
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

void ViewerController::BouttonViewClose_Paint(QPainter *g) { drawCloseButton(*ui.BouttonViewClose, *g); }

void ViewerController::BouttonViewClose_Action() { shell.changePage(0); }

void ViewerController::CanvasBottomView_Paint(QPainter &g)
{
    const int w = ui.CanvasBottomView->width();
    const int h = ui.CanvasBottomView->height();
    g.fillRect(QRect(0, 0, w, h), QColor(62, 62, 62));
    g.setPen(QColor(32, 32, 32));
    g.drawLine(0, 0, w, 0);
    g.drawLine(0, h - 1, w, h - 1);
}

// One page back or forward in the selected record, shown in the preview
// panel and, while it is shown, on the document page.
void ViewerController::stepShownPage(int delta)
{
    const auto page = ViewLogic::stepPage(ActualPage(), TotalPage(), delta);
    if (!page)
        return;
    setPages(*page, TotalPage());
    SubReadPreview();
    if (shell.currentPage() == 1) {
        if (const auto id = selectedRecordId(*this))
            SubReadView(*id);
    }
}

void ViewerController::ButtonPLeft_Action() { stepShownPage(-1); }

void ViewerController::ButtonPRight_Action() { stepShownPage(+1); }

void ViewerController::BouttonPrevious_Action() { stepShownPage(-1); }

void ViewerController::BouttonNext_Action() { stepShownPage(+1); }

void ViewerController::ButtonViewDoc_Action()
{
    ports.docList->SubSelectView(3);
    shell.showSizeSlider(3);
    // The page the preview panel shows, not always page 1.
    if (const auto id = selectedRecordId(*this))
        SubReadView(*id);
}

void ViewerController::SubReadPreview()
{
    // On the add page the panel shows the intake list's row: a reload of
    // the document list (after a save) leaves it to that list.
    if (shell.currentPage() == 2)
        return;
    // A newer request drops the answer of an older one, and stops the
    // decoding of its picture.
    const quint64 asked = ++m_PreviewAsked;
    if (m_PreviewDecodeStop)
        *m_PreviewDecodeStop = true;
    m_PreviewDecodeStop = std::make_shared<std::atomic<bool>>(false);
    const auto row = selectedRow(*this);
    const auto record = row && session->open() ? ViewStore::recordId((*row)[DocRow::CellID]) : std::nullopt;
    if (!record) {
        if (m_PreviewReads)
            m_PreviewReads->cancel();
        m_ViewAfterPreview.clear();
        fillPreview(std::nullopt);
        return;
    }
    if (!m_PreviewReads)
        m_PreviewReads = std::make_unique<ReadWorker>();
    // A record's texts and pages may be hundreds of megabytes stored before
    // the columns the panel shows, and its preview any picture an archive
    // from outside holds: read and decoded off the window's thread, the
    // panel filled once they come (until then it shows what it showed),
    // while this request is the newest, the record still the selected one
    // and the archive's opening lasts.
    const bool count = m_TotalPage == 0;
    const QString id = (*row)[DocRow::CellID];
    m_PreviewRecord = id;
    m_PreviewReads->submit(*session, this,
                           [this, asked, id, record = *record, count, actual = m_ActualPage, shown = m_PreviewBytes,
                            stop = m_PreviewDecodeStop](Database &reader, quint64) -> ReadWorker::Delivery {
                               PreviewRead read{ViewStore::readPreview(reader, record), count,
                                                count ? ViewStore::countPages(reader, record) : std::optional<qint64>(), actual,
                                                QByteArray(), QImage()};
                               if (read.pages && read.pages.value())
                                   read.page = 1;
                               read.bytes = ViewStore::previewBytes(reader, record, read.page);
                               // The same bytes give the picture shown: not decoded again.
                               const QByteArray bytes = read.bytes ? read.bytes.value() : QByteArray();
                               if (bytes != shown)
                                   read.picture = decodedPreview(bytes, *stop);
                               return [this, asked, id, read = std::move(read)] {
                                   if (asked != m_PreviewAsked || shell.currentPage() == 2 || selectedRecordId(*this) != id)
                                       return;
                                   fillPreview(read);
                                   // The document page shows this record's first page, asked before it was counted.
                                   if (std::exchange(m_ViewAfterPreview, QString()) == id && shell.currentPage() == 1) {
                                       placeDocView(*this, m_TotalPage > 1);
                                       showViewPages();
                                   }
                               };
                           });
}

void ViewerController::fillPreview(const std::optional<PreviewRead> &read)
{
    BVPreview *panel = ui.BVPreview1;
    panel->Reset();
    if (const auto row = selectedRow(*this)) {
        if (!session->open()) {
            panel->SetDetail(QString());
        } else {
            const QString code = (*row)[DocRow::CellFolder];
            const auto cell = [&](DocRow::Cell c) { return (*row)[c]; };
            if (ports.navigation->Var_Icon().contains(code))
                panel->icon = ports.navigation->Var_Icon().value(code);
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
            if (ports.navigation->Var_Book().contains(code))
                in.folderName = ports.navigation->Var_Book().value(code);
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

            // A record ID that is not a number has no rows (and no read).
            if (read) {
                // A read that fails is told as such, never shown as a
                // record without details or pages.
                const auto failed = [this](const Error &error) { ports.archive->SubArchiveReadFailed(error); };
                const ViewStore::PreviewRecord &r = read->record;
                if (r.readError)
                    failed(*r.readError);
                in.haveItem = r.haveItem;
                in.saveDate = r.saveDate;
                in.tags = r.tags;
                in.detail = r.detail;
                in.fileNames = r.fileNames;
                if (read->counted && m_TotalPage == 0) {
                    if (!read->pages) {
                        failed(read->pages.error());
                    } else if (read->pages.value()) {
                        m_TotalPage = *read->pages.value();
                        m_ActualPage = 1;
                    }
                }
                // The same bytes give the same picture: a save that kept the
                // pages keeps it. Other bytes came with their picture,
                // decoded beside the read.
                if (!read->bytes)
                    failed(read->bytes.error());
                const QByteArray bytes = read->bytes ? read->bytes.value() : QByteArray();
                if (bytes != m_PreviewBytes) {
                    m_PreviewBytes = bytes;
                    m_PreviewPicture = read->picture;
                }
                panel->SetPicture(m_PreviewPicture);
            }
            panel->SetDetail(ViewLogic::joinDetail(ViewLogic::detailEntries(in)));
        }
    } else {
        // No selected record: no page of one to count.
        m_ActualPage = 0;
        m_TotalPage = 0;
    }

    panel->Invalidate();
    const ViewLogic::PageButtons b = ViewLogic::pageButtons(m_ActualPage, m_TotalPage);
    ui.BouttonPrevious->setEnabled(b.previous);
    ui.BouttonNext->setEnabled(b.next);
    const QString label = ViewLogic::pageLabel(Languages::text(Languages::Cons_Page), m_ActualPage, m_TotalPage);
    ui.TextPage->setText(label);
    ui.TextPageView->setText(label);
    ui.TextPage->setEnabled(m_TotalPage > 0);
}

void ViewerController::BVPreview1_Action()
{
    // Doing nothing without a selected row is sound: the click comes only
    // while the panel holds the selected record's picture.
    if (const auto id = selectedRecordId(*this))
        SubReadView(*id);
}

void ViewerController::BVPreview1_AutoSize() { shell.SubResize(); }

void ViewerController::BVPreview1_DisplayAction(bool shown)
{
    ui.BouttonPrevious->setVisible(shown);
    ui.BouttonNext->setVisible(shown);
    ui.TextPage->setVisible(shown);
}

void ViewerController::BVPreview1_NewPreviewMode(bool mode)
{
    qint64 place = 0;
    switch (shell.currentPage()) {
    case 0: place = ports.docList->displayMode(); break;
    case 1: place = 3; break;
    case 2: place = 4; break;
    default: place = 0; break;
    }
    if (place >= 0 && place < 5)
        m_settings.PreviewOption[std::size_t(place)] = mode;
}

void ViewerController::SubOpenInPreview(const QString &id)
{
    const auto record = ViewStore::recordId(id);
    if (!record || App::CachesPath.isEmpty() || !session->open())
        return;
    if (!m_OpenReads)
        m_OpenReads = std::make_unique<ReadWorker>();
    // Written off the window's thread, opened on it in the order written.
    m_OpenReads->submit(*session, this,
                        [this, record = *record, caches = App::CachesPath](Database &reader, quint64) -> ReadWorker::Delivery {
                            const ViewStore::Opened opened =
                                ViewStore::openRecordPages(reader, record, caches, [](const QString &) { return true; });
                            return [this, opened] {
                                for (const QString &file : opened.files)
                                    ViewStore::openFile(file);
                                if (opened.readError)
                                    ports.archive->SubArchiveReadFailed(*opened.readError);
                                else if (opened.errorCode != 0)
                                    ioError(shell.dialogOwner(), QStringLiteral("OpenInPreview"), opened.errorCode);
                            };
                        });
}

ViewerController::ViewerController(WindowShell &shell, ViewerControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), viewerState(std::make_unique<ViewerState>())
{
}

// ---------------------------------------------------------------------------
// What the other folders ask of the document page and the preview panel

// Files dropped on the add page's view join the intake list.
void ViewerController::HTMLScan_FilesDropped(const QStringList &paths) { ports.intake->HTMLScan_FilesDropped(paths); }

void ViewerController::SubPageButtonsOff()
{
    ui.BouttonPrevious->setEnabled(false);
    ui.BouttonNext->setEnabled(false);
}

void ViewerController::SubNoPageText(bool listCaptionOff)
{
    const QString none = Languages::text(Languages::Cons_Page) + QStringLiteral(" 0/0");
    ui.TextPage->setText(none);
    ui.TextPageView->setText(none);
    if (listCaptionOff)
        ui.TextPage->setEnabled(false);
}

void ViewerController::enableViewDoc(bool enabled) { ui.ButtonViewDoc->setEnabled(enabled); }

void ViewerController::markViewDoc(bool marked)
{
    if (marked)
        ui.ButtonViewDoc->Set();
    else
        ui.ButtonViewDoc->Reset();
}

void ViewerController::SubResetPreview() { ui.BVPreview1->Reset(); }
void ViewerController::SubRedrawPreview() { ui.BVPreview1->Invalidate(); }

void ViewerController::showPreviewPicture(const QImage &picture)
{
    ui.BVPreview1->SetPicture(picture);
    ui.BVPreview1->Invalidate();
}

QImage ViewerController::previewPicture() const { return ui.BVPreview1->PicPreview(); }
void ViewerController::setPreviewMode(bool pictureShown) { ui.BVPreview1->setPreviewMode(pictureShown); }
void ViewerController::SubHidePreview() { ui.BVPreview1->SubHide(); }
QString ViewerController::shownFile() const { return ui.HTMLScan->file(); }
bool ViewerController::canCopyView() const { return ui.HTMLScan->canCopy(); }
void ViewerController::copyView() { ui.HTMLScan->copy(); }

void ViewerController::applyHeldSettings()
{
    ui.BVPreview1->isAutoResizing = m_settings.AutoResizingPreview;
    if (!m_settings.AutoResizingPreview)
        ui.BVPreview1->resize(ui.BVPreview1->width(), std::max(m_settings.PreviewSize, Settings::MinPreviewHeight));
}

void ViewerController::takeHeldSettings()
{
    m_settings.ShowPreview = ui.BVPreview1->isShow;
    m_settings.AutoResizingPreview = ui.BVPreview1->isAutoResizing;
    m_settings.PreviewSize = ui.BVPreview1->height();
}

ViewerController::~ViewerController()
{
    // The preview's reader waits for its job: a picture still decoding stops.
    if (m_PreviewDecodeStop)
        *m_PreviewDecodeStop = true;
}
