#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

#include "archive/databaserecord.h"

class Database;
class RecordSet;

// What tests and benchmarks run straight on a connection: statements,
// commits, the rows of a query. Only the connection's name is needed here, so
// an edit of the connection's header recompiles its own tests, not every test
// that looks into an archive.
//
//   TestSql::exec(a.db, "UPDATE Item SET Name=? WHERE ID=?", {name, id});
//   TestSql::commit(a.db);
//   auto set = TestSql::select(a.db, "SELECT Name FROM Item");   // nullptr when it fails
//   for (; set && !set->atEnd(); set->MoveNext()) names << set->text(0);
namespace TestSql {

struct CloseConnection
{
    void operator()(Database *db) const;
};

// A connection a test owns, handed to whatever takes a Database&.
//   TestSql::Connection db(path);  TestSql::connect(db);  RecordStore store(db);
class Connection
{
public:
    Connection();
    explicit Connection(const QString &file);

    operator Database &() const { return *m_db; }
    Database &operator*() const { return *m_db; }

private:
    std::unique_ptr<Database, CloseConnection> m_db;
};

bool connect(Database &db);
bool create(Database &db); // a new, empty file, then connected
void setFile(Database &db, const QString &file);
void setReadOnly(Database &db, bool readOnly); // from the next connect on
void setMapped(Database &db, bool mapped);     // a read-only one maps the file (Database::setMapped)
bool isConnected(const Database &db);
void close(Database &db);
QString file(const Database &db);

bool exec(Database &db, const QString &sql, const QVariantList &params = {});
bool insert(Database &db, const QString &table, const DatabaseRecord &row);
bool commit(Database &db);
bool inTransaction(const Database &db);
qint64 lastRowID(const Database &db);
QString error(const Database &db);
QStringList fieldSchema(Database &db, const QString &table);
bool tableExists(Database &db, const QString &table);
// SQLite's length limit of the connection (Database::lengthLimit()).
qint64 lengthLimit(const Database &db);
// Statements the connection compiled so far (Database::compilations()).
qint64 compilations(const Database &db);

// The rows of a query, read as the connection's row sets read them (NULL as
// "" through text() and as 0 through integer()), one current row at a time.
class Rows
{
public:
    struct Delete
    {
        void operator()(RecordSet *set) const;
    };
    explicit Rows(std::unique_ptr<RecordSet, Delete> set) : m_set(std::move(set)) {}

    int RowCount() const;
    int FieldCount() const;
    QString FieldName(int column) const;
    bool atEnd() const;
    void MoveFirst();
    void MoveNext();

    QVariant value(int column) const;
    QVariant value(const QString &name) const;
    bool isNull(const QString &name) const;
    QString text(int column) const;
    QString text(const QString &name) const;
    qint64 integer(int column) const;
    qint64 integer(const QString &name) const;
    double real(const QString &name) const;
    bool boolean(const QString &name) const;
    QByteArray blob(const QString &name) const;

private:
    std::unique_ptr<RecordSet, Delete> m_set;
};

// The rows of `sql`; nullptr when it fails (see error()).
std::unique_ptr<Rows> select(Database &db, const QString &sql, const QVariantList &params = {});

// The connections' process-wide observers (see Database).
void setStatementObserver(std::function<void(const QString &sql)> observer);
void setStatementTimeObserver(std::function<void(const QString &sql, qint64 nanoseconds)> observer);
// The statements holding `part` that ran from its making to its end (when it
// sets the observer back to none): all of them, and those on the window's
// thread. Made before the window opens, it hears every connection.
class StatementCount
{
public:
    explicit StatementCount(const QString &part);
    ~StatementCount();
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;
    int all() const { return m_all->load(); }
    int onWindow() const { return m_onWindow->load(); }

private:
    std::shared_ptr<std::atomic<int>> m_all = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_onWindow = std::make_shared<std::atomic<int>>(0);
};
bool readersBusy();
bool writersWaiting();

// Refusals planted in the schema of the archive `file` the way another
// program could have written them there, for tests that make a chosen write
// fail: the program runs no trigger of an archive, but it keeps the
// constraints and indexes of the tables it writes. Each is written through a
// connection of its own (the program's may not write a schema); the
// program's connections read it at their next statement, so none may be
// inside a transaction meanwhile. False, the cause printed, when it could not
// be planted.
//
// A CHECK constraint named `name` refusing every row of `table` written from
// then on for which `condition` holds (rows already stored are not checked
// again, but SQLite's page check finds those that match: let none match).
// The program trusts no function of a schema that SQLite does not mark
// harmless: a condition calling one (json_...) makes the schema unreadable.
//   TestSql::refuseRows(file, "Item", "ID=2 AND ToDel", "kept");
//       // moving record 2 to the trash fails: "CHECK constraint failed: kept"
bool refuseRows(const QString &file, const QString &table, const QString &condition, const QString &name);
// The same for every row added to `table` from then on: a rowid past the
// last one (rows added after a delete of the last ones may take theirs).
bool refuseNewRows(const QString &file, const QString &table, const QString &name);
// Takes back the constraint `name` of refuseRows() or refuseNewRows().
bool allowRows(const QString &file, const QString &table, const QString &name);
// Every statement that adds, deletes or changes rows of `table` fails before
// it runs, whatever the rows (a delete, which no constraint refuses): the
// table gets an index on a function only the planting connection has, named
// `name`, a plain word ("unknown function: name()"). The page check and every
// read pass.
//   TestSql::refuseChanges(file, "Config", "keepTags");
bool refuseChanges(const QString &file, const QString &table, const QString &name);

} // namespace TestSql
