/*
 * Tests ArchiveSession. It covers opening, closing and switching files with their signals, and
 * writes through SessionWrites: these commit, write a DBLastChange stamp when given a time, and
 * only then emit their change signals, or undo everything and emit nothing. It also covers
 * try-outs, which are always undone, and writes queued aside, which are finished when the session
 * is destroyed or stopped by stopAside with the unfinished ones reported through takeUnsaved.
 * Further tests cover user commands stopped and reported in the user's words, read-only worker
 * connections, and steps and read deliveries that belong to one opening. The fixture builds a file
 * in which a CHECK constraint makes any write of company "refused" fail.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "archivetesting.h"
#include "common/sessionwrites.h"
#include "common/testsql.h"

using namespace ArchiveTesting;

namespace {

class Session : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // path is declared after dir and session after both, so the file name is valid when set.
    // Members are destroyed in reverse order, so the session is gone before the temporary folder
    // is deleted.
    QString path = dir.filePath("a.kartovexdb");
    ArchiveSession session;
    QStringList heard;                // signals in the order they came
    QList<QList<qint64>> changedIds;  // of each recordsChanged
    QStringList committedAtSignal;    // what another connection saw when recordsChanged came

    void SetUp() override
    {
        // The file is created and closed before any test opens it through the session.
        TestSql::Connection made(path);
        ASSERT_TRUE(TestSql::create(made));
        // Any write of the company "refused" fails, as a full disk or a lock would.
        ASSERT_TRUE(TestSql::exec(made, "CREATE TABLE Item (ID INTEGER PRIMARY KEY, "
                                        "Company VarChar CONSTRAINT \"row refused\" CHECK (Company <> 'refused'))"));
        ASSERT_TRUE(TestSql::exec(made, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
        ASSERT_TRUE(TestSql::commit(made));
        TestSql::close(made);

        // The slots only append to lists, so each test can compare the exact order of the signals.
        QObject::connect(&session, &ArchiveSession::opened, [this] { heard << "opened"; });
        QObject::connect(&session, &ArchiveSession::closed, [this] { heard << "closed"; });
        QObject::connect(&session, &ArchiveSession::recordsChanged, [this](const QList<qint64> &ids) {
            heard << "recordsChanged";
            changedIds << ids;
            // A separate connection is read inside the slot. It shows what was committed at the
            // moment the signal came, which is how the tests prove the signal follows the commit.
            committedAtSignal = committed();
        });
    }

    QStringList committed()
    {
        TestSql::Connection other(path);
        return TestSql::connect(other) ? column(other, "SELECT Company FROM Item ORDER BY ID") : QStringList({"<none>"});
    }

    bool insert(Database &db, qint64 id, const QString &company)
    {
        return TestSql::exec(db, "INSERT INTO Item (ID, Company) VALUES (?, ?)", {id, company});
    }
};

// The session ends (the program quits) while three writes wait in line,
// none begun yet: each is written, in the order asked, before it is gone.
TEST_F(Session, WritesInLineAreAllWrittenBeforeTheSessionEnds)
{
    // This session lives on the heap so that reset() destroys it while its queued writes are still
    // waiting.
    auto ending = std::make_unique<ArchiveSession>();
    ending->setFile(path);
    ASSERT_TRUE(ending->open());
    QObject caller;
    // Three writes are queued with a null stamp. Each inserts one company and hands back its ID.
    for (const qint64 id : {1, 2, 3})
        ending->writeAside(ArchiveSession::Records, QDateTime(), [this, id](Database &db) -> Result<QList<qint64>> {
            if (!insert(db, id, QStringLiteral("Garage %1").arg(id)))
                return ArchiveSession::errorOf(db);
            return QList<qint64>{id};
        }, &caller, {});
    EXPECT_TRUE(ending->writingAside());
    // Destroying the session must run every queued write, in order, before it finishes.
    ending.reset();
    EXPECT_EQ(committed(), QStringList({"Garage 1", "Garage 2", "Garage 3"}));
}

// A close that cannot wait stops the writes in line: the run under way
// stops amid its statement and nothing of it stays, those waiting are
// dropped; each that writes is named once for the user, and no caller
// hears of them. The session writes again afterwards.
TEST_F(Session, StoppedWritesInLineLeaveNothingAndAreNamed)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    // With gathering on, the stopped runs are collected for takeUnsaved instead of being reported
    // elsewhere.
    session.gatherFailures(true);
    bool ended = false;
    QObject::connect(&session, &ArchiveSession::asideWritesEnded, [&ended] { ended = true; });
    QObject caller;
    QStringList told;
    std::atomic<bool> writing{false};
    // This run inserts a row, raises the flag, and then stays inside a recursive count of up to
    // four billion rows, so the stop must interrupt it mid-statement.
    session.writeAside(ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
                       [&](Database &db) -> Result<QList<qint64>> {
                           if (!insert(db, 1, QStringLiteral("Garage")))
                               return runError(db);
                           writing = true;
                           // Runs until it is stopped.
                           if (!TestSql::exec(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                                                  "LIMIT 4000000000) SELECT count(*) FROM c"))
                               return runError(db);
                           return QList<qint64>{1};
                       },
                       &caller, [&told](const Result<void> &) { told << "tags"; });
    // Two more jobs, a run and a try-out, are queued behind the long write and must be dropped
    // without running.
    session.runAside(&caller, [this](Database &db) -> std::function<void()> {
        insert(db, 2, QStringLiteral("Bank"));
        return {};
    }, ArchiveSession::Records | ArchiveSession::Categories);
    session.tryOutAside([](Database &) { return true; }, &caller, [&told](const Result<void> &) { told << "try"; });
    // The test waits until the first run is inside its long statement, so the stop hits it there
    // and not before it starts.
    ASSERT_TRUE(QTest::qWaitFor([&writing] { return writing.load(); }, 10000));

    session.stopAside();
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 10000));
    EXPECT_FALSE(session.writingAside());
    // The row inserted before the long statement must be rolled back along with the rest.
    EXPECT_TRUE(committed().isEmpty()) << "nothing of a stopped run stays";
    EXPECT_TRUE(told.isEmpty()) << "no caller hears of a stopped run";
    const ArchiveSession::Unsaved unsaved = session.takeUnsaved();
    // One entry is listed for each stopped job that writes, in queue order: the long write's
    // kinds, then the run's Records and Categories. The try-out is not listed, since it keeps
    // nothing.
    EXPECT_EQ(unsaved.changes, QStringList({ArchiveSession::describe(ArchiveSession::Records | ArchiveSession::Tags),
                                            ArchiveSession::describe(ArchiveSession::Categories)}));
    EXPECT_TRUE(unsaved.stopped);
    // A stop is not a failure, so no first-failure text is held.
    EXPECT_TRUE(unsaved.first.text.isEmpty());

    // With gathering off, a new write must run as usual and reach its caller's callback.
    session.gatherFailures(false);
    ended = false;
    session.writeAside(ArchiveSession::Records, QDateTime(), [&](Database &db) -> Result<QList<qint64>> {
        if (!insert(db, 3, QStringLiteral("Boulangerie")))
            return runError(db);
        return QList<qint64>{3};
    }, &caller, [&told](const Result<void> &run) { told << (run ? "written" : "failed"); });
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 10000));
    EXPECT_EQ(told, QStringList{"written"});
    EXPECT_EQ(committed(), QStringList{"Boulangerie"});
}

// A close stops the user's commands, those in line and those on workers of
// their own: each that did not go through is told as the user gave it, each
// one even when two are of one kind, with the records its run found; a run
// that carries no command is named by its kinds as before; a command that
// went through or ended by itself is not told.
TEST_F(Session, StoppedCommandsAreToldAsTheUserGaveThem)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    session.gatherFailures(true);
    bool ended = false;
    QObject::connect(&session, &ArchiveSession::asideWritesEnded, [&ended] { ended = true; });
    QObject caller;
    std::atomic<bool> writing{false};
    // The command is passed along with the write, and the run sets how many records it found, so
    // the report can give a count.
    const UserCommand emptying = UserCommand::emptyTrash();
    session.writeAside(ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
                       [&, emptying](Database &db) -> Result<QList<qint64>> {
                           *emptying.found() = 2;
                           writing = true;
                           // Runs until it is stopped.
                           if (!TestSql::exec(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                                                  "LIMIT 4000000000) SELECT count(*) FROM c"))
                               return runError(db);
                           return QList<qint64>{1};
                       },
                       &caller, {}, {emptying});
    const auto insertOne = [this](Database &db) -> Result<QList<qint64>> {
        if (!insert(db, 5, QStringLiteral("Garage")))
            return runError(db);
        return QList<qint64>{5};
    };
    // Commands are queued behind the long write: one toTrash write, a run that carries two
    // commands, and a Folders write that carries none.
    session.writeAside(ArchiveSession::Records, QDateTime(), insertOne, &caller, {}, {UserCommand::toTrash(3)});
    session.runAside(&caller, [](Database &) -> std::function<void()> { return {}; },
                     ArchiveSession::Records | ArchiveSession::Tags,
                     {UserCommand::toTrash(7), UserCommand::deleteForGood(1)});
    session.writeAside(ArchiveSession::Folders, QDateTime(), insertOne, &caller, {});

    QStringList stops;
    // Commands started directly get a stop callback. The sync is marked applied and the move is
    // ended, so neither should be reported as unsaved.
    const auto copy = session.startCommand(UserCommand::copyTo(4, QStringLiteral("Bureau")), [&stops] { stops << "copy"; });
    const auto sync = session.startCommand(UserCommand::sync(9, QStringLiteral("A"), QStringLiteral("B")),
                                           [&stops] { stops << "sync"; });
    sync->applied();
    const auto move = session.startCommand(UserCommand::toFolder(2, QStringLiteral("Factures")),
                                           [&stops] { stops << "move"; });
    session.endCommand(move);
    EXPECT_TRUE(session.commandsRunning());
    ASSERT_TRUE(QTest::qWaitFor([&writing] { return writing.load(); }, 10000));

    // stopCommands calls the stop callback of each command still running, the applied sync
    // included, but not the move that had already ended.
    session.stopCommands();
    EXPECT_EQ(stops, QStringList({"copy", "sync"}));
    EXPECT_TRUE(copy->stopped());
    EXPECT_FALSE(session.commandsRunning());
    session.stopAside();
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 10000));
    EXPECT_TRUE(committed().isEmpty());
    const ArchiveSession::Unsaved unsaved = session.takeUnsaved();
    // Order of the report: the stopped copy first, then the queued commands in queue order, then
    // the Folders write named by its kind. Counts agree with the number, so deleteForGood(1) reads
    // "1 fiche" and the others read "fiches".
    EXPECT_EQ(unsaved.changes, QStringList({"Ajouter les éléments sélectionnés dans « Bureau » : 4 fiches",
                                            "Vider la corbeille : 2 fiches", "Supprimer (dans la corbeille) : 3 fiches",
                                            "Supprimer (dans la corbeille) : 7 fiches",
                                            "Supprimer définitivement : 1 fiche",
                                            ArchiveSession::describe(ArchiveSession::Folders)}));
    EXPECT_TRUE(unsaved.stopped);
}

TEST_F(Session, AWriteEmitsTheChangedRecordsOnceItIsCommitted)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    // The record IDs passed in are the ones recordsChanged must carry after the commit.
    const Result<void> run = SessionWrites::write(session, {7, 9}, QDateTime(QDate(2024, 3, 1), QTime(12, 0)), [&](Database &db) {
        return insert(db, 7, "Garage") && insert(db, 9, "Bank");
    });
    ASSERT_TRUE(run.ok()) << run.error().text.toStdString();
    EXPECT_EQ(heard, QStringList({"opened", "recordsChanged"}));
    EXPECT_EQ(changedIds, QList<QList<qint64>>({{7, 9}}));
    // If the signal came before the commit, the other connection would have seen an empty table.
    EXPECT_EQ(committedAtSignal, QStringList({"Garage", "Bank"})) << "the news comes after the commit";
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(Session, AFailedWriteEmitsNothingAndKeepsNothing)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    const Result<void> run = SessionWrites::write(session, {1, 2}, QDateTime::currentDateTime(), [&](Database &db) {
        // The first insert succeeds and the second breaks the CHECK constraint. The whole run is
        // undone, so neither row stays.
        return insert(db, 1, "Garage") && insert(db, 2, "refused");
    });
    EXPECT_FALSE(run.ok());
    // The error text carries the constraint's name, so the database's message reaches the caller.
    EXPECT_TRUE(run.error().text.contains("row refused")) << run.error().text.toStdString();
    EXPECT_EQ(heard, QStringList({"opened"}));
    EXPECT_TRUE(committed().isEmpty());
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(Session, AWriteTellsEachChangeOnceAfterItsCommit)
{
    QObject::connect(&session, &ArchiveSession::tagsChanged, [this] { heard << "tagsChanged"; });
    QObject::connect(&session, &ArchiveSession::foldersChanged, [this] { heard << "foldersChanged"; });
    session.setFile(path);
    ASSERT_TRUE(session.open());
    struct Case
    {
        const char *company;
        bool ok;
        ArchiveSession::Changes changes;
        QDateTime stamp;
        QStringList heard;   // after "opened"
        int stamps;          // DBLastChange rows afterwards
    };
    // The refused write emits nothing and stamps nothing. The Folders write has a null time, so it
    // emits foldersChanged without a stamp row. The last write stamps once and emits tagsChanged
    // before recordsChanged.
    const Case cases[] = {
        {"refused", false, ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(), {}, 0},
        {"Garage", true, ArchiveSession::Folders, QDateTime(), {"foldersChanged"}, 0},
        {"Bank", true, ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
         {"tagsChanged", "recordsChanged"}, 1},
    };
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company);
        heard = {"opened"};
        changedIds.clear();
        // The ID goes up for every case, the refused one included, so "Garage" is ID 2 and "Bank"
        // is ID 3.
        ++id;
        const Result<void> run = SessionWrites::write(session, c.changes, c.stamp, [&](Database &db) -> Result<QList<qint64>> {
            if (!insert(db, id, c.company))
                return runError(db);
            return QList<qint64>{id};
        });
        EXPECT_EQ(run.ok(), c.ok);
        EXPECT_EQ(heard, QStringList{"opened"} + c.heard);
        if (c.heard.contains("recordsChanged")) {
            EXPECT_EQ(changedIds, QList<QList<qint64>>({{id}})) << "the records the steps handed back";
        }
        // The stamp count is read on the session's own connection after each write and does not go
        // up for the failed or unstamped cases.
        EXPECT_EQ(column(session.connection(), "SELECT count(*) FROM Config WHERE Name='DBLastChange'"),
                  QStringList{QString::number(c.stamps)});
        EXPECT_FALSE(session.inTransaction());
    }
    EXPECT_EQ(committed(), QStringList({"Garage", "Bank"}));
}

// A write that looks for its records commits, stamps and tells only when it
// found some; what its steps did without finding one is undone.
TEST_F(Session, AWriteThatFindsNoRecordIsNeitherCommittedNorTold)
{
    QObject::connect(&session, &ArchiveSession::tagsChanged, [this] { heard << "tagsChanged"; });
    session.setFile(path);
    ASSERT_TRUE(session.open());
    const auto stamps = [&] {
        return column(session.connection(), "SELECT count(*) FROM Config WHERE Name='DBLastChange'");
    };
    const auto found = [&](qint64 id, const QString &company, const QList<qint64> &handedBack) {
        return SessionWrites::writeFound(session, ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
                                  [&](Database &db) -> Result<QList<qint64>> {
                                      if (!insert(db, id, company))
                                          return runError(db);
                                      return handedBack;
                                  });
    };

    // The steps insert a row but hand back no IDs. The result is still ok, yet the insert is
    // rolled back and there is no signal and no stamp.
    const Result<QList<qint64>> none = found(1, "Garage", {});
    ASSERT_TRUE(none.ok()) << none.error().text.toStdString();
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(heard, QStringList({"opened"}));
    EXPECT_TRUE(committed().isEmpty()) << "a run that found nothing keeps nothing";
    EXPECT_EQ(stamps(), QStringList{"0"});
    EXPECT_FALSE(session.inTransaction());

    const Result<QList<qint64>> some = found(2, "Bank", {2});
    ASSERT_TRUE(some.ok()) << some.error().text.toStdString();
    EXPECT_EQ(some.value(), QList<qint64>{2});
    EXPECT_EQ(heard, QStringList({"opened", "tagsChanged", "recordsChanged"}));
    EXPECT_EQ(changedIds, QList<QList<qint64>>({{2}}));
    EXPECT_EQ(committed(), QStringList{"Bank"});
    EXPECT_EQ(stamps(), QStringList{"1"});

    // The refused insert fails before handing back an ID. The three signals counted so far stay
    // the only ones.
    const Result<QList<qint64>> refused = found(3, "refused", {3});
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.contains("row refused")) << refused.error().text.toStdString();
    EXPECT_EQ(heard.size(), 3) << "a failed run is not told";
    EXPECT_FALSE(session.inTransaction());
}

TEST_F(Session, ClosingEmitsClosedOnceAndOnlyForAnOpenConnection)
{
    // A close with nothing open emits nothing.
    session.close();
    EXPECT_TRUE(heard.isEmpty()) << "nothing was open";
    session.setFile(path);
    ASSERT_TRUE(session.open());
    // A second open on an open session succeeds without a second opened signal. A second close
    // likewise emits no second closed signal.
    ASSERT_TRUE(session.open());
    EXPECT_EQ(heard, QStringList({"opened"})) << "a second open finds the connection open";
    session.close();
    EXPECT_FALSE(session.isOpen());
    session.close();
    EXPECT_EQ(heard, QStringList({"opened", "closed"}));
}

TEST_F(Session, AnotherFileClosesTheConnectionToTheOneBefore)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    // Setting another file closes the current connection at once and emits closed.
    session.setFile(dir.filePath("missing.kartovexdb"));
    EXPECT_EQ(heard, QStringList({"opened", "closed"}));
    // Opening a missing file fails, leaves an error message and emits nothing.
    EXPECT_FALSE(session.open()) << "a missing file is refused";
    EXPECT_FALSE(session.errorMessage().isEmpty());
    EXPECT_EQ(heard, QStringList({"opened", "closed"}));
}

TEST_F(Session, ATryOutIsAlwaysUndoneAndTellsTheFirstFailure)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    // The try-out that succeeds is undone just like the one that fails, as the empty table read
    // below shows.
    EXPECT_TRUE(SessionWrites::tryOut(session, [&](Database &db) { return insert(db, 1, "Garage"); }).ok());
    const Result<void> refused = SessionWrites::tryOut(session, [&](Database &db) { return insert(db, 2, "refused"); });
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.contains("row refused")) << refused.error().text.toStdString();
    EXPECT_TRUE(column(session.connection(), "SELECT Company FROM Item").isEmpty());
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(heard, QStringList({"opened"})) << "a try-out changes no record";
}

TEST_F(Session, AWorkerConnectionIsItsOwnAndReadsOnly)
{
    session.setFile(path);
    ASSERT_TRUE(session.open());
    ASSERT_TRUE(SessionWrites::write(session, {1}, QDateTime::currentDateTime(), [&](Database &db) { return insert(db, 1, "Garage"); }));
    const auto worker = session.workerConnection();
    // The worker connection is a separate object from the session's own connection and has to be
    // connected before use.
    ASSERT_NE(worker.get(), &session.connection());
    ASSERT_TRUE(TestSql::connect(*worker));
    EXPECT_EQ(column(*worker, "SELECT Company FROM Item"), QStringList({"Garage"}));
    // The worker connection can read the committed row but cannot insert.
    EXPECT_FALSE(insert(*worker, 2, "Bank"));
}

// What was asked of one opening (a step for later, a read's delivery) runs
// only while that opening lasts: the same file opened again is another one.
TEST_F(Session, StepsAndReadsOfAnOpeningAreDroppedOnceItEnds)
{
    const QString other = dir.filePath("b.kartovexdb");
    ASSERT_TRUE(QFile::copy(path, other));
    // Each case ends the opening in its own way. Only "still open" lets the bound step and the
    // read's delivery run. Reopening the same file counts as a new opening.
    const struct
    {
        const char *ending;
        std::function<void()> end;
        bool runs;
    } cases[] = {
        {"still open", [] {}, true},
        {"closed", [this] { session.close(); }, false},
        {"opened again", [this] { session.close(); ASSERT_TRUE(session.open()); }, false},
        {"another file", [&] { session.setFile(other); ASSERT_TRUE(session.open()); }, false},
    };
    QObject receiver;
    ReadWorker reads;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ending);
        session.setFile(path);
        ASSERT_TRUE(session.open());
        bool stepRan = false;
        // bound wraps the step so that calling it does nothing once this opening has ended.
        const std::function<void()> step = session.bound([&stepRan] { stepRan = true; });
        std::atomic<bool> read{false};
        bool delivered = false;
        // The read runs on the worker and returns a delivery, which is carried back to the
        // receiver through the event loop.
        reads.submit(session, &receiver, [&read, &delivered](Database &, quint64) -> ReadWorker::Delivery {
            read = true;
            return [&delivered] { delivered = true; };
        });
        // No event runs meanwhile: the delivery is on its way.
        while (!read.load())
            QThread::yieldCurrentThread();
        c.end();
        // The step is called right after the ending, so only bound's check decides whether it
        // runs.
        step();
        // qWaitFor processes events while it waits, so a delivery still allowed to run arrives
        // before the check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.pending(); }, 10000));
        EXPECT_EQ(stepRan, c.runs);
        EXPECT_EQ(delivered, c.runs);
    }
}

} // namespace
