// The document list's controller: the reload and its batch
// loader, the sort, the selection handler, the totals line and its pop-over,
// the currency pop-up's codes, the set-up after an archive opens, captions
// and hidden columns, the header menu, display modes, row data for the list
// control, keys and menu enabling.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QSignalBlocker>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

#include <cmath>
#include <functional>
#include <utility>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/quickcheck.h"
#include "archive/worker.h"
#include "doclist/categorylist.h"
#include "archive/writerun.h"
#include "doclist/bvinfolist.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "doclist/labels.h"
#include "doclist/listkeys.h"
#include "doclist/listquery.h"
#include "doclist/listreload.h"
#include "doclist/listtotals.h"
#include "doclist/rowdataquery.h"
#include "doclist/bvrename.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/retinacanvas.h"
#include "doclist/doclistcontroller.h"
#include "app/appport.h"
#include "archive/archiveport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"
#include "preferences/preferencesport.h"
#include "output/outputport.h"
#include "search/searchport.h"
#include "viewer/viewerport.h"

namespace {

// Steps that reach into other folders' windows.

// WinPrefs.SubCurrency: the preferences on their currency page.
void openCurrencyPreferences(DocListController &m) { m.ports.preferences->SubWinPrefsCurrency(); }
// The controls whose classes replace the window's stand-ins; null while a
// stand-in is in place, and the step that needs them then does nothing.
BVRename *renamePopover(DocListController &m) { return qobject_cast<BVRename *>(static_cast<QWidget *>(m.ui.BVRename1)); }
BVInfoList *currencyPopover(DocListController &m) { return qobject_cast<BVInfoList *>(static_cast<QWidget *>(m.ui.BVInfoList1)); }

// Answers the list control's questions with the window's handlers.
class DocListHost : public QObject, public BVListBoxHost
{
public:
    // `keyDown`: the list's key handler.
    DocListHost(DocListController &m, std::function<bool(const QString &)> keyDown)
        : QObject(&m), m_main(m), m_keyDown(std::move(keyDown))
    {
        setObjectName(QStringLiteral("DocListHost"));
    }
    ~DocListHost() override { dropRowReader(); }

    // The rows' data is read on a connection of the worker's own, kept
    // from one read of rows to the next while the archive stays open, so
    // each read finds the file's pages mapped and its schema read.
    std::shared_ptr<BVRowReader> RowReader() override
    {
        const QString file = m_main.session->file();
        if (!m_rows || m_rowsFile != file) {
            m_rows = std::make_shared<RowDataQuery::Connection>(file);
            m_rowsFile = file;
        }
        return std::make_shared<RowDataQuery>(m_rows);
    }
    // The next read connects anew (the archive closed, or was replaced).
    // Its connection maps the file: it closes off the window's thread.
    void dropRowReader() { Worker::release(std::exchange(m_rows, {})); }
    bool KeyDown(const QString &key) override { return m_keyDown(key); }
    QString FolderText(const QString &code) override { return m_main.ports.navigation->SubFolderText(code); }
    void RowsUnreadable(const Error &error) override { m_main.ports.archive->SubArchiveReadFailed(error); }

private:
    DocListController &m_main;
    std::function<bool(const QString &)> m_keyDown;
    std::shared_ptr<RowDataQuery::Connection> m_rows;
    QString m_rowsFile;
};

// The pointer entering and leaving the status bar's currency icon.
class CurrencyIconWatch : public QObject
{
public:
    // `hover`: true as the pointer enters, false as it leaves.
    CurrencyIconWatch(QObject *parent, std::function<void(bool)> hover) : QObject(parent), m_hover(std::move(hover)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_hover(true);
        else if (event->type() == QEvent::Leave)
            m_hover(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_hover;
};

// Escape or the space bar pressed in the document view: back to the list,
// unless the key belongs to a text field, a pop-over or a dialog, or comes
// right after the page changed. True when the press was used.
bool leaveDocumentView(DocListController &m)
{
    if (m.shell.currentPage() != 1 || m.shell.SpaceKeyUsed() || !m.shell.activeLook() || !m.shell.windowHasKeys())
        return false;
    m.shell.changePage(0);
    m.ui.BVListItems->SetFocus();
    return true;
}

// A write of the list's settings in the archive (captions, hidden columns):
// one run without a last-change stamp, as they change no record, on a
// connection of its own off the window's thread (a wait for another copy's
// write lock holds no window). A refused write is shown; `then` reads back
// what is stored once the run ended.
void writeSettings(DocListController &m, std::function<bool(Database &)> steps, std::function<void()> then)
{
    if (!m.session->open()) {
        then();
        return;
    }
    m.session->writeAside(
        ArchiveSession::Changes(), QDateTime(),
        [steps = std::move(steps)](Database &db) -> Result<QList<qint64>> {
            if (!steps(db))
                return runError(db);
            return QList<qint64>();
        },
        &m, [&m, then = std::move(then)](const Result<void> &run) {
            if (!run)
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(run.error()),
                             m.shell.dialogOwner());
            then();
        });
}

} // namespace

void DocListController::SubConnectDocList()
{
    if (findChild<DocListHost *>(QStringLiteral("DocListHost"), Qt::FindDirectChildrenOnly))
        return;
    ui.BVListItems->setHost(new DocListHost(*this, [this](const QString &key) { return BVListItems_KeyDown(key); }));
    connect(ui.BVListItems, &BVListBox::HeaderPressed, this, &DocListController::BVListItems_HeaderPressed);
    connect(ui.BVListItems, &BVListBox::Change, this, &DocListController::BVListItems_Change);
    connect(ui.BVListItems, &BVListBox::DoubleClick, this, &DocListController::BVListItems_DoubleClick);
    connect(ui.BVListItems, &BVListBox::CellClick, this, &DocListController::BVListItems_CellClick);
    connect(ui.BVListItems, &BVListBox::HeaderMenu, this, &DocListController::BVListItems_HeaderMenu);
    connect(ui.BVListItems, &BVListBox::ModeChanged, this, &DocListController::BVListItems_ModeChanged);
    connect(ui.BVListItems, &BVListBox::DragDocument, this, [this](qint64 x, qint64 y) { ports.output->BVListItems_DragDocument(x, y); });
    connect(ui.ButtonViewlist, &MenuButton::Action, this, &DocListController::ButtonViewlist_Action);
    connect(ui.ButtonViewTable, &MenuButton::Action, this, &DocListController::ButtonViewTable_Action);
    connect(ui.ButtonViewGrid, &MenuButton::Action, this, &DocListController::ButtonViewGrid_Action);
    connect(ui.ButtonDelete, &MenuButton::Action, this, [this] { ports.navigation->ButtonDelete_Action(); });
    connect(ui.PopupCurrency, &QComboBox::currentIndexChanged, this, &DocListController::PopupCurrency_Change);
    ui.PopupCurrencyInfo->installEventFilter(new CurrencyIconWatch(this, [this](bool entered) {
        if (entered)
            PopupCurrencyInfo_MouseEnter();
        else
            PopupCurrencyInfo_MouseExit();
    }));
    shell.watchKeys(this, {Qt::Key_Escape, Qt::Key_Space}, [this](int) { return leaveDocumentView(*this); });
    m_reload->connectControls();
    connect(session, &ArchiveSession::recordsChanged, this, &DocListController::SubRecordsChanged);
}

// ---------------------------------------------------------------------------
// The reload and its batches (listreload.cpp)

void DocListController::SubReadItem() { m_reload->SubReadItem(); }

void DocListController::SubReadItemAfterRun()
{
    giveBackAfterRun();
    SubReadItem();
}

void DocListController::giveBackAfterRun() { ui.BVListItems->giveBackWhenEmptied(); }

void DocListController::SubRecordsChanged(const QList<qint64> &ids)
{
    // News that names no record (a synchronisation into the archive, the
    // preferences' maintenance run) may have changed any record's pages or
    // note: the rows' pictures, page counts and notes read before are read
    // again. Named records keep theirs: of those, only a save changes them,
    // and it drops its record's (forgetPicture); the start's maintenance
    // pass names the records it rewrote, and leaves their previews and notes
    // as they were.
    if (ids.isEmpty())
        ui.BVListItems->removeAllPicIDs();
    // One record changed: nothing else moved, so its row is rewritten in
    // place when it keeps that place.
    if (ids.size() == 1)
        m_reload->SubReadSavedItem(QString::number(ids.front()));
    else
        SubReadItem();
}

void DocListController::afterListShown(std::function<void()> step) { m_reload->afterListShown(std::move(step)); }
void DocListController::afterListComplete(std::function<void()> step) { m_reload->afterListComplete(std::move(step)); }
void DocListController::afterRowsDrawn(std::function<void()> step) { m_reload->afterRowsDrawn(std::move(step)); }

void DocListController::stopWorkers() { m_reload->stopWorkers(); }

void DocListController::sessionClosed()
{
    if (auto *host = findChild<DocListHost *>(QStringLiteral("DocListHost"), Qt::FindDirectChildrenOnly))
        host->dropRowReader();
    m_reload->sessionClosed();
}

void DocListController::BVListItems_HeaderPressed(qint64 column, bool descending)
{
    m_reload->setUserSort(ListQuery::headerSort(column, descending));
    SubReadItem();
}

// ---------------------------------------------------------------------------
// Selection, double click, currency pop-up

namespace {

// The record buttons for the list's selection.
void applySelectionButtons(DocListController &m)
{
    const qint64 current = m.ui.BVListItems->ListIndex();
    const bool inTrash = current != -1 && m.ui.BVListItems->Cell(current, DocRow::CellInTrash) == QLatin1String("X");
    const ListKeys::Buttons buttons = ListKeys::selectionButtons(current, m.ui.BVListItems->SelCount(), inTrash);
    m.ports.viewer->enableViewDoc(buttons.viewDoc);
    m.ports.editor->enableEdit(buttons.edit);
    m.ui.ButtonDelete->setEnabled(buttons.del);
    m.ports.output->enablePrintShare(buttons.print, buttons.share);
}

} // namespace

void DocListController::BVListItems_Change()
{
    // The one place where the window follows the list's selection: every
    // click, key and reload ends here, and everything below is read back
    // from the list as it stands.
    ports.viewer->SubNoPageCounted();
    ports.viewer->SubPageButtonsOff();
    m_reload->clearSelectionSums();

    const qint64 current = ui.BVListItems->ListIndex();
    const qint64 selected = current != -1 ? ui.BVListItems->SelCount() : 0;
    // The form and the document view keep the buttons of their page; an
    // empty list leaves nothing to act on whatever the page.
    if (shell.currentPage() == 0) {
        applySelectionButtons(*this);
    } else if (ui.BVListItems->ListCount() == 0) {
        ports.viewer->enableViewDoc(false);
        ports.editor->enableEdit(false);
        ui.ButtonDelete->setEnabled(false);
        ports.output->enablePrintShare(false, false);
    }
    if (selected != 1)
        ports.viewer->SubNoPageText(true);

    // The stored amounts, not the rounded text of CellAmount.
    m_reload->sumSelection();
    // The tag window marks the tags of the selection.
    ports.editor->SubRefreshWinTags();
    SubCurrencyTotal();
    if (shell.currentPage() == 0)
        ports.viewer->SubReadPreview();
}

void DocListController::BVListItems_DoubleClick(qint64 row)
{
    Q_UNUSED(row);
    if (ui.BVListItems->SelCount() != 1 || ui.BVListItems->ListIndex() == -1)
        return;
    const QString id = ui.BVListItems->Cell(ui.BVListItems->ListIndex(), DocRow::CellID);
    switch (ports.preferences->settings().DoubleClickOption) {
    case 0: ports.viewer->SubReadView(id); break;
    case 1: ports.editor->SubRecordEdit(id); break;
    case 2: ports.viewer->SubOpenInPreview(id); break;
    default: break;
    }
}

void DocListController::PopupCurrency_Change()
{
    if (ui.PopupCurrency->currentText().size() == 3) {
        ports.editor->formEdited();
        return;
    }
    if (ui.PopupCurrency->currentData().toString() == QLatin1String("WinPrefs"))
        openCurrencyPreferences(*this);
    ui.PopupCurrency->setCurrentIndex(0);
    ports.editor->formEdited();
}

// ---------------------------------------------------------------------------
// Totals

void DocListController::SubCurrencyTotal()
{
    // No archive, or one that could not be read: no count and no total,
    // and an unreadable archive says so.
    if ((!session->isOpen() || !ports.archive->ArchiveReadError().isEmpty()) && shell.currentPage() == 0) {
        const QString text = ports.archive->ArchiveReadError().isEmpty() ? QString()
                                                        : Languages::text(QuickCheck::Cons_ArchiveUnreadable);
        shell.showStatus(text);
        const int width = int(QFontMetricsF(QApplication::font()).horizontalAdvance(text)) + 20;
        const QRect page = shell.pageRect();
        ui.LabelInfo->setGeometry(int(std::trunc((page.width() - width) / 2.0 + page.x())), ui.LabelInfo->y(), width,
                               ui.LabelInfo->height());
        ui.LabelInfo->setVisible(true);
        ui.PopupCurrencyInfo->setVisible(false);
        return;
    }
    if (ports.app->TimerOpenMode() != 0)
        return;
    if (shell.currentPage() != 0) {
        ui.LabelInfo->setVisible(false);
        ui.PopupCurrencyInfo->setVisible(false);
        return;
    }
    const qint64 selected = ui.BVListItems->SelCount();
    std::optional<std::pair<double, QString>> firstSelected;
    if (selected == 1) {
        const qint64 row = ui.BVListItems->ListIndex();
        firstSelected = {m_reload->storedAmount(row),
                         ui.BVListItems->Cell(row, DocRow::CellCurrency)};
    }
    const ListTotals::Line line = ListTotals::line(selected, ui.BVListItems->ListCount(), m_reload->CurrencyTotal(), m_reload->CurrencySel(),
                                                   m_DefaultCurrency, firstSelected);
    shell.showStatus(line.text);
    const int width = int(QFontMetricsF(QApplication::font()).horizontalAdvance(line.text)) + 20;
    const QRect page = shell.pageRect();
    const int left = int(std::trunc((page.width() - width) / 2.0 + page.x()));
    ui.LabelInfo->setGeometry(left, ui.LabelInfo->y(), width, ui.LabelInfo->height());
    ui.PopupCurrencyInfo->move(left + width, ui.PopupCurrencyInfo->y());
    ui.LabelInfo->setVisible(true);
    ui.PopupCurrencyInfo->setVisible(line.showIcon);
}

void DocListController::PopupCurrencyInfo_MouseEnter()
{
    BVInfoList *popover = currencyPopover(*this);
    if (!popover)
        return;
    const QMap<QString, double> &sums = ui.BVListItems->SelCount() > 0 ? m_reload->CurrencySel() : m_reload->CurrencyTotal();
    const QRect icon = shell.windowRect(ui.PopupCurrencyInfo);
    popover->PopUp(Languages::text(Languages::Cons_CurrenciesValue), ListTotals::infoLines(sums),
                   qint64(std::trunc(icon.x() + icon.width() / 2.0)), icon.y(), 0);
}

void DocListController::PopupCurrencyInfo_MouseExit()
{
    if (BVInfoList *popover = currencyPopover(*this))
        popover->Hide();
}

void DocListController::SubAddcurrency(const QStringList &codes)
{
    QStringList rows;
    for (int i = 0; i < ui.PopupCurrency->count(); ++i)
        rows << ui.PopupCurrency->itemText(i);
    for (const QString &code : ListTotals::codesToAdd(rows, codes))
        ui.PopupCurrency->addItem(code);
}

// ---------------------------------------------------------------------------
// Set-up after an archive opened, captions, hidden columns

void DocListController::SubInit()
{
    ports.viewer->SubResetPreview();
    if (ui.PopupCurrency->count() == 0) {
        SubAddcurrency(ListTotals::defaultCodes(Languages::text(Languages::Cons_Lang)));
        ui.PopupCurrency->insertSeparator(ui.PopupCurrency->count());
        ui.PopupCurrency->addItem(Languages::text(Languages::Cons_Other), QStringLiteral("WinPrefs"));
        ui.PopupCurrency->setCurrentIndex(0);
        m_DefaultCurrency = ui.PopupCurrency->currentText();
    }
    ports.editor->SubPopupType();
    ui.BVListItems->setColumnCount(DocRow::ListColumns);
    const QString headings[DocRow::ListColumns] = {QStringLiteral(" "),
                                 m_Var_Company,
                                 m_Var_Reference,
                                 m_Var_Category,
                                 m_Var_Date,
                                 m_Var_Date2,
                                 Languages::text(Languages::Cons_Amount),
                                 Languages::text(Languages::Cons_WarrantyEnd),
                                 Languages::text(Languages::Cons_Contracts)};
    for (int column = 0; column < DocRow::ListColumns; ++column)
        ui.BVListItems->setHeading(column, headings[column]);
    SubDBReadLabel();
    SubDBReadHideColumn();
    // Read ahead, so that the first menu finds them.
    MenuCategories->read();
}

void DocListController::SubDBReadLabel()
{
    const Labels::Captions captions = Labels::read(session->connection());
    m_Var_Company = captions[Labels::Company];
    m_Var_Reference = captions[Labels::Reference];
    m_Var_Category = captions[Labels::Category];
    m_Var_Date = captions[Labels::Date];
    m_Var_Date2 = captions[Labels::Date2];

    for (int f = 0; f < Labels::FieldCount; ++f)
        ui.BVListItems->setHeading(f + 1, captions[size_t(f)]);
    ports.editor->SubShowCaptions();
    emit categoryCaptionRead(m_Var_Category);
    ports.navigation->SubCategoriesCaption(m_Var_Category);
}

void DocListController::SubDBSaveLabel(int field, const QString &caption)
{
    QString *const captions[Labels::FieldCount] = {&m_Var_Company, &m_Var_Reference, &m_Var_Category, &m_Var_Date,
                                                  &m_Var_Date2};
    if (field >= 0 && field < Labels::FieldCount)
        *captions[field] = caption;
    SubDBSaveLabel();
}

void DocListController::SubDBSaveLabel()
{
    const Labels::Captions captions{m_Var_Company, m_Var_Reference, m_Var_Category, m_Var_Date, m_Var_Date2};
    writeSettings(*this, [captions](Database &db) { return Labels::write(db, captions); }, [this] {
        SubDBReadLabel();
        ui.BVListItems->setNewWidth(true);
        ui.BVListItems->Invalidate();
    });
}

void DocListController::SubDBReadHideColumn()
{
    const HiddenColumns::Flags hidden = HiddenColumns::read(session->connection());
    for (size_t k = 0; k < HiddenColumns::Columns.size(); ++k)
        ui.BVListItems->setHideColumn(HiddenColumns::Columns[k], hidden[k]);
    ui.BVListItems->setNewWidth(true);
    ui.BVListItems->Invalidate();
}

void DocListController::SubDBSaveHideColumn()
{
    HiddenColumns::Flags hidden{};
    for (size_t k = 0; k < HiddenColumns::Columns.size(); ++k)
        hidden[k] = ui.BVListItems->HideColumn(HiddenColumns::Columns[k]);
    writeSettings(*this, [hidden](Database &db) { return HiddenColumns::write(db, hidden); },
                  [this] { SubDBReadHideColumn(); });
}

// ---------------------------------------------------------------------------
// Header menu

void DocListController::BVListItems_HeaderMenu(qint64 column, qint64 x, qint64 y)
{
    if (column < 1 || column > 5)
        return;
    std::array<bool, 4> hidden{};
    for (size_t k = 0; k < HiddenColumns::Columns.size(); ++k)
        hidden[k] = ui.BVListItems->HideColumn(HiddenColumns::Columns[k]);
    Owned<QMenu> menu(shell.dialogOwner());
    for (const HeaderMenu::Entry &entry : HeaderMenu::entries(hidden, m_Var_Category, m_Var_Date2)) {
        if (entry.tag.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(entry.text);
        action->setData(entry.tag);
        action->setCheckable(entry.tag != QLatin1String("Rename"));
        action->setChecked(entry.checked);
    }
    const QAction *chosen = menu.exec(QCursor::pos());
    if (chosen)
        SubHeaderMenuAction(column, x, y, chosen->data().toString());
}

void DocListController::SubHeaderMenuAction(qint64 column, qint64 x, qint64 y, const QString &tag)
{
    if (tag.compare(QLatin1String("Rename"), Qt::CaseInsensitive) == 0) {
        BVRename *popover = renamePopover(*this);
        if (!popover)
            return;
        const QPoint at = shell.windowRect(ui.BVListItems).topLeft() + QPoint(int(x), int(y));
        SubHeaderRename(column, popover->PopUp(ui.BVListItems->Heading(column), at.x(), at.y(), 0));
        return;
    }
    const int hide = HeaderMenu::hiddenColumn(tag);
    if (hide == -1)
        return;
    ui.BVListItems->setHideColumn(hide, !ui.BVListItems->HideColumn(hide));
    SubDBSaveHideColumn();
}

void DocListController::SubHeaderRename(qint64 column, const QString &caption)
{
    if (caption.compare(ui.BVListItems->Heading(column), Qt::CaseInsensitive) == 0)
        return;
    if (column < 1 || column > 5)
        return;
    QString *const properties[] = {&m_Var_Company, &m_Var_Reference, &m_Var_Category, &m_Var_Date, &m_Var_Date2};
    *properties[column - 1] = caption;
    SubDBSaveLabel();
}

// ---------------------------------------------------------------------------
// Display modes

void DocListController::SubSelectView(int place)
{
    const auto selected = ListKeys::viewButtons(place);
    if (!selected)
        return;
    MenuButton *const buttons[] = {ui.ButtonViewlist, ui.ButtonViewTable, ui.ButtonViewGrid};
    for (size_t i = 0; i < 3; ++i) {
        if ((*selected)[i])
            buttons[i]->Set();
        else
            buttons[i]->Reset();
    }
    ports.viewer->markViewDoc((*selected)[3]);
}

namespace {

void showMode(DocListController &m, int mode)
{
    m.SubSelectView(mode);
    if (mode == 1)
        m.shell.SliderSizeM1_ValueChanged();
    else if (mode == 2)
        m.shell.SliderSizeM2_ValueChanged();
    m.ui.BVListItems->setViewMode(mode);
    if (m.shell.currentPage() != 0)
        m.ports.editor->SubAddCancel();
    m.shell.showSizeSlider(mode);
}

} // namespace

void DocListController::ButtonViewlist_Action() { showMode(*this, 0); }
void DocListController::ButtonViewTable_Action() { showMode(*this, 1); }
void DocListController::ButtonViewGrid_Action() { showMode(*this, 2); }

void DocListController::BVListItems_ModeChanged()
{
    const qint64 mode = ui.BVListItems->DisplayMode();
    if (mode >= 0 && mode <= 2)
        ports.viewer->setPreviewMode(ports.viewer->settings().PreviewOption[size_t(mode)]);
}

// ---------------------------------------------------------------------------
// Keys and menus

bool DocListController::BVListItems_KeyDown(const QString &key)
{
    const ListKeys::Key decision = ListKeys::decide(key, ui.BVListItems->SelCount());
    const qint64 current = ui.BVListItems->ListIndex();
    switch (decision.action) {
    case ListKeys::KeyAction::Nothing:
        break;
    case ListKeys::KeyAction::FocusNavigation:
        ports.navigation->SubFocusList();
        break;
    case ListKeys::KeyAction::Delete:
        // Without a current row there is nothing to delete.
        if (current == -1)
            break;
        ports.editor->removalAsked(ui.BVListItems->Cell(current, DocRow::CellID));
        if (ui.BVListItems->Cell(current, DocRow::CellInTrash) == QLatin1String("X"))
            ports.navigation->SubConfirmDelFromTrash();
        else
            ports.navigation->SubConfirmDel();
        break;
    case ListKeys::KeyAction::ShowDocument:
        if (current != -1)
            ports.viewer->SubReadView(ui.BVListItems->Cell(current, DocRow::CellID));
        break;
    case ListKeys::KeyAction::TypeToSearch:
        ports.search->SubAddSearchText(key);
        break;
    }
    return decision.handled;
}

ListKeys::MenuStates DocListController::BVListItems_EnableMenuItems() const
{
    return ListKeys::menuStates(ui.BVListItems->ListIndex(), ui.BVListItems->SelCount());
}

DocListController::DocListController(WindowShell &shell, DocListControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports),
      m_reload(std::make_unique<ListReload>(shell, ui, session, ports,
                                            ListReload::Hooks{[this] { BVListItems_Change(); }, [this] { SubCurrencyTotal(); }}))
{
    connect(&session, &ArchiveSession::closed, this, &DocListController::sessionClosed);
    MenuCategories = new CategoryList(session, this);
    connect(MenuCategories, &CategoryList::updated, this, &DocListController::categoriesRead);
}

std::optional<QStringList> DocListController::menuCategories()
{
    if (!session->open())
        return QStringList();
    return MenuCategories->current();
}

DocListController::~DocListController() = default;

// ---------------------------------------------------------------------------
// What the other folders ask of the list and its controls

namespace {

DocRow::Cells cellsOf(const BVListBox &list, qint64 row)
{
    DocRow::Cells cells;
    for (int c = 0; c < DocRow::CellsPerRow; ++c)
        cells[size_t(c)] = list.Cell(row, c);
    return cells;
}

} // namespace

qint64 DocListController::displayMode() const { return ui.BVListItems->DisplayMode(); }
qint64 DocListController::selectedCount() const { return ui.BVListItems->SelCount(); }
std::optional<DocRow::Cells> DocListController::currentRow() const
{
    const qint64 row = ui.BVListItems->ListIndex();
    if (row < 0 || row >= ui.BVListItems->ListCount())
        return std::nullopt;
    return cellsOf(*ui.BVListItems, row);
}
QVector<DocListPort::SelectedRow> DocListController::selectedRows() const
{
    QVector<SelectedRow> rows;
    const BVListBox &list = *ui.BVListItems;
    const RowSelection &selected = list.model().Items.selectedRows();
    rows.reserve(selected.size());
    for (const qint64 row : selected)
        rows.append({row, cellsOf(list, row)});
    return rows;
}
QVector<qint64> DocListController::selectedIds() const { return ui.BVListItems->SelectedIds(); }

bool DocListController::rowsComing() const
{
    return m_reload->rowsComing();
}
QVector<QPair<qint64, QString>> DocListController::selectedIdsWith(qint64 column) const
{
    return ui.BVListItems->SelectedIdsWith(column);
}
void DocListController::clearSelection() { ui.BVListItems->setListIndex(-1); }

void DocListController::selectRecord(const QString &id)
{
    for (qint64 i = 0; i < ui.BVListItems->ListCount(); ++i) {
        if (ui.BVListItems->Cell(i, DocRow::CellID) == id)
            ui.BVListItems->setListIndex(i);
    }
}

void DocListController::SubFocusList() { ui.BVListItems->SetFocus(); }
void DocListController::setViewMode(qint64 mode) { ui.BVListItems->setViewMode(mode); }

void DocListController::SubRedrawViewButtons()
{
    for (MenuButton *button : {ui.ButtonViewlist, ui.ButtonViewTable, ui.ButtonViewGrid})
        button->update();
}

void DocListController::SubResetList() { ui.BVListItems->Reset(); }
void DocListController::forgetPicture(const QString &id) { ui.BVListItems->removePicID(id); }
void DocListController::setFolderIcon(const QString &code, const QImage &icon) { ui.BVListItems->dicIcon()[code] = icon; }
void DocListController::SubClearUserSort()
{
    ui.BVListItems->SortReset();
    m_reload->clearUserSort();
}

QString DocListController::currency() const { return ui.PopupCurrency->currentText(); }

void DocListController::setCurrency(const QString &code)
{
    const int row = ui.PopupCurrency->findText(code, Qt::MatchExactly);
    if (row >= 0)
        ui.PopupCurrency->setCurrentIndex(row);
}

void DocListController::resetCurrency() { ui.PopupCurrency->setCurrentIndex(0); }

QStringList DocListController::currencyRows() const
{
    QStringList rows;
    for (int i = 0; i < ui.PopupCurrency->count(); ++i)
        rows << ui.PopupCurrency->itemText(i);
    return rows;
}

void DocListController::setCurrencyRows(const QStringList &codes)
{
    QComboBox *currencies = ui.PopupCurrency;
    const QSignalBlocker quiet(currencies);
    currencies->clear();
    for (const QString &code : codes)
        currencies->addItem(code);
    currencies->insertSeparator(currencies->count());
    currencies->addItem(Languages::text(Languages::Cons_Other), QStringLiteral("WinPrefs"));
}

// The currency codes not yet listed, each of exactly three letters (rows
// compared ignoring case), then the separator and the row that opens the
// currency page of the preferences; the first code is selected. The mode's
// view button is marked and the list shows that mode.
void DocListController::applyHeldSettings()
{
    QComboBox *popup = ui.PopupCurrency;
    if (popup->count() == 0 && !m_settings.Currency.isEmpty()) {
        for (const QString &code : m_settings.Currency) {
            if (code.size() == 3 && popup->findText(code, Qt::MatchFixedString) < 0)
                popup->addItem(code);
        }
        popup->setCurrentIndex(0);
        popup->insertSeparator(popup->count());
        popup->addItem(Languages::text(Languages::Cons_Other), QStringLiteral("WinPrefs"));
    }
}

void DocListController::takeHeldSettings()
{
    QStringList codes;
    for (const QString &text : currencyRows()) {
        if (text.size() == 3)
            codes << text;
    }
    m_settings.Currency = codes;
    m_settings.DisplayMode = int(ui.BVListItems->DisplayMode());
}

// The busy cursor stays until the last drag's files are written.
void DocListController::setDragWriting(bool writing)
{
    static constexpr const char *kWrites = "kartovexDragWrites";
    const int writes = ui.BVListItems->property(kWrites).toInt() + (writing ? 1 : -1);
    ui.BVListItems->setProperty(kWrites, writes);
    if (writing)
        ui.BVListItems->setCursor(Qt::BusyCursor);
    else if (writes <= 0)
        ui.BVListItems->setCursor(Qt::ArrowCursor);
}

void DocListController::startListDrag(QMimeData *data, const QPixmap &picture)
{
    QDrag system(ui.BVListItems);
    system.setMimeData(data);
    system.setPixmap(picture);
    system.setHotSpot(QPoint(0, 0));
    system.exec(Qt::CopyAction);
}

void DocListController::SubDragEnded() { ui.BVListItems->setCursor(Qt::ArrowCursor); }
void DocListController::SubHideRename() { ui.BVRename1->setVisible(false); }
