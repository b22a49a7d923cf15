#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "archive/databaserecord.h"

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;
struct sqlite3_value;


// A fully read result of a SELECT. Rows are copied out when the query runs, so
// the statement is finalised at once and no lock is held while it is read.
// NULL reads as "" through text() and as 0 through integer()/real()/boolean().
// The row handed to a Database::SQLSelectEach callback reads its columns
// straight from the running statement; a copy of it keeps the values.
class RecordSet
{
public:
    RecordSet() = default;
    RecordSet(const RecordSet &other);
    RecordSet &operator=(const RecordSet &other);

    int FieldCount() const { return static_cast<int>(m_names.size()); }
    QString FieldName(int column) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    bool atEnd() const { return m_current >= RowCount(); }
    void MoveFirst() { m_current = 0; }
    void MoveNext() { if (m_current < RowCount()) ++m_current; }
    int position() const { return m_current; }

    // Column by name (case-insensitive) or position, in the current row.
    int columnIndex(const QString &name) const;
    QVariant value(const QString &name) const;
    QVariant value(int column) const;
    bool isNull(const QString &name) const;
    QString text(const QString &name) const;
    QString text(int column) const;
    qint64 integer(const QString &name) const;
    qint64 integer(int column) const;
    double real(const QString &name) const;
    bool boolean(const QString &name) const;
    QByteArray blob(const QString &name) const;
    // The stored UTF-8 bytes of a text column of a streamed row, without a
    // copy; a null view for any other row or type (then read text()).
    QByteArrayView textBytes(int column) const;
    // A number (integer or real) of a streamed row, as a double, into
    // `value`; false for any other row or type (then read value()).
    bool number(int column, double &value) const;
    // What a column of a streamed row holds, as SQLite orders values: for
    // keeping a sort key SQLite computed. Null for any other row.
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind(int column) const;
    // The stored bytes of a text (UTF-8) or blob column of a streamed row,
    // without a copy; a null view for any other row or type.
    QByteArrayView storedBytes(int column) const;

    // Editing the current row (only for sets made by Database::SQLSelectEditable):
    // setField() changes a value, Database::Update() stores the changed ones.
    bool editable() const { return !m_table.isEmpty(); }
    void setField(const QString &name, const QVariant &value);

private:
    friend class Database;
    QStringList m_names;
    QVector<QVector<QVariant>> m_rows;
    int m_current = 0;
    QString m_table;             // set for editable sets
    QVector<QString> m_changed;  // fields changed in the current row
    QVarLengthArray<sqlite3_value *, 32> m_live; // the columns of a streamed row; empty otherwise
};

// The connection to one archive file over the SQLite C API.
//
// A transaction begins by itself with the first change after a commit or
// rollback; a change becomes durable only at the next Commit(). Every call is
// serialised by one (recursive) mutex so that the index thread and the main
// thread never run a statement at the same moment. Values reach SQL only as
// bound parameters (`?`).
//
// Rollback journal: readers and writers of other connections share the file
// by locks, waited for up to 5 s. A transaction takes the write lock when it
// begins (BEGIN IMMEDIATE), so two writers queue instead of one failing at
// once on a lock it cannot wait for. A connection that waits for a lock makes
// that known (writersWaiting()); the interruptible reader connections of the
// worker threads then stop their statement, so no long read holds up a save.
class Database
{
public:
    Database() = default;
    explicit Database(const QString &file) : m_file(file) {}
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString DatabaseFile() const { return m_file; }
    void setDatabaseFile(const QString &file);

    // Opened read-only on the next connect (searching other archive files).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A read-only connection that maps the file (at once when connected,
    // else from its next connect): its pages are read in place from the
    // system's cache, shared with the other mapped connections, not copied
    // into its own page cache. For readers of the same rows side by side
    // (the list's); a pass over every page would count the whole file in
    // the process's resident size.
    void setMapped(bool mapped);
    // Whether the statements from now on (also those of connecting) go to
    // the statement observer, when one was set at connecting: a read of the
    // connection's own, not asked for by its user, is kept out of what the
    // observer records.
    void setObserved(bool observed);
    // Changes whenever another connection committed a change to the file
    // (PRAGMA data_version, kept from the observer); -1 when not connected.
    qint64 dataVersion();

    // A reader connection of a worker thread, from the next connect on: its
    // statement stops (fails as interrupted) once `*cancel` is true or while
    // any connection waits for a lock (writersWaiting()). Such a connection
    // never counts as waiting itself.
    void setInterruptible(const std::atomic<bool> *cancel);
    // A long read of its own (the page check): from the next connect on, its
    // statement stops once `*cancel` is true, and only then.
    void setCancel(const std::atomic<bool> *cancel);
    // Stops at once the statements under way of the connections whose flag
    // is `cancel` (set just before): also amid one step of a statement where
    // SQLite asks no progress handler (the page check's walk over the whole
    // file, a count of a whole table). Safe on any thread; Worker::cancel
    // calls it for its jobs.
    static void interrupt(const std::atomic<bool> *cancel);
    // The connection of the work the file's writes are held for (an upgrade
    // at its opening): OpeningCheck::holdWrites does not refuse its writes.
    void setHoldsWrites(bool holds) { m_holdsWrites = holds; }
    // A statement was stopped that way since the last clearInterrupted().
    bool wasInterrupted() const { return m_interrupted; }
    void clearInterrupted() { m_interrupted = false; }
    // Connected, but only for reading: asked so, or the system lets the
    // file be read and not written (SQLite then falls back to reading).
    bool readsOnly() const;
    // Some connection of this process waits for a lock on its file.
    static bool writersWaiting();
    // Some interruptible connection is running a statement.
    static bool readersBusy();

    // Creates a new, empty database file (refused when the file exists) and connects.
    bool CreateDatabaseFile();
    // Connects to an existing file; succeeds at once on an open connection.
    // A missing file or one that is not an SQLite database is refused.
    bool Connect();
    bool isConnected() const { return m_db != nullptr; }
    // Closes the connection; pending changes are rolled back by SQLite.
    void Close();

    // Runs a query and copies its rows out; nullptr when it fails (see Error()).
    std::unique_ptr<RecordSet> SQLSelect(const QString &sql, const QVariantList &params = {});
    // Streams the rows of a query, one call of `row` per row, for results too
    // large to copy (page bytes). `row` returns false to stop early.
    bool SQLSelectEach(const QString &sql, const QVariantList &params,
                       const std::function<bool(const RecordSet &row)> &row);
    // The first column of every row as whole numbers (a list of IDs), appended
    // to `values` in one pass over the rows, no call per row.
    bool SQLSelectIntegers(const QString &sql, const QVariantList &params, QVector<qint64> &values);
    // Rows of `table` matching `where` (may be empty) whose current row can be
    // edited with RecordSet::setField and stored with Update(). `columns`
    // (quoted names joined by ",") leaves the others unread and unwritten.
    std::unique_ptr<RecordSet> SQLSelectEditable(const QString &table, const QString &where = {},
                                                 const QVariantList &params = {},
                                                 const QString &columns = QStringLiteral("*"));
    bool Update(RecordSet &set);

    // The first `maxBytes` bytes of a text or blob value, read in place
    // (SQLite's incremental reading), so a value of hundreds of megabytes is
    // neither loaded by SQLite nor copied here; its whole size in bytes goes
    // to `*totalBytes`. The bytes of a text are its UTF-8 only in a UTF-8
    // file. Nothing (the error set) when the value cannot be read so: no such
    // row or column, NULL or a number.
    std::optional<QByteArray> valueStart(const QString &table, const QString &column, qint64 rowid, qint64 maxBytes,
                                         qint64 *totalBytes = nullptr);
    // Every byte of a text or blob value, read in place a piece of at most
    // ValuePieceBytes at a time and handed to `piece` in order, so a page of
    // a hundred megabytes is never held whole; its whole size goes to
    // `*totalBytes` before the first piece (a value of 0 bytes gives none).
    // False, the error set, when the value cannot be read so (as for
    // valueStart) or a read fails; an interruptible connection stops between
    // two pieces where its statement would (wasInterrupted()). False without
    // an error when `piece` gave up.
    static constexpr qint64 ValuePieceBytes = qint64(1) << 20;
    bool readValue(const QString &table, const QString &column, qint64 rowid,
                   const std::function<bool(QByteArrayView piece)> &piece, qint64 *totalBytes = nullptr);
    // The file's text encoding is UTF-8 (PRAGMA encoding).
    bool textIsUtf8();
    // How the main database's `table` declares `column`: its collation and
    // whether it is the table's AUTOINCREMENT key (so every value is an
    // integer, never NULL). Nothing when there is no such column or table.
    struct ColumnDeclaration
    {
        QString collation;
        bool autoIncrement = false;
    };
    std::optional<ColumnDeclaration> columnDeclaration(const QString &table, const QString &column);

    bool SQLExecute(const QString &sql, const QVariantList &params = {});
    bool InsertRecord(const QString &table, const DatabaseRecord &record);

    bool Commit();
    bool Rollback();
    bool inTransaction() const;

    // A named savepoint inside the current transaction (one is begun first
    // when none is open, so releasing never commits by itself).
    bool Savepoint(const QString &name);
    bool ReleaseSavepoint(const QString &name);
    bool RollbackToSavepoint(const QString &name);

    bool Error() const { return m_errorCode != 0; }
    QString ErrorMessage() const { return m_errorMessage; }
    int ErrorCode() const { return m_errorCode; }
    // SQLite's extended code of the same failure, which tells the kinds of
    // one code apart (275 a CHECK constraint, 2067 a UNIQUE one, 1299 NOT
    // NULL); the code itself for an error of this class's own.
    int ExtendedErrorCode() const { return m_extendedCode; }
    qint64 LastRowID() const;
    int ChangedRows() const;

    // The largest text or blob, in bytes, the connection stores (SQLite's
    // length limit); -1 when not connected.
    qint64 lengthLimit() const;

    // Statements compiled on this connection so far: those prepared because
    // no kept one had their text, and those SQLite prepared again inside a
    // step (a schema change). A query run again with other values compiles
    // nothing.
    qint64 compilations() const;

    // Names of the columns of a table, in order; empty when it does not exist.
    QStringList FieldSchema(const QString &table);
    bool TableExists(const QString &table);

    // Held by callers that must run several statements with no other thread in between.
    std::recursive_mutex &mutex() const { return m_mutex; }

    // A table, column or savepoint name as SQL reads it, in double quotes:
    //   Item -> "Item"   My "Table" -> "My ""Table"""   "" -> ""
    static QString quoteIdentifier(const QString &name);

    // True when `path` starts with the SQLite header (an empty file counts too).
    static bool looksLikeSQLite(const QString &path);

    // Both observers may be set from any thread while connections call them
    // on theirs; a call under way keeps the observer it began with.
    // For measuring (the benchmarks replay what the application ran) and
    // for tests that look or act at a chosen statement: every connection
    // opened afterwards reports the text of each statement it starts, bound
    // values written in, on its own thread. An empty function stops it.
    static void setStatementObserver(std::function<void(const QString &sql)> observer);
    // As above, once each statement ended: the time from its first step to
    // its end, row callbacks included, by the steady clock.
    static void setStatementTimeObserver(std::function<void(const QString &sql, qint64 nanoseconds)> observer);

private:
    // With `integers`, the first column of each row goes there and onRow is not called.
    bool prepareAndRun(const QString &sql, const QVariantList &params,
                       const std::function<bool(void *stmt)> &onRow, bool *wrote = nullptr,
                       QVector<qint64> *integers = nullptr);
    // A query kept from an earlier run with the text `utf8`, taken out of
    // the cache while it runs (a row callback may run the same text again);
    // null when none is kept.
    sqlite3_stmt *takeKept(const QByteArray &utf8);
    // Resets `stmt` and keeps it for its next run when it is a query that
    // ended well; finalises it otherwise.
    void keepOrFinalize(QByteArray utf8, sqlite3_stmt *stmt, bool ended);
    void finalizeKept();
    bool beginIfNeeded();
    // True, with the error set, while the page check of the file holds its
    // writes (OpeningCheck::holdWrites) or the file was found damaged while
    // open (OpeningCheck::markDamaged: SQLite's code of a damaged file).
    bool refuseHeldWrite();
    // False, with the error set, when there is no open connection.
    bool requireConnection();
    // The value at `rowid` opened for reading; null, with the error set,
    // when it cannot be.
    sqlite3_blob *openValue(const QString &table, const QString &column, qint64 rowid);
    void reportStatements(bool report);
    bool endTransaction(const QString &statement);
    void setError(int code, const QString &message);
    void clearError() { m_errorCode = 0; m_extendedCode = 0; m_errorMessage.clear(); }
    bool open(int flags);
    static int onBusy(void *self, int attempt);
    static int onProgress(void *self);
    // The connection's cancel is set, or, for an interruptible one, some
    // connection waits for a lock: its read stops.
    bool stopAsked() const;
    // Ends the connection's notice that it waits for a lock (after each call).
    void endWait();
    struct WaitScope
    {
        Database *db;
        ~WaitScope() { db->endWait(); }
    };
    // Counts a statement of an interruptible connection in readersBusy().
    struct ReadScope
    {
        explicit ReadScope(bool counted);
        ~ReadScope();
        bool counted;
    };

    QString m_file;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
    bool m_mapped = false;
    // The statement observer was set when it connected; its statements are
    // kept from it for now.
    bool m_observable = false;
    bool m_quiet = false;
    const std::atomic<bool> *m_cancel = nullptr;
    bool m_interruptible = false;
    bool m_interrupted = false;
    bool m_waiting = false;           // counted in writersWaiting()
    // Lists the connection under its cancel flag for interrupt(), or takes it off.
    void listCancel();
    bool m_holdsWrites = false;       // not refused by OpeningCheck::holdWrites
    qint64 m_waitStartedMs = 0;
    int m_errorCode = 0;
    int m_extendedCode = 0;
    QString m_errorMessage;
    // The queries run lately, compiled once: the list reads the same few
    // statements over and over (each batch, each keystroke) with other
    // values bound. The newest last.
    struct Kept
    {
        QByteArray sql;
        sqlite3_stmt *stmt = nullptr;
    };
    std::vector<Kept> m_kept;
    qint64 m_compilations = 0;
    mutable std::recursive_mutex m_mutex;
};
