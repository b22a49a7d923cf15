/*
 * Tests CategoryList, which reads an archive's distinct categories without blocking its caller.
 * `current` answers at once with the last list it has (empty at first) and emits `updated` when a
 * read ends. A file is only read again after it changes. While a read waits on a locked file, the
 * previous list stays, and a different file never shows another file's list.
 */
#include "archive/schema.h"
#include "common/testsql.h"
#include "mainwindow/categorylist.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An archive file whose records carry the given categories.
QString archiveWith(const QTemporaryDir &dir, const QString &name, const QStringList &categories)
{
    // Rows with category "Trash" also get ToDel set, yet "Trash" still appears in the read list.
    const QString path = dir.filePath(name);
    TestSql::Connection db(path);
    EXPECT_TRUE(TestSql::create(db));
    EXPECT_TRUE(ArchiveSchema::createTables(db));
    for (const QString &category : categories)
        TestSql::insert(db, QStringLiteral("Item"), {{"Category", category}, {"ToDel", category == QLatin1String("Trash")}});
    EXPECT_TRUE(TestSql::commit(db));
    return path;
}

// Writing a row changes the file, so the next `current` call starts a new read.
void addCategory(const QString &path, const QString &category)
{
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    TestSql::insert(db, QStringLiteral("Item"), {{"Category", category}});
    ASSERT_TRUE(TestSql::commit(db));
}

} // namespace

TEST(CategoryList, ReadsEveryCategoryOnceUntilTheFileChangesAndNeverWaits)
{
    QTemporaryDir dir;
    const QString path = archiveWith(dir, "a.kartovexdb", {"Home", "", "auto", "Auto", "Home", "Trash"});
    CategoryList list;
    QSignalSpy updated(&list, &CategoryList::updated);
    EXPECT_TRUE(list.current(path).isEmpty()) << "the window never waits for the read";
    ASSERT_TRUE(updated.wait(10000));
    // Empty categories are dropped and duplicates kept once. The order puts capitals first:
    // "Auto", "Home", "Trash", then "auto".
    EXPECT_EQ(list.current(path), QStringList({"Auto", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.current(path), QStringList({"Auto", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.reads(), 1) << "an unchanged file is not read again";

    addCategory(path, "Bank");
    // After the file changes, the old list stays until the new read ends.
    EXPECT_EQ(list.current(path), QStringList({"Auto", "Home", "Trash", "auto"})) << "the last list meanwhile";
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(path), QStringList({"Auto", "Bank", "Home", "Trash", "auto"}));
    EXPECT_EQ(list.reads(), 2);
    EXPECT_TRUE(list.current(QString()).isEmpty());
}

TEST(CategoryList, ASlowReadKeepsTheLastListAndAnnouncesTheNewOne)
{
    QTemporaryDir dir;
    const QString path = archiveWith(dir, "a.kartovexdb", {"Home"});
    const QString other = archiveWith(dir, "b.kartovexdb", {"Office"});
    CategoryList list;
    QSignalSpy updated(&list, &CategoryList::updated);
    list.current(path);
    ASSERT_TRUE(updated.wait(10000));
    ASSERT_EQ(list.current(path), QStringList({"Home"}));
    addCategory(path, "Car");

    // A writer holding the file keeps the read waiting.
    sqlite3 *writer = nullptr;
    // The exclusive transaction locks the file, so the list's read cannot finish until the
    // rollback.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    sqlite3_busy_timeout(writer, 10000);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // While the file is locked, `current` still returns the last list without waiting.
    EXPECT_EQ(list.current(path), QStringList({"Home"}));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(path), QStringList({"Car", "Home"}));
    EXPECT_EQ(list.reads(), 2);

    // Another file never shows the first file's categories meanwhile.
    EXPECT_TRUE(list.current(other).isEmpty());
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(list.current(other), QStringList({"Office"}));
}
