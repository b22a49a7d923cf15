#pragma once

#include <QSet>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>
#include <vector>

#include "doclist/listtotals.h"
#include "platform/result.h"

namespace ListQuery { class RowReader; struct RowBlock; }
class QTimer;
class ReadWorker;

// What the document list's controller keeps between its calls: the
// reload under way and what it puts back.
struct DocListState
{
    qint64 SearchOffset = 0;          // records listed before the next batch; 0 once loaded
    qint64 ReadOffset = 0;            // records listed or asked of a batch reader
    QVector<qint64> SearchIDs;        // the reload's record IDs in list order
    bool IdsJoinPages = false;        // its ID list read the page text too
    // The loader's batches are read side by side, one per reader of
    // BatchReads at a time, so a batch waiting for the window's thread
    // holds up no read. Each reader makes its rows with its own RowReader
    // (SearchReaders, same place): their caches last the reload and are
    // not shared between threads.
    std::vector<std::shared_ptr<ReadWorker>> BatchReads;
    std::vector<std::shared_ptr<ListQuery::RowReader>> SearchReaders;
    // The first page's reader while the second batch reader waits for its
    // rows to be drawn; null once it started, or when a newer reload came.
    std::shared_ptr<ListQuery::RowReader> BatchesAfterPaint;
    // One place per batch asked and not listed yet, in list order (the
    // first is the batch at SearchOffset); a place stays empty until its
    // batch is read.
    std::deque<std::shared_ptr<Result<ListQuery::RowBlock>>> Batches;
    QString myItemIndex;              // record ID current before the reload; "" none
    QSet<qint64> myItemSelected;      // record IDs selected before it (when several were)
    // The stored amount and the currency of each listed row, in the list's
    // order: a fill appends a block's in one go, and a selection's sums
    // read them instead of the rows' texts.
    ListTotals::RowAmounts RowAmount;
    // The fill selected rows again that the selection handler has not seen.
    bool SelectionRestored = false;
    // When the count-and-totals line follows the batches.
    ListTotals::Pace LinePace;
    // Shows the wait cursor over the list while a reload's query takes long.
    QTimer *WaitCursor = nullptr;
};
