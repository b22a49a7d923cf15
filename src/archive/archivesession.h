#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/usercommand.h"
#include "archive/writerun.h"

class Database;
class WriteWorker;

// The open archive: the window's connection to its file, the connections of
// the workers reading it, and the news of what changed in it. Window code
// reaches the archive only through a session: it hands the connection to the
// stores and queries, which run the statements, and refreshes what it shows
// from the signals.
//
// The window's connection is used on the window's thread only. A worker gets
// a connection of its own (workerConnection) and connects it on its thread.
class ArchiveSession : public QObject
{
    Q_OBJECT

public:
    explicit ArchiveSession(QObject *parent = nullptr);
    // The connection is closed (pending changes are rolled back). The runs
    // in line are written first, in turn (their deliveries no longer come).
    ~ArchiveSession() override;

    // The archive file (full path); "" when none is open or chosen.
    QString file() const;
    // Makes `file` the session's file; a connection to the one before is
    // closed first.
    void setFile(const QString &file);
    // Connects to the file, at once when connected; false when it is missing
    // or no archive (errorMessage() says why). `opened` follows the connect.
    bool open();
    bool isOpen() const;
    // Ends the connection (pending changes are rolled back); `closed` follows
    // when one was open.
    void close();
    // The opening under way, as what was asked of it (a read, a step waiting
    // for the list) keeps it: it lasts while the session's connection to that
    // file is open, until the archive is closed or opened again (the same
    // file too) or the session is gone. Copied freely, also
    // to a worker thread; asked on the session's thread.
    class Ticket
    {
    public:
        bool lasts() const;

    private:
        friend class ArchiveSession;
        QPointer<const ArchiveSession> m_session;
        quint64 m_generation = 0;
        QString m_file;
    };
    Ticket ticket() const;
    // `step` bound to the opening under way: called later, it runs only
    // while that opening lasts.
    //   auto select = session.bound([&] { list.select(id); });
    //   session.close(); select();   // does nothing
    std::function<void()> bound(std::function<void()> step) const;

    // The window's connection, for the stores and queries.
    Database &connection() const;
    // The error of the connection's last statement; "" none.
    QString errorMessage() const;
    // The error of a worker's connection, with SQLite's code.
    static Error errorOf(const Database &connection);
    // A transaction is under way on the window's connection.
    bool inTransaction() const;
    // Ends the transaction under way, keeping nothing of it.
    bool rollback();
    // The largest text or blob the connection stores, in bytes; -1 when not connected.
    qint64 lengthLimit() const;
    bool tableExists(const QString &table) const;

    // A connection of its own to the session's file, for a worker thread:
    // read-only and not yet connected (the worker connects it).
    std::shared_ptr<Database> workerConnection() const;
    // The same for another archive file (one searched or compared), read-only
    // or not.
    static std::shared_ptr<Database> connectionTo(const QString &file, bool readOnly);
    // True when `path` is an SQLite file (an empty file counts too).
    static bool looksLikeArchive(const QString &path);

    // What a write changed: the news that follows its commit.
    // Tags and Categories: a name appeared or disappeared.
    enum Change { Records = 0x1, Tags = 0x2, Folders = 0x4, Categories = 0x8 };
    Q_DECLARE_FLAGS(Changes, Change)

    // The news of `changes` after a commit made on another connection (a
    // save on the writer's thread), in the order writeAside() tells them.
    void announce(Changes changes, const QList<qint64> &ids);
    // When the last commit announced during the opening under way was told;
    // invalid when none was.
    QDateTime lastCommit() const;

    // The writes of one user action, one transaction with the last-change
    // stamp `stamp` (runUserAction; an invalid one leaves the stamp as it
    // is): `steps` hand back the records they wrote, or their first
    // failure, which rolls the whole run back. It runs on a connection of
    // its own off the window's thread (a WriteWorker's), so that a wait for
    // another copy's write lock holds no window. When it is committed, the
    // news of `changes` follows, once each: tagsChanged, foldersChanged and
    // categoriesChanged first, since the list's filters are built from
    // them, then recordsChanged(the records). On the session's thread, once
    // the run ended:
    // the news of a committed run, while the opening under way lasts, then
    // `done` with the result, while `receiver` lives. One run at a time, in
    // the order asked; a run is never cut short (the session's end waits
    // for it). `commands`: the user's commands the run carries out, as the
    // user is told of them when a close stops the run or it fails then;
    // none: the run is named by the kinds of what it changes.
    using Steps = std::function<Result<QList<qint64>>(Database &)>;
    void writeAside(Changes changes, const QDateTime &stamp, Steps steps, QObject *receiver,
                    std::function<void(const Result<void> &)> done, const QList<UserCommand> &commands = {});
    // The same for writes that look for what to change and may find nothing
    // (a tag no record carries, tags the records hold already): a run that
    // wrote no record ends without a commit, a stamp or news; `done` gets
    // the records written.
    void writeFoundAside(Changes changes, const QDateTime &stamp, Steps steps, QObject *receiver,
                         std::function<void(const Result<QList<qint64>> &)> done,
                         const QList<UserCommand> &commands = {});
    // In turn with the runs above: `steps` inside a run that is always
    // rolled back, then `done` with whether they went through, with the
    // error of the first one that fails. `steps` may hand back what they found (files written beside
    // the archive) through their own captures before the rollback.
    void tryOutAside(std::function<bool(Database &)> steps, QObject *receiver,
                     std::function<void(const Result<void> &)> done);
    // A job of its own in turn with the runs above, for a store that makes
    // its run itself: `job` gets a new connection to the session's file, not
    // yet connected, off the window's thread; the step it hands back runs on
    // the session's thread while `receiver` lives (it tells the news itself,
    // announce()).
    //   session.runAside(window, [ids](Database &db) -> std::function<void()> {
    //       const Result<void> run = Store::update(db, ids);   // writer's thread
    //       return [run] { showOrAnnounce(run); };              // window's thread
    //   });
    // `applies`: what the job's run changes, when it writes (its kinds name
    // it when the run is stopped or fails at a close, unless `commands`
    // name it); none for a job that only tries out or reads.
    using Job = std::function<std::function<void()>(Database &)>;
    void runAside(QObject *receiver, Job job, std::optional<Changes> applies = std::nullopt,
                  const QList<UserCommand> &commands = {});
    // A writeAside() run is under way or waits for its turn: the archive's
    // file is then not closed, copied, replaced or switched (quit and close
    // wait for asideWritesEnded, the others are refused).
    bool writingAside() const;
    // While the window waits for the runs in line to close: a write run
    // that fails is not handed to its caller (whose message would come one
    // dialog per run) but kept, to be told once. Off: back to the callers.
    void gatherFailures(bool gather);
    // The runs kept so: what each was to change (its commands' words, else
    // describe()) and the first failure; emptied by the call. The commands
    // stopCommands() cut short are kept here too.
    struct Unsaved
    {
        QStringList changes;
        Error first;                // none when every run kept was stopped
        bool stopped = false;       // a run was stopped by stopAside()
        Changes named;              // the kinds the list names already
        bool settingsNamed = false; // and whether it names the settings
    };
    Unsaved takeUnsaved();
    // A close that cannot wait for the runs in line any longer: the run
    // under way stops at its next statement and is rolled back, whole (one
    // that reached its commit first is kept, whole), and those waiting are
    // dropped; each run that writes and was stopped so is kept as unsaved
    // (takeUnsaved(), `stopped`), its delivery dropped. asideWritesEnded
    // follows.
    void stopAside();
    // A user's command over records that runs on a worker of its own rather
    // than in line (a copy into another archive, a move into a folder, a
    // synchronisation): the session knows it from its start to its end, so
    // that a close stops it and tells it with the runs in line.
    class CommandRun
    {
    public:
        // Its work went through (its commit is made); on any thread.
        void applied() { m_applied = true; }
        // A close stopped it: nothing more of it starts, and its caller
        // tells nothing of it.
        bool stopped() const { return m_stopped; }

    private:
        friend class ArchiveSession;
        CommandRun(const UserCommand &command, std::function<void()> stop)
            : m_command(command), m_stop(std::move(stop))
        {
        }
        UserCommand m_command;
        std::function<void()> m_stop;
        std::atomic<bool> m_applied{false};
        bool m_stopped = false;
    };
    // Made on the session's thread as the command starts. `stop` ends its
    // work and returns once none of it runs any more (a Worker's stop(): it
    // is its owner's end, the command's panel goes with it).
    std::shared_ptr<CommandRun> startCommand(const UserCommand &command, std::function<void()> stop);
    // The command ended by itself (went through, failed or was refused).
    void endCommand(const std::shared_ptr<CommandRun> &run);
    bool commandsRunning() const;
    // A close that ends the commands under way: each is stopped, and one
    // whose work had not gone through is kept as cut short (takeUnsaved(),
    // `stopped`), rolled back whole by its own run.
    void stopCommands();
    // What a run of `changes` was to change, for the user:
    //   Records | Tags -> "des modifications de fiches, des étiquettes"
    //   none           -> Cons_ChangeSettings
    static QString describe(Changes changes, const QString &lang = {});
signals:
    void opened();
    void closed();
    // Records were added, changed or removed (their IDs).
    void recordsChanged(const QList<qint64> &ids);
    void tagsChanged();
    void foldersChanged();
    void categoriesChanged();
    // The last run in line has ended and its delivery has run.
    void asideWritesEnded();

private:
    // The run of writeAside() and its kin: `job` over the writer's new
    // connection, off the window's thread; the delivery it returns runs on
    // the session's thread, then the next run starts.
    using AsideJob = std::function<std::function<void()>(Database &)>;
    // What a run changes, as a close names it when it stops the run; none
    // for a job that only tries out or reads.
    struct Applies
    {
        Changes changes;
        QList<UserCommand> commands;
    };
    void queueAside(AsideJob job, std::optional<Applies> applies);
    // A write run of writeAside() or writeFoundAside(), then its news and `done`.
    void writeRunAside(Changes changes, const QDateTime &stamp, Steps steps, bool commitUnfound, QObject *receiver,
                       std::function<void(const Result<QList<qint64>> &)> done, const QList<UserCommand> &commands);
    // Starts the next writeAside() run that waits, when none runs.
    void nextAside();
    // Keeps a run that did not go through (a failure while failures are
    // gathered, or a stop).
    void keepUnsaved(const Applies &applies, const Error &failure);
    // Keeps the runs stopAside() dropped before they began.
    void keepDropped();

    std::unique_ptr<Database> m_db;
    // A new number at every open and every close.
    quint64 m_generation = 0;
    // writeAside(): the runs waiting for their turn with their file and what
    // they change (none: a job that writes nothing kept), and their writer
    // (last: gone first, it waits for the run under way).
    struct AsideRun
    {
        QString file;
        AsideJob job;
        std::optional<Applies> applies;
    };
    std::deque<AsideRun> m_asideWaiting;
    bool m_asideRunning = false;
    // Set by stopAside(): the writer's statement under way stops.
    std::atomic<bool> m_asideStop{false};
    // What the runs stopAside() dropped were to change, kept once the run
    // under way has ended.
    std::vector<Applies> m_asideDropped;
    // The commands under way on workers of their own.
    std::vector<std::shared_ptr<CommandRun>> m_commands;
    std::unique_ptr<WriteWorker> m_asideWriter;
    bool m_gatherFailures = false;
    QDateTime m_lastCommit;
    quint64 m_lastCommitGeneration = 0;
    Unsaved m_unsaved;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ArchiveSession::Changes)
