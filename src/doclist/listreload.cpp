// The document list's reload: the first page, the batches after it, the
// selection kept across a reload, a saved row rewritten in place, and the
// totals that follow the rows.

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "app/settings.h"
#include "archive/archiveport.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "doclist/listfill.h"
#include "doclist/listreload.h"
#include "editor/editorport.h"
#include "kit/afterpaint.h"
#include "kit/controllerports.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"
#include "preferences/preferencesport.h"
#include "search/searchport.h"
#include "viewer/viewerport.h"

namespace {

// The record ID of a row as an integer; 0 for none.
qint64 rowID(const BVListBox *list, qint64 row) { return list->Cell(row, DocRow::CellID).toLongLong(); }

// A record ID from the list control: decimal digits only, else none.
std::optional<qint64> recordID(const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Whether the list's wait cursor is on top of the program's cursors.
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

} // namespace

// A saved record's row in the list and the IDs around it in the list's
// order (the row before, itself, the row after).
struct ListReload::SavedPlace
{
    qint64 id = 0;
    qint64 row = -1;
    QVector<qint64> around;
};

ListReload::ListReload(WindowShell &shell, DocListControls &ui, ArchiveSession &session, ControllerPorts &ports,
                       Hooks hooks)
    : shell(shell), ui(ui), session(session), ports(ports), m_hooks(std::move(hooks)), RowsDrawn(new AfterPaint(this)),
      m_state(std::make_unique<DocListState>())
{
}

ListReload::~ListReload() = default;

void ListReload::connectControls()
{
    connect(ui.TimerUpdateSearch, &QTimer::timeout, this, &ListReload::TimerUpdateSearch_Action);
    m_state->WaitCursor = new QTimer(this);
    m_state->WaitCursor->setObjectName(QStringLiteral("ListWaitCursor"));
    m_state->WaitCursor->setSingleShot(true);
    m_state->WaitCursor->setInterval(300);
    connect(m_state->WaitCursor, &QTimer::timeout, this, [this] {
        if (listReadPending() && !m_waitCursorShown) {
            shell.showWaitPointer(Qt::WaitCursor);
            m_waitCursorShown = true;
        }
    });
}

// The list's readers of its ID list and first page, those made.
std::vector<std::shared_ptr<ReadWorker>> ListReload::listReads() const
{
    std::vector<std::shared_ptr<ReadWorker>> reads;
    for (const std::shared_ptr<ReadWorker> &worker : {ListReads, HalfReads}) {
        if (worker)
            reads.push_back(worker);
    }
    return reads;
}

QString ListReload::SubDefaultSort() const
{
    const PreferencesSettings choices = ports.preferences->settings();
    return ListQuery::defaultSort(choices.DefaultSort, choices.InverseSortDirection);
}

ListQuery::Input ListReload::listQueryInput() const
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

// A filler of the list that puts back the selection of before the reload
// as its rows arrive.
ListFill ListReload::listFill()
{
    ListFill fill(*ui.BVListItems, m_CurrencyTotal, m_state->RowAmount);
    fill.restore(m_state->myItemIndex.toLongLong(), m_state->myItemSelected);
    return fill;
}

// Asks the batch reader `r` for the batch at ReadOffset. Once it is there it
// takes its place in Batches and the reader goes on with the next batch no
// other reader has, while the loader's ticks list what came in list order;
// the tick that ends the list comes as soon as its batches are in, not up to
// a tick's interval later. Nothing is read past the end, nor by a reader
// after its failed batch.
void ListReload::readAhead(size_t r)
{
    DocListState &state = *m_state;
    const qint64 offset = state.ReadOffset;
    const QVector<qint64> ids = state.SearchIDs.mid(offset, ListQuery::BatchSize);
    if (ids.isEmpty())
        return;
    state.ReadOffset += ListQuery::BatchSize;
    state.Batches.emplace_back();
    state.BatchReads[r]->submit(session, this,
                                [this, r, ids, offset, reader = state.SearchReaders[r],
                                 totals = ports.navigation->Var_Total()](Database &db, quint64) -> ReadWorker::Delivery {
                                    auto batch = std::make_shared<Result<ListQuery::RowBlock>>(
                                        ListQuery::readBatch(db, ids, *reader, totals));
                                    return [this, r, batch, offset] {
                                        DocListState &state = *m_state;
                                        const qint64 place = (offset - state.SearchOffset) / ListQuery::BatchSize;
                                        if (offset < state.SearchOffset || place >= qint64(state.Batches.size()))
                                            return;
                                        state.Batches[size_t(place)] = batch;
                                        if (batch->ok())
                                            readAhead(r);
                                        if (lastBatchesIn(state) && ui.TimerUpdateSearch->isActive())
                                            TimerUpdateSearch_Action();
                                    };
                                });
}

// The first batch reader starts at once: while the first rows are drawn,
// the window's thread and it have a processor each. A second one would take
// a processor from that paint on two, so it starts once the rows are drawn.
void ListReload::startBatches(const std::shared_ptr<ListQuery::RowReader> &reader)
{
    DocListState &state = *m_state;
    makeBatchReaders(state, reader);
    readAhead(0);
    if (state.BatchReads.size() < 2)
        return;
    state.BatchesAfterPaint = reader;
    afterRowsDrawn([this, reader] {
        DocListState &state = *m_state;
        if (state.BatchesAfterPaint != reader)
            return;
        state.BatchesAfterPaint.reset();
        for (size_t r = 1; r < state.BatchReads.size(); ++r)
            readAhead(r);
    });
}

// The wait cursor is for a list query that takes long: it shows when the
// timer finds one still running, and goes with its result. It shows over the
// whole window, the search field included, whose own cursor a cursor set on
// the list or the window would not replace.
void ListReload::hideWaitCursor()
{
    if (m_state->WaitCursor)
        m_state->WaitCursor->stop();
    if (std::exchange(m_waitCursorShown, false))
        shell.endWaitPointer();
}

void ListReload::runListShownSteps()
{
    for (const std::function<void()> &step : std::exchange(AfterListShown, {}))
        step();
}

void ListReload::runListCompleteSteps()
{
    for (const std::function<void()> &step : std::exchange(AfterListComplete, {}))
        step();
}

// The reload from the moment its result is there: the selection taken, the
// list emptied and given the first page, then what depends on the list. The
// old rows stay in view until then. `read` is null when the archive did not
// connect: no statement ran and the batch loader stays off.
void ListReload::showFirstPage(Result<ListQuery::FirstPageRead> *read,
                               const std::shared_ptr<ListQuery::RowReader> &reader)
{
    BVListBox *list = ui.BVListItems;
    DocListState &state = *m_state;
    hideWaitCursor();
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
    m_CurrencyTotal.clear();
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
            listFill().add(std::move(read->value().rows));
            startBatches(reader);
        } else {
            // An archive that cannot be listed is not shown as an empty one.
            ports.archive->SubArchiveReadFailed(read->error());
        }
        ui.TimerUpdateSearch->start();
    }
    list->setNewWidth(true);
    list->Invalidate();
    // What the restore made of the selection (also none, when its records
    // are gone) goes through the selection handler, totals line included.
    state.SelectionRestored = false;
    m_hooks.selectionChanged();
    state.LinePace.restart();
    ports.navigation->SubListTotalItems();
    runListShownSteps();
    // No rows to come (the archive did not connect).
    if (!rowsComing())
        runListCompleteSteps();
}

// The place of a saved record whose row the list shows as its last reload
// left it; nothing while a reload is under way or before its row is loaded.
std::optional<ListReload::SavedPlace> ListReload::savedPlace(qint64 id) const
{
    if (listReads().empty() || listReadPending())
        return std::nullopt;
    const QVector<qint64> &ids = m_state->SearchIDs;
    const qsizetype at = ids.indexOf(id);
    if (at < 0 || at >= ui.BVListItems->ListCount() || rowID(ui.BVListItems, at) != id)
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
bool ListReload::showSavedRow(const SavedPlace &place, ListQuery::DocumentRow &&row)
{
    BVListBox *list = ui.BVListItems;
    if (list->Cell(place.row, DocRow::CellFolder) != row.typ()
        || list->Cell(place.row, DocRow::CellCurrency) != row.currency())
        return false;
    ListTotals::RowAmounts &amounts = m_state->RowAmount;
    if (size_t(place.row) < amounts.size()) {
        if (ports.navigation->Var_Total().value(row.typ(), false))
            m_CurrencyTotal[row.currency()] += row.amount - amounts.amount(size_t(place.row));
        amounts.setAmount(size_t(place.row), row.amount);
    }
    for (int cell = 0; cell < DocRow::CellsPerRow; ++cell)
        list->setCell(place.row, cell, row.cells[size_t(cell)]);
    list->setNewWidth(true);
    list->Invalidate();
    // The counts are read once the row is drawn: their read would take a
    // processor from that paint.
    afterRowsDrawn([this] { ports.navigation->SubListTotalItems(); });
    if (list->Selected(place.row)) {
        m_hooks.selectionChanged();
    } else {
        m_hooks.totalsChanged();
        // The tag window marks the tags of the selection.
        ports.editor->SubRefreshWinTags();
    }
    runListShownSteps();
    return true;
}

void ListReload::SubReadItem()
{
    const QDateTime now = QDateTime::currentDateTime();
    ui.TimerUpdateSearch->stop();
    cancelBatches(*m_state);
    // Every click and key reads the same pages again: mapped, once the
    // reader's mapping was warmed after a list it read plainly.
    if (!ListReads)
        ListReads = std::make_shared<ReadWorker>(ReadWorker::Reads::SamePagesOnceWarm);
    // The ID list passes over every record, and a second processor halves
    // that wait.
    if (!HalfReads && QThread::idealThreadCount() > 1)
        HalfReads = std::make_shared<ReadWorker>(ReadWorker::Reads::SamePagesOnceWarm);
    if (!session.open()) {
        for (const std::shared_ptr<ReadWorker> &reads : listReads())
            reads->cancel();
        showFirstPage(nullptr, nullptr);
        return;
    }
    // The filters, the search text and the sort as they stand now; the
    // statements run on the workers' own connections.
    const ListQuery::Input input = listQueryInput();
    m_state->IdsJoinPages = ListQuery::searchesPageText(input);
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
            return [this, rows, read] { showFirstPage(read.get(), rows); };
        };
    };
    ListReads->submit(session, this, job(0));
    if (split)
        HalfReads->submit(session, this, job(1));
    // Counted from the first of a run of reloads (keys typed faster than
    // the query answers), not from the last.
    if (!m_state->WaitCursor->isActive() && !m_waitCursorShown)
        m_state->WaitCursor->start();
}

void ListReload::SubReadSavedItem(const QString &id)
{
    const std::optional<qint64> number = recordID(id);
    const std::optional<SavedPlace> place = number ? savedPlace(*number) : std::nullopt;
    if (!place || !session.open()) {
        SubReadItem();
        return;
    }
    // The row stays where it is when the list's statement, over the record
    // and its neighbours only, gives them back as the list holds them: the
    // order is total, and no other record was written. Three records are
    // read here, so the list page shows the new row in its first paint.
    QVector<qint64> kept;
    std::optional<ListQuery::DocumentRow> saved;
    if (ListQuery::readIDs(session.connection(), ListQuery::idListAmong(listQueryInput(), place->around), kept)
        && kept == place->around) {
        ListQuery::RowReader reader(QDateTime::currentDateTime());
        ListQuery::RowBlock block;
        if (ListQuery::readBlock(session.connection(), {place->id}, reader, ports.navigation->Var_Total(), block)
            && block.ids.size() == 1)
            saved = ListQuery::DocumentRow{block.cells[0], block.amounts[0], block.ids[0]};
    }
    if (!saved || !showSavedRow(*place, std::move(*saved)))
        SubReadItem();
}

void ListReload::afterListShown(std::function<void()> step)
{
    if (listReadPending())
        AfterListShown.append(session.bound(std::move(step)));
    else
        step();
}

void ListReload::afterListComplete(std::function<void()> step)
{
    if (rowsComing())
        AfterListComplete.append(session.bound(std::move(step)));
    else
        step();
}

void ListReload::afterRowsDrawn(std::function<void()> step) { RowsDrawn->post(session.bound(std::move(step))); }

bool ListReload::listReadPending() const
{
    return (ListReads && ListReads->pending()) || (HalfReads && HalfReads->pending());
}

bool ListReload::rowsComing() const
{
    return listReadPending() || batchesPending(*m_state) || ui.TimerUpdateSearch->isActive();
}

void ListReload::stopWorkers()
{
    std::vector<std::shared_ptr<ReadWorker>> reads = m_state->BatchReads;
    reads.push_back(ListReads);
    reads.push_back(HalfReads);
    for (const std::shared_ptr<ReadWorker> &worker : reads) {
        if (worker)
            worker->stop();
    }
}

void ListReload::sessionClosed()
{
    AfterListShown.clear();
    AfterListComplete.clear();
    for (const std::shared_ptr<ReadWorker> &reads : listReads())
        reads->cancel();
    cancelBatches(*m_state);
}

void ListReload::TimerUpdateSearch_Action()
{
    DocListState &state = *m_state;
    // The batches are read ahead off the window's thread: a tick before the
    // next one is there has nothing to do yet.
    const auto nextRead = [&state] { return !state.Batches.empty() && state.Batches.front(); };
    if (!nextRead() && batchesPending(state))
        return;
    bool failed = !session.open();
    qint64 added = 0;
    if (!failed) {
        ListFill fill = listFill();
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
                m_hooks.selectionChanged();
            else
                m_hooks.totalsChanged();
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
        m_hooks.selectionChanged();
    else
        m_hooks.totalsChanged();
    ports.viewer->SubReadPreview();
    state.SearchOffset = 0;
    state.SearchReaders.clear();
    ui.TimerUpdateSearch->stop();
    // Nothing waits on the list's readers now: their mappings are warmed
    // here, not in the next click's or key's read. Each walks the records'
    // table whole (either ID reader may read the first page's rows of both
    // halves). Only an ID list that joined the page text read pages beyond
    // that table: its readers run their last job again instead, which walks
    // both. Running the list's statements again over the records' table
    // alone would read the whole list a second time for nothing.
    const ReadWorker::Job touch = [](Database &db, quint64) -> ReadWorker::Delivery {
        ListQuery::touchRecordPages(db);
        return {};
    };
    for (const std::shared_ptr<ReadWorker> &reads : listReads())
        reads->warm(state.IdsJoinPages ? ReadWorker::Job() : touch);
    for (const std::shared_ptr<ReadWorker> &reads : state.BatchReads)
        reads->warm(touch);
    runListCompleteSteps();
}

double ListReload::storedAmount(qint64 row) const
{
    return row >= 0 && size_t(row) < m_state->RowAmount.size() ? m_state->RowAmount.amount(size_t(row)) : 0.0;
}

void ListReload::sumSelection()
{
    // Two numbers per selected row, no text made: selecting every row of a
    // long list holds the window no longer than selecting one.
    const RowSelection &selected = ui.BVListItems->model().Items.selectedRows();
    m_CurrencySel = m_state->RowAmount.sums(selected.runs());
    // A row the fill did not list has no stored amount: its currency counts.
    const qint64 kept = qint64(m_state->RowAmount.size());
    for (const auto &[first, last] : selected.runs()) {
        for (qint64 row = std::max(first, kept); row <= last; ++row)
            m_CurrencySel[ui.BVListItems->Cell(row, DocRow::CellCurrency)] += 0.0;
    }
}
