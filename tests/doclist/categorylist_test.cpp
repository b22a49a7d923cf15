#include "archive/archivesession.h"
#include "archive/schema.h"
#include "common/testsql.h"
#include "doclist/categorylist.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An archive file whose records carry the given categories.
QString archiveWith(const QTemporaryDir &dir, const QString &name, const QStringList &categories)
{
    const QString path = dir.filePath(name);
    TestSql::Connection db(path);
    EXPECT_TRUE(TestSql::create(db));
    EXPECT_TRUE(ArchiveSchema::createTables(db));
    for (const QString &category : categories)
        TestSql::insert(db, QStringLiteral("Item"), {{"Category", category}, {"ToDel", category == QLatin1String("Trash")}});
    EXPECT_TRUE(TestSql::commit(db));
    return path;
}

void addCategory(const QString &path, const QString &category)
{
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    TestSql::insert(db, QStringLiteral("Item"), {{"Category", category}});
    ASSERT_TRUE(TestSql::commit(db));
}

// A writer holding the file: a read waits for it until it lets go.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &m_db), SQLITE_OK);
        sqlite3_busy_timeout(m_db, 10000);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

using Categories = std::optional<QStringList>;

} // namespace

// Read once ahead of the menus; read again on the session's news of
// categories, or when another program changed the file, the list held never
// given meanwhile; news of our own commits that left the categories alone
// keep it.
TEST(CategoryList, IsReadAheadAndAgainOnTheNewsOfCategories)
{
    QTemporaryDir dir;
    const QString path = archiveWith(dir, "a.kartovexdb", {"Home", "", "auto", "Auto", "Home", "Trash"});
    ArchiveSession session;
    session.setFile(path);
    ASSERT_TRUE(session.open());
    CategoryList list(session);
    QSignalSpy updated(&list, &CategoryList::updated);
    list.read();
    EXPECT_EQ(list.current(), Categories()) << "being read: no list yet";
    ASSERT_TRUE(updated.wait(10000));
    const QStringList first{"Auto", "Home", "Trash", "auto"};
    EXPECT_EQ(list.current(), Categories(first));
    EXPECT_EQ(list.current(), Categories(first));
    EXPECT_EQ(list.reads(), 1) << "an unchanged file is not read again";

    // Our own commit and its news.
    addCategory(path, "Bank");
    session.announce(ArchiveSession::Categories, {});
    EXPECT_EQ(list.current(), Categories()) << "the news made the list out of date";
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(), Categories({"Auto", "Bank", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.reads(), 2);

    // Our own commit of other fields and its news.
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Name='Smith'")));
        ASSERT_TRUE(TestSql::commit(db));
    }
    session.announce(ArchiveSession::Records | ArchiveSession::Tags, {1});
    EXPECT_EQ(list.current(), Categories({"Auto", "Bank", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.reads(), 2);

    // Another program's commit: no news.
    addCategory(path, "Car");
    EXPECT_EQ(list.current(), Categories()) << "the file changed since the read";
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(), Categories({"Auto", "Bank", "Car", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.reads(), 3);

    session.close();
    EXPECT_EQ(list.current(), Categories(QStringList()));
}

// A read that waits for a writer gives no list until it ends, and the list
// of an archive closed meanwhile never stands for the next one's.
TEST(CategoryList, AWaitingReadGivesNoListAndAnotherOpeningNeverShowsTheFirstOnes)
{
    QTemporaryDir dir;
    const QString path = archiveWith(dir, "a.kartovexdb", {"Home"});
    const QString other = archiveWith(dir, "b.kartovexdb", {"Office"});
    ArchiveSession session;
    session.setFile(path);
    ASSERT_TRUE(session.open());
    CategoryList list(session);
    QSignalSpy updated(&list, &CategoryList::updated);
    EXPECT_EQ(list.current(), Categories()) << "nothing read yet of this opening: a read starts";
    ASSERT_TRUE(updated.wait(10000));
    ASSERT_EQ(list.current(), Categories(QStringList{"Home"}));

    addCategory(path, "Car");
    WriteLock writer(path);
    session.announce(ArchiveSession::Categories, {});
    EXPECT_EQ(list.current(), Categories());
    // The read cannot end while the writer holds the file.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.current(), Categories());
    EXPECT_EQ(updated.count(), 1);
    writer.release();
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(), Categories({"Car", "Home"}));

    // Another file opened while the first one's read waits.
    WriteLock held(path);
    session.announce(ArchiveSession::Categories, {});
    session.setFile(other);
    ASSERT_TRUE(session.open());
    held.release();
    EXPECT_EQ(list.current(), Categories());
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(), Categories(QStringList{"Office"}));
    EXPECT_EQ(updated.count(), 3) << "the first file's read was dropped";
}
