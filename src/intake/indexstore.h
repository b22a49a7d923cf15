#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <functional>
#include <optional>

#include "platform/result.h"

class Database;

// The statements of the text-index rebuild (indexworker.h): the archive's
// PDF pages read, the run's own store of what it knows ("index.db": tables
// Items, Now, Todo and Pages), and the archive's index replaced at the end.
namespace IndexStore {

// What the run knows of one record: its save date (or that it is gone) and
// the row and byte count of each PDF page, in one text. A different text at
// the end means the record was saved, changed or deleted meanwhile.
//   saved "2024-05-05 10:15:00", pages 17 (2048 bytes) and 18 -> "s2024-05-05 10:15:00|17:2048 18:1999"
//   gone, page 40 -> "-|40:512"
struct RecordPages
{
    qint64 itemId = 0;
    QString signature;
    QVector<qint64> rows;
    QVector<qint64> bytes; // of each page of `rows`
};

// Hands every record with PDF pages to `record`, in record order, holding
// one record at a time. False when the read fails (the connection's error)
// or `record` returns false.
bool eachRecord(Database &db, const std::function<bool(const RecordPages &)> &record);

// Rows written into one table many to a statement (a statement per row
// costs more than its row), as many as `bytes` of their values hold (one
// row over them alone is written by itself).
class RowBatch
{
public:
    RowBatch(Database &db, const QString &table, const QStringList &columns, qint64 bytes = qint64(8) << 20);
    bool add(const QVariantList &values);
    bool flush();

private:
    Database &m_db;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    qint64 m_maxBytes;
    int m_rows = 0;
    qint64 m_bytes = 0;
};

// Makes the run's store at the file `store` points at, with its tables.
bool createStore(Database &store);

// A page of the store's list.
struct Page
{
    qint64 seq = 0;
    qint64 itemId = 0;
    qint64 row = 0;
    qint64 bytes = 0; // as listed at the start
};
// The pages of the store's list after `seq`, a slice at a time.
QVector<Page> nextPages(Database &store, qint64 seq);

// The bytes of the archive's page rows `rows`, in their order, read by one
// statement; nothing for a page deleted meanwhile.
Result<QVector<std::optional<QByteArray>>> pageImages(Database &db, const QVector<qint64> &rows);

// What the replaced index holds.
struct Replaced
{
    int records = 0;     // records whose rows were replaced
    int keptRecords = 0; // records changed meanwhile, left as they were
};
// Writes the texts of the store at `storePath` into the archive in one
// transaction: the records still as they were at the start get exactly the
// rows of the store, and the mark of a pending rebuild goes. The write lock
// is waited for a few times over while the archive is busy, unless `cancel`
// is set. A failure writes nothing.
Result<Replaced> replaceIndex(Database &db, const QString &storePath, const std::atomic<bool> *cancel);

} // namespace IndexStore
