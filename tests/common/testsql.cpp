/*
 * Gives tests the program's connection calls through plain functions, and lets them plant schema
 * refusals in an archive file. Most TestSql functions forward to one Database or RecordSet member,
 * so the header needs only the two class names. refuseRows, refuseNewRows and allowRows go through
 * redeclare: a Planting connection reads the table's CREATE statement, a callback returns the
 * changed text or nothing, and the text is written into sqlite_schema. Planting keeps the first
 * failure, skips every later step, and end() then rolls back. refuseChanges uses the same
 * connection to add an index on a function that only that connection has.
 */
#include "common/testsql.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "archive/database.h"

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A connection of its own to an archive file, outside the program's rules:
// it may write the schema. Every step is checked; the first failure is
// printed and ends the planting, rolled back.
class Planting
{
public:
    explicit Planting(const QString &file)
    {
        // The five-second busy timeout lets the planting wait for a program connection's lock
        // instead of failing at once with SQLITE_BUSY.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        else
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Planting() { sqlite3_close(m_db); }
    Planting(const Planting &) = delete;
    Planting &operator=(const Planting &) = delete;

    sqlite3 *db() const { return m_db; }
    bool ok() const { return m_ok; }

    // After any failure this runs nothing and returns false, so a chain of exec calls stops at the
    // first broken step without each caller checking.
    bool exec(const QString &sql)
    {
        if (m_ok && sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
        return m_ok;
    }
    // The first column of the first row of `sql`, bound to `values`.
    std::optional<QString> text(const QString &sql, const QStringList &values = {})
    {
        if (!m_ok)
            return std::nullopt;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        std::optional<QString> result;
        // A row gives its first column (a NULL column gives an empty string), and no row at all
        // gives an empty string. A failed prepare or any other step result leaves nothing, which
        // counts as a failure.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            QList<QByteArray> bound;
            for (const QString &value : values)
                bound.append(value.toUtf8());
            for (int i = 0; i < bound.size(); ++i)
                sqlite3_bind_text(stmt, i + 1, bound.at(i).constData(), -1, SQLITE_TRANSIENT);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            else if (rc == SQLITE_DONE)
                result = QString();
        }
        sqlite3_finalize(stmt);
        if (!result)
            fail(sql);
        return result;
    }
    // Commits, or rolls back after a failure.
    bool end()
    {
        if (m_ok)
            return exec(QStringLiteral("COMMIT"));
        // The rollback's result is ignored; after an open failure there is no transaction to undo.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    void fail(const QString &what)
    {
        // Only the first failure is printed, because m_ok stays false from then on.
        if (m_ok)
            std::fprintf(stderr, "planting a refusal: %s: %s\n", qPrintable(what), m_db ? sqlite3_errmsg(m_db) : "");
        m_ok = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = true;
};

// Replaces the declaration of `table` by what `change` makes of it, in the
// way SQLite's documentation gives for a change that leaves the stored rows
// as they are (its version number raised, so every connection reads it again).
bool redeclare(const QString &file, const QString &table,
               const std::function<std::optional<QString>(Planting &, const QString &)> &change)
{
    Planting p(file);
    // BEGIN IMMEDIATE takes the write lock before the schema is read, so no other writer can
    // change the declaration or its version between the read and the update.
    p.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const std::optional<QString> declared =
        p.text(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name=?"), {table});
    const std::optional<QString> version = p.text(QStringLiteral("PRAGMA schema_version"));
    std::optional<QString> changed;
    if (declared && version) {
        // The callback gets the trimmed declaration and returns nothing to refuse the change; that
        // refusal fails the planting with the declaration printed.
        changed = change(p, declared->trimmed());
        if (!changed)
            p.fail(QStringLiteral("the declaration of %1: %2").arg(table, *declared));
    }
    if (changed) {
        // writable_schema is what allows the UPDATE of sqlite_schema below.
        p.exec(QStringLiteral("PRAGMA writable_schema=ON"));
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = changed->toUtf8();
        const QByteArray name = table.toUtf8();
        // When p.ok() is false the prepare is never tried, stmt stays null, and the finalize below
        // does nothing.
        if (p.ok()
            && (sqlite3_prepare_v2(p.db(), "UPDATE sqlite_schema SET sql=? WHERE type='table' AND name=?", -1, &stmt,
                                   nullptr)
                    != SQLITE_OK
                || sqlite3_bind_text(stmt, 1, sql.constData(), -1, SQLITE_TRANSIENT) != SQLITE_OK
                || sqlite3_bind_text(stmt, 2, name.constData(), -1, SQLITE_TRANSIENT) != SQLITE_OK
                || sqlite3_step(stmt) != SQLITE_DONE))
            p.fail(QStringLiteral("the new declaration: %1").arg(*changed));
        sqlite3_finalize(stmt);
        // Raising the version, for example from 41 to 42, makes the program's connections read the
        // schema again at their next statement.
        p.exec(QStringLiteral("PRAGMA schema_version=%1").arg(version->toLongLong() + 1));
        p.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    }
    return p.end();
}

// Where the constraint `name` starts in `declaration` and where it ends
// (past its closing parenthesis); nothing when it is not there.
std::optional<std::pair<qsizetype, qsizetype>> constraintIn(const QString &declaration, const QString &name)
{
    // Only the exact form written by refuseRows and refuseNewRows is found. The pattern ends with
    // the opening parenthesis, so depth starts at 1.
    const QString start = QStringLiteral(", CONSTRAINT %1 CHECK (").arg(Database::quoteIdentifier(name));
    const qsizetype at = declaration.indexOf(start);
    if (at < 0)
        return std::nullopt;
    int depth = 1;
    QChar quote;
    // Parentheses inside quotes are skipped. A doubled quote closes the quote and opens it again,
    // so the count stays right. For CHECK (NOT (a=')')), the quoted ')' is passed over, depth goes
    // 1→2→1→0, and the end lands past the last ')'.
    for (qsizetype i = at + start.size(); i < declaration.size(); ++i) {
        const QChar c = declaration.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            // The range starts at the leading ", ", so cutting it out leaves the declaration as it
            // was before the constraint was added.
            return std::make_pair(at, i + 1);
        }
    }
    return std::nullopt;
}

// Returns NULL for any arguments. Only the planting connection registers it, so the program's
// connections cannot evaluate the index that uses it.
void unknownFunction(sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_null(context); }

} // namespace

namespace TestSql {

// Defined here, where Database is a complete type, so the header's unique_ptr can delete it.
void CloseConnection::operator()(Database *db) const { delete db; }

Connection::Connection() : m_db(new Database) {}
Connection::Connection(const QString &file) : m_db(new Database(file)) {}

bool connect(Database &db) { return db.Connect(); }
bool create(Database &db) { return db.CreateDatabaseFile(); }
void setFile(Database &db, const QString &file) { db.setDatabaseFile(file); }
void setReadOnly(Database &db, bool readOnly) { db.setReadOnly(readOnly); }
void setMapped(Database &db, bool mapped) { db.setMapped(mapped); }
bool isConnected(const Database &db) { return db.isConnected(); }
void close(Database &db) { db.Close(); }
QString file(const Database &db) { return db.DatabaseFile(); }

bool exec(Database &db, const QString &sql, const QVariantList &params) { return db.SQLExecute(sql, params); }
bool insert(Database &db, const QString &table, const DatabaseRecord &row) { return db.InsertRecord(table, row); }
bool commit(Database &db) { return db.Commit(); }
bool inTransaction(const Database &db) { return db.inTransaction(); }
qint64 lastRowID(const Database &db) { return db.LastRowID(); }
QString error(const Database &db) { return db.ErrorMessage(); }
QStringList fieldSchema(Database &db, const QString &table) { return db.FieldSchema(table); }
bool tableExists(Database &db, const QString &table) { return db.TableExists(table); }
qint64 lengthLimit(const Database &db) { return db.lengthLimit(); }
qint64 compilations(const Database &db) { return db.compilations(); }

// Defined here for the same reason: the header only names RecordSet.
void Rows::Delete::operator()(RecordSet *set) const { delete set; }

int Rows::RowCount() const { return m_set->RowCount(); }
int Rows::FieldCount() const { return m_set->FieldCount(); }
QString Rows::FieldName(int column) const { return m_set->FieldName(column); }
bool Rows::atEnd() const { return m_set->atEnd(); }
void Rows::MoveFirst() { m_set->MoveFirst(); }
void Rows::MoveNext() { m_set->MoveNext(); }
QVariant Rows::value(int column) const { return m_set->value(column); }
QVariant Rows::value(const QString &name) const { return m_set->value(name); }
bool Rows::isNull(const QString &name) const { return m_set->isNull(name); }
QString Rows::text(int column) const { return m_set->text(column); }
QString Rows::text(const QString &name) const { return m_set->text(name); }
qint64 Rows::integer(int column) const { return m_set->integer(column); }
qint64 Rows::integer(const QString &name) const { return m_set->integer(name); }
double Rows::real(const QString &name) const { return m_set->real(name); }
bool Rows::boolean(const QString &name) const { return m_set->boolean(name); }
QByteArray Rows::blob(const QString &name) const { return m_set->blob(name); }

std::unique_ptr<Rows> select(Database &db, const QString &sql, const QVariantList &params)
{
    std::unique_ptr<RecordSet> set = db.SQLSelect(sql, params);
    if (!set)
        return nullptr;
    // The set is moved into a pointer with Rows' own deleter, because the header cannot use the
    // default one on an incomplete type.
    return std::make_unique<Rows>(std::unique_ptr<RecordSet, Rows::Delete>(set.release()));
}

void setStatementObserver(std::function<void(const QString &sql)> observer)
{
    Database::setStatementObserver(std::move(observer));
}
void setStatementTimeObserver(std::function<void(const QString &sql, qint64 nanoseconds)> observer)
{
    Database::setStatementTimeObserver(std::move(observer));
}
bool readersBusy() { return Database::readersBusy(); }
bool writersWaiting() { return Database::writersWaiting(); }

} // namespace TestSql

namespace TestSql {

StatementCount::StatementCount(const QString &part)
{
    // The lambda holds its own shared copies of the counters, so a statement running on another
    // thread while the count ends still increments live memory.
    setStatementObserver([all = m_all, onWindow = m_onWindow, part](const QString &sql) {
        if (!sql.contains(part))
            return;
        ++*all;
        // qApp's thread is the one the window runs on; statements from worker threads count only
        // in all.
        if (QThread::currentThread() == qApp->thread())
            ++*onWindow;
    });
}

StatementCount::~StatementCount() { setStatementObserver({}); }

bool refuseRows(const QString &file, const QString &table, const QString &condition, const QString &name)
{
    return redeclare(file, table, [&](Planting &, const QString &declared) -> std::optional<QString> {
        // The constraint is inserted before the final ')'. A declaration ending otherwise, such as
        // one with table options, is refused, and so is a name already present. For Item (ID,
        // ToDel), condition ID=2 and name kept, the declaration becomes Item (ID, ToDel,
        // CONSTRAINT <quoted kept> CHECK (NOT (ID=2))).
        if (!declared.endsWith(u')') || constraintIn(declared, name))
            return std::nullopt;
        return declared.chopped(1) + QStringLiteral(", CONSTRAINT %1 CHECK (NOT (%2)))")
                                         .arg(Database::quoteIdentifier(name), condition);
    });
}

bool refuseNewRows(const QString &file, const QString &table, const QString &name)
{
    return redeclare(file, table, [&](Planting &p, const QString &declared) -> std::optional<QString> {
        // The largest rowid, or 0 on an empty table. With max 7 the check is rowid <= 7; with 0
        // every new row is refused.
        const std::optional<QString> last =
            p.text(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1").arg(Database::quoteIdentifier(table)));
        if (!last || !declared.endsWith(u')') || constraintIn(declared, name))
            return std::nullopt;
        return declared.chopped(1) + QStringLiteral(", CONSTRAINT %1 CHECK (rowid <= %2))")
                                         .arg(Database::quoteIdentifier(name), *last);
    });
}

bool allowRows(const QString &file, const QString &table, const QString &name)
{
    return redeclare(file, table, [&](Planting &, const QString &declared) -> std::optional<QString> {
        const auto found = constraintIn(declared, name);
        if (!found)
            return std::nullopt;
        // Removes the constraint together with its leading comma.
        return declared.left(found->first) + declared.mid(found->second);
    });
}

bool refuseChanges(const QString &file, const QString &table, const QString &name)
{
    Planting p(file);
    const QByteArray function = name.toUtf8();
    // The function must exist on this connection before CREATE INDEX can use it. SQLite accepts
    // only deterministic functions in index expressions, hence SQLITE_DETERMINISTIC; -1 accepts
    // any number of arguments.
    if (p.ok()
        && sqlite3_create_function(p.db(), function.constData(), -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   unknownFunction, nullptr, nullptr)
               != SQLITE_OK)
        p.fail(QStringLiteral("the function %1").arg(name));
    QStringList columns;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray info = QStringLiteral("PRAGMA table_info(%1)").arg(Database::quoteIdentifier(table)).toUtf8();
    if (p.ok() && sqlite3_prepare_v2(p.db(), info.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 1 of table_info is the column name.
            const auto *column = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
            columns << Database::quoteIdentifier(QString::fromUtf8(column));
        }
    }
    sqlite3_finalize(stmt);
    // No columns means the table is missing or an earlier step failed.
    if (columns.isEmpty())
        p.fail(QStringLiteral("the columns of %1").arg(table));
    p.exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The name is used twice: quoted as the index name and unquoted as the function call, for
    // example keepTags over every column of Config.
    p.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3(%4))")
               .arg(Database::quoteIdentifier(name), Database::quoteIdentifier(table), name, columns.join(u',')));
    return p.end();
}

} // namespace TestSql
