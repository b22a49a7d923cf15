#include "archive/archivesession.h"

#include <mutex>

#include "archive/database.h"

ArchiveSession::ArchiveSession(QObject *parent) : QObject(parent), m_db(std::make_unique<Database>()) {}

ArchiveSession::~ArchiveSession() = default;

QString ArchiveSession::file() const { return m_db->DatabaseFile(); }

void ArchiveSession::setFile(const QString &file)
{
    if (file == m_db->DatabaseFile())
        return;
    close();
    m_db->setDatabaseFile(file);
}

bool ArchiveSession::open()
{
    if (m_db->isConnected())
        return true;
    if (!m_db->Connect())
        return false;
    emit opened();
    return true;
}

bool ArchiveSession::isOpen() const { return m_db->isConnected(); }

void ArchiveSession::close()
{
    if (!m_db->isConnected())
        return;
    m_db->Close();
    emit closed();
}

Database &ArchiveSession::connection() const { return *m_db; }

QString ArchiveSession::errorMessage() const { return errorOf(*m_db); }

QString ArchiveSession::errorOf(const Database &connection) { return connection.ErrorMessage(); }

bool ArchiveSession::inTransaction() const { return m_db->inTransaction(); }

bool ArchiveSession::rollback() { return m_db->Rollback(); }

qint64 ArchiveSession::lengthLimit() const { return m_db->lengthLimit(); }

bool ArchiveSession::tableExists(const QString &table) const { return m_db->TableExists(table); }

std::shared_ptr<Database> ArchiveSession::workerConnection() const { return connectionTo(file(), true); }

std::shared_ptr<Database> ArchiveSession::connectionTo(const QString &file, bool readOnly)
{
    auto db = std::make_shared<Database>(file);
    db->setReadOnly(readOnly);
    return db;
}

bool ArchiveSession::looksLikeArchive(const QString &path) { return Database::looksLikeSQLite(path); }

Result<void> ArchiveSession::write(const QList<qint64> &ids, const QDateTime &stamp,
                                   const std::function<bool(Database &)> &steps)
{
    const Result<void> run = runUserAction(*m_db, stamp, [&] { return steps(*m_db); });
    if (run)
        emit recordsChanged(ids);
    return run;
}

Result<void> ArchiveSession::tryOut(const std::function<bool(Database &)> &steps)
{
    std::lock_guard lock(m_db->mutex());
    ScopedSavepoint run(*m_db, QStringLiteral("session_try"));
    if (!run.begun() || !steps(*m_db))
        return runError(*m_db);
    return {};
}
