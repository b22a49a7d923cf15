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
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/quickcheck.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "doclist/categorylist.h"
#include "archive/writerun.h"
#include "doclist/bvinfolist.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "doclist/labels.h"
#include "doclist/listfill.h"
#include "doclist/listkeys.h"
#include "doclist/listquery.h"
#include "doclist/listtotals.h"
#include "doclist/rowdataquery.h"
#include "doclist/bvrename.h"
#include "kit/afterpaint.h"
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

// The controller's private state, for its helper functions in this file.
struct DocListSteps
{
    static DocListState &state(DocListController &m) { return *m.docListState; }
    static QVector<std::function<void()>> &afterListShown(DocListController &m) { return m.AfterListShown; }
    // The list's readers of its ID list and first page, those made.
    static std::vector<std::shared_ptr<ReadWorker>> listReads(const DocListController &m)
    {
        std::vector<std::shared_ptr<ReadWorker>> reads;
        for (const std::shared_ptr<ReadWorker> &worker : {m.ListReads, m.HalfReads}) {
            if (worker)
                reads.push_back(worker);
        }
        return reads;
    }
};

namespace {

// The tag window marks the tags of the selection.
void refreshTagWindow(DocListController &m) { m.ports.editor->SubRefreshWinTags(); }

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
    explicit DocListHost(DocListController &m) : QObject(&m), m_main(m) { setObjectName(QStringLiteral("DocListHost")); }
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
    bool KeyDown(const QString &key) override { return m_main.BVListItems_KeyDown(key); }
    QString FolderText(const QString &code) override { return m_main.ports.navigation->SubFolderText(code); }
    void RowsUnreadable(const Error &error) override { m_main.ports.archive->SubArchiveReadFailed(error); }

private:
    DocListController &m_main;
    std::shared_ptr<RowDataQuery::Connection> m_rows;
    QString m_rowsFile;
};

// The pointer entering and leaving the status bar's currency icon.
class CurrencyIconWatch : public QObject
{
public:
    explicit CurrencyIconWatch(DocListController &m) : QObject(&m), m_main(m) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_main.PopupCurrencyInfo_MouseEnter();
        else if (event->type() == QEvent::Leave)
            m_main.PopupCurrencyInfo_MouseExit();
        return QObject::eventFilter(watched, event);
    }

private:
    DocListController &m_main;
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

// The record ID of a row as an integer; 0 for none.
qint64 rowID(const BVListBox *list, qint64 row) { return list->Cell(row, DocRow::CellID).toLongLong(); }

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
        &m, [then = std::move(then)](const Result<void> &run) {
            if (!run)
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(run.error()));
            then();
        });
}

// The stored amount of a listed row; 0 for none.
double storedAmount(const DocListState &state, qint64 row)
{
    return row >= 0 && size_t(row) < state.RowAmount.size() ? state.RowAmount[size_t(row)] : 0.0;
}

// A record ID from the list control: decimal digits only, else none.
std::optional<qint64> recordID(const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Whether the list's wait cursor is on top of the program's cursors.
bool waitCursorShown()
{
    const QCursor *shown = QApplication::overrideCursor();
    return shown && shown->shape() == Qt::WaitCursor;
}

} // namespace

void DocListController::SubConnectDocList()
{
    if (findChild<DocListHost *>(QStringLiteral("DocListHost"), Qt::FindDirectChildrenOnly))
        return;
    ui.BVListItems->setHost(new DocListHost(*this));
    connect(ui.BVListItems, &BVListBox::HeaderPressed, this, &DocListController::BVListItems_HeaderPressed);
    connect(ui.BVListItems, &BVListBox::Change, this, &DocListController::BVListItems_Change);
    connect(ui.BVListItems, &BVListBox::DoubleClick, this, &DocListController::BVListItems_DoubleClick);
    connect(ui.BVListItems, &BVListBox::CellClick, this, &DocListController::BVListItems_CellClick);
    connect(ui.BVListItems, &BVListBox::HeaderMenu, this, &DocListController::BVListItems_HeaderMenu);
    connect(ui.BVListItems, &BVListBox::ModeChanged, this, &DocListController::BVListItems_ModeChanged);
    connect(ui.BVListItems, &BVListBox::DragDocument, this, [this](qint64 x, qint64 y) { ports.output->BVListItems_DragDocument(x, y); });
    connect(ui.TimerUpdateSearch, &QTimer::timeout, this, &DocListController::TimerUpdateSearch_Action);
    connect(ui.ButtonViewlist, &MenuButton::Action, this, &DocListController::ButtonViewlist_Action);
    connect(ui.ButtonViewTable, &MenuButton::Action, this, &DocListController::ButtonViewTable_Action);
    connect(ui.ButtonViewGrid, &MenuButton::Action, this, &DocListController::ButtonViewGrid_Action);
    connect(ui.ButtonDelete, &MenuButton::Action, this, [this] { ports.navigation->ButtonDelete_Action(); });
    connect(ui.PopupCurrency, &QComboBox::currentIndexChanged, this, &DocListController::PopupCurrency_Change);
    ui.PopupCurrencyInfo->installEventFilter(new CurrencyIconWatch(*this));
    shell.watchKeys(this, {Qt::Key_Escape, Qt::Key_Space}, [this](int) { return leaveDocumentView(*this); });
    docListState->WaitCursor = new QTimer(this);
    docListState->WaitCursor->setObjectName(QStringLiteral("ListWaitCursor"));
    docListState->WaitCursor->setSingleShot(true);
    docListState->WaitCursor->setInterval(300);
    connect(docListState->WaitCursor, &QTimer::timeout, this, [this] {
        if (listReadPending() && !waitCursorShown())
            QApplication::setOverrideCursor(Qt::WaitCursor);
    });
}

// ---------------------------------------------------------------------------
// The reload and its batches

QString DocListController::SubDefaultSort() const
{
    const PreferencesSettings choices = ports.preferences->settings();
    return ListQuery::defaultSort(choices.DefaultSort, choices.InverseSortDirection);
}

ListQuery::Input DocListController::listQueryInput()
{
    ListQuery::Input in;
    in.filters.record = ports.navigation->activeRecordCondition();
    in.filters.trash = ports.navigation->activeRecordCode().compare(QLatin1String("TR"), Qt::CaseInsensitive) == 0;
    in.filters.date = ports.navigation->activeDateCondition();
    in.searchText = ports.search->searchText();
    in.fullText = ports.search->settings().SearchAll;
    in.sort = m_UserItemsSort.isEmpty() ? SubDefaultSort() : m_UserItemsSort;
    return in;
}

namespace {

// A filler of the list that puts back the selection of before the reload
// as its rows arrive.
// `totals`: the controller's CurrencyTotal.
ListFill listFill(DocListController &m, QMap<QString, double> &totals)
{
    ListFill fill(*m.ui.BVListItems, totals, DocListSteps::state(m).RowAmount);
    fill.restore(DocListSteps::state(m).myItemIndex.toLongLong(), DocListSteps::state(m).myItemSelected);
    return fill;
}

// Whether a batch reader is still at work, or about to start.
bool batchesPending(const DocListState &state)
{
    return state.BatchesAfterPaint
           || std::any_of(state.BatchReads.begin(), state.BatchReads.end(),
                          [](const std::shared_ptr<ReadWorker> &reads) { return reads->pending(); });
}

void cancelBatches(DocListState &state)
{
    state.BatchesAfterPaint.reset();
    for (const std::shared_ptr<ReadWorker> &reads : state.BatchReads)
        reads->cancel();
    state.Batches.clear();
}

// Whether every batch of the reload is read and the next tick lists them
// all, ending the list.
bool lastBatchesIn(const DocListState &state)
{
    return state.ReadOffset >= state.SearchIDs.size() && qint64(state.Batches.size()) <= ListQuery::TickBatches
           && std::all_of(state.Batches.begin(), state.Batches.end(),
                          [](const std::shared_ptr<Result<ListQuery::RowBlock>> &batch) { return bool(batch); });
}

// Asks the batch reader `r` for the batch at ReadOffset. Once it is there it
// takes its place in Batches and the reader goes on with the next batch no
// other reader has, while the loader's ticks list what came in list order;
// the tick that ends the list comes as soon as its batches are in, not up to
// a tick's interval later. Nothing is read past the end, nor by a reader
// after its failed batch.
void readAhead(DocListController &m, size_t r)
{
    DocListState &state = DocListSteps::state(m);
    const qint64 offset = state.ReadOffset;
    const QVector<qint64> ids = state.SearchIDs.mid(offset, ListQuery::BatchSize);
    if (ids.isEmpty())
        return;
    state.ReadOffset += ListQuery::BatchSize;
    state.Batches.emplace_back();
    state.BatchReads[r]->submit(*m.session, &m,
                                [&m, r, ids, offset, reader = state.SearchReaders[r],
                                 totals = m.ports.navigation->Var_Total()](Database &db, quint64) -> ReadWorker::Delivery {
                                    auto batch = std::make_shared<Result<ListQuery::RowBlock>>(
                                        ListQuery::readBatch(db, ids, *reader, totals));
                                    return [&m, r, batch, offset] {
                                        DocListState &state = DocListSteps::state(m);
                                        const qint64 place = (offset - state.SearchOffset) / ListQuery::BatchSize;
                                        if (offset < state.SearchOffset || place >= qint64(state.Batches.size()))
                                            return;
                                        state.Batches[size_t(place)] = batch;
                                        if (batch->ok())
                                            readAhead(m, r);
                                        if (lastBatchesIn(state) && m.ui.TimerUpdateSearch->isActive())
                                            m.TimerUpdateSearch_Action();
                                    };
                                });
}

// The batch readers for the batches after the first page: two, one on a
// single processor. While the batches come in the window's thread only
// takes each one in, a small part of a processor: with one reader, that
// reader stood still at every hand-over, and on two processors a second
// reader fills those gaps and the other processor's time. Each reader reads
// plainly until its mapping is warm (a mapping's first touch of a page costs
// more than a plain read of it): the start's list and the one after a write
// read with no such cost, and the next ones in place.
void makeBatchReaders(DocListState &state, const std::shared_ptr<ListQuery::RowReader> &reader)
{
    const size_t readers = QThread::idealThreadCount() > 1 ? 2 : 1;
    while (state.BatchReads.size() < readers)
        state.BatchReads.push_back(std::make_shared<ReadWorker>(ReadWorker::Reads::SamePagesOnceWarm));
    // Copied here, before a reader's thread uses the first page's reader.
    state.SearchReaders = {reader};
    while (state.SearchReaders.size() < state.BatchReads.size())
        state.SearchReaders.push_back(std::make_shared<ListQuery::RowReader>(*reader));
}

// The first batch reader starts at once: while the first rows are drawn,
// the window's thread and it have a processor each. A second one would take
// a processor from that paint on two, so it starts once the rows are drawn.
void startBatches(DocListController &m, const std::shared_ptr<ListQuery::RowReader> &reader)
{
    DocListState &state = DocListSteps::state(m);
    makeBatchReaders(state, reader);
    readAhead(m, 0);
    if (state.BatchReads.size() < 2)
        return;
    state.BatchesAfterPaint = reader;
    m.afterRowsDrawn([&m, reader] {
        DocListState &state = DocListSteps::state(m);
        if (state.BatchesAfterPaint != reader)
            return;
        state.BatchesAfterPaint.reset();
        for (size_t r = 1; r < state.BatchReads.size(); ++r)
            readAhead(m, r);
    });
}

// The wait cursor is for a list query that takes long: it shows when the
// timer finds one still running, and goes with its result. It shows over the
// whole window, the search field included, whose own cursor a cursor set on
// the list or the window would not replace.
void hideWaitCursor(DocListController &m)
{
    if (DocListSteps::state(m).WaitCursor)
        DocListSteps::state(m).WaitCursor->stop();
    if (waitCursorShown())
        QApplication::restoreOverrideCursor();
}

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

// The reload from the moment its result is there: the selection taken, the
// list emptied and given the first page, then what depends on the list. The
// old rows stay in view until then. `read` is null when the archive did not
// connect: no statement ran and the batch loader stays off.
void showFirstPage(DocListController &m, QMap<QString, double> &totals, Result<ListQuery::FirstPageRead> *read,
                   const std::shared_ptr<ListQuery::RowReader> &reader)
{
    BVListBox *list = m.ui.BVListItems;
    DocListState &state = DocListSteps::state(m);
    hideWaitCursor(m);
    state.myItemSelected.clear();
    const qint64 current = list->ListIndex();
    state.myItemIndex = current != -1 ? list->Cell(current, DocRow::CellID) : QString();
    // By the rows' IDs as the store keeps them: with every record of a
    // large archive selected, making each ID's cell text would hold the
    // window.
    if (list->SelCount() > 1) {
        const QVector<qint64> selected = list->SelectedIds();
        state.myItemSelected.reserve(selected.size());
        for (const qint64 id : selected)
            state.myItemSelected.insert(id);
    }
    totals.clear();
    state.RowAmount.clear();
    list->DeleteAllRows();
    state.SearchIDs.clear();
    state.SearchOffset = ListQuery::FirstPage;
    state.ReadOffset = ListQuery::FirstPage;
    state.Batches.clear();
    state.SearchReaders.clear();

    if (read) {
        if (read->ok()) {
            state.SearchIDs = std::move(read->value().ids);
            list->reserveRows(state.SearchIDs.size());
            state.RowAmount.reserve(size_t(state.SearchIDs.size()));
            listFill(m, totals).add(std::move(read->value().rows));
            startBatches(m, reader);
        } else {
            // An archive that cannot be listed is not shown as an empty one.
            m.ports.archive->SubArchiveReadFailed(read->error());
        }
        m.ui.TimerUpdateSearch->start();
    }
    list->setNewWidth(true);
    list->Invalidate();
    // What the restore made of the selection (also none, when its records
    // are gone) goes through the selection handler, totals line included.
    state.SelectionRestored = false;
    m.BVListItems_Change();
    state.LinePace.restart();
    m.ports.navigation->SubListTotalItems();
    for (const std::function<void()> &step : std::exchange(DocListSteps::afterListShown(m), {}))
        step();
}

// A saved record's row in the list and the IDs around it in the list's
// order (the row before, itself, the row after).
struct SavedPlace
{
    qint64 id = 0;
    qint64 row = -1;
    QVector<qint64> around;
};

// The place of a saved record whose row the list shows as its last reload
// left it; nothing while a reload is under way or before its row is loaded.
std::optional<SavedPlace> savedPlace(DocListController &m, qint64 id)
{
    if (DocListSteps::listReads(m).empty() || m.listReadPending())
        return std::nullopt;
    const QVector<qint64> &ids = DocListSteps::state(m).SearchIDs;
    const qsizetype at = ids.indexOf(id);
    if (at < 0 || at >= m.ui.BVListItems->ListCount() || rowID(m.ui.BVListItems, at) != id)
        return std::nullopt;
    SavedPlace place{id, at, {}};
    if (at > 0)
        place.around.append(ids.at(at - 1));
    place.around.append(id);
    if (at + 1 < ids.size())
        place.around.append(ids.at(at + 1));
    return place;
}

// The saved record's new cells written over its row, the selection and the
// rest of the list left as they are. False when its folder or currency
// changed: the totals then take a reload.
bool showSavedRow(DocListController &m, QMap<QString, double> &totals, const SavedPlace &place,
                  ListQuery::DocumentRow &&row)
{
    BVListBox *list = m.ui.BVListItems;
    if (list->Cell(place.row, DocRow::CellFolder) != row.typ()
        || list->Cell(place.row, DocRow::CellCurrency) != row.currency())
        return false;
    std::vector<double> &amounts = DocListSteps::state(m).RowAmount;
    if (size_t(place.row) < amounts.size()) {
        if (m.ports.navigation->Var_Total().value(row.typ(), false))
            totals[row.currency()] += row.amount - amounts[size_t(place.row)];
        amounts[size_t(place.row)] = row.amount;
    }
    for (int cell = 0; cell < DocRow::CellsPerRow; ++cell)
        list->setCell(place.row, cell, row.cells[size_t(cell)]);
    list->setNewWidth(true);
    list->Invalidate();
    // The counts are read once the row is drawn: their read would take a
    // processor from that paint.
    m.afterRowsDrawn([&m] { m.ports.navigation->SubListTotalItems(); });
    if (list->Selected(place.row)) {
        m.BVListItems_Change();
    } else {
        m.SubCurrencyTotal();
        refreshTagWindow(m);
    }
    for (const std::function<void()> &step : std::exchange(DocListSteps::afterListShown(m), {}))
        step();
    return true;
}

} // namespace

void DocListController::SubReadItem()
{
    const QDateTime now = QDateTime::currentDateTime();
    ui.TimerUpdateSearch->stop();
    cancelBatches(*docListState);
    // Every click and key reads the same pages again: mapped, once the
    // reader's mapping was warmed after a list it read plainly.
    if (!ListReads)
        ListReads = std::make_shared<ReadWorker>(ReadWorker::Reads::SamePagesOnceWarm);
    // The ID list passes over every record, and a second processor halves
    // that wait.
    if (!HalfReads && QThread::idealThreadCount() > 1)
        HalfReads = std::make_shared<ReadWorker>(ReadWorker::Reads::SamePagesOnceWarm);
    if (!session->open()) {
        for (const std::shared_ptr<ReadWorker> &reads : DocListSteps::listReads(*this))
            reads->cancel();
        showFirstPage(*this, m_CurrencyTotal, nullptr, nullptr);
        return;
    }
    // The filters, the search text and the sort as they stand now; the
    // statements run on the workers' own connections.
    const ListQuery::Input input = listQueryInput();
    const std::shared_ptr<ListQuery::SplitRead> split = HalfReads ? std::make_shared<ListQuery::SplitRead>() : nullptr;
    const auto job = [this, input, now, split, locale = QLocale(),
                      totals = ports.navigation->Var_Total()](int half) -> ReadWorker::Job {
        return [this, input, now, split, locale, totals, half](Database &reader, quint64) -> ReadWorker::Delivery {
            ListQuery::SplitRead::Turn turn;
            if (split) {
                turn = split->readHalf(reader, half, input);
                if (!turn.firstPage)
                    return {};
            }
            auto rows = std::make_shared<ListQuery::RowReader>(now, locale);
            auto read = std::make_shared<Result<ListQuery::FirstPageRead>>(
                turn.merged ? ListQuery::readFirstPageOf(reader, std::move(turn.ids), *rows, totals)
                            : ListQuery::readFirstPage(reader, input, *rows, totals));
            return [this, rows, read] { showFirstPage(*this, m_CurrencyTotal, read.get(), rows); };
        };
    };
    ListReads->submit(*session, this, job(0));
    if (split)
        HalfReads->submit(*session, this, job(1));
    // Counted from the first of a run of reloads (keys typed faster than
    // the query answers), not from the last.
    if (!docListState->WaitCursor->isActive() && !waitCursorShown())
        docListState->WaitCursor->start();
}

void DocListController::SubReadItemAfterRun()
{
    giveBackAfterRun();
    SubReadItem();
}

void DocListController::giveBackAfterRun() { ui.BVListItems->giveBackWhenEmptied(); }

void DocListController::SubReadSavedItem(const QString &id)
{
    const std::optional<qint64> number = recordID(id);
    const std::optional<SavedPlace> place = number ? savedPlace(*this, *number) : std::nullopt;
    if (!place || !session->open()) {
        SubReadItem();
        return;
    }
    // The row stays where it is when the list's statement, over the record
    // and its neighbours only, gives them back as the list holds them: the
    // order is total, and no other record was written. Three records are
    // read here, so the list page shows the new row in its first paint.
    QVector<qint64> kept;
    std::optional<ListQuery::DocumentRow> saved;
    if (ListQuery::readIDs(session->connection(), ListQuery::idListAmong(listQueryInput(), place->around), kept)
        && kept == place->around) {
        ListQuery::RowReader reader(QDateTime::currentDateTime());
        ListQuery::RowBlock block;
        if (ListQuery::readBlock(session->connection(), {place->id}, reader, ports.navigation->Var_Total(), block) && block.ids.size() == 1)
            saved = ListQuery::DocumentRow{block.cells[0], block.amounts[0], block.ids[0]};
    }
    if (!saved || !showSavedRow(*this, m_CurrencyTotal, *place, std::move(*saved)))
        SubReadItem();
}

void DocListController::SubRecordsChanged(const QList<qint64> &ids)
{
    // News that names no record (a synchronisation into the archive, a
    // maintenance pass) may have changed any record's pages or note: the
    // rows' pictures, page counts and notes read before are read again.
    // Named records keep theirs: of those, only a save changes them, and it
    // drops its record's (forgetPicture).
    if (ids.isEmpty())
        ui.BVListItems->removeAllPicIDs();
    // One record changed: nothing else moved, so its row is rewritten in
    // place when it keeps that place.
    if (ids.size() == 1)
        SubReadSavedItem(QString::number(ids.front()));
    else
        SubReadItem();
}

void DocListController::afterListShown(std::function<void()> step)
{
    if (listReadPending())
        AfterListShown.append(session->bound(std::move(step)));
    else
        step();
}

void DocListController::afterRowsDrawn(std::function<void()> step) { RowsDrawn->post(session->bound(std::move(step))); }

void DocListController::setLinePaceClock(std::function<qint64()> clock) { docListState->LinePace.setClock(std::move(clock)); }

bool DocListController::listReadPending() const
{
    return (ListReads && ListReads->pending()) || (HalfReads && HalfReads->pending());
}

void DocListController::dropReaders()
{
    ListReads.reset();
    HalfReads.reset();
    docListState->BatchReads.clear();
    if (auto *host = findChild<DocListHost *>(QStringLiteral("DocListHost"), Qt::FindDirectChildrenOnly))
        host->dropRowReader();
}

void DocListController::stopWorkers()
{
    std::vector<std::shared_ptr<ReadWorker>> reads = docListState->BatchReads;
    reads.push_back(ListReads);
    reads.push_back(HalfReads);
    for (const std::shared_ptr<ReadWorker> &worker : reads) {
        if (worker)
            worker->stop();
    }
}

void DocListController::sessionClosed()
{
    if (auto *host = findChild<DocListHost *>(QStringLiteral("DocListHost"), Qt::FindDirectChildrenOnly))
        host->dropRowReader();
    AfterListShown.clear();
    for (const std::shared_ptr<ReadWorker> &reads : DocListSteps::listReads(*this))
        reads->cancel();
    cancelBatches(*docListState);
}

bool DocListController::listWorkPending() const
{
    std::vector<std::shared_ptr<ReadWorker>> warmed = DocListSteps::listReads(*this);
    warmed.insert(warmed.end(), docListState->BatchReads.begin(), docListState->BatchReads.end());
    return RowsDrawn->pending() || listReadPending() || ports.navigation->countsPending() || ports.editor->tagsPending()
           || batchesPending(*docListState)
           || std::any_of(warmed.begin(), warmed.end(), [](const std::shared_ptr<ReadWorker> &reads) { return reads->warming(); });
}

void DocListController::TimerUpdateSearch_Action()
{
    DocListState &state = *docListState;
    // The batches are read ahead off the window's thread: a tick before the
    // next one is there has nothing to do yet.
    const auto nextRead = [&state] { return !state.Batches.empty() && state.Batches.front(); };
    if (!nextRead() && batchesPending(state))
        return;
    bool failed = !session->open();
    qint64 added = 0;
    if (!failed) {
        ListFill fill = listFill(*this, m_CurrencyTotal);
        for (qint64 n = 0; n < ListQuery::TickBatches && nextRead(); ++n) {
            const std::shared_ptr<Result<ListQuery::RowBlock>> batch = state.Batches.front();
            state.Batches.pop_front();
            if (!batch->ok()) {
                ports.archive->SubArchiveReadFailed(batch->error());
                failed = true;
                break;
            }
            added += qint64(batch->value().ids.size());
            fill.add(std::move(batch->value()));
            state.SearchOffset += ListQuery::BatchSize;
        }
        state.SelectionRestored = state.SelectionRestored || fill.restored() > 0;
    }
    // Every row listed, or nothing more to come.
    const bool done = failed || state.SearchOffset >= state.SearchIDs.size() || (!nextRead() && !batchesPending(state));
    if (!done) {
        // The line follows as often as a reader can see it change, not per batch.
        if (added > 0 && state.LinePace.due()) {
            if (std::exchange(state.SelectionRestored, false))
                BVListItems_Change();
            else
                SubCurrencyTotal();
            state.LinePace.restart();
        }
        return;
    }
    cancelBatches(state);
    ui.BVListItems->setNewWidth(true);
    ui.BVListItems->Invalidate();
    const bool restored = std::exchange(state.SelectionRestored, false);
    if (ui.BVListItems->ListIndex() == -1 && ui.BVListItems->ListCount() == 1)
        ui.BVListItems->setListIndex(0);
    else if (restored)
        BVListItems_Change();
    else
        SubCurrencyTotal();
    ports.viewer->SubReadPreview();
    state.SearchOffset = 0;
    state.SearchReaders.clear();
    ui.TimerUpdateSearch->stop();
    // Nothing waits on the list's readers now: their mappings are warmed
    // here, not in the next click's or key's read. Each walks the records'
    // table whole, then runs its last job again: either ID reader may read
    // the first page's rows of both halves, and the ID list may join pages.
    std::vector<std::shared_ptr<ReadWorker>> warmed = DocListSteps::listReads(*this);
    warmed.insert(warmed.end(), state.BatchReads.begin(), state.BatchReads.end());
    for (const std::shared_ptr<ReadWorker> &reads : warmed)
        reads->warm([](Database &db, quint64) -> ReadWorker::Delivery {
            ListQuery::touchRecordPages(db);
            return {};
        });
}

void DocListController::BVListItems_HeaderPressed(qint64 column, bool descending)
{
    m_UserItemsSort = ListQuery::headerSort(column, descending);
    SubReadItem();
}

// ---------------------------------------------------------------------------
// Selection, double click, currency pop-up

void DocListController::BVListItems_Change()
{
    // The one place where the window follows the list's selection: every
    // click, key and reload ends here, and everything below is read back
    // from the list as it stands.
    ports.viewer->SubNoPageCounted();
    ports.viewer->SubPageButtonsOff();
    m_CurrencySel.clear();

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
    for (const qint64 row : ui.BVListItems->model().Items.selectedRows())
        m_CurrencySel[ui.BVListItems->Cell(row, DocRow::CellCurrency)] += storedAmount(*docListState, row);
    refreshTagWindow(*this);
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
        firstSelected = {storedAmount(*docListState, row),
                         ui.BVListItems->Cell(row, DocRow::CellCurrency)};
    }
    const ListTotals::Line line = ListTotals::line(selected, ui.BVListItems->ListCount(), m_CurrencyTotal, m_CurrencySel,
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
    const QMap<QString, double> &sums = ui.BVListItems->SelCount() > 0 ? m_CurrencySel : m_CurrencyTotal;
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
    : FolderController(shell, ui, session, ports), RowsDrawn(new AfterPaint(this)), docListState(std::make_unique<DocListState>())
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
    for (qint64 row = 0; row < list.ListCount(); ++row)
        if (list.Selected(row))
            rows.append({row, cellsOf(list, row)});
    return rows;
}
QVector<qint64> DocListController::selectedIds() const { return ui.BVListItems->SelectedIds(); }

bool DocListController::rowsComing() const
{
    return listReadPending() || batchesPending(*docListState) || ui.TimerUpdateSearch->isActive();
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
    m_UserItemsSort.clear();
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
