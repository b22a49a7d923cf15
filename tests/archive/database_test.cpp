/*
 * Exercises Database and its RecordSet results against real SQLite files in a per-test temporary
 * directory: creating and connecting, typed inserts and reads, bound values, transactions and
 * savepoints, identifier quoting, streamed selects, piecewise value reads, interruption, threads,
 * observers, read-only and mapped connections, and archives written outside the class. Most tests
 * start from the fixture's created(), which makes a fresh file holding table T with one column per
 * stored type and commits it. Changes open a transaction implicitly and become durable only at
 * Commit, so tests commit before a second Database on the same path checks what was kept or
 * whether a lock is still held. Failures surface through Error() and ErrorMessage(), and a later
 * successful call clears the flag.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "archive/database.h"
#include "archive/shownfield.h"

#include <sqlite3.h>

namespace {

class DatabaseTest : public ::testing::Test
{
protected:
    // Owned by the fixture, so each test gets an empty directory that is removed with it, and
    // files never leak between tests.
    QTemporaryDir dir;
    // Every file of a test lives in the temporary directory; the default name is the archive most
    // tests share between connections.
    QString path(const QString &name = QStringLiteral("a.kartovexdb")) const { return dir.filePath(name); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; a failed step is still reported and the connection is returned.
    std::unique_ptr<Database> created(const QString &name = QStringLiteral("a.kartovexdb"))
    {
        auto db = std::make_unique<Database>(path(name));
        EXPECT_TRUE(db->CreateDatabaseFile()) << db->ErrorMessage().toStdString();
        // T has one column per type the reads check (text, integer, double, boolean, date, blob),
        // with an autoincrement ID so LastRowID grows by one per insert.
        EXPECT_TRUE(db->SQLExecute("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VarChar, N Integer,"
                                   " D Double, B Boolean, Day Date, Data Blob)"));
        // Committing here makes the table durable, so other connections opened on the same path
        // later can see T.
        EXPECT_TRUE(db->Commit());
        return db;
    }
};

TEST_F(DatabaseTest, ConnectRefusesMissingAndForeignFiles)
{
    // The path does not exist, so Connect must fail without making one.
    Database missing(path("missing.kartovexdb"));
    EXPECT_FALSE(missing.Connect());
    EXPECT_TRUE(missing.Error());
    EXPECT_FALSE(QFile::exists(path("missing.kartovexdb"))) << "connect must never create a file";

    QFile text(path("notes.kartovexdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are plain notes, not an archive.\n");
    text.close();
    Database foreign(path("notes.kartovexdb"));
    EXPECT_FALSE(foreign.Connect());
    EXPECT_FALSE(foreign.ErrorMessage().isEmpty());

    // The header passes but the rest is garbage.
    QFile damaged(path("damaged.kartovexdb"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first 16 bytes are SQLite's file header, followed by 2000 bytes of 0x7f, so only a check
    // beyond the header rejects the file.
    damaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\x7f'));
    damaged.close();
    Database broken(path("damaged.kartovexdb"));
    EXPECT_FALSE(broken.Connect());
    EXPECT_FALSE(broken.isConnected());
}

TEST_F(DatabaseTest, CreateRefusesAnExistingFileAndConnectSucceedsWhenOpen)
{
    auto db = created();
    // created() left db connected, so a second Connect is a no-op that reports success.
    EXPECT_TRUE(db->Connect()) << "connect on an open connection succeeds";
    Database again(path());
    // The file already exists from created(), so creating it again is refused instead of
    // overwriting it.
    EXPECT_FALSE(again.CreateDatabaseFile());
}

TEST_F(DatabaseTest, TypedInsertAndNullReads)
{
    auto db = created();
    // The name holds both quote kinds to show values are bound, not spliced into SQL; the blob
    // starts with a NUL, so its length must be given explicitly.
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("O'Brien \"x\"")},
                                       {"N", qint64(42)},
                                       {"D", -12.5},
                                       {"B", true},
                                       {"Day", QDate(2024, 2, 29)},
                                       {"Data", QByteArray("\0\1\2", 3)}}));
    const qint64 first = db->LastRowID();
    // Columns left out and an explicit invalid QVariant are both stored as NULL.
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QVariant()}, {"B", false}}));
    EXPECT_EQ(db->LastRowID(), first + 1);
    ASSERT_TRUE(db->Commit());

    auto rs = db->SQLSelect("SELECT * FROM T ORDER BY ID");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RowCount(), 2);
    EXPECT_EQ(rs->text("Name"), "O'Brien \"x\"");
    // The lower-case "n" still finds column N.
    EXPECT_EQ(rs->integer("n"), 42) << "names are case-insensitive";
    EXPECT_DOUBLE_EQ(rs->real("D"), -12.5);
    EXPECT_TRUE(rs->boolean("B"));
    EXPECT_EQ(rs->text("Day"), "2024-02-29");
    EXPECT_EQ(rs->blob("Data"), QByteArray("\0\1\2", 3));
    rs->MoveNext();
    // The second row's NULLs read as the type's empty value: empty text, 0, 0.0 and false, while
    // isNull still tells them apart.
    EXPECT_EQ(rs->text("Name"), "");
    EXPECT_EQ(rs->integer("N"), 0);
    EXPECT_DOUBLE_EQ(rs->real("D"), 0.0);
    EXPECT_FALSE(rs->boolean("B"));
    EXPECT_TRUE(rs->isNull("Name"));
    rs->MoveNext();
    EXPECT_TRUE(rs->atEnd());
    EXPECT_EQ(rs->text("Name"), "") << "reading past the end gives empty values";
}

TEST_F(DatabaseTest, FailedSelectGivesNoResultAndSetsTheError)
{
    auto db = created();
    // A failing select yields nullptr rather than an empty set, and the message carries SQLite's
    // text naming the missing table.
    EXPECT_EQ(db->SQLSelect("SELECT * FROM NoSuchTable"), nullptr);
    EXPECT_TRUE(db->Error());
    EXPECT_TRUE(db->ErrorMessage().contains("NoSuchTable"));
    // The next call clears the flag.
    EXPECT_TRUE(db->SQLSelect("SELECT 1"));
    EXPECT_FALSE(db->Error());
    // An empty result still names its columns.
    auto rs = db->SQLSelect("SELECT ID, Name FROM T");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RowCount(), 0);
    EXPECT_EQ(rs->FieldName(1), "Name");
}

TEST_F(DatabaseTest, BoundTextIsNeverSql)
{
    auto db = created();
    const QString hostile = "'; DROP TABLE T; --";
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", hostile}}));
    // The same hostile text bound as a value matches its own row exactly once, and T still exists
    // afterwards.
    auto rs = db->SQLSelect("SELECT count(*) AS n FROM T WHERE Name = ?", {hostile});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->integer("n"), 1);
    EXPECT_TRUE(db->TableExists("T"));
    // One placeholder with no values fails before running, with a message stating the expected
    // count.
    EXPECT_FALSE(db->SQLExecute("SELECT ?", {}));
    EXPECT_TRUE(db->ErrorMessage().contains("takes 1 values"));
}

TEST_F(DatabaseTest, ChangesAreDurableOnlyAtCommit)
{
    auto db = created();
    EXPECT_FALSE(db->inTransaction());
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("kept")}}));
    // Before the first change no transaction was open; after it one is, and it stays open until
    // Commit or Rollback.
    EXPECT_TRUE(db->inTransaction()) << "the first change begins a transaction";
    ASSERT_TRUE(db->Commit());
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("dropped")}}));
    ASSERT_TRUE(db->Rollback());
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("pending")}}));
    db->Close(); // uncommitted work is lost

    // A fresh connection sees only committed rows: "dropped" was rolled back and "pending" lost at
    // Close, leaving one row.
    Database other(path());
    ASSERT_TRUE(other.Connect());
    auto rs = other.SQLSelect("SELECT Name FROM T ORDER BY ID");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RowCount(), 1);
    EXPECT_EQ(rs->text("Name"), "kept");
}

TEST_F(DatabaseTest, SavepointRollsBackOnlyTheRun)
{
    auto db = created();
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("before")}}));
    ASSERT_TRUE(db->Savepoint("run"));
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("inside")}}));
    // Rolling back to the savepoint undoes only "inside"; "before", written earlier in the same
    // transaction, survives.
    ASSERT_TRUE(db->RollbackToSavepoint("run"));
    EXPECT_TRUE(db->inTransaction()) << "the outer transaction stays open";
    ASSERT_TRUE(db->Commit());
    // group_concat joins every remaining name, so a result of just "before" proves exactly one row
    // is left.
    auto rs = db->SQLSelect("SELECT group_concat(Name) AS names FROM T");
    EXPECT_EQ(rs->text("names"), "before");
}

TEST_F(DatabaseTest, IdentifiersAreQuotedWhateverTheirName)
{
    // Each name is wrapped in double quotes with inner quotes doubled; an empty name still becomes
    // a pair of quotes rather than nothing.
    const struct
    {
        const char *name;
        const char *quoted;
    } cases[] = {
        {"Item", "\"Item\""},
        {"My \"Table\"", "\"My \"\"Table\"\"\""},
        {"a b; DROP TABLE T", "\"a b; DROP TABLE T\""},
        {"", "\"\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Database::quoteIdentifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;

    // Tables, columns and savepoints with quotes in their names are written and read as named.
    auto db = created();
    // In SQL the doubled quotes name a table Odd "T" with a column Col "1", the raw names later
    // passed to InsertRecord and setField.
    ASSERT_TRUE(db->SQLExecute("CREATE TABLE \"Odd \"\"T\"\"\" (\"Col \"\"1\"\"\" VarChar)"));
    ASSERT_TRUE(db->Savepoint("run \"1\""));
    ASSERT_TRUE(db->InsertRecord("Odd \"T\"", {{"Col \"1\"", QString("a")}}));
    ASSERT_TRUE(db->ReleaseSavepoint("run \"1\""));
    // An editable select with no condition returns every row of the table, ready for setField and
    // Update.
    auto rs = db->SQLSelectEditable("Odd \"T\"");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RowCount(), 1);
    rs->setField("Col \"1\"", QString("b"));
    ASSERT_TRUE(db->Update(*rs)) << db->ErrorMessage().toStdString();
    ASSERT_TRUE(db->Commit());
    // text(0) reads the first column by position, showing Update wrote "b" to the oddly named
    // column.
    EXPECT_EQ(db->SQLSelect("SELECT * FROM \"Odd \"\"T\"\"\"")->text(0), "b");
}

TEST_F(DatabaseTest, EveryCallWithoutAConnectionFailsWithTheSameError)
{
    Database none(path("none.kartovexdb"));
    // Each entry is a call that needs a connection; none ever connected, so every one must fail.
    const std::function<bool()> calls[] = {
        [&] { return none.SQLExecute("SELECT 1"); },
        [&] { return none.SQLSelect("SELECT 1") != nullptr; },
        [&] { return none.InsertRecord("T", {{"Name", QString("a")}}); },
        [&] { return none.Commit(); },
        [&] { return none.Rollback(); },
        [&] { return none.Savepoint("run"); },
        [&] { return none.ReleaseSavepoint("run"); },
        [&] { return none.RollbackToSavepoint("run"); },
    };
    for (const auto &call : calls) {
        EXPECT_FALSE(call());
        // The message is checked after each call, so every call must set the same text.
        EXPECT_EQ(none.ErrorMessage(), "The database is not connected");
    }
    // No call connects implicitly, so the file is never created.
    EXPECT_FALSE(QFile::exists(path("none.kartovexdb")));
}

TEST_F(DatabaseTest, EditableRowAndFieldList)
{
    auto db = created();
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("a")}, {"N", 1}}));
    ASSERT_TRUE(db->InsertRecord("T", {{"Name", QString("b")}, {"N", 2}}));
    // The condition with its bound value 2 selects only the row inserted as "b".
    auto rs = db->SQLSelectEditable("T", "N = ?", {2});
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RowCount(), 1);
    rs->setField("Name", QString("changed"));
    // Update writes the changed field back to the selected row only; "a" keeps its name.
    ASSERT_TRUE(db->Update(*rs));
    ASSERT_TRUE(db->Commit());
    auto check = db->SQLSelect("SELECT Name FROM T ORDER BY ID");
    EXPECT_EQ(check->text("Name"), "a");
    check->MoveNext();
    EXPECT_EQ(check->text("Name"), "changed");

    // FieldSchema lists columns in declared order; an unknown table yields an empty list rather
    // than an error.
    EXPECT_EQ(db->FieldSchema("T"), QStringList({"ID", "Name", "N", "D", "B", "Day", "Data"}));
    EXPECT_TRUE(db->FieldSchema("Nothing").isEmpty());
}

TEST_F(DatabaseTest, OldBooleanWordsReadAsBooleans)
{
    auto db = created();
    // Plain SQL stores the words True and False as text in the Boolean column, and boolean() still
    // reads them as true and false.
    ASSERT_TRUE(db->SQLExecute("INSERT INTO T (Name, B) VALUES ('x', 'True'), ('y', 'False')"));
    auto rs = db->SQLSelect("SELECT B FROM T ORDER BY ID");
    EXPECT_TRUE(rs->boolean("B"));
    rs->MoveNext();
    EXPECT_FALSE(rs->boolean("B"));
}

TEST_F(DatabaseTest, StreamedRowsStopWhenAsked)
{
    auto db = created();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(db->InsertRecord("T", {{"N", i}}));
    int seen = 0;
    // The callback gets one row at a time; returning false stops the walk early while the call
    // still succeeds.
    ASSERT_TRUE(db->SQLSelectEach("SELECT N FROM T ORDER BY N", {}, [&](const RecordSet &row) {
        EXPECT_EQ(row.integer("N"), seen);
        // seen goes 1, 2, 3, so the third row returns false and rows 3 and 4 are never visited.
        return ++seen < 3;
    }));
    EXPECT_EQ(seen, 3);
    ASSERT_TRUE(db->Commit());
    // The stopped statement, kept compiled for its next run, holds no lock:
    // another connection writes at once (else it would wait 5 s and fail).
    Database other(path());
    ASSERT_TRUE(other.Connect());
    ASSERT_TRUE(other.InsertRecord("T", {{"N", 5}}));
    ASSERT_TRUE(other.Commit()) << other.ErrorMessage().toStdString();
    // Run again, it starts from its first row and sees the new one.
    const qint64 compiled = db->compilations();
    std::vector<qint64> all;
    ASSERT_TRUE(db->SQLSelectEach("SELECT N FROM T ORDER BY N", {}, [&](const RecordSet &row) {
        all.push_back(row.integer("N"));
        return true;
    }));
    EXPECT_EQ(all, (std::vector<qint64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(db->compilations(), compiled) << "the kept statement ran again";
}

// A value of any size is handed over whole, in order, in pieces no larger
// than the piece size: sizes around a piece's bounds, a text and a blob.
TEST_F(DatabaseTest, AValueIsReadWholeInPiecesOfAtMostThePieceSize)
{
    auto db = created();
    // Pieces never exceed this size; the cases sit at 0, 1, piece-1, piece, piece+1 and three
    // pieces plus 17 bytes.
    constexpr qint64 piece = Database::ValuePieceBytes;
    // Builds size bytes that vary with their position, so a piece lost, repeated or misplaced
    // changes the result.
    const auto pattern = [](qint64 size) {
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[qsizetype(i)] = char((i * 131 + i / 251) % 256);
        return bytes;
    };
    const struct
    {
        const char *column;
        QVariant stored;
        QByteArray bytes;
    } cases[] = {
        {"Data", QByteArray(""), QByteArray()},
        {"Data", pattern(1), pattern(1)},
        {"Data", pattern(piece - 1), pattern(piece - 1)},
        {"Data", pattern(piece), pattern(piece)},
        {"Data", pattern(piece + 1), pattern(piece + 1)},
        {"Data", pattern(3 * piece + 17), pattern(3 * piece + 17)},
        {"Name", QStringLiteral("é").repeated(int(piece)), QStringLiteral("é").repeated(int(piece)).toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.size());
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("DELETE FROM T")));
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO T (ID, %1) VALUES (7, ?)").arg(QLatin1String(c.column)),
                                   {c.stored}));
        QByteArray read;
        qint64 pieces = 0;
        // Starts at -1 so the callback can check that the size was filled in before the first
        // piece arrived.
        qint64 total = -1;
        ASSERT_TRUE(db->readValue(QStringLiteral("T"), QLatin1String(c.column), 7, [&](QByteArrayView p) {
            EXPECT_EQ(total, c.bytes.size()) << "the size comes before the first piece";
            EXPECT_GT(p.size(), 0);
            EXPECT_LE(p.size(), piece);
            read.append(p);
            ++pieces;
            return true;
        }, &total)) << db->ErrorMessage().toStdString();
        EXPECT_EQ(total, c.bytes.size());
        // Rounds up: piece + 1 bytes gives 2 pieces, exactly piece gives 1, and 0 bytes gives 0.
        EXPECT_EQ(pieces, (c.bytes.size() + piece - 1) / piece);
        EXPECT_TRUE(read == c.bytes);
    }

    // Nothing to read in place: NULL, a number, no such row.
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO T (ID, N) VALUES (8, 5)")));
    // A refused read returns false, never calls the reader, and sets the error.
    const auto refused = [&](const char *column, qint64 row) {
        bool called = false;
        const bool read = db->readValue(QStringLiteral("T"), QLatin1String(column), row, [&](QByteArrayView) {
            called = true;
            return true;
        });
        return !read && !called && db->Error();
    };
    // Row 8 has a NULL Data, an integer N, and row 9 does not exist.
    EXPECT_TRUE(refused("Data", 8));
    EXPECT_TRUE(refused("N", 8));
    EXPECT_TRUE(refused("Data", 9));
    ASSERT_TRUE(db->Commit());
}

// A read stops between two pieces when its reader gives up or its job is
// cancelled, and holds no lock once it returned.
TEST_F(DatabaseTest, AValueReadStopsBetweenPiecesAndLeavesNoLock)
{
    auto db = created();
    // Three full pieces, so stopping after the first leaves two unread.
    const QByteArray bytes(qsizetype(3 * Database::ValuePieceBytes), 'p');
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO T (ID, Data) VALUES (7, ?)"), {bytes}));
    ASSERT_TRUE(db->Commit());
    std::atomic<bool> cancel{false};
    // readValue checks this flag between pieces; setting it from inside the reader is what
    // cancels.
    db->setInterruptible(&cancel);
    const struct
    {
        const char *why;
        bool cancels; // the job is cancelled while its first piece is taken
    } cases[] = {{"the reader gives up", false}, {"the job is cancelled", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        cancel = false;
        db->clearInterrupted();
        int pieces = 0;
        EXPECT_FALSE(db->readValue(QStringLiteral("T"), QStringLiteral("Data"), 7, [&](QByteArrayView) {
            ++pieces;
            // When cancelling, the reader sets the flag yet asks to go on, so the stop comes from
            // the cancellation; otherwise it returns false and gives up itself.
            cancel = c.cancels;
            return c.cancels;
        }));
        EXPECT_EQ(pieces, 1);
        // Only cancellation marks the connection interrupted and sets the error; a reader
        // returning false leaves no error.
        EXPECT_EQ(db->wasInterrupted(), c.cancels);
        EXPECT_EQ(db->Error(), c.cancels) << "giving up is no error";
        // Another connection writes at once (a lock held would have it wait 5 s and fail).
        Database other(path());
        ASSERT_TRUE(other.Connect());
        ASSERT_TRUE(other.SQLExecute(QStringLiteral("UPDATE T SET N=N+1 WHERE ID=7")));
        ASSERT_TRUE(other.Commit()) << other.ErrorMessage().toStdString();
    }
    // cancel was declared after db and so is destroyed first; clearing the pointer keeps db from
    // holding a dangling flag.
    db->setInterruptible(nullptr);
}

// A streamed row reads from the running statement; a copy taken in the
// callback must keep its values after the statement has moved on.
TEST_F(DatabaseTest, CopyOfAStreamedRowKeepsItsValues)
{
    auto db = created();
    ASSERT_TRUE(db->SQLExecute("INSERT INTO T (N, Name) VALUES (1, 'un'), (2, NULL), (3, 'trois')"));
    QList<RecordSet> copies;
    QStringList bytes;
    ASSERT_TRUE(db->SQLSelectEach("SELECT N, Name FROM T ORDER BY N", {}, [&](const RecordSet &row) {
        copies << row;
        // textBytes views the running statement's memory: null for NULL and for non-text values.
        const QByteArrayView view = row.textBytes(1);
        bytes << (view.isNull() ? QStringLiteral("<null>") : QString::fromUtf8(view));
        EXPECT_TRUE(row.textBytes(0).isNull()); // an integer is no text
        return true;
    }));
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(bytes, (QStringList{"un", "<null>", "trois"}));
    EXPECT_EQ(copies[0].integer("N"), 1);
    EXPECT_EQ(copies[0].text("Name"), "un");
    EXPECT_TRUE(copies[1].isNull("Name"));
    EXPECT_EQ(copies[2].text(1), "trois");
    // A copy keeps the values but not the statement, so text reads work while textBytes gives
    // null.
    EXPECT_TRUE(copies[2].textBytes(1).isNull()); // a copy holds values, not the statement
}

TEST_F(DatabaseTest, TwoThreadsNeverCollide)
{
    auto db = created();
    std::atomic<int> failures{0};
    // Both threads share one Database; each thread inserts 200 rows with its own range of N.
    auto writer = [&](int base) {
        for (int i = 0; i < 200; ++i)
            if (!db->InsertRecord("T", {{"N", base + i}}))
                ++failures;
    };
    std::thread a(writer, 0), b(writer, 1000);
    a.join();
    b.join();
    ASSERT_TRUE(db->Commit());
    EXPECT_EQ(failures.load(), 0);
    // Two threads of 200 inserts each, no failure, give 400 rows.
    EXPECT_EQ(db->SQLSelect("SELECT count(*) AS n FROM T")->integer("n"), 400);
}

// An observer that notices being called once it was destroyed: replacing an
// observer while another thread is inside it must not pull it away.
class ObserverProbe
{
public:
    // The misuse counter is shared and outlives every probe.
    explicit ObserverProbe(std::atomic<int> *misuses) : m_misuses(misuses) {}
    ObserverProbe(const ObserverProbe &other) : m_misuses(other.m_misuses) {}
    // The destructor clears the mark, so a later call on the destroyed probe counts a misuse.
    ~ObserverProbe() { m_mark = 0; }
    void call() const
    {
        if (m_mark != kAlive)
            ++*m_misuses;
    }

private:
    static constexpr quint64 kAlive = 0x6b61727476657821;
    volatile quint64 m_mark = kAlive;
    std::atomic<int> *m_misuses;
};

TEST_F(DatabaseTest, ObserversCanBeReplacedWhileConnectionsRunStatements)
{
    // Makes the shared file with table T and closes it, so the readers below can each open their
    // own connection.
    created()->Close();
    std::atomic<int> misuses{0};
    // Two kinds of observer, too large for std::function's inner buffer, so
    // each lives on the heap and dies when it is replaced.
    const auto statementObserver = [&misuses](int kind) -> std::function<void(const QString &)> {
        const ObserverProbe probe(&misuses);
        if (kind == 0)
            return [probe, pad = std::array<quint64, 4>{}](const QString &) { probe.call(); };
        return [pad = std::array<quint64, 6>{}, probe](const QString &) { probe.call(); };
    };
    const auto timeObserver = [&misuses](int kind) -> std::function<void(const QString &, qint64)> {
        const ObserverProbe probe(&misuses);
        if (kind == 0)
            return [probe, pad = std::array<quint64, 4>{}](const QString &, qint64) { probe.call(); };
        return [pad = std::array<quint64, 6>{}, probe](const QString &, qint64) { probe.call(); };
    };
    // Set before the connections open: they report from their first statement.
    Database::setStatementObserver(statementObserver(0));
    Database::setStatementTimeObserver(timeObserver(0));

    constexpr int kReaders = 4;
    std::atomic<int> readersLeft{kReaders};
    std::atomic<int> failures{0};
    const std::atomic<bool> neverCancelled{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            Database db(path());
            db.setReadOnly(true);
            // The flag stays false, so no statement is ever stopped.
            db.setInterruptible(&neverCancelled);
            if (!db.Connect())
                ++failures;
            for (int i = 0; i < 300; ++i) {
                // The recursive query sums 1 to 300, which is 300 × 301 / 2 = 45150.
                const auto set = db.SQLSelect("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                                              "WHERE x<300) SELECT sum(x) FROM c");
                if (!set || set->integer(0) != 45150)
                    ++failures;
            }
            --readersLeft;
        });
    }
    // The main thread keeps swapping observers, kind going 1, 0, 1, …, until every reader has
    // finished its 300 queries.
    for (int kind = 1; readersLeft.load() > 0; kind ^= 1) {
        Database::setStatementObserver(statementObserver(kind));
        Database::setStatementTimeObserver(timeObserver(kind));
    }
    for (std::thread &reader : readers)
        reader.join();
    // Empty observers leave nothing behind that could call a probe after this test ends.
    Database::setStatementObserver({});
    Database::setStatementTimeObserver({});
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(misuses.load(), 0) << "an observer was called after it was replaced and destroyed";
}

TEST_F(DatabaseTest, ReadOnlyConnectionRefusesWrites)
{
    created()->Close();
    Database ro(path());
    ro.setReadOnly(true);
    ASSERT_TRUE(ro.Connect());
    // The file holds T, yet the write fails because the connection is read-only.
    EXPECT_FALSE(ro.SQLExecute("INSERT INTO T (N) VALUES (1)"));
    EXPECT_TRUE(ro.Error());
}

// A mapped reader reads its pages in place from the system's cache; other
// connections (a pass over every page among them) keep plain reads, and a
// connection that writes is never mapped.
TEST_F(DatabaseTest, OnlyMappedReadOnlyConnectionsMapTheFile)
{
    created()->Close();
    struct Case
    {
        bool readOnly;
        bool mapped;
        bool maps;
    };
    // Only the first case, read-only and mapped, should map the file.
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        Database db(path());
        db.setReadOnly(c.readOnly);
        db.setMapped(c.mapped);
        ASSERT_TRUE(db.Connect());
        const auto size = db.SQLSelect("PRAGMA mmap_size");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->integer(0) > 0, c.maps) << "read-only " << c.readOnly << ", mapped " << c.mapped;
    }
}

} // namespace

// The first characters of a stored text of any kind, and whether it goes on.
TEST_F(DatabaseTest, APrefixOfAStoredValueSaysWhetherItGoesOn)
{
    auto db = created();
    // One emoji is two UTF-16 units in a QString, so a prefix counted in those units holds half as
    // many emoji.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const struct
    {
        QVariant stored;
        qsizetype chars;
        QString text;
        bool cut;
    } cases[] = {
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd"), true},
        {QStringLiteral("abcd"), 4, QStringLiteral("abcd"), false},
        {QStringLiteral("ab"), 4, QStringLiteral("ab"), false},
        {QString(), 4, QString(), false},
        {QStringLiteral("éèêëàâ").repeated(1000), 5, QStringLiteral("éèêëà"), true},
        {emoji.repeated(10), 4, emoji + emoji, true},
        {emoji + QStringLiteral("x"), 2, emoji, true},
        {qint64(1234567), 3, QStringLiteral("123"), true},
        {QByteArray("blob bytes"), 4, QStringLiteral("blob"), true},
        {QString(300000, u'n'), 0, QString(), true},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("DELETE FROM T")));
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO T (ID, Name) VALUES (7, ?)"), {c.stored}));
        // The prefix is read by the ID key column, and the limit counts QString units.
        const std::optional<ShownField::Prefix> read =
            ShownField::prefix(*db, QStringLiteral("T"), QStringLiteral("Name"), QStringLiteral("ID"), 7, c.chars);
        ASSERT_TRUE(read) << c.stored.toString().left(20).toStdString();
        EXPECT_EQ(read->text, c.text) << c.stored.toString().left(20).toStdString();
        EXPECT_EQ(read->cut, c.cut) << c.stored.toString().left(20).toStdString();
    }
    // Row 8 does not exist, so there is no prefix at all rather than an empty one.
    EXPECT_FALSE(ShownField::prefix(*db, QStringLiteral("T"), QStringLiteral("Name"), QStringLiteral("ID"), 8, 4));
}

// An archive is a file from elsewhere: what its schema calls runs only when
// it has no side effects and tells nothing, no trigger or view of it runs,
// and no statement writes the schema around SQLite.
TEST_F(DatabaseTest, AnArchivesSchemaCallsNothingUnsafeAndCannotBeRewritten)
{
    // Made by another program, as a crafted archive would be.
    sqlite3 *raw = nullptr;
    // Opens the file through the SQLite C API so the schema bypasses Database entirely.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT);"
                           "CREATE TABLE U (ID INTEGER PRIMARY KEY, Name TEXT);"
                           "CREATE TABLE D (ID INTEGER PRIMARY KEY, Made TEXT DEFAULT (json_array()));"
                           "CREATE TABLE Log (Seen TEXT);"
                           "CREATE TRIGGER plain AFTER INSERT ON T BEGIN"
                           " INSERT INTO Log VALUES ('seen ' || upper(NEW.Name)); END;"
                           "CREATE TRIGGER spying AFTER INSERT ON U BEGIN"
                           " INSERT INTO Log SELECT group_concat(name) FROM pragma_table_list; END;"
                           "CREATE VIEW Peek AS SELECT name FROM pragma_function_list;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The file now holds the triggers and view; Database opens it afresh below.
    sqlite3_close(raw);

    Database db(path());
    ASSERT_TRUE(db.Connect());
    const struct
    {
        const char *sql;
        bool runs;
    } cases[] = {
        // The rows go in; neither trigger runs.
        {"INSERT INTO T (Name) VALUES ('plain')", true},
        {"INSERT INTO U (Name) VALUES ('spy')", true},
        {"INSERT INTO Log SELECT name FROM Peek", false},
        // A default that calls a function not marked harmless.
        {"INSERT INTO D (ID) VALUES (1)", false},
        {"PRAGMA writable_schema=ON", true},
        {"UPDATE sqlite_master SET sql = replace(sql, 'Seen', 'Gone') WHERE name = 'Log'", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db.SQLExecute(QString::fromLatin1(c.sql)), c.runs) << c.sql;
    ASSERT_TRUE(db.Commit());

    auto log = db.SQLSelect("SELECT count(*) AS seen FROM Log");
    ASSERT_TRUE(log);
    // Both trigger bodies insert into Log, so an empty Log shows neither ran.
    EXPECT_EQ(log->integer("seen"), 0) << "a trigger of the archive ran";
    // T and U got one row each, D none: 1 × 100 + 1 × 10 + 0 = 110.
    auto rows = db.SQLSelect("SELECT (SELECT count(*) FROM T) * 100 + (SELECT count(*) FROM U) * 10 "
                             "+ (SELECT count(*) FROM D) AS n");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->integer("n"), 110);
    auto schema = db.SQLSelect("SELECT sql FROM sqlite_master WHERE name = 'Log'");
    ASSERT_TRUE(schema);
    // The failed rewrite left Log's stored definition unchanged.
    EXPECT_TRUE(schema->text("sql").contains("Seen"));
}
