#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "doclist/listquery.h"

class AfterPaint;
class ArchiveSession;
class WindowShell;
class ListFill;
class ReadWorker;
struct ControllerPorts;
struct DocListControls;
struct DocListState;

// The document list's reload and its batches, owned by DocListController:
// the reads of the ordered IDs and the first page on ListReads (and
// HalfReads), the batches after it on BatchReads listed by the loader's
// ticks (TimerUpdateSearch), the selection kept by its records' IDs across
// a reload, the saved row rewritten in place, and the totals that follow the
// rows (per currency, of the list and of its selection). What depends on the
// list's selection is the controller's: the reload tells it through
// `selectionChanged` (its selection handler) and `totalsChanged` (the
// totals line).
class ListReload : public QObject
{
public:
    struct Hooks
    {
        std::function<void()> selectionChanged;
        std::function<void()> totalsChanged;
    };
    ListReload(WindowShell &shell, DocListControls &ui, ArchiveSession &session, ControllerPorts &ports, Hooks hooks);
    ~ListReload() override;

    // The wait cursor's timer and the loader's ticks; once, after the
    // controls are made.
    void connectControls();
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    void SubReadItem();
    // After a save of the record `id`: its row rewritten where it stands when
    // it keeps its place in the list, else the whole list reloaded.
    void SubReadSavedItem(const QString &id);
    // A tick of the batch loader: the batches read ahead, in list order.
    void TimerUpdateSearch_Action();
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way. A step waiting for a reload of an archive that
    // is closed meanwhile never runs.
    void afterListShown(std::function<void()> step);
    // Runs `step` once the newest reload's rows are all in (its last batch
    // listed, or nothing more to come after a failed read); at once when no
    // rows are coming. Dropped with the opening, as afterListShown's.
    void afterListComplete(std::function<void()> step);
    // Runs `step` once the window has drawn the rows just written.
    void afterRowsDrawn(std::function<void()> step);
    // The archive closed: the steps and reads asked of its opening are
    // dropped (a newer opening's reload brings its own).
    void sessionClosed();
    // Stops the reads and waits for their threads: nothing of them arrives
    // after this.
    void stopWorkers();

    // The ID list's read is on its way.
    bool listReadPending() const;
    // A reload's rows are still coming in (its first page or its batches).
    bool rowsComing() const;

    QString SubDefaultSort() const;
    // The list query of the window's filters, search text and sort as they stand.
    ListQuery::Input listQueryInput() const;
    // ORDER BY of the last heading click; "": the default sort.
    const QString &UserItemsSort() const { return m_UserItemsSort; }
    void setUserSort(const QString &orderBy) { m_UserItemsSort = orderBy; }
    void clearUserSort() { m_UserItemsSort.clear(); }

    // The reload under way (doclist/docliststate.h), to read.
    const DocListState &listState() const { return *m_state; }

    // currency -> sum of the listed records, and of the selected ones.
    const QMap<QString, double> &CurrencyTotal() const { return m_CurrencyTotal; }
    const QMap<QString, double> &CurrencySel() const { return m_CurrencySel; }
    // The selection's sums: none, then those of the rows selected now, by
    // their stored amounts (not the rounded text of CellAmount).
    void clearSelectionSums() { m_CurrencySel.clear(); }
    void sumSelection();
    // The stored amount of a listed row; 0 for none.
    double storedAmount(qint64 row) const;

private:
    std::vector<std::shared_ptr<ReadWorker>> listReads() const;
    ListFill listFill();
    void readAhead(size_t r);
    void startBatches(const std::shared_ptr<ListQuery::RowReader> &reader);
    void hideWaitCursor();
    void showFirstPage(Result<ListQuery::FirstPageRead> *read, const std::shared_ptr<ListQuery::RowReader> &reader);
    struct SavedPlace;
    std::optional<SavedPlace> savedPlace(qint64 id) const;
    bool showSavedRow(const SavedPlace &place, ListQuery::DocumentRow &&row);
    void runListShownSteps();
    void runListCompleteSteps();

    WindowShell &shell;
    DocListControls &ui;
    ArchiveSession &session;
    ControllerPorts &ports;
    Hooks m_hooks;
    // The wait pointer this reload shows (hideWaitCursor).
    bool m_waitCursorShown = false;
    std::shared_ptr<ReadWorker> ListReads;
    // The upper half of the ID list, beside ListReads's lower half, on two
    // processors or more.
    std::shared_ptr<ReadWorker> HalfReads;
    QVector<std::function<void()>> AfterListShown;
    QVector<std::function<void()>> AfterListComplete;
    AfterPaint *RowsDrawn = nullptr;
    std::unique_ptr<DocListState> m_state;
    QMap<QString, double> m_CurrencyTotal;
    QMap<QString, double> m_CurrencySel;
    QString m_UserItemsSort;
};
