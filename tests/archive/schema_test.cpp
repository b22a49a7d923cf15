/*
 * Checks how archive files are named, placed and made. ArchiveNames tests cover names reduced to
 * one file in the folder, a length limit checked against what SQLite really creates and writes,
 * and which files count as copy targets. ArchiveSchema tests cover what createArchive leaves
 * behind on success and on each kind of refusal or failure, and addBookTable on archives with and
 * without a Book table. LastChange tests cover the stamp text and how write updates or adds the
 * DBLastChange row while committing the caller's pending change.
 */
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <unistd.h>

#include "archive/archivenames.h"
#include "archive/laststamp.h"
#include "archive/schema.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/testsql.h"
#include "kit/languages.h"

using namespace ArchiveTesting;

namespace {

// A fixed time keeps the stamp text written into Config the same on every run.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 30, 15));

TEST(ArchiveNames, FileNamesStayInTheArchiveFolder)
{
    const struct
    {
        const char *given;
        const char *file;
        const char *base;
    } cases[] = {
        {"Alpha", "Alpha.kartovexdb", "Alpha"},
        {"Alpha.kartovexdb", "Alpha.kartovexdb", "Alpha"},
        {"Alpha.KartovexDB", "Alpha.KartovexDB", "Alpha"},
        {"a.kartovexdb.old", "a.kartovexdb.old", "a"},
        {"", ".kartovexdb", ""},
        {".kartovexdb", ".kartovexdb", ""},
        {"../../etc/passwd", "passwd.kartovexdb", "passwd"},
        {"sub/Beta.kartovexdb", "Beta.kartovexdb", "Beta"},
        {"Beta.pdf", "Beta.pdf.kartovexdb", "Beta.pdf"},
    };
    // Any folder part of the given name is dropped, so "../../etc/passwd" becomes
    // "passwd.kartovexdb" and filePath always lands directly in /data/DB. The extension is
    // appended unless the name already carries it in some letter case.
    for (const auto &c : cases) {
        const QString file = ArchiveNames::fileName(QString::fromUtf8(c.given));
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.given;
        EXPECT_EQ(ArchiveNames::baseName(file), QString::fromUtf8(c.base)) << c.given;
        EXPECT_EQ(QFileInfo(ArchiveNames::filePath("/data/DB", QString::fromUtf8(c.given))).path(), "/data/DB") << c.given;
    }
}

// Whether SQLite can make an archive at `path` and commit a write to it
// through its rollback journal.
bool sqliteMakesAndWrites(const QString &path)
{
    TestSql::Connection db;
    TestSql::setFile(db, path);
    const bool made = TestSql::create(db) && TestSql::exec(db, "CREATE TABLE t (a)")
                      && TestSql::exec(db, "INSERT INTO t VALUES (1)") && TestSql::commit(db);
    TestSql::close(db);
    // Removing the probe file leaves the folder empty for the next probe, so each probe starts
    // from the same state.
    QFile::remove(path);
    return made;
}

// A name the folder's file system cannot hold, or whose journal it cannot
// hold beside it, or whose path SQLite will not open, is told before
// anything is made: the limit agrees with what SQLite really makes and
// writes, on both sides of it, for names of one and of two bytes a
// character, and for the whole path.
TEST(ArchiveNames, FitsFolderAgreesWithWhatSQLiteMakesAndWrites)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // The limit of the folder's own file system, queried on its canonical path, is the one SQLite
    // actually meets.
    const long nameMax = ::pathconf(QFile::encodeName(root).constData(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 20);
    int fits = 0, refused = 0;
    const auto agree = [&](const QString &folder, const QString &name) {
        const bool fit = ArchiveNames::fitsFolder(folder, name);
        EXPECT_EQ(fit, sqliteMakesAndWrites(QDir(folder).filePath(name)))
            << QFile::encodeName(name).size() << " bytes in a folder of " << QFile::encodeName(folder).size();
        // Counting both outcomes lets the checks below prove that the sweep crossed the limit
        // rather than agreeing on one side only.
        ++(fit ? fits : refused);
    };
    const QString extension = ArchiveNames::extension();
    // With a limit of 255 this sweeps names of 243 to 257 bytes. The limit lies near 247, because
    // the rollback journal adds "-journal", eight more bytes, beside the file.
    for (qsizetype bytes = nameMax - 12; bytes <= nameMax + 2; ++bytes) {
        agree(root, QString(bytes - extension.size(), u'a') + extension);
        // U+00E9 takes two bytes in UTF-8, so half the stem is made of it and an odd byte is
        // padded with one 'a'. Example: 250 bytes minus 11 for the extension leaves 239, giving
        // 119 two-byte characters (238 bytes) and one 'a'.
        const qsizetype twoByte = (bytes - extension.size()) / 2;
        agree(root, QString(twoByte, QChar(0xE9)) + QString((bytes - extension.size()) % 2, u'a') + extension);
    }
    // The name stays fixed while the folder path grows from 480 to 500 characters, so only the
    // limit on the whole path decides.
    for (qsizetype length = 480; length <= 500; ++length) {
        const QString folder = folderOfLength(root + "/p" + QString::number(length), length);
        ASSERT_FALSE(folder.isEmpty());
        agree(folder, "Alpha.kartovexdb");
    }
    EXPECT_GT(fits, 4);
    EXPECT_GT(refused, 4);
    EXPECT_TRUE(ArchiveNames::fitsFolder(root, "Alpha.kartovexdb"));
    // 300 letters plus the extension exceed any usual name limit.
    EXPECT_FALSE(ArchiveNames::fitsFolder(root, QString(300, u'a') + extension));
}

// The copy's targets are the archives a copy can open: a file, or a link to
// one, under a name whose journal the folder can hold; never the open one.
TEST(ArchiveNames, CopyTargetsAreTheArchivesACopyCanOpen)
{
    QTemporaryDir dir;
    const QString extension = ArchiveNames::extension();
    const auto file = [&dir](const QString &name) {
        QFile f(dir.filePath(name));
        // These are the 16 bytes of the SQLite header string, its final NUL included.
        return f.open(QIODevice::WriteOnly) && f.write("SQLite format 3", 16) == 16;
    };
    const struct
    {
        QString name;
        std::function<bool(const QString &)> put;
        bool target;
    } entries[] = {
        {"Alpha" + extension, file, true},
        {"Open" + extension, file, false},
        {"Beta.KARTOVEXDB", file, true},
        {"notes.txt", file, false},
        {"Folder" + extension, [&dir](const QString &n) { return QDir(dir.path()).mkdir(n); }, false},
        {"Link" + extension, [&dir](const QString &n) { return QFile::link(dir.filePath("Alpha.kartovexdb"), dir.filePath(n)); }, true},
        {"Dangling" + extension, [&dir](const QString &n) { return QFile::link(dir.filePath("gone"), dir.filePath(n)); }, false},
        {QString(236, u'F') + extension, file, true},   // 247 bytes: its journal takes the 255 the folder holds
        {QString(237, u'G') + extension, file, false},
        {QString(244, u'N') + extension, file, false},
    };
    QStringList expected;
    for (const auto &e : entries) {
        // Each entry must really be put in place, or the expected list would not match the folder.
        ASSERT_TRUE(e.put(e.name)) << e.name.left(20).toStdString();
        if (e.target)
            expected << e.name;
    }
    // targetFileNames must return its names in this sorted order, since the lists are compared as
    // they stand.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ArchiveNames::targetFileNames(dir.path(), "Open" + extension), expected);
}

// db starts unconnected, so each test can check whether createArchive left it connected.
class Creation : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TestSql::Connection db;
};

TEST_F(Creation, NewArchiveHoldsExactlyTheSchemaTwoConfigRowsAndTheFolders)
{
    const Result<void> created = ArchiveSchema::createArchive(db, dir.path(), "Alpha", kNow, ArchiveSchema::builtInFolders());
    ASSERT_TRUE(created.ok()) << created.error().text.toStdString();
    // The extension is appended to "Alpha", and db is left open on the new file.
    EXPECT_EQ(TestSql::file(db), dir.filePath("Alpha.kartovexdb"));
    EXPECT_TRUE(TestSql::isConnected(db));

    // Read through a second connection: everything is committed.
    TestSql::Connection check(dir.filePath("Alpha.kartovexdb"));
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(schemaObjects(check),
              QStringList({"index idx_DocItemID", "index idx_ScanItemID", "table Book", "table Config", "table DocIndex",
                           "table Item", "table Scan", "table sqlite_sequence"}));
    EXPECT_EQ(column(check, "SELECT Name || '=' || Value FROM Config ORDER BY rowid"),
              QStringList({"DBVersion=4.1", "DBLastChange=" + LastChange::stampText(kNow)}));
    // In 2024 about 3.8 billion seconds have passed since 1904, a 10-digit number.
    EXPECT_EQ(LastChange::stampText(kNow).size(), 10);
    // The three one-row count lists are joined into one list, one count each.
    EXPECT_EQ(column(check, "SELECT count(*) FROM Item") + column(check, "SELECT count(*) FROM Scan")
                  + column(check, "SELECT count(*) FROM DocIndex"),
              QStringList({"0", "0", "0"}));
    EXPECT_EQ(TestSql::fieldSchema(check, "Item").join(','),
              "ID,Typ,SaveDate,Name,Info,Category,Tags,ItemDate,ItemDate2,Amount,Currency,Warranty,WarrantyTime,"
              "WRDate,ContractTyp,ContractDate,ToDel,Detail,Search");
    // The five built-in folders in ID order; by default only IN and RE have Total set.
    EXPECT_EQ(
        column(check, "SELECT ID||'|'||Name||'|'||Typ||'|'||Option||'|'||Total||'|'||Color FROM Book ORDER BY ID"),
        QStringList({"1|" + Languages::text(Languages::Cons_Invoices) + "|IN|1|1|0",
                     "2|" + Languages::text(Languages::Cons_Receipts) + "|RE|2|1|16",
                     "3|" + Languages::text(Languages::Cons_Warranty) + "|WA|0|0|32",
                     "4|" + Languages::text(Languages::Cons_Documents) + "|DO|1|0|56",
                     "5|" + Languages::text(Languages::Cons_Option) + "|US|0|0|147"}));
}

TEST_F(Creation, FoldersTakeTheTotalsOfTheArchiveReadLast)
{
    // Given pairs override the default totals of their Typ only. Defaults 1,1,0,0,0 for IN, RE,
    // WA, DO, US become 0,1,1,0,0.
    const auto folders = ArchiveSchema::builtInFolders({{"IN", false}, {"WA", true}});
    QString flags;
    for (const auto &f : folders)
        flags += f.total ? '1' : '0';
    EXPECT_EQ(flags, "01100");
}

TEST_F(Creation, ExistingFileStaysByteIdentical)
{
    const QString path = dir.filePath("Alpha.kartovexdb");
    ArchiveFixtures::write(ArchiveFixtures::Kind::V41, path);
    const QByteArray before = bytes(path);
    // The name already carries the extension, so this targets exactly the fixture file.
    const Result<void> created =
        ArchiveSchema::createArchive(db, dir.path(), "Alpha.kartovexdb", kNow, ArchiveSchema::builtInFolders());
    ASSERT_FALSE(created.ok());
    // EEXIST with an empty text lets the caller refuse without showing a message.
    EXPECT_EQ(created.error().code, EEXIST);
    EXPECT_FALSE(TestSql::isConnected(db));
    EXPECT_EQ(bytes(path), before);
    EXPECT_TRUE(created.error().text.isEmpty()) << "refused without a message";
}

TEST_F(Creation, MissingFolderIsReportedAndNothingIsMade)
{
    const QString missing = dir.filePath("gone");
    const Result<void> created = ArchiveSchema::createArchive(db, missing, "Alpha", kNow, ArchiveSchema::builtInFolders());
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().title, "Create Database");
    EXPECT_EQ(created.error().text, "The Database path does not exist !\nError: 101");
    // The missing folder is reported, not created.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// "unable to open database file" under "Create a new Database" told nothing
// of a name too long for the folder: it is refused in words, before
// anything is made.
TEST_F(Creation, ANameTheFolderCannotHoldIsRefusedInWordsBeforeAnythingIsMade)
{
    // 300 letters without the extension, and 245 letters plus 11 for the extension (256 bytes):
    // both are over a 255-byte name limit.
    for (const QString &name : {QString(300, u'n'), QString(245, u'n') + ".kartovexdb"}) {
        SCOPED_TRACE(name.size());
        const Result<void> created = ArchiveSchema::createArchive(db, dir.path(), name, kNow, ArchiveSchema::builtInFolders());
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error().title, "Create a new Database");
        EXPECT_EQ(created.error().code, ENAMETOOLONG);
        EXPECT_TRUE(created.error().text.startsWith(Languages::text(ArchiveNames::Cons_NameTooLong)))
            << created.error().text.toStdString();
        EXPECT_FALSE(TestSql::isConnected(db));
        // Not even a journal or an empty file is left behind.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

// A folder or a dangling link at the file's place is no place for a new
// archive: nothing is made, neither there nor where the link leads.
TEST_F(Creation, NothingIsMadeThroughAFolderOrADanglingLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.kartovexdb"));
    const QString elsewhere = dir.filePath("elsewhere.db");
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("Link.kartovexdb")));
    // The names come without the extension, so createArchive appends it and meets the folder and
    // the link.
    for (const char *name : {"Folder", "Link"}) {
        SCOPED_TRACE(name);
        const Result<void> created = ArchiveSchema::createArchive(db, dir.path(), name, kNow, ArchiveSchema::builtInFolders());
        ASSERT_FALSE(created.ok());
        EXPECT_EQ(created.error().code, EEXIST);
        EXPECT_FALSE(TestSql::isConnected(db));
    }
    // The dangling link must not be followed to create its target.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(dir.filePath("Folder.kartovexdb")).isDir());
    EXPECT_TRUE(QDir(dir.filePath("Folder.kartovexdb")).isEmpty());
}

TEST_F(Creation, FailedSchemaLeavesNoHalfMadeFile)
{
    // A folder where the rollback journal must go makes the first write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Alpha.kartovexdb-journal"));
    const Result<void> created = ArchiveSchema::createArchive(db, dir.path(), "Alpha", kNow, ArchiveSchema::builtInFolders());
    ASSERT_FALSE(created.ok());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Alpha.kartovexdb")));
    EXPECT_FALSE(TestSql::isConnected(db));
    // A failure in the schema step is reported under the generic error title.
    EXPECT_EQ(created.error().title, Languages::text(Languages::Cons_Error));
    EXPECT_FALSE(created.error().text.isEmpty());
}

TEST_F(Creation, BookTableOnAnArchiveThatHasOneIsRefusedWithoutRows)
{
    ASSERT_TRUE(ArchiveSchema::createArchive(db, dir.path(), "Alpha", kNow, ArchiveSchema::builtInFolders()).ok());
    // Creating a Book table where one exists fails with SQLite's own message.
    const Result<void> added = ArchiveSchema::addBookTable(db, ArchiveSchema::builtInFolders());
    EXPECT_FALSE(added.ok());
    EXPECT_TRUE(added.error().text.contains("already exists")) << added.error().text.toStdString();
    EXPECT_EQ(column(db, "SELECT count(*) FROM Book"), QStringList({"5"}));
    // The failed attempt is rolled back, so no transaction is left open on db.
    EXPECT_FALSE(TestSql::inTransaction(db));
}

TEST_F(Creation, BookTableAddedToAnArchiveWithoutOne)
{
    ASSERT_TRUE(ArchiveSchema::createArchive(db, dir.path(), "Alpha", kNow, ArchiveSchema::builtInFolders()).ok());
    ASSERT_TRUE(TestSql::exec(db, "DROP TABLE Book") && TestSql::commit(db));
    // Only RE's total is turned off, giving IN1 and RE0 while the other folders keep 0.
    const Result<void> added = ArchiveSchema::addBookTable(db, ArchiveSchema::builtInFolders({{"RE", false}}));
    EXPECT_TRUE(added.ok()) << added.error().text.toStdString();
    // Reading through a fresh connection proves that the added table and rows were committed.
    TestSql::Connection check(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(column(check, "SELECT Typ||Total FROM Book ORDER BY ID"), QStringList({"IN1", "RE0", "WA0", "DO0", "US0"}));
}

// ---- last-change stamp ----

TEST(LastChangeStamp, CountsLocalSecondsSince1904)
{
    // 00:01:40 is 100 seconds past the start of 1904. The last case is the largest value with 10
    // digits.
    EXPECT_EQ(LastChange::stampText(QDateTime(QDate(1904, 1, 1), QTime(0, 1, 40))), "100");
    EXPECT_EQ(LastChange::stampText(QDateTime(QDate(1935, 9, 9), QTime(1, 46, 40))), "1000000000");
    EXPECT_EQ(LastChange::stampText(QDateTime(QDate(2220, 11, 19), QTime(17, 46, 39))), "9999999999");
}

TEST(LastChangeStamp, UpdatesEveryRowAndAddsOneOnlyWhenNoneExists)
{
    const struct
    {
        const char *name;
        QStringList rowsBefore; // values of DBLastChange rows
    } cases[] = {
        {"missing row", {}},
        {"empty row", {""}},
        {"old row", {"3600000000"}},
        {"empty row then an old one", {"", "3600000000"}},
    };
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30, 15));
    for (const auto &c : cases) {
        QTemporaryDir dir;
        TestSql::Connection db(dir.filePath("a.kartovexdb"));
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Config (Name VarChar, Value VarChar)"));
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE T (X Integer)"));
        // Every row named DBLastChange is inserted, duplicates and empty values included.
        for (const QString &v : c.rowsBefore)
            ASSERT_TRUE(TestSql::insert(db, "Config", {{"Name", QString("DBLastChange")}, {"Value", v}}));
        ASSERT_TRUE(TestSql::commit(db));
        // The caller's own change, still pending.
        ASSERT_TRUE(TestSql::exec(db, "INSERT INTO T VALUES (7)"));

        // write must update every existing row, add one only if there is none, and commit the
        // caller's pending insert as well.
        EXPECT_TRUE(LastChange::write(db, now)) << c.name;

        TestSql::Connection check(TestSql::file(db));
        ASSERT_TRUE(TestSql::connect(check));
        // A missing row becomes one row, and existing rows keep their count.
        const qsizetype expectedRows = std::max<qsizetype>(1, c.rowsBefore.size());
        EXPECT_EQ(column(check, "SELECT Value FROM Config WHERE Name='DBLastChange'"),
                  QStringList(QList<QString>(expectedRows, LastChange::stampText(now))))
            << c.name;
        EXPECT_EQ(column(check, "SELECT X FROM T"), QStringList({"7"})) << c.name;
    }
}

TEST(LastChangeStamp, FileWithoutConfigStillCommitsTheCallersChange)
{
    QTemporaryDir dir;
    TestSql::Connection db(dir.filePath("a.kartovexdb"));
    ASSERT_TRUE(TestSql::create(db));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE T (X Integer)") && TestSql::commit(db));
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO T VALUES (7)"));
    // With no Config table the stamp fails, yet the pending insert is committed, no transaction
    // stays open and no Config table is made.
    EXPECT_FALSE(LastChange::write(db, QDateTime::currentDateTime()));
    EXPECT_FALSE(TestSql::inTransaction(db));
    TestSql::Connection check(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(column(check, "SELECT X FROM T"), QStringList({"7"}));
    EXPECT_FALSE(TestSql::tableExists(check, "Config"));
}

} // namespace
