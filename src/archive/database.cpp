#include "archive/database.h"
#include "archive/backup.h"
#include "archive/worker.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "kit/languages.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kBusyTimeoutMs = 5000;
// Virtual machine steps between two checks of an interruptible connection.
constexpr int kProgressSteps = 1000;
// Queries kept compiled per connection (the list's and the counts' few).
constexpr size_t kKeptStatements = 16;
// Beyond any archive; SQLite maps at most its own limit (2 GB by default).
constexpr const char *kReaderMap = "PRAGMA mmap_size=1099511627776";
constexpr const char *kReaderUnmap = "PRAGMA mmap_size=0";

// SQLite counts every allocation of every connection under one process-wide
// lock unless told otherwise; nothing here reads those counts, and the
// list's readers, side by side, would wait on each other for it. Set before
// anything opens a connection: at load.
[[maybe_unused]] const bool g_noMemoryCounts = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// Connections that wait for a lock right now, and statements of
// interruptible connections under way.
std::atomic<int> g_waiting{0};
std::atomic<int> g_reading{0};

// The open connections that have a cancel flag, with it, for interrupt().
std::mutex g_cancellableMutex;
QHash<const void *, std::pair<const std::atomic<bool> *, sqlite3 *>> g_cancellable;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QVariant columnValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    case SQLITE_BLOB: {
        const void *data = sqlite3_value_blob(value);
        return QByteArray(static_cast<const char *>(data), sqlite3_value_bytes(value));
    }
    default:
        return QVariant();
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column) { return columnValue(sqlite3_column_value(stmt, column)); }

int bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        // Bound in place: a page of a hundred megabytes is not copied once
        // more. The caller's value holds the bytes until the statement's
        // bindings are cleared, at the end of its run.
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_STATIC);
    }
    case QMetaType::QDate:
        return sqlite3_bind_text(stmt, index, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(),
                                 -1, SQLITE_TRANSIENT);
    case QMetaType::QDateTime:
        return sqlite3_bind_text(stmt, index,
                                 v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                                 -1, SQLITE_TRANSIENT);
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// A process-wide observer, set from any thread while connections call it
// on theirs. A call works on a snapshot that stays alive until it returns,
// however the observer is replaced meanwhile; with none set, a caller pays
// one atomic load.
template <typename Function>
class Observer
{
public:
    void set(Function function)
    {
        if (!function) {
            m_set.store(false, std::memory_order_release);
            m_function.store(nullptr);
            return;
        }
        m_function.store(std::make_shared<const Function>(std::move(function)));
        m_set.store(true, std::memory_order_release);
    }
    bool isSet() const { return m_set.load(std::memory_order_acquire); }
    // The observer as it stands; null when there is none.
    std::shared_ptr<const Function> snapshot() const { return isSet() ? m_function.load() : nullptr; }

private:
    std::atomic<bool> m_set{false};
    std::atomic<std::shared_ptr<const Function>> m_function;
};

Observer<std::function<void(const QString &)>> &statementObserver()
{
    static Observer<std::function<void(const QString &)>> observer;
    return observer;
}

Observer<std::function<void(const QString &, qint64)>> &timeObserver()
{
    static Observer<std::function<void(const QString &, qint64)>> observer;
    return observer;
}

// When each statement under way on this thread took its first step, for
// the time observer: SQLite's own profile counts whole milliseconds only.
thread_local std::vector<std::pair<void *, std::chrono::steady_clock::time_point>> t_started;

int reportStatement(unsigned type, void *, void *statement, void *detail)
{
    if (type == SQLITE_TRACE_STMT) {
        // A trigger's program reports again under the same statement, its
        // text starting with "--"; any other report is a new run, whatever
        // an earlier run at the same address left unended.
        const char *text = static_cast<const char *>(detail);
        if (timeObserver().isSet() && !(text && text[0] == '-' && text[1] == '-')) {
            const auto now = std::chrono::steady_clock::now();
            const auto known = std::find_if(t_started.begin(), t_started.end(),
                                            [&](const auto &s) { return s.first == statement; });
            if (known != t_started.end())
                known->second = now;
            else
                t_started.emplace_back(statement, now);
        }
        if (const auto observer = statementObserver().snapshot()) {
            char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
            if (sql)
                (*observer)(QString::fromUtf8(sql));
            sqlite3_free(sql);
        }
    } else if (type == SQLITE_TRACE_PROFILE) {
        qint64 nanoseconds = qint64(*static_cast<sqlite3_int64 *>(detail));
        const auto started
            = std::find_if(t_started.begin(), t_started.end(), [&](const auto &s) { return s.first == statement; });
        if (started != t_started.end()) {
            nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now()
                                                                                - started->second)
                              .count();
            t_started.erase(started);
        }
        if (const auto observer = timeObserver().snapshot()) {
            char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
            if (sql)
                (*observer)(QString::fromUtf8(sql), nanoseconds);
            sqlite3_free(sql);
        }
    }
    return 0;
}

constexpr unsigned kTraced = SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE;

bool isVacuum(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("VACUUM"), Qt::CaseInsensitive);
}

} // namespace

// ---- RecordSet ----

QString RecordSet::FieldName(int column) const
{
    return column >= 0 && column < m_names.size() ? m_names.at(column) : QString();
}

int RecordSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

RecordSet::RecordSet(const RecordSet &other)
    : m_names(other.m_names), m_rows(other.m_rows), m_current(other.m_current), m_table(other.m_table),
      m_changed(other.m_changed)
{
    if (!other.m_live.isEmpty()) {
        QVector<QVariant> row(m_names.size());
        for (int i = 0; i < m_names.size(); ++i)
            row[i] = columnValue(other.m_live[i]);
        m_rows = {row};
        m_current = 0;
    }
}

RecordSet &RecordSet::operator=(const RecordSet &other)
{
    if (this != &other) {
        RecordSet copy(other);
        m_names = std::move(copy.m_names);
        m_rows = std::move(copy.m_rows);
        m_current = copy.m_current;
        m_table = std::move(copy.m_table);
        m_changed = std::move(copy.m_changed);
        m_live.clear();
    }
    return *this;
}

QVariant RecordSet::value(int column) const
{
    if (column < 0 || column >= m_names.size())
        return QVariant();
    if (!m_live.isEmpty())
        return columnValue(m_live[column]);
    if (m_current < 0 || m_current >= m_rows.size())
        return QVariant();
    return m_rows.at(m_current).at(column);
}

QVariant RecordSet::value(const QString &name) const { return value(columnIndex(name)); }
bool RecordSet::isNull(const QString &name) const { return value(name).isNull(); }

QString RecordSet::text(int column) const
{
    // The common case of a streamed row, without a QVariant in between.
    if (column >= 0 && column < m_live.size() && sqlite3_value_type(m_live[column]) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(m_live[column])),
                                 sqlite3_value_bytes(m_live[column]));
    const QVariant v = value(column);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::Double) {
        // Whole doubles read as "12", others with their shortest exact form.
        return QString::number(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

QString RecordSet::text(const QString &name) const { return text(columnIndex(name)); }

qint64 RecordSet::integer(int column) const
{
    if (column >= 0 && column < m_live.size()) {
        switch (sqlite3_value_type(m_live[column])) {
        case SQLITE_INTEGER:
            return sqlite3_value_int64(m_live[column]);
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
    }
    const QVariant v = value(column);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        // Old archives stored booleans as words.
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        return static_cast<qint64>(s.toDouble());
    }
    if (v.typeId() == QMetaType::Double)
        return static_cast<qint64>(v.toDouble());
    return v.toLongLong();
}

qint64 RecordSet::integer(const QString &name) const { return integer(columnIndex(name)); }

double RecordSet::real(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool RecordSet::boolean(const QString &name) const { return integer(name) != 0; }

QByteArray RecordSet::blob(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void RecordSet::setField(const QString &name, const QVariant &newValue)
{
    const int column = columnIndex(name);
    if (!editable() || column < 0 || m_current < 0 || m_current >= m_rows.size())
        return;
    m_rows[m_current][column] = newValue;
    if (!m_changed.contains(m_names.at(column)))
        m_changed.append(m_names.at(column));
}

QByteArrayView RecordSet::textBytes(int column) const
{
    if (column < 0 || column >= m_live.size() || sqlite3_value_type(m_live[column]) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(m_live[column]));
    return QByteArrayView(text, sqlite3_value_bytes(m_live[column]));
}

bool RecordSet::number(int column, double &value) const
{
    if (column < 0 || column >= m_live.size())
        return false;
    switch (sqlite3_value_type(m_live[column])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        value = sqlite3_value_double(m_live[column]);
        return true;
    default:
        return false;
    }
}

RecordSet::Kind RecordSet::kind(int column) const
{
    if (column < 0 || column >= m_live.size())
        return Kind::Null;
    switch (sqlite3_value_type(m_live[column])) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

QByteArrayView RecordSet::storedBytes(int column) const
{
    if (column < 0 || column >= m_live.size())
        return {};
    switch (sqlite3_value_type(m_live[column])) {
    case SQLITE_TEXT:
        return textBytes(column);
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_value_blob(m_live[column]));
        return QByteArrayView(bytes, sqlite3_value_bytes(m_live[column]));
    }
    default:
        return {};
    }
}

// ---- Database ----

Database::~Database() { Close(); }

void Database::setDatabaseFile(const QString &file)
{
    std::lock_guard lock(m_mutex);
    if (file != m_file)
        Close();
    m_file = file;
}

bool Database::looksLikeSQLite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() == 0)
        return true;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

void Database::setStatementObserver(std::function<void(const QString &sql)> observer)
{
    statementObserver().set(std::move(observer));
}

void Database::setStatementTimeObserver(std::function<void(const QString &sql, qint64 nanoseconds)> observer)
{
    timeObserver().set(std::move(observer));
}

bool Database::writersWaiting() { return g_waiting.load(std::memory_order_relaxed) > 0; }

bool Database::readersBusy() { return g_reading.load(std::memory_order_relaxed) > 0; }

Database::ReadScope::ReadScope(bool counted) : counted(counted)
{
    if (counted)
        g_reading.fetch_add(1);
}

Database::ReadScope::~ReadScope()
{
    if (counted)
        g_reading.fetch_sub(1);
}

void Database::setInterruptible(const std::atomic<bool> *cancel)
{
    std::lock_guard lock(m_mutex);
    m_cancel = cancel;
    m_interruptible = true;
    listCancel();
}

void Database::setCancel(const std::atomic<bool> *cancel)
{
    std::lock_guard lock(m_mutex);
    m_cancel = cancel;
    listCancel();
}

void Database::listCancel()
{
    std::lock_guard lock(g_cancellableMutex);
    if (m_db && m_cancel)
        g_cancellable.insert(this, {m_cancel, m_db});
    else
        g_cancellable.remove(this);
}

void Database::interrupt(const std::atomic<bool> *cancel)
{
    std::lock_guard lock(g_cancellableMutex);
    for (const auto &[flag, handle] : std::as_const(g_cancellable)) {
        if (flag == cancel)
            sqlite3_interrupt(handle);
    }
}

int Database::onBusy(void *self, int attempt)
{
    auto *db = static_cast<Database *>(self);
    const qint64 now = steadyMs();
    if (attempt == 0) {
        db->m_waitStartedMs = now;
        if (!db->m_interruptible && !db->m_waiting) {
            db->m_waiting = true;
            g_waiting.fetch_add(1);
        }
    }
    // A cancelled reader stops waiting: its thread is being joined.
    if (db->m_cancel && db->m_cancel->load(std::memory_order_relaxed)) {
        db->m_interrupted = true;
        return 0;
    }
    const qint64 left = kBusyTimeoutMs - (now - db->m_waitStartedMs);
    if (left <= 0)
        return 0;
    // Short sleeps: a reader that stops for us lets go within a millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(std::min(attempt + 1, 5), left)));
    return 1;
}

void Database::endWait()
{
    if (m_waiting) {
        m_waiting = false;
        g_waiting.fetch_sub(1);
    }
}

bool Database::stopAsked() const
{
    return (m_cancel && m_cancel->load(std::memory_order_relaxed)) || (m_interruptible && writersWaiting());
}

int Database::onProgress(void *self)
{
    auto *db = static_cast<Database *>(self);
    if (db->stopAsked()) {
        db->m_interrupted = true;
        return 1;
    }
    return 0;
}

QString Database::quoteIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

bool Database::requireConnection()
{
    if (m_db)
        return true;
    setError(SQLITE_MISUSE, QStringLiteral("The database is not connected"));
    return false;
}

void Database::setError(int code, const QString &message)
{
    m_errorCode = code == 0 ? SQLITE_ERROR : code;
    m_errorMessage = message;
    // The connection's last error is this one when its primary code agrees.
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : 0;
    m_extendedCode = (extended & 0xff) == m_errorCode ? extended : m_errorCode;
}

bool Database::open(int flags)
{
    sqlite3 *handle = nullptr;
    // Every use of the handle holds m_mutex, so SQLite's own per-call lock
    // would only be taken twice.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_file).constData(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("Unable to open the database file"));
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_handler(handle, onBusy, this);
    // Before the statement observer: the mapping is no statement of the
    // connection's users. SQLite caps the size at its own limit.
    if (m_mapped && (flags & SQLITE_OPEN_READONLY))
        sqlite3_exec(handle, kReaderMap, nullptr, nullptr, nullptr);
    if (m_interruptible || m_cancel)
        sqlite3_progress_handler(handle, kProgressSteps, onProgress, this);
    m_observable = statementObserver().isSet() || timeObserver().isSet();
    if (m_observable && !m_quiet)
        sqlite3_trace_v2(handle, kTraced, reportStatement, nullptr);
    sqlite3_extended_result_codes(handle, 0);
    // Plans never depend on bound values. Otherwise a LIKE with a bound
    // pattern has SQLite compile its statement again inside the step, for
    // each new value (to see whether the pattern's start could use an
    // index; none of ours can), and a kept statement would never stay valid.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    // An archive is a file from elsewhere: a view, a trigger or a default of
    // its schema calls only functions without side effects or secrets, and
    // no statement may write the schema or the pages around SQLite.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Nor does anything else it carries run on our reads and writes: a
    // trigger is plain SQL (one deleting every page at our first insert),
    // and a view could stand where a table is read. The schema has neither.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    m_db = handle;
    listCancel();
    return true;
}

qint64 Database::lengthLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_db ? sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1) : -1;
}

void Database::setMapped(bool mapped)
{
    std::lock_guard lock(m_mutex);
    m_mapped = mapped;
    if (!m_db || !m_readOnly)
        return;
    // As on connecting, the mapping is no statement of the connection's users.
    reportStatements(false);
    sqlite3_exec(m_db, mapped ? kReaderMap : kReaderUnmap, nullptr, nullptr, nullptr);
    reportStatements(!m_quiet);
}

void Database::setObserved(bool observed)
{
    std::lock_guard lock(m_mutex);
    m_quiet = !observed;
    reportStatements(observed);
}

void Database::reportStatements(bool report)
{
    if (m_db && m_observable)
        sqlite3_trace_v2(m_db, report ? kTraced : 0, report ? reportStatement : nullptr, nullptr);
}

qint64 Database::dataVersion()
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return -1;
    reportStatements(false);
    qint64 version = -1;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    reportStatements(!m_quiet);
    return version;
}

bool Database::CreateDatabaseFile()
{
    std::lock_guard lock(m_mutex);
    clearError();
    Close();
    if (m_file.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No database file"));
        return false;
    }
    if (QFileInfo::exists(m_file)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The file already exists: %1").arg(m_file));
        return false;
    }
    // A new file where a damaged one stood takes writes again.
    OpeningCheck::clearDamaged(m_file);
    return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::readsOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

bool Database::Connect()
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (m_db)
        return true;
    if (m_file.isEmpty() || !QFileInfo(m_file).isFile()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("Unable to open the database file: %1").arg(m_file));
        return false;
    }
    if (!looksLikeSQLite(m_file)) {
        setError(SQLITE_NOTADB, QStringLiteral("file is not a database"));
        return false;
    }
    if (!open(m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE))
        return false;
    // A damaged header passes the magic test; the first real read tells.
    if (!prepareAndRun(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, {})) {
        const int code = m_errorCode;
        const QString message = m_errorMessage;
        Close();
        setError(code, message);
        return false;
    }
    return true;
}

void Database::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_db) {
        finalizeKept();
        sqlite3 *handle = std::exchange(m_db, nullptr);
        listCancel();
        sqlite3_close_v2(handle);
        // A file another program turned to WAL goes back to the rollback
        // journal when the last of our connections leaves it (a reader's
        // could not even remove the log); while others hold it, it stays.
        // The readers closing off their thread go first, so that the
        // connection that can write leaves last.
        if (Backup::usesWal(m_file)) {
            if (!m_readOnly)
                Worker::waitForReleases();
            Backup::leaveWal(m_file, 0);
        }
    }
}

bool Database::inTransaction() const
{
    std::lock_guard lock(m_mutex);
    return m_db && !sqlite3_get_autocommit(m_db);
}

bool Database::refuseHeldWrite()
{
    // A file found damaged while open takes no more writes: SQLite's code of
    // a damaged file says so in the write's message.
    if (OpeningCheck::markedDamaged(m_file)) {
        setError(SQLITE_CORRUPT, QString());
        return true;
    }
    // A read-only archive refuses every connection's writes, an upgrade's too.
    if (OpeningCheck::heldReadOnly(m_file)) {
        setError(QuickCheck::ReadOnlyArchiveCode, Languages::text(QuickCheck::Cons_ReadOnlyArchive));
        return true;
    }
    if (m_holdsWrites || !OpeningCheck::writesHeld(m_file))
        return false;
    setError(QuickCheck::CheckUnderWayCode, Languages::text(QuickCheck::Cons_CheckUnderWay));
    return true;
}

bool Database::beginIfNeeded()
{
    if (!sqlite3_get_autocommit(m_db))
        return true;
    if (refuseHeldWrite())
        return false;
    const WaitScope waitScope{this};
    char *err = nullptr;
    // The write lock at once: a transaction that read first and then found
    // the lock taken could not wait for it (SQLite refuses, to avoid a
    // deadlock) and would fail.
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        setError(rc, QString::fromUtf8(err ? err : sqlite3_errmsg(m_db)));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool Database::prepareAndRun(const QString &sql, const QVariantList &params,
                             const std::function<bool(void *)> &onRow, bool *wrote, QVector<qint64> *integers)
{
    if (!requireConnection())
        return false;
    const WaitScope waitScope{this};
    const ReadScope readScope(m_interruptible);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = takeKept(utf8);
    int rc = SQLITE_OK;
    if (!stmt) {
        rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_finalize(stmt);
            return false;
        }
        if (!stmt) // empty statement
            return true;
        ++m_compilations;
    }
    // Whether the statement ran to its end, or as far as its caller wanted.
    bool ended = false;
    struct Release
    {
        Database *db;
        const QByteArray &sql;
        sqlite3_stmt *stmt;
        const bool &ended;
        ~Release() { db->keepOrFinalize(sql, stmt, ended); }
    } release{this, utf8, stmt, ended};

    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 values, %2 given").arg(expected).arg(params.size()));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        rc = bindValue(stmt, i + 1, params.at(i));
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            return false;
        }
    }
    const bool writes = !sqlite3_stmt_readonly(stmt);
    if (wrote)
        *wrote = writes;
    if (writes && !isVacuum(sql) && !beginIfNeeded())
        return false;
    if (writes && isVacuum(sql) && refuseHeldWrite())
        return false;

    if (integers) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            integers->append(sqlite3_column_int64(stmt, 0));
    } else {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (onRow && !onRow(stmt)) {
                ended = true;
                return true;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        // Stopped by interrupt() rather than by the progress handler.
        if (rc == SQLITE_INTERRUPT && m_cancel && m_cancel->load())
            m_interrupted = true;
        setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    ended = true;
    return true;
}

sqlite3_stmt *Database::takeKept(const QByteArray &utf8)
{
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
        if (kept->sql == utf8) {
            sqlite3_stmt *stmt = kept->stmt;
            m_kept.erase(kept);
            return stmt;
        }
    }
    return nullptr;
}

void Database::keepOrFinalize(QByteArray utf8, sqlite3_stmt *stmt, bool ended)
{
    m_compilations += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 1);
    // Reset at once: a statement stopped early would hold its read lock.
    // The bound values go too (a batch binds its IDs, some kilobytes).
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Only queries: the statements that change data or the connection run
    // once in a while, and a failed one is compiled again next time.
    const bool query = sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0;
    const bool keptAlready = std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.sql == utf8; });
    if (!ended || !query || !m_db || keptAlready) {
        sqlite3_finalize(stmt);
        return;
    }
    if (m_kept.size() >= kKeptStatements) {
        sqlite3_finalize(m_kept.front().stmt);
        m_kept.erase(m_kept.begin());
    }
    m_kept.push_back({std::move(utf8), stmt});
}

void Database::finalizeKept()
{
    for (const Kept &kept : m_kept)
        sqlite3_finalize(kept.stmt);
    m_kept.clear();
}

qint64 Database::compilations() const
{
    std::lock_guard lock(m_mutex);
    return m_compilations;
}

std::unique_ptr<RecordSet> Database::SQLSelect(const QString &sql, const QVariantList &params)
{
    std::lock_guard lock(m_mutex);
    clearError();
    auto set = std::make_unique<RecordSet>();
    bool namesRead = false;
    auto onRow = [&](void *p) {
        auto *stmt = static_cast<sqlite3_stmt *>(p);
        const int n = sqlite3_column_count(stmt);
        if (!namesRead) {
            for (int i = 0; i < n; ++i)
                set->m_names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            namesRead = true;
        }
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(columnValue(stmt, i));
        set->m_rows.append(std::move(row));
        return true;
    };
    if (!prepareAndRun(sql, params, onRow))
        return nullptr;
    if (!namesRead) {
        // No rows: still give the column names.
        const WaitScope waitScope{this};
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = takeKept(utf8);
        if (!stmt && sqlite3_prepare_v2(m_db, utf8.constData(), -1, &stmt, nullptr) == SQLITE_OK && stmt)
            ++m_compilations;
        if (stmt) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                set->m_names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            keepOrFinalize(utf8, stmt, true);
        }
    }
    return set;
}

bool Database::SQLSelectEach(const QString &sql, const QVariantList &params,
                             const std::function<bool(const RecordSet &)> &row)
{
    std::lock_guard lock(m_mutex);
    clearError();
    RecordSet current;
    current.m_rows.resize(1);
    bool namesRead = false;
    auto onRow = [&](void *p) {
        auto *stmt = static_cast<sqlite3_stmt *>(p);
        if (!namesRead) {
            const int n = sqlite3_column_count(stmt);
            for (int i = 0; i < n; ++i)
                current.m_names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            namesRead = true;
        }
        // The row's values, read in place while the statement stays on it
        // (the connection is only used under m_mutex).
        const int n = int(current.m_names.size());
        current.m_live.resize(n);
        for (int i = 0; i < n; ++i)
            current.m_live[i] = sqlite3_column_value(stmt, i);
        current.m_current = 0;
        const bool more = row(current);
        current.m_live.clear();
        return more;
    };
    return prepareAndRun(sql, params, onRow);
}

bool Database::SQLSelectIntegers(const QString &sql, const QVariantList &params, QVector<qint64> &values)
{
    std::lock_guard lock(m_mutex);
    clearError();
    return prepareAndRun(sql, params, {}, nullptr, &values);
}

std::unique_ptr<RecordSet> Database::SQLSelectEditable(const QString &table, const QString &where,
                                                       const QVariantList &params, const QString &columns)
{
    std::lock_guard lock(m_mutex);
    QString sql = QStringLiteral("SELECT rowid AS \"__rowid\", ") + columns + QStringLiteral(" FROM ") + quoteIdentifier(table);
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    auto set = SQLSelect(sql, params);
    if (set)
        set->m_table = table;
    return set;
}

bool Database::Update(RecordSet &set)
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (!set.editable() || set.m_current < 0 || set.m_current >= set.RowCount()) {
        setError(SQLITE_MISUSE, QStringLiteral("No editable row"));
        return false;
    }
    if (set.m_changed.isEmpty())
        return true;
    QStringList assignments;
    QVariantList values;
    for (const QString &name : std::as_const(set.m_changed)) {
        assignments.append(quoteIdentifier(name) + QStringLiteral("=?"));
        values.append(set.value(name));
    }
    values.append(set.value(QStringLiteral("__rowid")));
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdentifier(set.m_table), assignments.join(','));
    const bool ok = prepareAndRun(sql, values, {});
    if (ok)
        set.m_changed.clear();
    return ok;
}

sqlite3_blob *Database::openValue(const QString &table, const QString &column, qint64 rowid)
{
    sqlite3_blob *blob = nullptr;
    const int opened = sqlite3_blob_open(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(), rowid,
                                         0, &blob);
    if (opened == SQLITE_OK)
        return blob;
    setError(opened, QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_blob_close(blob);
    return nullptr;
}

std::optional<QByteArray> Database::valueStart(const QString &table, const QString &column, qint64 rowid,
                                               qint64 maxBytes, qint64 *totalBytes)
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (!requireConnection())
        return std::nullopt;
    sqlite3_blob *blob = openValue(table, column, rowid);
    if (!blob)
        return std::nullopt;
    const qint64 total = sqlite3_blob_bytes(blob);
    if (totalBytes)
        *totalBytes = total;
    QByteArray bytes(qsizetype(std::clamp<qint64>(maxBytes, 0, total)), Qt::Uninitialized);
    const int read = bytes.isEmpty() ? SQLITE_OK : sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (read != SQLITE_OK) {
        setError(read, QString::fromUtf8(sqlite3_errstr(read)));
        return std::nullopt;
    }
    return bytes;
}

bool Database::readValue(const QString &table, const QString &column, qint64 rowid,
                         const std::function<bool(QByteArrayView piece)> &piece, qint64 *totalBytes)
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (!requireConnection())
        return false;
    const WaitScope waitScope{this};
    const ReadScope readScope(m_interruptible);
    sqlite3_blob *blob = openValue(table, column, rowid);
    if (!blob)
        return false;
    // The handle holds the read lock until it closes, however this ends.
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob *)> held(blob, sqlite3_blob_close);
    const int total = sqlite3_blob_bytes(blob);
    if (totalBytes)
        *totalBytes = total;
    QByteArray buffer(qsizetype(std::min<qint64>(total, ValuePieceBytes)), Qt::Uninitialized);
    for (int at = 0; at < total;) {
        // A save waits for no page copy; a newer job stops an older one.
        if (stopAsked()) {
            m_interrupted = true;
            setError(SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)));
            return false;
        }
        const int size = int(std::min<qint64>(total - at, ValuePieceBytes));
        const int read = sqlite3_blob_read(blob, buffer.data(), size, at);
        if (read != SQLITE_OK) {
            setError(read, QString::fromUtf8(sqlite3_errstr(read)));
            return false;
        }
        if (!piece(QByteArrayView(buffer.constData(), size)))
            return false;
        at += size;
    }
    return true;
}

bool Database::textIsUtf8()
{
    auto set = SQLSelect(QStringLiteral("PRAGMA encoding"));
    return set && !set->atEnd() && set->text(0).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

std::optional<Database::ColumnDeclaration> Database::columnDeclaration(const QString &table, const QString &column)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return std::nullopt;
    const char *collation = nullptr;
    int autoIncrement = 0;
    if (sqlite3_table_column_metadata(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(), nullptr,
                                      &collation, nullptr, nullptr, &autoIncrement)
        != SQLITE_OK)
        return std::nullopt;
    return ColumnDeclaration{QString::fromUtf8(collation ? collation : "BINARY"), autoIncrement != 0};
}

bool Database::SQLExecute(const QString &sql, const QVariantList &params)
{
    std::lock_guard lock(m_mutex);
    clearError();
    return prepareAndRun(sql, params, {});
}

bool Database::InsertRecord(const QString &table, const DatabaseRecord &record)
{
    std::lock_guard lock(m_mutex);
    clearError();
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const auto &[name, v] : record) {
        columns.append(quoteIdentifier(name));
        marks.append(QStringLiteral("?"));
        values.append(v);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(table), columns.join(','), marks.join(','));
    return prepareAndRun(sql, values, {});
}

bool Database::endTransaction(const QString &statement)
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (!requireConnection())
        return false;
    if (sqlite3_get_autocommit(m_db))
        return true;
    return prepareAndRun(statement, {}, {});
}

bool Database::Commit() { return endTransaction(QStringLiteral("COMMIT")); }

bool Database::Rollback() { return endTransaction(QStringLiteral("ROLLBACK")); }

bool Database::Savepoint(const QString &name)
{
    std::lock_guard lock(m_mutex);
    clearError();
    if (!requireConnection() || !beginIfNeeded())
        return false;
    return prepareAndRun(QStringLiteral("SAVEPOINT ") + quoteIdentifier(name), {}, {});
}

bool Database::ReleaseSavepoint(const QString &name)
{
    std::lock_guard lock(m_mutex);
    clearError();
    return prepareAndRun(QStringLiteral("RELEASE ") + quoteIdentifier(name), {}, {});
}

bool Database::RollbackToSavepoint(const QString &name)
{
    std::lock_guard lock(m_mutex);
    clearError();
    // ROLLBACK TO keeps the savepoint open; release it so the run is gone.
    return prepareAndRun(QStringLiteral("ROLLBACK TO ") + quoteIdentifier(name), {}, {})
        && prepareAndRun(QStringLiteral("RELEASE ") + quoteIdentifier(name), {}, {});
}

qint64 Database::LastRowID() const
{
    std::lock_guard lock(m_mutex);
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::ChangedRows() const
{
    std::lock_guard lock(m_mutex);
    return m_db ? sqlite3_changes(m_db) : 0;
}

QStringList Database::FieldSchema(const QString &table)
{
    std::lock_guard lock(m_mutex);
    clearError();
    QStringList names;
    prepareAndRun(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}, [&](void *p) {
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(
            sqlite3_column_text(static_cast<sqlite3_stmt *>(p), 0))));
        return true;
    });
    return names;
}

bool Database::TableExists(const QString &table)
{
    std::lock_guard lock(m_mutex);
    clearError();
    bool found = false;
    prepareAndRun(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                  {table}, [&](void *) {
                      found = true;
                      return false;
                  });
    return found;
}
