/*
 * Reads an archive file's counts, version and change stamp (SyncInfo), and copies one archive file
 * into another (SyncRun::run). A run goes through Item, Scan, DocIndex, Book and Config in that
 * order inside one savepoint on the destination, then commits. For the first three tables Runner
 * streams the source in key order while a KeyCursor pages through the destination in the same
 * order: equal rows are skipped, differing ones rewritten, missing ones inserted. An optional
 * delete pass then removes destination rows whose keys the source lacks. The first failure or a
 * cancel ends the run and rolls everything back.
 */
#include "sync/syncstore.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <sqlite3.h>

#include "app/forms.h"
#include "archive/database.h"
#include "archive/tagdictionary.h"
#include "archive/writerun.h"

namespace SyncInfo {
namespace {

// The same numbers as walking every ID, without copying them out.
Result<QString> count(Database &db, const QString &sql)
{
    // A failed connection or query is returned as the database's error, not as a count.
    if (!db.Connect())
        return runError(db);
    const auto set = db.SQLSelect(sql);
    if (!set)
        return runError(db);
    // No row and a count of zero both give a null QString rather than "0".
    if (set->RowCount() == 0 || set->integer(0) == 0)
        return QString();
    return QString::number(set->integer(0));
}

std::optional<QString> configValue(Database &db, const QString &name)
{
    const auto set = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name=?"), {name});
    // A failed query, no row and an empty Value all read as absent, so each caller picks its own
    // fallback.
    if (!set || set->RowCount() == 0 || set->text(0).isEmpty())
        return std::nullopt;
    return set->text(0);
}

} // namespace

QString dbVersion(Database &db)
{
    // Without a connection the version reads "-".
    if (!db.Connect())
        return QStringLiteral("-");
    // An archive whose Config holds no DBVersion reports the linked SQLite library's version
    // instead.
    return configValue(db, QStringLiteral("DBVersion")).value_or(QString::fromLatin1(sqlite3_libversion()));
}

// Only rows with an ID above zero are counted.
Result<QString> totalItems(Database &db) { return count(db, QStringLiteral("SELECT count(*) FROM Item where ID>0")); }

// Only pages whose ItemID is above zero are counted.
Result<QString> totalDoc(Database &db) { return count(db, QStringLiteral("SELECT count(*) FROM Scan where ItemID>0")); }

Totals totals(const QString &file, const std::atomic<bool> *cancel)
{
    // Opened read-only, and with the caller's cancel flag so a long count can be stopped.
    Database db(file);
    db.setReadOnly(true);
    db.setCancel(cancel);
    // Each count keeps its own Result: one failing does not hide the other, and the second query
    // tries the connection again.
    Result<QString> items = totalItems(db);
    Result<QString> docs = totalDoc(db);
    return Totals{std::move(items), std::move(docs)};
}

// The stamp that SyncInfo::direction compares; absent when the file cannot be opened or holds no
// DBLastChange value.
std::optional<qint64> lastChange(Database &db)
{
    if (!db.Connect())
        return std::nullopt;
    const auto value = configValue(db, QStringLiteral("DBLastChange"));
    if (!value)
        return std::nullopt;
    // Only the value's leading number counts; a value without one reads 0 through
    // Forms::leadingNumber.
    return qint64(Forms::leadingNumber(*value));
}

} // namespace SyncInfo

namespace SyncRun {
namespace {

// Destination rows read per query while a table is walked in key order.
constexpr int kChunkRows = 256;

// How an Item column is written into the destination.
enum class Rule { Key, Text, Tags, SaveDate, ItemDate, Date, Double, Boolean, Integer };

// One entry of kItemColumns: the column's SQL name and the rule that converts it on the way into
// the destination.
struct Column
{
    const char *name;
    Rule rule;
};

// The 19 record columns, in the order both sides read them.
constexpr Column kItemColumns[] = {
    {"ID", Rule::Key},          {"Typ", Rule::Text},         {"SaveDate", Rule::SaveDate},
    {"Name", Rule::Text},       {"Info", Rule::Text},        {"Category", Rule::Text},
    {"ItemDate", Rule::ItemDate}, {"Amount", Rule::Double},  {"Currency", Rule::Text},
    {"Warranty", Rule::Boolean}, {"WarrantyTime", Rule::Integer}, {"WRDate", Rule::Date},
    {"ContractTyp", Rule::Integer}, {"ContractDate", Rule::Date}, {"ToDel", Rule::Boolean},
    {"Detail", Rule::Text},     {"Search", Rule::Text},      {"Tags", Rule::Tags},
    {"ItemDate2", Rule::Date},
};
// 19: index 0 is the key, found by the cursor; indexes 1 to 18 are compared, updated and inserted.
constexpr int kItemColumnCount = int(std::size(kItemColumns));

// The names joined with commas in kItemColumns order; the same list feeds the source query and the
// destination cursor, so a column index means the same column on both sides.
QString itemColumnList()
{
    QStringList names;
    for (const Column &c : kItemColumns)
        names.append(QLatin1String(c.name));
    return names.join(u',');
}

// The key comes first, as KeyCursor and walkSource expect; Image is left out so a page's bytes are
// read (sourceImage) only when the row is written.
const QString kPageColumns = QStringLiteral("rowid,ItemID,Page,Preview,Typ,FileName");
// Key first, then the two columns that texts() compares and writes.
const QString kTextColumns = QStringLiteral("rowid,ItemID,OCR");

// A key of either file counts only as a stored integer; anything else
// never reaches SQL.
std::optional<qint64> integerKey(const QVariant &value)
{
    // A key stored as a real or as text is refused even when it looks whole.
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return std::nullopt;
}

QString badKey(const QString &table, const QString &column, const QVariant &value)
{
    // NULL is shown by name; any other value is cut to its first 40 characters, e.g. "Item.ID is
    // not a whole number: abc".
    const QString shown = value.isNull() ? QStringLiteral("NULL") : value.toString().left(40);
    return QStringLiteral("%1.%2 is not a whole number: %3").arg(table, column, shown);
}

// Text for a text column: never NULL.
QVariant textOf(const RecordSet &row, int column)
{
    // A NULL source value is written as an empty string.
    const QString text = row.text(column);
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The tags as the names the source's text reads as, stored as this program
// stores names: a text of another program's making reads back the same.
QString tagsOf(const RecordSet &row, int column) { return Tags::normalized(row.text(column)); }

// A number for the Amount rule, whatever type the source stored it as.
double doubleOf(const RecordSet &row, int column)
{
    const QVariant v = row.value(column);
    // Reals and integers convert directly; NULL gives 0; any other value gives the leading number
    // of its text, 0 when there is none.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
        return v.toDouble();
    default:
        return v.isNull() ? 0.0 : Forms::leadingNumber(row.text(column));
    }
}

// Both sides compared as their text forms; a blob by its bytes, since two
// different byte runs can read as the same text.
bool sameColumn(const RecordSet &a, const RecordSet &b, int column)
{
    // The stored values, so that blob columns can be told apart from text.
    const QVariant va = a.value(column);
    const QVariant vb = b.value(column);
    // When either side is a blob, a text side is turned into its UTF-8 bytes and both are compared
    // byte for byte.
    if (va.typeId() == QMetaType::QByteArray || vb.typeId() == QMetaType::QByteArray) {
        const auto bytes = [](const QVariant &v) {
            return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        };
        return bytes(va) == bytes(vb);
    }
    // Otherwise values that read as the same text count as equal whatever their stored types.
    return a.text(column) == b.text(column);
}

// Both ends are included: (1, 5) compares columns 1, 2, 3, 4 and 5.
bool sameColumns(const RecordSet &a, const RecordSet &b, int from, int to)
{
    for (int column = from; column <= to; ++column)
        if (!sameColumn(a, b, column))
            return false;
    return true;
}

// A source record and its partner: the tags as the source's are written.
bool sameItem(const RecordSet &source, const RecordSet &destination)
{
    // Starts at 1: the key already matched when the cursor found the row.
    for (int column = 1; column < kItemColumnCount; ++column) {
        // The source's tags are normalised first, since the destination holds them as rewriteItem
        // and insertItem wrote them; a source text that normalises to what is stored counts as
        // unchanged.
        const bool same = kItemColumns[column].rule == Rule::Tags
                              ? tagsOf(source, column) == destination.text(column)
                              : sameColumn(source, destination, column);
        if (!same)
            return false;
    }
    return true;
}

// "yyyy-MM-dd HH:mm:ss" of a stored date and time, built from its parts so
// that no time zone moves it; the date alone reads as midnight. Null when
// the text does not begin with a date.
QString sqlDateTimeOf(const QString &text)
{
    // The first 10 characters must read as yyyy-MM-dd; the 11th, the separator, is skipped
    // whatever it holds.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QString();
    // The time is tried as HH:mm:ss from the 12th character, then as HH:mm, and falls back to
    // midnight.
    QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(text.mid(11, 5), QStringLiteral("HH:mm"));
    if (!time.isValid())
        time = QTime(0, 0);
    // Always written with seconds, so a date-and-minutes text gains ":00".
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// The date rules. A value of the length a rule asks for that does not read
// as a date is copied as it stands, so nothing the source holds is lost.
std::optional<QVariant> dateValue(const QString &text)
{
    // Only a text of exactly 10 characters is a date here; any other length gives no value, which
    // rewriteItem writes as NULL and insertItem fills or leaves out.
    if (text.size() != 10)
        return std::nullopt;
    // A text that reads as a date is written again in Forms::sqlDate's form; one that does not is
    // copied unchanged.
    const QDate date = Forms::fromSqlDate(text);
    return QVariant(date.isValid() ? Forms::sqlDate(date) : text);
}

std::optional<QVariant> dateTimeValue(const QString &text)
{
    // A text shorter than 10 characters gives no value: NULL in rewriteItem, the run's start time
    // in insertItem.
    if (text.size() < 10)
        return std::nullopt;
    // Null when the first 10 characters are no date, in which case the source text is kept as it
    // stands.
    const QString written = sqlDateTimeOf(text);
    return QVariant(written.isNull() ? text : written);
}

// The destination walked in key order, a chunk of rows at a time, for a
// source walked in the same order: each source row finds its partner
// without a query of its own.
class KeyCursor
{
public:
    // Found and Missing answer a seek; Failed is a destination query error; BadKey is a stored key
    // that is not an integer, with its text in badKeyText().
    enum class Seek { Found, Missing, Failed, BadKey };

    // Builds the chunk query once, e.g. "SELECT <columns> FROM Item WHERE ID>? ORDER BY ID LIMIT
    // 256"; each fetch binds the last key already read.
    KeyCursor(Database &db, const QString &table, const QString &key, const QString &columns)
        : m_db(db), m_table(table), m_key(key),
          m_sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3>? ORDER BY %3 LIMIT %4")
                    .arg(columns, table, key)
                    .arg(kChunkRows))
    {
    }

    // Keys are asked for in rising order. Found: row() is the row of `key`.
    Seek seek(qint64 key)
    {
        // Refills whenever no chunk is loaded yet or the current one is used up.
        for (;;) {
            if (!m_chunk || m_chunk->atEnd()) {
                // Once the destination has run out, every later key is Missing without another
                // query.
                if (m_end)
                    return Seek::Missing;
                // Found from fetch only means the query worked; the chunk may still be empty.
                const Seek fetched = fetch();
                if (fetched != Seek::Found)
                    return fetched;
                // An empty chunk has just marked the end, so this key has no partner either.
                if (m_end)
                    return Seek::Missing;
            }
            // Keys were checked as integers when the chunk was fetched.
            const qint64 current = m_chunk->value(0).toLongLong();
            // Destination rows below the asked key have no source partner; they are passed over
            // here and left to the delete pass.
            if (current < key) {
                m_chunk->MoveNext();
                continue;
            }
            // At the first row at or above the key the cursor stops without moving: a higher row
            // stays current so a later, larger key can still find it. A key lower than one already
            // asked would wrongly come back Missing.
            return current == key ? Seek::Found : Seek::Missing;
        }
    }

    // Valid only right after a Found, until the next seek.
    const RecordSet &row() const { return *m_chunk; }
    const QString &badKeyText() const { return m_badKey; }

private:
    // Reads the next chunk of up to 256 rows above m_last and moves the cursor to its first row.
    Seek fetch()
    {
        // The first fetch binds the lowest qint64, so it starts at the smallest key.
        m_chunk = m_db.SQLSelect(m_sql, {m_last});
        if (!m_chunk)
            return Seek::Failed;
        // No rows left: the end is marked, and Found tells seek the query itself did not fail.
        if (m_chunk->RowCount() == 0) {
            m_end = true;
            return Seek::Found;
        }
        // Every key of the chunk is checked before any is used; m_last ends on the chunk's last
        // key, the highest one given the ORDER BY, so the next fetch continues after it.
        for (m_chunk->MoveFirst(); !m_chunk->atEnd(); m_chunk->MoveNext()) {
            const auto key = integerKey(m_chunk->value(0));
            if (!key) {
                m_badKey = badKey(m_table, m_key, m_chunk->value(0));
                return Seek::BadKey;
            }
            m_last = *key;
        }
        // Back to the first row, since the check loop left the chunk at its end.
        m_chunk->MoveFirst();
        return Seek::Found;
    }

    Database &m_db;
    QString m_table;
    QString m_key;
    QString m_sql;
    std::unique_ptr<RecordSet> m_chunk;
    // The highest key read so far, bound as the next fetch's lower limit.
    qint64 m_last = std::numeric_limits<qint64>::min();
    // Set by the first empty chunk; never cleared.
    bool m_end = false;
    // Filled only when fetch returns BadKey.
    QString m_badKey;
};

// Holds one run's state: each pass method copies one table and adds to m_result, and once m_failed
// is set every later step reports false.
class Runner
{
public:
    // m_started fills SaveDate and ItemDate of inserted records whose source value cannot be used;
    // it is taken once so every such record of a run gets the same time.
    Runner(Database &source, Database &destination, const Options &options, Counts &result)
        : m_src(source), m_dst(destination), m_options(options), m_result(result),
          m_started(options.started.isValid() ? options.started : QDateTime::currentDateTime())
    {
    }

    // Each pass returns false on the first failure, with error() telling which.
    bool items();
    bool pages();
    bool texts();
    bool folders();
    bool stamp();

    // The first failure: its text and SQLite's code.
    const Error &error() const { return m_error; }

private:
    // The first failure ends the run; its text is the one shown.
    bool fail(const Error &error)
    {
        // Only the first error is kept: a later fail, e.g. one reporting a source walk that a
        // callback stopped, returns false without replacing it.
        if (!m_failed) {
            m_failed = true;
            m_error = error;
        }
        return false;
    }
    // An error with only a text, for messages of the run's own making.
    bool fail(const QString &error) { return fail(Error(error)); }
    // Takes the source database's last error.
    bool failSource() { return fail(runError(m_src)); }
    // Takes the destination database's last error.
    bool failDestination() { return fail(runError(m_dst)); }

    // Called once per source row and once per destination key of a delete pass.
    bool step(bool progress)
    {
        // A cancel becomes an ordinary failure, so run rolls back what was already written.
        if (m_options.cancel && m_options.cancel->load())
            return fail(QStringLiteral("The synchronisation was cancelled"));
        // Only the Item and Scan passes advance the shared step counter; DocIndex and Book rows
        // are not counted, in line with progressMaximum, which adds only the items and pages
        // labels.
        if (progress && m_options.steps)
            ++*m_options.steps;
        return true;
    }

    // Turns a seek's error into the run's failure; Found and Missing both let the caller go on.
    bool handleSeek(KeyCursor &cursor, KeyCursor::Seek seek)
    {
        // The destination's own error text is kept.
        if (seek == KeyCursor::Seek::Failed)
            return failDestination();
        // The cursor's text names the table, column and value.
        if (seek == KeyCursor::Seek::BadKey)
            return fail(cursor.badKeyText());
        return true;
    }

    // Streams the source's rows of `sql` (key first, in key order), each
    // copied out before `each` runs; collects their keys for the delete pass.
    bool walkSource(const QString &sql, const QString &table, const QString &key, bool progress,
                    std::vector<qint64> &keys,
                    const std::function<bool(const RecordSet &row, qint64 key)> &each)
    {
        // A callback that returns false stops the walk.
        const bool read = m_src.SQLSelectEach(sql, {}, [&](const RecordSet &live) {
            const RecordSet row(live);
            if (!step(progress))
                return false;
            // A non-integer key stops the run with a message naming the table and column.
            const auto k = integerKey(row.value(0));
            if (!k)
                return fail(badKey(table, key, row.value(0)));
            // Every valid source key is collected, whether its row is then skipped, rewritten or
            // inserted, so the delete pass keeps all of them.
            keys.push_back(*k);
            return each(row, *k);
        });
        // If a callback's failure is what stopped the walk, that first error stays, since fail
        // keeps only the first.
        if (!read)
            return failSource();
        // A walk that read to its end still fails if any callback recorded a failure.
        return !m_failed;
    }

    bool deletePass(const QString &table, const QString &key, TableCounts &counts, bool progress,
                    std::vector<qint64> &sourceKeys);

    bool rewriteItem(const RecordSet &row, qint64 key);
    bool insertItem(const RecordSet &row, qint64 key);
    std::optional<QVariant> sourceImage(qint64 rowid);

    Database &m_src;
    Database &m_dst;
    const Options &m_options;
    Counts &m_result;
    QDateTime m_started;
    bool m_failed = false;
    Error m_error;
};

// Removes destination rows whose key is not among sourceKeys; it runs after the walk, so rows just
// inserted, whose keys came from the source, stay.
bool Runner::deletePass(const QString &table, const QString &key, TableCounts &counts, bool progress,
                        std::vector<qint64> &sourceKeys)
{
    // Without deleteMissing rows found only in the destination are kept and counts.deleted stays
    // 0.
    if (!m_options.deleteMissing)
        return true;
    // Sorted for binary_search below.
    std::sort(sourceKeys.begin(), sourceKeys.end());
    // The keys first: rows are not deleted under a running statement.
    std::vector<qint64> destinationKeys;
    // Every destination key, checked as an integer like the source's.
    const bool read = m_dst.SQLSelectEach(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table), {},
                                          [&](const RecordSet &row) {
                                              const auto k = integerKey(row.value(0));
                                              if (!k)
                                                  return fail(badKey(table, key, row.value(0)));
                                              destinationKeys.push_back(*k);
                                              return true;
                                          });
    // A failed read is the destination's error; a bad key already recorded its own.
    if (!read)
        return failDestination();
    if (m_failed)
        return false;
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, key);
    // Each key is a step, so a cancel can stop a long delete pass. Example: source keys {1, 3} and
    // destination keys {1, 2, 3, 4} delete 2 and 4 and add 2 to counts.deleted.
    for (const qint64 k : destinationKeys) {
        if (!step(progress))
            return false;
        if (std::binary_search(sourceKeys.begin(), sourceKeys.end(), k))
            continue;
        // One DELETE per key, inside the run's savepoint.
        if (!m_dst.SQLExecute(remove, {k}))
            return failDestination();
        ++counts.deleted;
    }
    return true;
}

// ---- Item ----

bool Runner::items()
{
    // Built once and reused by every run.
    static const QString columns = itemColumnList();
    // Reads the same columns in the same order as the source query, so sameItem compares index by
    // index.
    KeyCursor destination(m_dst, QStringLiteral("Item"), QStringLiteral("ID"), columns);
    std::vector<qint64> keys;
    // Per source record: no partner inserts it, an equal partner is left alone, a differing
    // partner is overwritten.
    const bool copied = walkSource(
        QStringLiteral("SELECT %1 FROM Item ORDER BY ID").arg(columns), QStringLiteral("Item"), QStringLiteral("ID"),
        true, keys, [&](const RecordSet &row, qint64 key) {
            const KeyCursor::Seek seek = destination.seek(key);
            if (!handleSeek(destination, seek))
                return false;
            if (seek == KeyCursor::Seek::Missing)
                return insertItem(row, key);
            if (sameItem(row, destination.row()))
                return true;
            return rewriteItem(row, key);
        });
    // The delete pass runs only when the whole walk succeeded.
    return copied && deletePass(QStringLiteral("Item"), QStringLiteral("ID"), m_result.items, true, keys);
}

bool Runner::rewriteItem(const RecordSet &row, qint64 key)
{
    // Built once: "UPDATE Item SET Typ=?,SaveDate=?,…,ItemDate2=? WHERE ID=?", columns 1 to 18 in
    // kItemColumns order.
    static const QString sql = [] {
        QStringList sets;
        for (int i = 1; i < kItemColumnCount; ++i)
            sets.append(QLatin1String(kItemColumns[i].name) + QStringLiteral("=?"));
        return QStringLiteral("UPDATE Item SET %1 WHERE ID=?").arg(sets.join(u','));
    }();
    QVariantList values;
    values.reserve(kItemColumnCount);
    // Values are appended in the same order as the SET list above.
    for (int i = 1; i < kItemColumnCount; ++i) {
        switch (kItemColumns[i].rule) {
        // Rule::Key is never met here, since index 0 is skipped.
        case Rule::Key:
        case Rule::Text:
            values.append(textOf(row, i));
            break;
        case Rule::Tags:
            values.append(tagsOf(row, i));
            break;
        case Rule::SaveDate:
            // A SaveDate shorter than 10 characters becomes NULL in the destination.
            values.append(dateTimeValue(row.text(i)).value_or(QVariant()));
            break;
        case Rule::ItemDate:
        case Rule::Date:
            // A date of any length but 10 becomes NULL.
            values.append(dateValue(row.text(i)).value_or(QVariant()));
            break;
        case Rule::Double:
            values.append(doubleOf(row, i));
            break;
        case Rule::Boolean:
            // Any non-zero value is written as true.
            values.append(row.integer(i) != 0);
            break;
        case Rule::Integer:
            values.append(row.integer(i));
            break;
        }
    }
    // Bound last, for WHERE ID=?.
    values.append(key);
    if (!m_dst.SQLExecute(sql, values))
        return failDestination();
    ++m_result.items.rewritten;
    return true;
}

bool Runner::insertItem(const RecordSet &row, qint64 key)
{
    // Named column values, key included, so the new record keeps the source's ID.
    DatabaseRecord record;
    record.reserve(kItemColumnCount);
    for (int i = 0; i < kItemColumnCount; ++i) {
        const QString name = QLatin1String(kItemColumns[i].name);
        switch (kItemColumns[i].rule) {
        case Rule::Key:
            record.append({name, key});
            break;
        case Rule::Text:
            record.append({name, textOf(row, i)});
            break;
        case Rule::Tags:
            record.append({name, tagsOf(row, i)});
            break;
        case Rule::SaveDate:
            // A SaveDate shorter than 10 characters takes the run's start time.
            record.append({name, dateTimeValue(row.text(i)).value_or(QVariant(Forms::sqlDateTime(m_started)))});
            break;
        case Rule::ItemDate:
            // An ItemDate that is not exactly 10 characters takes the run's start date.
            record.append({name, dateValue(row.text(i)).value_or(QVariant(Forms::sqlDate(m_started.date())))});
            break;
        case Rule::Date:
            // Left out: the new row holds no date there.
            if (const auto date = dateValue(row.text(i)))
                record.append({name, *date});
            break;
        case Rule::Double:
            record.append({name, doubleOf(row, i)});
            break;
        case Rule::Boolean:
            // Any non-zero value is written as true.
            record.append({name, row.integer(i) != 0});
            break;
        case Rule::Integer:
            record.append({name, row.integer(i)});
            break;
        }
    }
    // A failure is the destination's error, e.g. a constraint the destination's table enforces.
    if (!m_dst.InsertRecord(QStringLiteral("Item"), record))
        return failDestination();
    ++m_result.items.inserted;
    return true;
}

// ---- Scan ----

// A page's file bytes, read from the source only when they are written.
std::optional<QVariant> Runner::sourceImage(qint64 rowid)
{
    // Looked up by rowid, the key the Scan walk is in.
    const auto set = m_src.SQLSelect(QStringLiteral("SELECT Image FROM Scan WHERE rowid=?"), {rowid});
    // A failed read is recorded as the source's error and shown as no value.
    if (!set) {
        failSource();
        return std::nullopt;
    }
    // A row gone from the source gives a NULL Image.
    return set->RowCount() > 0 ? set->value(0) : QVariant();
}

// Pages by rowid: ItemID, Page, Preview, Typ and FileName decide whether a row is written, and a
// written row also gets its bytes from sourceImage.
bool Runner::pages()
{
    // Paired by rowid, so a page keeps its row number in both files.
    KeyCursor destination(m_dst, QStringLiteral("Scan"), QStringLiteral("rowid"), kPageColumns);
    std::vector<qint64> keys;
    const bool copied = walkSource(
        QStringLiteral("SELECT %1 FROM Scan ORDER BY rowid").arg(kPageColumns), QStringLiteral("Scan"),
        QStringLiteral("rowid"), true, keys, [&](const RecordSet &row, qint64 key) {
            const KeyCursor::Seek seek = destination.seek(key);
            if (!handleSeek(destination, seek))
                return false;
            // ItemID, Page, Preview, Typ and FileName decide; the file's bytes do not.
            if (seek == KeyCursor::Seek::Found && sameColumns(row, destination.row(), 1, 5))
                return true;
            // Fetched only after the row is known to need writing.
            const auto image = sourceImage(key);
            if (!image)
                return false;
            if (seek == KeyCursor::Seek::Found) {
                // ItemID and Page are written as integers, Preview as stored, Typ and FileName as
                // text that is never NULL.
                if (!m_dst.SQLExecute(QStringLiteral("UPDATE Scan SET ItemID=?,Page=?,Preview=?,Typ=?,FileName=?,"
                                                     "Image=? WHERE rowid=?"),
                                      {row.integer(1), row.integer(2), row.value(3), textOf(row, 4), textOf(row, 5),
                                       *image, key}))
                    return failDestination();
                ++m_result.pages.rewritten;
                return true;
            }
            // The rowid is given, so later runs pair this row with its source again.
            if (!m_dst.InsertRecord(QStringLiteral("Scan"), {{QStringLiteral("rowid"), key},
                                                             {QStringLiteral("ItemID"), row.integer(1)},
                                                             {QStringLiteral("Page"), row.integer(2)},
                                                             {QStringLiteral("Preview"), row.value(3)},
                                                             {QStringLiteral("Typ"), textOf(row, 4)},
                                                             {QStringLiteral("FileName"), textOf(row, 5)},
                                                             {QStringLiteral("Image"), *image}}))
                return failDestination();
            ++m_result.pages.inserted;
            return true;
        });
    // Pages advance the progress in both the walk and the delete pass.
    return copied && deletePass(QStringLiteral("Scan"), QStringLiteral("rowid"), m_result.pages, true, keys);
}

// ---- DocIndex ----

bool Runner::texts()
{
    // Texts by rowid: ItemID and OCR decide whether a row is written.
    KeyCursor destination(m_dst, QStringLiteral("DocIndex"), QStringLiteral("rowid"), kTextColumns);
    std::vector<qint64> keys;
    const bool copied = walkSource(
        QStringLiteral("SELECT %1 FROM DocIndex ORDER BY rowid").arg(kTextColumns), QStringLiteral("DocIndex"),
        QStringLiteral("rowid"), false, keys, [&](const RecordSet &row, qint64 key) {
            const KeyCursor::Seek seek = destination.seek(key);
            if (!handleSeek(destination, seek))
                return false;
            if (seek == KeyCursor::Seek::Found) {
                if (sameColumns(row, destination.row(), 1, 2))
                    return true;
                // ItemID given as text: the column's integer type stores the digits as a number.
                if (!m_dst.SQLExecute(QStringLiteral("UPDATE DocIndex SET ItemID=?,OCR=? WHERE rowid=?"),
                                      {textOf(row, 1), textOf(row, 2), key}))
                    return failDestination();
                ++m_result.texts.rewritten;
                return true;
            }
            // An inserted row binds ItemID as an integer and keeps the source's rowid.
            if (!m_dst.InsertRecord(QStringLiteral("DocIndex"), {{QStringLiteral("rowid"), key},
                                                                 {QStringLiteral("ItemID"), row.integer(1)},
                                                                 {QStringLiteral("OCR"), textOf(row, 2)}}))
                return failDestination();
            ++m_result.texts.inserted;
            return true;
        });
    // No progress steps in this delete pass either.
    return copied && deletePass(QStringLiteral("DocIndex"), QStringLiteral("rowid"), m_result.texts, false, keys);
}

// ---- Book ----

bool Runner::folders()
{
    // ID is no key in this table: a folder is paired with the first row of its ID.
    const auto source = m_src.SQLSelect(QStringLiteral("SELECT ID,Name,Typ,Option,Total FROM Book"));
    // All source folders come in one result; each one is then looked up in the destination by ID.
    if (!source)
        return failSource();
    // Each folder is a step only for a cancel, not for the progress counter.
    for (source->MoveFirst(); !source->atEnd(); source->MoveNext()) {
        if (!step(false))
            return false;
        // An ID that is not an integer ends the run like a bad key elsewhere.
        const auto id = integerKey(source->value(0));
        if (!id)
            return fail(badKey(QStringLiteral("Book"), QStringLiteral("ID"), source->value(0)));
        // Only the destination's first row with this ID is touched; further rows with the same ID
        // stay as they are.
        const auto found = m_dst.SQLSelect(QStringLiteral("SELECT rowid FROM Book WHERE ID=? LIMIT 1"), {*id});
        if (!found)
            return failDestination();
        const QVariant name = textOf(*source, 1);
        const QVariant typ = textOf(*source, 2);
        // Option is written as an integer and Total as a boolean, any non-zero value true.
        const qint64 option = source->integer(3);
        const bool total = source->integer(4) != 0;
        // Folders are always rewritten when found, even when unchanged, so folders.rewritten
        // counts every matched folder.
        if (found->RowCount() > 0) {
            if (!m_dst.SQLExecute(QStringLiteral("UPDATE Book SET Name=?,Typ=?,Option=?,Total=? WHERE rowid=?"),
                                  {name, typ, option, total, found->value(0)}))
                return failDestination();
            ++m_result.folders.rewritten;
        } else {
            // The new row's rowid is left to the destination; folders have no delete pass, so
            // folders only in the destination stay.
            if (!m_dst.InsertRecord(QStringLiteral("Book"), {{QStringLiteral("ID"), *id},
                                                             {QStringLiteral("Name"), name},
                                                             {QStringLiteral("Typ"), typ},
                                                             {QStringLiteral("Option"), option},
                                                             {QStringLiteral("Total"), total}}))
                return failDestination();
            ++m_result.folders.inserted;
        }
    }
    // Every source folder is now in the destination, by its ID.
    return true;
}

// ---- Config ----

bool Runner::stamp()
{
    // The same query reads the stamp from both files.
    const QString query = QStringLiteral("SELECT rowid,Value FROM Config where Name='DBLastChange'");
    const auto source = m_src.SQLSelect(query);
    if (!source)
        return failSource();
    // A source with no stamp or an empty one leaves the destination's as it is and stampCopied
    // false.
    if (source->RowCount() == 0 || source->text(1).isEmpty())
        return true;
    const QString value = source->text(1);
    // Looked up in the destination only once the source has a stamp to copy.
    const auto destination = m_dst.SQLSelect(query);
    if (!destination)
        return failDestination();
    // A row with an empty value stays beside the new one.
    const bool ok = destination->RowCount() > 0 && !destination->text(1).isEmpty()
                        ? m_dst.SQLExecute(QStringLiteral("UPDATE Config SET Value=? WHERE rowid=?"),
                                           {value, destination->value(0)})
                        : m_dst.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                                                                        {QStringLiteral("Value"), value}});
    // Either write failing is the destination's error.
    if (!ok)
        return failDestination();
    // Tells the caller the destination now carries the source's stamp.
    m_result.stampCopied = true;
    return true;
}

} // namespace

::Result<Counts> run(Database &source, Database &destination, const Options &options)
{
    // Either file failing to open ends the run before anything is written.
    if (!source.Connect())
        return runError(source);
    if (!destination.Connect())
        return runError(destination);
    // A destination with an open transaction is refused, so the run's savepoint never nests inside
    // changes the user has not saved.
    if (destination.inTransaction())
        return Error(QStringLiteral("The destination holds changes that are not saved yet"));
    // Everything the passes write goes inside this savepoint, so a failure can undo it all.
    ScopedSavepoint transaction(destination, QStringLiteral("sync"));
    if (!transaction.begun())
        return runError(destination);
    Counts counts;
    Runner runner(source, destination, options, counts);
    // The passes run in order and && stops at the first that fails; the rollback then undoes all
    // earlier passes too.
    if (!(runner.items() && runner.pages() && runner.texts() && runner.folders() && runner.stamp())) {
        transaction.rollback();
        return runner.error();
    }
    // The error is read before the rollback, so the rollback's own outcome cannot replace it.
    if (!transaction.release()) {
        const Error error = runError(destination);
        transaction.rollback();
        return error;
    }
    // A released savepoint's changes still go through commitRun; its failure is returned as it is.
    const ::Result<void> committed = commitRun(destination);
    if (!committed)
        return committed.error();
    // The per-table counts of what was inserted, rewritten and deleted.
    return counts;
}

::Result<Counts> run(const QString &sourceFile, const QString &destinationFile, const Options &options)
{
    // canonicalFilePath is empty for a file that does not exist, so the same-file check applies
    // only to an existing source.
    const QString a = QFileInfo(sourceFile).canonicalFilePath();
    if (!a.isEmpty() && a == QFileInfo(destinationFile).canonicalFilePath())
        return Error(QStringLiteral("The source and the destination are the same file"));
    Database source(sourceFile);
    // Only the destination is opened for writing.
    source.setReadOnly(true);
    Database destination(destinationFile);
    // A cancel (a quit) stops a statement and a wait for the destination's
    // lock at once: the quit does not wait for another program.
    source.setCancel(options.cancel);
    destination.setCancel(options.cancel);
    // The same-file check is done here; the Database overload does not repeat it.
    return run(source, destination, options);
}

} // namespace SyncRun
