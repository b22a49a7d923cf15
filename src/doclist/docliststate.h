#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

namespace ListQuery { class RowReader; struct BatchRead; }
class ReadWorker;

// What the document list's share of Main keeps between its calls: the
// reload under way and what it puts back.
struct DocListState
{
    qint64 SearchOffset = 0;          // records listed before the next batch; 0 once loaded
    QVector<qint64> SearchIDs;        // the reload's record IDs in list order
    std::shared_ptr<ListQuery::RowReader> SearchReader; // makes the reload's rows; its caches last the reload
    // The loader's next batch, read ahead on BatchReads; null until it is there.
    std::shared_ptr<ReadWorker> BatchReads;
    std::shared_ptr<ListQuery::BatchRead> NextBatch;
    QString myItemIndex;              // record ID current before the reload; "" none
    QMap<QString, QString> myItemSelected; // record IDs selected before it (when several were)
    QHash<qint64, double> RowAmount;  // stored amount of each listed record, by ID
};
