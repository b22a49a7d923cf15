/*
 * Holds the window's connection to one archive file, plus a queue of write jobs that run one at a
 * time on a worker, each with a connection of its own. Every open and close moves a generation
 * counter. Tickets taken from that counter let late deliveries tell whether the same opening still
 * stands. queueAside and nextAside run jobs in order, and each job hands back a step to run on the
 * session's side, which announces changes or records unsaved work. stopAside and stopCommands
 * interrupt work and gather what was not written into Unsaved, which takeUnsaved hands over and
 * clears.
 */
#include "archive/archivesession.h"

#include <utility>

#include "archive/database.h"
#include "archive/writeworker.h"
#include "kit/languages.h"

ArchiveSession::ArchiveSession(QObject *parent)
    : QObject(parent), m_db(std::make_unique<Database>()), m_asideWriter(std::make_unique<WriteWorker>())
{
}

ArchiveSession::~ArchiveSession()
{
    // A write the user asked for is never dropped: the one running ends,
    // then those waiting run here, in turn.
    m_asideWriter->stop();
    // The writer is stopped first, so each waiting job runs here on a new connection to the file
    // it was queued for; the delivery each job returns is discarded.
    while (!m_asideWaiting.empty()) {
        AsideRun run = std::move(m_asideWaiting.front());
        m_asideWaiting.pop_front();
        Database db(run.file);
        run.job(db);
    }
    if (m_db->isConnected())
        m_db->Close();
}

QString ArchiveSession::file() const { return m_db->DatabaseFile(); }

void ArchiveSession::setFile(const QString &file)
{
    // Setting the same file keeps the open connection. Any other file closes the old one first, so
    // closed() is emitted while the old path still stands.
    if (file == m_db->DatabaseFile())
        return;
    close();
    m_db->setDatabaseFile(file);
}

bool ArchiveSession::open()
{
    // An open connection is left alone: the generation does not move and opened() is not emitted
    // again.
    if (m_db->isConnected())
        return true;
    if (!m_db->Connect())
        return false;
    // Opens and closes both move the generation, so a ticket taken before either one stops
    // lasting.
    ++m_generation;
    emit opened();
    return true;
}

bool ArchiveSession::isOpen() const { return m_db->isConnected(); }

void ArchiveSession::close()
{
    if (!m_db->isConnected())
        return;
    m_db->Close();
    ++m_generation;
    emit closed();
}

bool ArchiveSession::Ticket::lasts() const
{
    // All four must hold: a session, the same generation, the archive still open and the same
    // file.
    return m_session && m_session->m_generation == m_generation && m_session->isOpen()
        && m_session->file() == m_file;
}

ArchiveSession::Ticket ArchiveSession::ticket() const
{
    Ticket ticket;
    ticket.m_session = this;
    ticket.m_generation = m_generation;
    ticket.m_file = file();
    return ticket;
}

std::function<void()> ArchiveSession::bound(std::function<void()> step) const
{
    // The ticket is taken at binding time. A step bound before a close and run after a reopen
    // finds the generation moved by two and is skipped.
    return [ticket = ticket(), step = std::move(step)] {
        if (ticket.lasts())
            step();
    };
}

Database &ArchiveSession::connection() const { return *m_db; }

QString ArchiveSession::errorMessage() const { return m_db->ErrorMessage(); }

Error ArchiveSession::errorOf(const Database &connection) { return runError(connection); }

bool ArchiveSession::inTransaction() const { return m_db->inTransaction(); }

bool ArchiveSession::rollback() { return m_db->Rollback(); }

qint64 ArchiveSession::lengthLimit() const { return m_db->lengthLimit(); }

bool ArchiveSession::tableExists(const QString &table) const { return m_db->TableExists(table); }

// Each call makes a new read-only Database on the file open now.
std::shared_ptr<Database> ArchiveSession::workerConnection() const { return connectionTo(file(), true); }

std::shared_ptr<Database> ArchiveSession::connectionTo(const QString &file, bool readOnly)
{
    auto db = std::make_shared<Database>(file);
    db->setReadOnly(readOnly);
    return db;
}

bool ArchiveSession::looksLikeArchive(const QString &path) { return Database::looksLikeSQLite(path); }

QDateTime ArchiveSession::lastCommit() const
{
    // A commit announced during an earlier opening does not count: the stamp is tied to the
    // generation in which it was taken.
    return isOpen() && m_lastCommitGeneration == m_generation ? m_lastCommit : QDateTime();
}

void ArchiveSession::announce(Changes changes, const QList<qint64> &ids)
{
    m_lastCommit = QDateTime::currentDateTime();
    m_lastCommitGeneration = m_generation;
    if (changes & Tags)
        emit tagsChanged();
    if (changes & Folders)
        emit foldersChanged();
    if (changes & Categories)
        emit categoriesChanged();
    if (changes & Records)
        emit recordsChanged(ids);
}

void ArchiveSession::writeAside(Changes changes, const QDateTime &stamp, Steps steps, QObject *receiver,
                                std::function<void(const Result<void> &)> done, const QList<UserCommand> &commands)
{
    // With commitUnfound true, the run commits even when its steps return no ids, and the list of
    // ids is reduced to success or failure.
    writeRunAside(
        changes, stamp, std::move(steps), true, receiver,
        [done = std::move(done)](const Result<QList<qint64>> &run) {
            if (done)
                done(run ? Result<void>() : Result<void>(run.error()));
        },
        commands);
}

void ArchiveSession::writeFoundAside(Changes changes, const QDateTime &stamp, Steps steps, QObject *receiver,
                                     std::function<void(const Result<QList<qint64>> &)> done,
                                     const QList<UserCommand> &commands)
{
    writeRunAside(changes, stamp, std::move(steps), false, receiver, std::move(done), commands);
}

void ArchiveSession::writeRunAside(Changes changes, const QDateTime &stamp, Steps steps, bool commitUnfound,
                                   QObject *receiver, std::function<void(const Result<QList<qint64>> &)> done,
                                   const QList<UserCommand> &commands)
{
    // The Applies value goes both into the delivery and into the queue, so a run that fails, is
    // dropped or is stopped can still be named in Unsaved.
    const Applies applies{changes, commands};
    queueAside([this, changes, applies, stamp, steps = std::move(steps), commitUnfound, receiver = QPointer<QObject>(receiver),
                done = std::move(done), ticket = ticket()](Database &db) -> std::function<void()> {
        Result<QList<qint64>> run = [&]() -> Result<QList<qint64>> {
            // A run over many records keeps its changed pages in memory
            // until its commit: spilling them into the file would take its
            // exclusive lock for the rest of the run, and every reader of the
            // window would wait on it.
            if (!db.Connect() || !db.SQLExecute(QStringLiteral("PRAGMA cache_spill=OFF")))
                return runError(db);
            WriteRun write(db);
            if (!write.begun())
                return runError(db);
            Result<QList<qint64>> written = steps(db);
            if (!written)
                return written.error();
            // Nothing written: the run is rolled back as it ends.
            if (written.value().isEmpty() && !commitUnfound)
                return written;
            // A valid stamp is handed to the commit; an invalid one commits without it.
            const Result<void> committed = stamp.isValid() ? write.commit(stamp) : write.commit();
            if (!committed)
                return committed.error();
            return written;
        }();
        return [this, changes, applies, commitUnfound, receiver, done, ticket, run = std::move(run)] {
            // Change signals are sent only for a run that succeeded, that wrote something or
            // commits regardless, and whose opening still lasts. A run that ends after the archive
            // was switched announces nothing to the new one, though done still runs.
            if (run && !(run.value().isEmpty() && !commitUnfound) && ticket.lasts())
                announce(changes, run.value());
            // While failures are gathered, a failed run goes into Unsaved and its done is not
            // called.
            if (!run && m_gatherFailures) {
                keepUnsaved(applies, run.error());
                return;
            }
            // The QPointer becomes null once the receiver is destroyed, which skips done.
            if (receiver && done)
                done(run);
        };
    }, applies);
}

void ArchiveSession::keepDropped()
{
    // The exchange empties the list before the loop. Each dropped run is named, and the end counts
    // as stopped.
    for (const Applies &applies : std::exchange(m_asideDropped, {})) {
        keepUnsaved(applies, {});
        m_unsaved.stopped = true;
    }
}

void ArchiveSession::keepUnsaved(const Applies &applies, const Error &failure)
{
    // Only the first failure is kept, while first has neither text nor code. Dropped or stopped
    // runs pass an empty Error, so they leave first empty.
    if (m_unsaved.first.text.isEmpty() && m_unsaved.first.code == 0)
        m_unsaved.first = failure;
    // A user's command is told as itself, each one.
    if (!applies.commands.isEmpty()) {
        for (const UserCommand &command : applies.commands)
            m_unsaved.changes.append(command.text());
        return;
    }
    const Changes changes = applies.changes;
    // Each kind of change is named once, however many runs of it failed.
    const Changes fresh = changes & ~m_unsaved.named;
    // A run with no changes is a settings write. describe(0) gives the settings text, which is
    // named once.
    const bool settings = changes.toInt() == 0;
    if (settings ? !m_unsaved.settingsNamed : fresh.toInt() != 0)
        m_unsaved.changes.append(describe(fresh));
    m_unsaved.named |= changes;
    m_unsaved.settingsNamed = m_unsaved.settingsNamed || settings;
}

void ArchiveSession::tryOutAside(std::function<bool(Database &)> steps, QObject *receiver,
                                 std::function<void(const Result<void> &)> done)
{
    // std::nullopt in place of Applies means a try-out that is dropped or stopped is never listed
    // in Unsaved.
    queueAside([steps = std::move(steps), receiver = QPointer<QObject>(receiver),
                done = std::move(done)](Database &db) -> std::function<void()> {
        Result<void> tried;
        if (!db.Connect()) {
            tried = runError(db);
        } else {
            // Never committed: the run is rolled back as it ends.
            WriteRun run(db);
            if (!run.begun() || !steps(db))
                tried = runError(db);
        }
        return [receiver, done, tried] {
            if (receiver && done)
                done(tried);
        };
    }, std::nullopt);
}

void ArchiveSession::runAside(QObject *receiver, Job job, std::optional<Changes> applies,
                              const QList<UserCommand> &commands)
{
    queueAside([receiver = QPointer<QObject>(receiver), job = std::move(job)](Database &db) -> std::function<void()> {
        std::function<void()> step = job(db);
        return [receiver, step = std::move(step)] {
            if (receiver && step)
                step();
        };
    }, applies ? std::optional<Applies>(Applies{*applies, commands}) : std::nullopt);
}

void ArchiveSession::queueAside(AsideJob job, std::optional<Applies> applies)
{
    // The file is taken at queue time, so a job writes to the archive that was open when it was
    // asked for, even after a switch.
    m_asideWaiting.push_back({file(), std::move(job), applies});
    nextAside();
}

void ArchiveSession::stopAside()
{
    // Only runs that carry Applies are remembered as dropped.
    for (const AsideRun &run : m_asideWaiting) {
        if (run.applies)
            m_asideDropped.push_back(*run.applies);
    }
    m_asideWaiting.clear();
    // The running run is stopped through the shared flag. Its delivery later calls keepDropped and
    // emits asideWritesEnded.
    if (m_asideRunning) {
        // Its delivery names it before those dropped, as they were asked,
        // and tells the end, once its rollback is done.
        m_asideStop = true;
        Database::interrupt(&m_asideStop);
        return;
    }
    // With nothing running, the dropped runs are named now. The end signal is queued so that it
    // comes after this call returns, and only if no new run was queued meanwhile.
    keepDropped();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!writingAside())
                emit asideWritesEnded();
        },
        Qt::QueuedConnection);
}

void ArchiveSession::nextAside()
{
    if (m_asideRunning || m_asideWaiting.empty())
        return;
    // After the delivery of the run before: its writer counts as busy until then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The state is checked again because it may have changed between queuing this call and
            // running it.
            if (m_asideRunning || m_asideWaiting.empty())
                return;
            AsideRun run = std::move(m_asideWaiting.front());
            m_asideWaiting.pop_front();
            // The job runs on the writer with that run's connection. start returns false while the
            // writer is still ending an earlier delivery.
            m_asideRunning = m_asideWriter->start(run.file, this, [this, job = run.job, applies = run.applies](Database &db) {
                // stopAside() stops the statement under way, and with it
                // the run: whatever it wrote is rolled back.
                db.setCancel(&m_asideStop);
                std::function<void()> delivery = job(db);
                // A run counts as stopped only when its statement was interrupted and the stop
                // flag was set.
                const bool stopped = db.wasInterrupted() && m_asideStop.load();
                return WriteWorker::Delivery([this, delivery = std::move(delivery), stopped, applies] {
                    // The running flag is cleared first, so that nextAside below can start the
                    // next run.
                    m_asideRunning = false;
                    if (stopped) {
                        if (applies) {
                            keepUnsaved(*applies, {});
                            m_unsaved.stopped = true;
                        }
                    } else if (delivery) {
                        delivery();
                    }
                    // keepDropped comes after the stopped run is named, so Unsaved lists the runs
                    // in the order they were asked for.
                    keepDropped();
                    nextAside();
                    if (!writingAside()) {
                        // The stop flag is cleared only once nothing runs or waits.
                        m_asideStop = false;
                        emit asideWritesEnded();
                    }
                });
            });
            // The writer still ends a delivery: the run keeps its turn.
            if (!m_asideRunning) {
                // Putting the run back at the front keeps the queue in its order.
                m_asideWaiting.push_front(std::move(run));
                nextAside();
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<ArchiveSession::CommandRun> ArchiveSession::startCommand(const UserCommand &command,
                                                                         std::function<void()> stop)
{
    // The session keeps the run until endCommand or stopCommands removes it; the caller shares it.
    std::shared_ptr<CommandRun> run(new CommandRun(command, std::move(stop)));
    m_commands.push_back(run);
    return run;
}

// std::erase removes the run by pointer equality.
void ArchiveSession::endCommand(const std::shared_ptr<CommandRun> &run) { std::erase(m_commands, run); }

bool ArchiveSession::commandsRunning() const { return !m_commands.empty(); }

void ArchiveSession::stopCommands()
{
    // The exchange empties the list first. Each run's stop callback is called in turn, here.
    for (const std::shared_ptr<CommandRun> &run : std::exchange(m_commands, {})) {
        run->m_stopped = true;
        if (run->m_stop)
            run->m_stop();
        // Its run has ended: one that reached its commit first is kept, whole.
        if (!run->m_applied) {
            // Empty changes with the command itself make keepUnsaved name the run by the command's
            // text.
            keepUnsaved(Applies{{}, {run->m_command}}, {});
            m_unsaved.stopped = true;
        }
    }
}

void ArchiveSession::gatherFailures(bool gather) { m_gatherFailures = gather; }

ArchiveSession::Unsaved ArchiveSession::takeUnsaved() { return std::exchange(m_unsaved, {}); }

QString ArchiveSession::describe(Changes changes, const QString &lang)
{
    QStringList parts;
    // The parts always come in this fixed order: Tags|Records gives the records text, then the
    // tags text, joined by ", ". No bits gives the settings text.
    const std::pair<Change, Languages::Text> names[] = {{Records, WriteFailure::Cons_ChangeRecords},
                                                        {Tags, WriteFailure::Cons_ChangeTags},
                                                        {Folders, WriteFailure::Cons_ChangeFolders},
                                                        {Categories, WriteFailure::Cons_ChangeCategories}};
    for (const auto &[change, words] : names)
        if (changes & change)
            parts.append(Languages::text(words, lang));
    return parts.isEmpty() ? Languages::text(WriteFailure::Cons_ChangeSettings, lang) : parts.join(QStringLiteral(", "));
}

// A run counts as busy until its delivery has ended, because m_asideRunning is cleared only inside
// that delivery.
bool ArchiveSession::writingAside() const { return m_asideRunning || !m_asideWaiting.empty(); }

