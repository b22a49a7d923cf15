// The intake controller: the intake list of the add page,
// the scan folder and its poll, picked and dropped files, the scanner
// button, removing intake files, and the text-index worker's start and end.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "intake/docfiles.h"
#include "intake/indexworker.h"
#include "intake/intakelist.h"
#include "intake/intakestate.h"
#include "intake/pickedfiles.h"
#include "intake/scanfolder.h"
#include "intake/scantype.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/canvas.h"
#include "intake/intakecontroller.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "app/appport.h"
#include "archive/archiveport.h"
#include "archive/backup.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "preferences/preferencesport.h"
#include "viewer/viewerport.h"
#include "intake/scanfiles.h"

namespace {

// WinPrefs.SubConfig: the preferences window on its scanning settings.
void openScanSettings(IntakeController &m) { m.ports.preferences->SubWinPrefsConfig(); }

// Set once the controller has connected its controls and watches.
const char *const kConnected = "IntakeConnected";

QString nativePath(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The drops the window takes: files of the accepted types, and text (which
// the form takes).
bool takesDrop(const QMimeData *data)
{
    if (!data)
        return false;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && ScanType::accepts(url.toLocalFile()))
            return true;
    }
    // A drag of files also offers their names as text: not taken.
    return !data->hasUrls() && data->hasText();
}

// A drop's items: the path of each local file, "" for any other.
QStringList droppedItems(const QMimeData *data)
{
    QStringList items;
    for (const QUrl &url : data->urls())
        items.append(url.isLocalFile() ? url.toLocalFile() : QString());
    return items;
}

void appendRefusal(QStringList &refused, const QString &refusal)
{
    if (!refusal.isEmpty())
        refused.append(refusal);
}

// One message for every file of a pick or a drop that was not taken, each
// named with its reason.
void tellRefused(IntakeController &m, const QStringList &refused)
{
    if (!refused.isEmpty())
        BVMsg::Warning(Languages::text(Languages::Cons_Error), refused.join(QStringLiteral("\n\n")), m.shell.dialogOwner());
}

// Says which documents of the scan folder the listing passes over and why,
// each once while the program runs.
void tellSkipped(IntakeController &m, QSet<QString> &told)
{
    constexpr int shownAtMost = 10;
    QStringList lines;
    bool more = false;
    const QString scanFolder = m.ports.preferences->settings().ScanPath;
    for (const QString &name : ScanFolder::unreadableNames(scanFolder)) {
        const QString key = QDir(scanFolder).filePath(name);
        if (told.contains(key))
            continue;
        told.insert(key);
        if (lines.size() == shownAtMost) {
            more = true;
            continue;
        }
        lines.append(Languages::fillFirst(Languages::text(ScanFolder::Cons_ScanSkippedNotUtf8), u"$$", name));
    }
    if (lines.isEmpty())
        return;
    if (more)
        lines.append(QStringLiteral("…"));
    BVMsg::Info(Languages::text(ScanFolder::Cons_ScanSkippedTitle),
                Languages::text(ScanFolder::Cons_ScanSkipped)
                    + QStringLiteral("\n\n") + lines.join(u'\n'),
                m.shell.dialogOwner());
}

// A file looked at already (`found`), with its preview and its text when
// they were made, joins the list ticked or not and becomes its current row.
// Returns why a file of an accepted type was not taken (its name and the
// reason); "" otherwise, also for a file listed already or of another type.
} // namespace

QString IntakeController::takeFile(IntakeController &m, const QString &native, const DocFiles::FileRead &found, qint64 limit,
                                   bool check, const QByteArray &preview, const QString &text)
{
    if (native.isEmpty() || m.m_DicScanPath.contains(native) || !ScanType::accepts(native))
        return {};
    // A folder is passed over in silence, a missing file still listed.
    if (found.status != DocFiles::FileRead::Ok && found.status != DocFiles::FileRead::Missing)
        return QFileInfo(native).isDir() ? QString() : QFileInfo(native).fileName() + u'\n' + DocFiles::failureText(found, limit);
    IntakeList *list = m.ownList();
    IntakeRow row = ScanFolder::rowFor(QFileInfo(native), IntakeSource::Drag, ScanFolder::DateOf::Creation);
    row.checked = check;
    row.preview = preview;
    row.text = text;
    list->AddRow(row);
    list->setListIndex(list->ListCount() - 1);
    m.m_DicScanPath.insert(row.path, QString());
    m.ports.editor->scanFileTaken();
    m.ports.editor->SubSaveCheckEnable();
    return {};
}

namespace {

// The progress of the picked files' reading at the foot of the intake list:
// how many were looked at, and the button that drops them. The window goes
// on taking the user's input meanwhile.
class PickProgress : public QWidget
{
public:
    PickProgress(QWidget *list, int total, std::shared_ptr<const std::atomic<int>> done, std::function<void()> cancel)
        : QWidget(list->parentWidget()), m_total(total), m_done(std::move(done))
    {
        setAutoFillBackground(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 6, 2);
        m_label = new QLabel(this);
        auto *stop = new QPushButton(Languages::text(Languages::Cons_Cancel), this);
        stop->setObjectName(QStringLiteral("PickCancel"));
        row->addWidget(m_label, 1);
        row->addWidget(stop);
        connect(stop, &QPushButton::clicked, this, std::move(cancel));
        connect(&m_poll, &QTimer::timeout, this, &PickProgress::tell);
        m_poll.start(100);
        tell();
        // Over the list's foot, as wide as its text needs.
        const QSize size = sizeHint();
        const QRect under = list->geometry();
        setGeometry(under.x(), std::max(0, under.bottom() + 1 - size.height()), std::max(under.width(), size.width()),
                    size.height());
        show();
        raise();
    }

private:
    void tell()
    {
        const QString text = Languages::fillFirst(Languages::text(PickedFiles::Cons_Reading), u"$$",
                                                  QString::number(std::min(m_done->load(), m_total)));
        m_label->setText(Languages::fillFirst(text, u"##", QString::number(m_total)));
    }

    int m_total;
    std::shared_ptr<const std::atomic<int>> m_done;
    QLabel *m_label = nullptr;
    QTimer m_poll;
};

void endPickProgress(IntakeState &state)
{
    state.Picking.clear();
    delete state.PickProgress;
}

} // namespace

// The picked files join the list in the order picked, as one change of its
// current row; the files not taken are named in one message.
void IntakeController::takePicked(IntakeController &m, int pickedCount, const QVector<PickedFiles::Picked> &picked)
{
    endPickProgress(*m.m_intakeState);
    // The form was left meanwhile: the pick went with it.
    if (m.shell.currentPage() != 2)
        return;
    IntakeList *list = m.ownList();
    const bool check = ScanFolder::pickedChecked(pickedCount);
    const qint64 limit = m.session->lengthLimit();
    const int current = list->ListIndex();
    const int rows = list->ListCount();
    QStringList refused;
    // The viewer and the company detection follow the last row only.
    list->setListEnabled(false);
    for (const PickedFiles::Picked &file : picked) {
        appendRefusal(refused, takeFile(m, file.path, file.found, limit, check, file.preview, file.text));
        // Listed all the same, with the placeholder and no text, or with
        // its preview and no text.
        if (file.overBound)
            refused.append(QFileInfo(file.path).fileName() + u'\n' + Languages::text(PickedFiles::Cons_OverBound));
        else if (file.textOverBound)
            refused.append(QFileInfo(file.path).fileName() + u'\n' + Languages::text(PickedFiles::Cons_TextOverBound));
        else if (file.unread)
            refused.append(QFileInfo(file.path).fileName() + u'\n' + Languages::text(PickedFiles::Cons_NoReader));
    }
    list->setListEnabled(true);
    m.SubSetPreview();
    m.SubSortListScan();
    m.SubCountSelectedScan();
    if (list->ListCount() != rows || list->ListIndex() != current)
        m.ListScan_Change();
    tellRefused(m, refused);
}

// Reads the picked `paths` off the window's thread; a pick made while one
// is read joins it, so one reading lists both.
void IntakeController::startPick(IntakeController &m, const QStringList &paths)
{
    IntakeState &state = *m.m_intakeState;
    if (!state.PickReads)
        state.PickReads = new Worker(&m);
    state.Picking += paths;
    const QStringList files = state.Picking;
    const QList<QString> listedPaths = m.m_DicScanPath.keys();
    const QSet<QString> listed(listedPaths.begin(), listedPaths.end());
    auto done = std::make_shared<std::atomic<int>>(0);
    delete state.PickProgress;
    state.PickProgress = new PickProgress(m.ui.ListScan, int(files.size()), done, [&m] { m.PickCancel(); });
    state.PickReads->start(
        [files, listed, limit = m.session->lengthLimit(), done](const Worker::Cancel &cancel) {
            return PickedFiles::read(files, listed, limit, cancel, done.get());
        },
        [&m, count = int(files.size())](const QVector<PickedFiles::Picked> &picked) { takePicked(m, count, picked); });
}

void IntakeController::appendScanRows(IntakeController &m, const QVector<IntakeRow> &rows)
{
    for (const IntakeRow &row : rows) {
        m.ownList()->AddRow(row);
        m.m_DicScanPath.insert(row.path, QString());
    }
}

IntakeList *IntakeController::ownList() const { return qobject_cast<IntakeList *>(ui.ListScan); }

int IntakeController::scanRowCount() const { return ownList()->ListCount(); }
QVector<IntakeRow> IntakeController::scanRows() const { return ownList()->Rows(); }
std::optional<IntakeRow> IntakeController::selectedScanRow() const
{
    const int row = ownList()->ListIndex();
    return row < 0 ? std::nullopt : std::optional<IntakeRow>(ownList()->Row(row));
}
int IntakeController::checkedScanCount() const { return ownList()->CheckedCount(); }

void IntakeController::SubClearScanSelection()
{
    ui.ListScan->clearSelection();
    ui.ListScan->setCurrentItem(nullptr);
}

void IntakeController::SubRemoveScanRow(int index) { delete ui.ListScan->takeTopLevelItem(index); }
void IntakeController::SubClearScanRows() { ui.ListScan->clear(); }

void IntakeController::SubSelectFirstScanRow()
{
    if (ui.ListScan->topLevelItemCount() > 0)
        ui.ListScan->setCurrentItem(ui.ListScan->topLevelItem(0));
}

void IntakeController::SubFocusScanList(Qt::FocusReason reason) { ui.ListScan->setFocus(reason); }
void IntakeController::SubRedrawPicImport() { ui.CanvasPicImport->update(); }

void IntakeController::SubAddScanRow(const IntakeRow &row) { ownList()->AddRow(row); }

void IntakeController::SubKeepScanText(const QString &path, const QString &text)
{
    IntakeList *list = ownList();
    for (int i = 0; i < list->ListCount(); ++i) {
        if (list->Cell(i, 1) == path && list->Cell(i, 6).isEmpty())
            list->setCell(i, 6, text);
    }
}

FirstRecord::Page IntakeController::ownFilePage(const QString &path, const QByteArray &bytes)
{
    FirstRecord::Page page;
    page.preview = SubOpenScanPreview(path);
    page.image = bytes;
    page.typ = ScanType::typeName(path);
    page.fileName = QFileInfo(path).fileName();
    page.text = ScanFiles::SubExtractPdfText(bytes);
    return page;
}

QByteArray IntakeController::SubOpenScanPreview(const QString &path)
{
    bool placeholder = false;
    const QByteArray preview = DocFiles::makePreview(path, &placeholder);
    if (placeholder)
        BVMsg::Warning(Languages::text(Languages::Cons_PreviewError), Languages::text(Languages::Cons_PreviewError1),
                       shell.dialogOwner());
    return preview;
}

void IntakeController::stopRebuild()
{
    if (m_intakeState->IndexRun)
        m_intakeState->IndexRun->stop();
}

void IntakeController::SubConnectIntake()
{
    if (property(kConnected).toBool())
        return;
    setProperty(kConnected, true);
    // Files dropped anywhere on the window (the controls that take drops of
    // their own, as the document view, keep theirs).
    shell.watchDrops(this, takesDrop, [this](const QMimeData *data) { Event_DropObject(droppedItems(data)); });
    // The keyboard's cancel request for the rebuild: Ctrl+. while it runs.
    shell.watchCancelKey(this, [this] {
        if (!ThreadDocIndex_Running())
            return false;
        ThreadDocIndex_Cancel();
        return true;
    });

    connect(ui.TimerScan, &QTimer::timeout, this, &IntakeController::TimerScan_Action);
    connect(ui.ButtonAddScan, &QPushButton::clicked, this, &IntakeController::ButtonAddScan_Action);
    connect(ui.ButtonOpenScan, &QPushButton::clicked, this, &IntakeController::ButtonOpenScan_Action);
    connect(ui.ButtonOCRHelp, &QToolButton::clicked, this, &IntakeController::ButtonOCRHelp_Action);
    connect(ui.CanvasPicImport, &Canvas::Paint, this, &IntakeController::CanvasPicImport_Paint);

    IntakeList *list = ownList();
    connect(list, &IntakeList::Change, this, &IntakeController::ListScan_Change);
    connect(list, &IntakeList::CellAction, this, &IntakeController::ListScan_CellAction);
    connect(list, &IntakeList::DoubleClick, this, &IntakeController::ListScan_DoubleClick);
    connect(list, &IntakeList::GotFocus, this, &IntakeController::ListScan_GotFocus);
    connect(list, &IntakeList::ContextualMenuAction, this, &IntakeController::ListScan_ContextualMenuAction);
    connect(list, &IntakeList::DragReorderRows, this, &IntakeController::ListScan_DragReorderRows);
    connect(list, &IntakeList::MouseMove, this, &IntakeController::ListScan_MouseMove);
    connect(list, &IntakeList::MouseExit, this, &IntakeController::ListScan_MouseExit);
    // The form's document bar names the selected file.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { ports.editor->SubRedrawAddBar(); });

    // The badge follows the ticked rows whoever changes them: the editor fills
    // and empties the list too.
    QAbstractItemModel *rows = list->model();
    QObject *watch = m_intakeState->RowsWatch.get();
    const auto recount = [this] { SubCountSelectedScan(); };
    connect(rows, &QAbstractItemModel::rowsInserted, watch, recount);
    connect(rows, &QAbstractItemModel::rowsRemoved, watch, recount);
    connect(rows, &QAbstractItemModel::modelReset, watch, recount);
    connect(rows, &QAbstractItemModel::dataChanged, watch,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    SubCountSelectedScan();
            });
}

void IntakeController::SubReadScanList(bool selectFirst)
{
    IntakeList *list = ownList();
    ports.editor->newRecordStarted();
    ports.docList->resetCurrency();
    m_intakeState->ListScanManualSort = false;
    list->DeleteAllRows();
    if (shell.currentPage() != 2) {
        shell.changePage(2);
        shell.SubResize();
        ports.viewer->SubReadScanView();
    }
    list->DeleteAllRows();
    appendScanRows(*this, ScanFolder::list(ports.preferences->settings().ScanPath));
    SubSortListScan();
    const int first = ScanFolder::resetSelection(selectFirst, ports.preferences->settings().SelectFirstFile, list->ListCount());
    if (first >= 0) {
        list->setListIndex(first);
        list->setCellCheck(first, true);
    }
    // Without a selected row the panel is emptied: the picture of a file
    // just saved never stays.
    SubSetPreview();
    ports.editor->newRecordListed();
    SubCountSelectedScan();
    ports.viewer->SubRedrawPreview();
    ports.editor->SubFocusCompanyIfEmpty();
    list->setListEnabled(true);
    tellSkipped(*this, m_intakeState->ToldSkipped);
}

void IntakeController::SubUpdateScanList()
{
    IntakeList *list = ownList();
    appendScanRows(*this, ScanFolder::newEntries(ports.preferences->settings().ScanPath, m_DicScanPath));
    SubSortListScan();
    QVector<bool> ticks;
    ticks.reserve(list->ListCount());
    for (int i = 0; i < list->ListCount(); ++i)
        ticks.append(list->CellCheck(i));
    const int pick = ScanFolder::pollSelection(ports.preferences->settings().SelectFirstFile, list->ListIndex(), ticks);
    if (pick >= 0) {
        list->setListIndex(pick);
        list->setCellCheck(pick, true);
        SubSetPreview();
        ports.editor->SubSaveCheckEnable();
    }
    SubCountSelectedScan();
}

void IntakeController::TimerScan_Action() { SubUpdateScanList(); }

void IntakeController::SubSortListScan()
{
    if (m_intakeState->ListScanManualSort)
        return;
    IntakeList *list = ownList();
    list->setListEnabled(false);
    const PreferencesSettings choices = ports.preferences->settings();
    list->SortRows(ScanFolder::sortColumn(choices.DefaultSortScan), choices.InverseSortDirectionScan);
    list->setListEnabled(true);
}

QString IntakeController::SubAddScanFile(const QString &path, bool check)
{
    const QString native = nativePath(path);
    const qint64 limit = session->lengthLimit();
    // Looked at without being opened: a FIFO or a device would hold the
    // window at the first read of the row (its preview, its text).
    const bool candidate = !native.isEmpty() && !m_DicScanPath.contains(native) && ScanType::accepts(native);
    const QString refusal =
        candidate ? takeFile(*this, native, DocFiles::examine(native, limit), limit, check) : QString();
    SubSetPreview();
    SubSortListScan();
    SubCountSelectedScan();
    return refusal;
}

void IntakeController::ButtonAddScan_Action()
{
    const QStringList picked = Dialogs::getOpenFileNames(shell.dialogOwner(), Languages::text(Languages::Cons_Select), QString(),
                                                         ScanType::dialogFilter());
    if (!picked.isEmpty())
        startPick(*this, picked);
}

void IntakeController::PickCancel()
{
    if (m_intakeState->PickReads)
        m_intakeState->PickReads->cancel();
    endPickProgress(*m_intakeState);
}

void IntakeController::ButtonOpenScan_Action()
{
    // The program is started by its path with no arguments; no shell.
    const QString program = ports.preferences->settings().ScanAppPath;
    const QFileInfo scanner(program);
    if (!program.isEmpty() && scanner.isFile()
        && ProcessRunner::launch(scanner.absoluteFilePath(), QStringList()).ok())
        return;
    openScanSettings(*this);
}

void IntakeController::Event_DropObject(const QStringList &items)
{
    if (items.isEmpty() || items.first().isEmpty() || m_SelfDraged)
        return;
    // A drop opens the add page, for a new record.
    if (shell.currentPage() != 2 && ports.archive->refuseWrite())
        return;
    QStringList refused;
    for (const QString &item : items) {
        if (shell.currentPage() != 2) {
            shell.changePage(2);
            SubReadScanList(true);
        }
        appendRefusal(refused, SubAddScanFile(item, true));
        ports.editor->formEdited();
    }
    tellRefused(*this, refused);
}

void IntakeController::HTMLScan_FilesDropped(const QStringList &paths)
{
    // The document page shows stored pages: a file dropped there is refused.
    if (m_SelfDraged || shell.currentPage() != 2)
        return;
    QStringList refused;
    for (const QString &path : paths)
        appendRefusal(refused, SubAddScanFile(path, true));
    tellRefused(*this, refused);
}

// The preview panel shows intake row `row`, which becomes the row under the
// pointer. Its picture is made once and kept with the row; until it is
// made (off the window's thread, by the text program: a file from anyone
// may be made to unpack to gigabytes) the panel shows no picture.
void IntakeController::showRowPreview(IntakeController &m, IntakeList &list, int row)
{
    list.setMouseOverListScan(row);
    const QByteArray cache = list.Preview(row);
    m.ports.viewer->showPreviewPicture(cache.isEmpty() ? QImage() : QImage::fromData(cache));
    if (cache.isEmpty())
        readRowPreview(m, list.Cell(row, 1));
}

void IntakeController::readRowPreview(IntakeController &m, const QString &path)
{
    IntakeState &state = *m.m_intakeState;
    if (!state.PreviewReads)
        state.PreviewReads = new Worker(&m);
    if (state.PreviewReads->busy() && state.PreviewPath == path)
        return;
    state.PreviewPath = path;
    // Starting it ends the reading of the row shown before.
    state.PreviewReads->start(
        [path](const Worker::Cancel &cancel) { return PickedFiles::preview(path, cancel); },
        [&m, path](const PickedFiles::Preview &made) { rowPreviewMade(m, path, made.bytes); });
}

void IntakeController::rowPreviewMade(IntakeController &m, const QString &path, const QByteArray &preview)
{
    m.m_intakeState->PreviewPath.clear();
    if (preview.isEmpty())
        return;
    IntakeList *list = m.ownList();
    for (int i = 0; i < list->ListCount(); ++i) {
        if (list->Cell(i, 1) == path && list->Preview(i).isEmpty())
            list->setPreview(i, preview);
    }
    // Shown only while its row is still the one under the pointer, on the
    // add page: the other pages' panel shows the list's record.
    const int shown = list->MouseOverListScan();
    if (m.shell.currentPage() == 2 && shown >= 0 && shown < list->ListCount() && list->Cell(shown, 1) == path) {
        m.ports.viewer->showPreviewPicture(QImage::fromData(list->Preview(shown)));
    }
}

void IntakeController::SubSetPreview()
{
    IntakeList *list = ownList();
    const int row = list->ListIndex();
    if (row < 0) {
        ports.viewer->SubResetPreview();
        ports.viewer->SubRedrawPreview();
        list->setMouseOverListScan(-1);
        return;
    }
    showRowPreview(*this, *list, row);
}

void IntakeController::SubCountSelectedScan()
{
    m_intakeState->TotalSelectedScan = ownList()->CheckedCount();
    ui.CanvasPicImport->update();
}

void IntakeController::SubScanListChanged(qint64 rowsBefore)
{
    ports.editor->SubSaveCheckEnable();
    if (rowsBefore > 1)
        ports.editor->scanRowsChanged();
    SubCountSelectedScan();
}

void IntakeController::SubDelScan(qint64 row)
{
    const bool deleteFiles = ports.preferences->settings().DelFilesInScanFolder;
    IntakeList *list = ownList();
    if (row < 0 || row >= list->ListCount())
        return;
    const IntakeRow r = list->Row(int(row));
    const QFileInfo file(r.path);
    const bool exists = !r.path.isEmpty() && (file.exists() || file.isSymLink());
    const ScanFolder::Removal removal = ScanFolder::removal(r.source, true, deleteFiles, exists);
    if (removal == ScanFolder::Removal::DeleteFile || removal == ScanFolder::Removal::TrashFile) {
        const int code = ScanFolder::removeFile(r.path, true);
        if (code != 0)
            BVMsg::Warning(Languages::text(Languages::Cons_RemoveError), r.path + u'\r' + Backup::causeText(code),
                           shell.dialogOwner());
    }
    m_DicScanPath.remove(r.path);
    list->RemoveRow(int(row));
}

void IntakeController::ListScan_Change()
{
    IntakeList *list = ownList();
    if (!list->listEnabled())
        return;
    if (list->ListIndex() >= 0) {
        ports.viewer->SubReadScanView();
        ports.editor->SubSearchForSupplier();
    } else {
        ports.viewer->SubClearScanView();
    }
}

void IntakeController::ListScan_CellAction(qint64, qint64) { SubScanListChanged(ownList()->ListCount()); }

void IntakeController::ListScan_DoubleClick()
{
    IntakeList *list = ownList();
    const int row = list->ListIndex();
    if (row < 0)
        return;
    list->setCellCheck(row, !list->CellCheck(row));
    if (list->CellCheck(row)) {
        for (int i = 0; i < list->ListCount(); ++i) {
            if (i != row)
                list->setCellCheck(i, false);
        }
    }
    SubScanListChanged(list->ListCount());
}

void IntakeController::ListScan_GotFocus() { ports.editor->SubHideSuggestions(); }

void IntakeController::ListScan_ContextualMenuAction(const QString &tag)
{
    IntakeList *list = ownList();
    const int rowsBefore = list->ListCount();
    if (tag == QLatin1String("Delete")) {
        ports.viewer->SubClearScanView();
        SubDelScan(list->ListIndex());
        ports.viewer->SubReadScanView();
        SubScanListChanged(rowsBefore);
    } else if (tag == QLatin1String("Remove")) {
        // The path stays a key: the same file is refused until the next reset.
        if (list->ListIndex() >= 0)
            list->RemoveRow(list->ListIndex());
        SubScanListChanged(rowsBefore);
    } else if (tag == QLatin1String("SelectAll") || tag == QLatin1String("SelectNone")) {
        const bool tick = tag == QLatin1String("SelectAll");
        for (int i = 0; i < list->ListCount(); ++i)
            list->setCellCheck(i, tick);
        SubScanListChanged(rowsBefore);
    } else if (tag == QLatin1String("ShowOCR")) {
        BVMsg::InfoOCR(Languages::text(Languages::Cons_ShowOCRdata), list->Cell(list->ListIndex(), 6), shell.dialogOwner());
    }
}

void IntakeController::ListScan_DragReorderRows(qint64)
{
    m_intakeState->ListScanManualSort = true;
    ports.editor->scanRowsChanged();
    SubScanListChanged(ownList()->ListCount());
}

void IntakeController::ListScan_MouseMove(qint64, qint64 y)
{
    IntakeList *list = ownList();
    const int row = list->RowAt(int(y));
    if (row < 0) {
        SubSetPreview();
        return;
    }
    if (row == list->MouseOverListScan())
        return;
    showRowPreview(*this, *list, row);
}

void IntakeController::ListScan_MouseExit() { SubSetPreview(); }

void IntakeController::CanvasPicImport_Paint(QPainter &g)
{
    IntakeList::paintImportBadge(g, ports.editor->DocColor(), m_intakeState->TotalSelectedScan);
}

void IntakeController::ButtonOCRHelp_Action()
{
    QString text = Languages::text(Languages::Cons_DataAnalysisMsg);
    text.replace(QStringLiteral("$$"), ports.docList->Var_Company());
    text.replace(QStringLiteral("##"), ports.docList->Var_Category());
    BVMsg::Info(Languages::text(Languages::Cons_DataAnalysis), text, shell.dialogOwner());
}

bool IntakeController::ThreadDocIndex_Start(bool userAsked)
{
    // The end step runs on the window's thread, also after a failed run.
    if (!m_intakeState->IndexRun)
        m_intakeState->IndexRun =
            std::make_unique<IndexWorker>([this](const IndexRebuild::Result &result) { ThreadDocIndex_End(result); });
    if (m_intakeState->IndexRun->running())
        return false;
    // A poll before the worker counts its pages must not read the run as ended.
    m_ThreadIndexMax = 1;
    m_ThreadIndexValue = 0;
    return m_intakeState->IndexRun->startRun(session->file(), App::CachesPath, &m_ThreadIndexMax,
                                           &m_ThreadIndexValue, userAsked);
}

bool IntakeController::ThreadDocIndex_Running() const { return m_intakeState->IndexRun && m_intakeState->IndexRun->running(); }

void IntakeController::ThreadDocIndex_Cancel()
{
    if (m_intakeState->IndexRun)
        m_intakeState->IndexRun->cancel();
}

void IntakeController::ThreadDocIndex_End(const IndexRebuild::Result &result)
{
    if (!result) {
        BVMsg::Error(Languages::text(Languages::Cons_Error), result.error().text, shell.dialogOwner());
    } else if (m_NoMsg || result->outcome == IndexRebuild::Rebuilt::Cancelled) {
        // A cancelled run changed nothing: it is not reported as done.
        m_NoMsg = false;
    } else {
        // Pages indexed without their text are told, never a plain success.
        const QString text = result->skippedPages > 0
                                 ? Languages::fillFirst(Languages::text(IndexRebuild::Cons_SkippedPages), u"$$",
                                                        QString::number(result->skippedPages))
                                 : Languages::text(Languages::Cons_DBIndexOK);
        BVMsg::Ok(Languages::text(Languages::Cons_DBIndexTitle), text, shell.dialogOwner());
    }
    m_ThreadIndexMax = 0;
    m_ThreadIndexValue = 0;
    // The run's own folder went at the end of its thread; the viewer's page
    // files go now.
    ports.app->SubDelRebuildCaches();
    ports.docList->SubReadItemAfterRun();
}

IntakeController::IntakeController(WindowShell &shell, IntakeControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), m_intakeState(std::make_unique<IntakeState>())
{
}

IntakeController::~IntakeController() = default;
