#include "common/testsql.h"

#include <QCoreApplication>
#include <QThread>

#include "archive/database.h"
#include "archive/schematriggers.h"

namespace {

// Tests plant a statement's failure with a trigger of the archive's schema,
// which the program never runs: their connections run it.
const bool g_plantedTriggersRun = [] {
    SchemaTriggers::setRunForTests(true);
    return true;
}();

} // namespace

namespace TestSql {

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
qint64 lengthLimit(Database &db, int newLimit) { return db.lengthLimit(newLimit); }
qint64 compilations(const Database &db) { return db.compilations(); }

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
void setProgressObserver(std::function<void()> observer) { Database::setProgressObserver(std::move(observer)); }
void setCloseObserver(std::function<void()> observer) { Database::setCloseObserver(std::move(observer)); }

ShortLockWait::ShortLockWait(int ms) { Database::setBusyTimeoutForTests(ms); }
ShortLockWait::~ShortLockWait() { Database::setBusyTimeoutForTests(0); }

bool readersBusy() { return Database::readersBusy(); }
bool writersWaiting() { return Database::writersWaiting(); }

} // namespace TestSql

namespace TestSql {

StatementCount::StatementCount(const QString &part)
{
    setStatementObserver([all = m_all, onWindow = m_onWindow, part](const QString &sql) {
        if (!sql.contains(part))
            return;
        ++*all;
        if (QThread::currentThread() == qApp->thread())
            ++*onWindow;
    });
}

StatementCount::~StatementCount() { setStatementObserver({}); }

} // namespace TestSql
