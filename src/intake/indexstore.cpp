#include "intake/indexstore.h"

#include <QHash>

#include "archive/database.h"
#include "archive/indexpending.h"
#include "archive/writerun.h"

namespace IndexStore {

namespace {

constexpr int kSqliteBusy = 5;
constexpr int kBeginAttempts = 6;   // each waits out the connection's busy timeout
// Pages of the store's list read at once, and rows written per statement.
constexpr int kSlice = 500;

// What a value holds in memory, for RowBatch's bound.
qint64 heldBytes(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return 2 * qint64(value.toString().size());
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 8;
    }
}

// Every PDF page by record, and the record's save date (NULL: the record
// is gone); ordered so that one record's pages come together.
const QString kPagesByRecord =
    QStringLiteral("SELECT s.ItemID, s.rowid AS PageRow, length(s.Image) AS Bytes, i.ID IS NOT NULL AS Saved, "
                   "i.SaveDate FROM Scan s LEFT JOIN Item i ON i.ID=s.ItemID WHERE s.Typ like '%pdf%' "
                   "ORDER BY s.ItemID, s.rowid");

qint64 count(Database &db, const QString &sql)
{
    auto set = db.SQLSelect(sql);
    return set && !set->atEnd() ? set->integer(0) : -1;
}

} // namespace

bool eachRecord(Database &db, const std::function<bool(const RecordPages &)> &record)
{
    RecordPages current;
    bool accepted = true;
    const bool read = db.SQLSelectEach(kPagesByRecord, {}, [&](const RecordSet &row) {
        const qint64 itemId = row.integer(0);
        if (current.rows.isEmpty() || itemId != current.itemId) {
            if (!current.rows.isEmpty() && !(accepted = record(current)))
                return false;
            current.itemId = itemId;
            current.rows.clear();
            current.bytes.clear();
            current.signature = row.integer(3) ? u's' + row.text(4) + u'|' : QStringLiteral("-|");
        } else {
            current.signature += u' ';
        }
        current.signature += QString::number(row.integer(1)) + u':' + QString::number(row.integer(2));
        current.rows.append(row.integer(1));
        current.bytes.append(row.integer(2));
        return true;
    });
    if (read && accepted && !current.rows.isEmpty())
        accepted = record(current);
    return read && accepted;
}

RowBatch::RowBatch(Database &db, const QString &table, const QStringList &columns, qint64 bytes)
    : m_db(db), m_table(table), m_columns(columns), m_maxBytes(bytes)
{
}

bool RowBatch::add(const QVariantList &values)
{
    m_values += values;
    for (const QVariant &value : values)
        m_bytes += heldBytes(value);
    return (++m_rows < kSlice && m_bytes < m_maxBytes) || flush();
}

bool RowBatch::flush()
{
    if (m_rows == 0)
        return true;
    const QString row = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(m_table, m_columns.join(u','), QStringList(m_rows, row).join(u','));
    const bool ok = m_db.SQLExecute(sql, m_values);
    m_values.clear();
    m_rows = 0;
    m_bytes = 0;
    return ok;
}

bool createStore(Database &store)
{
    // A run cut short starts again from nothing: its store need not
    // outlast a crash, so its commits do not wait for the disk.
    return store.CreateDatabaseFile() && store.SQLExecute(QStringLiteral("PRAGMA synchronous=OFF"))
        && store.SQLExecute(QStringLiteral("CREATE TABLE Items (ItemID INTEGER PRIMARY KEY, Signature TEXT)"))
        && store.SQLExecute(QStringLiteral("CREATE TABLE Now (ItemID INTEGER PRIMARY KEY, Signature TEXT)"))
        && store.SQLExecute(QStringLiteral("CREATE TABLE Todo (Seq INTEGER PRIMARY KEY, ItemID INTEGER, PageRow INTEGER, Bytes INTEGER)"))
        && store.SQLExecute(QStringLiteral("CREATE TABLE Pages (Seq INTEGER PRIMARY KEY, ItemID INTEGER, OCR TEXT)"));
}

// The pages of the store's list after `seq`, a slice at a time.
QVector<Page> nextPages(Database &store, qint64 seq)
{
    QVector<Page> pages;
    store.SQLSelectEach(QStringLiteral("SELECT Seq,ItemID,PageRow,Bytes FROM Todo WHERE Seq>? ORDER BY Seq LIMIT %1").arg(kSlice),
                        {seq}, [&](const RecordSet &row) {
                            pages.append({row.integer(0), row.integer(1), row.integer(2), row.integer(3)});
                            return true;
                        });
    return pages;
}

Result<QVector<std::optional<QByteArray>>> pageImages(Database &db, const QVector<qint64> &rows)
{
    // A statement per page costs more than the page: its locks, and the
    // check of the file at every start.
    QHash<qint64, QByteArray> found;
    QVariantList values;
    for (const qint64 row : rows)
        values << row;
    const bool read = db.SQLSelectEach(
        QStringLiteral("SELECT rowid, Image FROM Scan WHERE rowid IN (%1)").arg(QStringList(rows.size(), QStringLiteral("?")).join(u',')),
        values, [&](const RecordSet &page) {
            found.insert(page.integer(0), page.blob(QStringLiteral("Image")));
            return true;
        });
    if (!read)
        return runError(db);
    QVector<std::optional<QByteArray>> images;
    images.reserve(rows.size());
    for (const qint64 row : rows) {
        const auto page = found.constFind(row);
        images.append(page != found.constEnd() ? std::optional<QByteArray>(*page) : std::nullopt);
    }
    return images;
}

// Writes the texts into the archive in one transaction: the records still as
// they were at the start get exactly the rows of the store.
Result<Replaced> replaceIndex(Database &db, const QString &storePath, const std::atomic<bool> *cancel)
{
    if (!db.SQLExecute(QStringLiteral("ATTACH DATABASE ? AS rebuilt"), {storePath}))
        return runError(db);
    auto detach = [&db] { db.SQLExecute(QStringLiteral("DETACH DATABASE rebuilt")); };

    // A write that changes nothing takes the archive's write lock first, so
    // no save of the interface slips in between the check and the writes.
    StepRun replace(db);
    bool begun = false;
    QString lockError;
    for (int attempt = 0; attempt < kBeginAttempts && !begun; ++attempt) {
        begun = db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE 0"));
        if (!begun) {
            const int code = db.ErrorCode();
            lockError = db.ErrorMessage();
            replace.rollbackStep();
            if (code != kSqliteBusy || (cancel && *cancel))
                break;
        }
    }
    if (!begun) {
        detach();
        return Error{lockError};
    }
    auto abandon = [&] {
        const Error error = runError(db);
        replace.rollbackStep();
        detach();
        return error;
    };

    // The records as they are now; those still as at the start stay in Now.
    RowBatch now(db, QStringLiteral("rebuilt.Now"), {QStringLiteral("ItemID"), QStringLiteral("Signature")});
    if (!eachRecord(db, [&](const RecordPages &r) { return now.add({r.itemId, r.signature}); }) || !now.flush())
        return abandon();
    if (!db.SQLExecute(QStringLiteral("DELETE FROM rebuilt.Now WHERE Signature IS NOT "
                                      "(SELECT i.Signature FROM rebuilt.Items i WHERE i.ItemID=Now.ItemID)")))
        return abandon();
    const qint64 unchanged = count(db, QStringLiteral("SELECT count(*) FROM rebuilt.Now"));
    const qint64 read = count(db, QStringLiteral("SELECT count(*) FROM rebuilt.Items"));
    if (unchanged < 0 || read < 0)
        return abandon();
    if (!db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT ItemID FROM rebuilt.Now)")))
        return abandon();
    if (!db.SQLExecute(QStringLiteral("INSERT INTO DocIndex (ItemID,OCR) SELECT ItemID,OCR FROM rebuilt.Pages "
                                      "WHERE ItemID IN (SELECT ItemID FROM rebuilt.Now) ORDER BY Seq")))
        return abandon();
    // The archive no longer waits for a rebuild: the mark goes with the index.
    if (!IndexPending::clear(db))
        return abandon();
    const Result<void> committed = replace.commitStep();
    detach();
    if (!committed)
        return committed.error();
    return Replaced{int(unchanged), int(read - unchanged)};
}

} // namespace IndexStore
