#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <string>

#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/app.h"
#include "archive/archivecheck.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/filetypesdb.h"
#include "archive/maintenance.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "archive/winadddb.h"
#include "archive/worker.h"
#include "archive/writerun.h"
#include "archivefixtures.h"
#include "archivetesting.h"
#include "common/sessionwrites.h"
#include "common/archivebuilder.h"
#include "common/heldindexrebuild.h"
#include "common/listwait.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/messagelog.h"
#include "kit/languages.h"
#include "common/testwindow.h"
#include "platform/dialogs.h"
#include "platform/beep.h"
#include "platform/fileops.h"
#include "archive/archivecontroller.h"
#include "output/outputcontroller.h"
#include "doclist/doclistcontroller.h"
#include "app/appcontroller.h"

using namespace ArchiveTesting;
using ArchiveFixtures::Kind;

namespace {

// Files may not grow beyond `bytes` while it lives: a write past the limit
// fails with EFBIG, even for root, the way a full disk fails a copy.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

void mark(const QString &path, const QString &marker, qsizetype padding = 0)
{
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config (Name, Value) VALUES ('Marker', ?)", {marker}));
    if (padding > 0) {
        ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Config (Name, Value) VALUES ('Padding', ?)",
                                      {QByteArray(padding, 'x')}));
    }
    ASSERT_TRUE(TestSql::commit(db));
}

QString markerOf(const QString &path)
{
    TestSql::Connection db(path);
    return TestSql::connect(db) ? configValue(db, "Marker") : QStringLiteral("<no archive>");
}

// A writer that dies mid-transaction: a child process changes the marker
// and adds enough rows for its small page cache to spill into the file,
// then is killed before it commits. Its "-journal" is left hot.
// Leaves the archive as a writer killed mid-transaction does: pages of the
// transaction already in the file and a hot journal beside it. The files are
// copied while a writer in this process holds the transaction open (a forked
// writer could inherit a lock held by one of the window's worker threads).
void killedWriter(const QString &path)
{
    const QString snapshot = path + QStringLiteral(".crash");
    const QString journal = path + QStringLiteral("-journal");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    const int written = sqlite3_exec(db,
                                     "PRAGMA cache_size=2; BEGIN; UPDATE Config SET Value='half written' WHERE Name='Marker';"
                                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                                     "INSERT INTO Config (Name, Value) SELECT 'Spill', hex(randomblob(900)) FROM n;",
                                     nullptr, nullptr, nullptr);
    const bool copied = written == SQLITE_OK && QFileInfo(journal).size() > 0 && QFile::copy(path, snapshot)
                        && QFile::copy(journal, snapshot + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(copied) << "the writer left no journal to copy";
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(snapshot, path));
    ASSERT_TRUE(QFile::rename(snapshot + QStringLiteral("-journal"), journal));
    ASSERT_GT(QFileInfo(journal).size(), 0);
}

QString integrity(const QString &path)
{
    TestSql::Connection db(path);
    if (!TestSql::connect(db))
        return QStringLiteral("<no archive>");
    auto set = TestSql::select(db, QStringLiteral("PRAGMA integrity_check"));
    return set && set->RowCount() ? set->text(0) : TestSql::error(db);
}

// An archive of `count` records, large enough for its Item table to spread
// over many pages, holding `marker`.
void bigArchive(const QString &path, const QString &marker, int count = 400, bool warranty = false)
{
    QVector<ArchiveRecord> records(count);
    for (int i = 0; i < records.size(); ++i) {
        records[i].name = QStringLiteral("Garage %1 ").arg(i) + QString(300, u'x');
        records[i].warranty = warranty;
        records[i].warrantyTime = warranty ? 12 : 0;
    }
    ASSERT_TRUE(ArchiveBuilder().records(records).write(path));
    mark(path, marker);
}

qint64 pageSize(const QString &path)
{
    TestSql::Connection db(path);
    return TestSql::connect(db) ? TestSql::select(db, "PRAGMA page_size")->integer(0) : 0;
}

// The damaged kinds a restore is offered: pages in the middle overwritten
// with zeros, the file cut to half its size, Item without a column.
void zeroMiddlePages(const QString &path)
{
    const qint64 page = pageSize(path);
    ASSERT_GT(page, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((file.size() / page / 2) * page));
    file.write(QByteArray(int(4 * page), '\0'));
}

void cutInHalf(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(file.size() / 2));
}

void dropToDel(const QString &path)
{
    TestSql::Connection db(path);
    ASSERT_TRUE(TestSql::connect(db));
    ASSERT_TRUE(TestSql::exec(db, "ALTER TABLE Item DROP COLUMN ToDel") && TestSql::commit(db));
}


// Another program on the archive in WAL: it turns the file to WAL and
// commits `rows` rows named 'Wal' into the log, and stays open, so the log
// is not played into the file.
class WalWriter
{
public:
    WalWriter(const QString &path, int rows)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_db, 10000);
        const QByteArray sql = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
                               + QByteArray::number(rows) + ") INSERT INTO Config (Name, Value) SELECT 'Wal', i FROM n;";
        m_ok = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WalWriter() { close(); }
    WalWriter(const WalWriter &) = delete;
    WalWriter &operator=(const WalWriter &) = delete;
    bool ok() const { return m_ok; }
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

// The archive as a program that turned it to WAL and was cut off leaves it:
// `rows` rows committed into its "-wal" only, the file's header naming WAL.
void cutOffWalWriter(const QString &path, int rows)
{
    const QString snapshot = path + QStringLiteral(".cut");
    bool copied = false;
    {
        WalWriter writer(path, rows);
        ASSERT_TRUE(writer.ok());
        copied = QFileInfo(path + "-wal").size() > 0 && QFile::copy(path, snapshot)
                 && QFile::copy(path + "-wal", snapshot + "-wal");
    }
    ASSERT_TRUE(copied) << "the writer left no log to copy";
    for (const QString &file : {path, path + "-wal", path + "-shm"})
        QFile::remove(file);
    ASSERT_TRUE(QFile::rename(snapshot, path));
    ASSERT_TRUE(QFile::rename(snapshot + "-wal", path + "-wal"));
}

// The journal mode the file's header names: 1 rollback, 2 WAL.
int headerMode(const QString &path)
{
    const QByteArray head = bytes(path).left(20);
    return head.size() == 20 ? int(head[18]) : 0;
}

qint64 walRows(const QString &path)
{
    return firstNumberIn(path, "SELECT count(*) FROM Config WHERE Name='Wal'");
}

class BackupRestore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageLog messages;
    std::unique_ptr<TestWindow> main;
    QList<Dialogs::Request> asked;
    QStringList answer; // what every file dialog returns

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir("DB"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("elsewhere"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("app"));
        App::AppPath = dir.filePath("app");
        App::DBPath = dir.filePath("DB");
        App::CachesPath.clear();
        Dialogs::setScript([this](const Dialogs::Request &r) {
            asked.append(r);
            return answer;
        });
        main = std::make_unique<TestWindow>();
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), "current");
        main->archive().SubDBOpen("KartovexDB");
        ASSERT_TRUE(TestSql::isConnected(main->session().connection()));
    }
    void TearDown() override
    {
        main.reset();
        Dialogs::setScript({});
        App::DBPath.clear();
        App::AppPath.clear();
    }
    // Where the program notes the ".old" files its restores kept.
    QString ledger() const { return Backup::keptLedgerIn(App::AppPath); }
    QString archive() const { return QDir(App::DBPath).filePath("KartovexDB.kartovexdb"); }
    // A backup or a restore to its end: their file work, and the upgrade of
    // an early file, run on workers. The upgrade holds the writes of every
    // connection to its file (the archive, a restore's staged copy) until it
    // ends.
    void waitForTheFileWork()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !main->archive().fileStepRunning() && !writesHeldInTheFolder(); },
                                    60000));
    }
    static bool writesHeldInTheFolder()
    {
        const QDir folder(App::DBPath);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            if (OpeningCheck::writesHeld(folder.filePath(name)))
                return true;
        return false;
    }
    void restore()
    {
        main->archive().SubRestore();
        waitForTheFileWork();
    }
    void backup()
    {
        main->archive().SubBackupDB();
        waitForTheFileWork();
    }
    QString oldFile() const { return QDir(App::DBPath).filePath("KartovexDB.old"); }
    QString elsewhere(const QString &name) const { return dir.filePath("elsewhere/" + name); }
    // An archive file outside the archive folder holding `marker`.
    QString otherArchive(const QString &name, const QString &marker, qsizetype padding = 0)
    {
        const QString path = elsewhere(name);
        ArchiveFixtures::write(Kind::V41, path);
        mark(path, marker, padding);
        return path;
    }
    void expectOpenOnTheArchive()
    {
        EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
        EXPECT_EQ(TestSql::file(main->session().connection()), archive());
        EXPECT_EQ(main->settings().LastOpenDB, "KartovexDB.kartovexdb");
    }
    // The archive, closed, holding what it held, and its ".old" holding
    // `marker`, kept as a restore keeps it: the archive was restored over
    // one holding `marker`.
    void keepOldHolding(const QString &marker)
    {
        const QString current = elsewhere("current.kartovexdb");
        QFile::remove(current);
        ASSERT_TRUE(QFile::copy(archive(), current));
        ASSERT_TRUE(QFile::remove(archive()));
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), marker);
        const Backup::Staged staged = Backup::stageRestore(current, archive());
        ASSERT_EQ(staged.code, FileOps::NoError);
        const Backup::Restored restored = Backup::restoreFile(staged, archive(), ledger());
        ASSERT_EQ(restored.code, FileOps::NoError);
        Backup::keepRestore(restored, archive(), false, ledger());
        ASSERT_TRUE(QFile::remove(current));
        ASSERT_EQ(markerOf(oldFile()), marker);
    }
    // The open archive's ".old" holds `marker`, kept by a restore.
    void openWithOldHolding(const QString &marker)
    {
        main->session().close();
        ASSERT_NO_FATAL_FAILURE(keepOldHolding(marker));
        main->archive().SubDBOpen("KartovexDB");
        ASSERT_TRUE(main->session().isOpen());
    }
    // The archive folder holds only the archive ("current") and its ".old"
    // ("earliest") a restore kept, and `chosen` is staged beside them for a
    // restore.
    void stageOverCurrentAndEarliest(const QString &chosen, Backup::Staged &staged)
    {
        for (const QString &file : QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(QDir(App::DBPath).filePath(file)));
        QFile::remove(ledger());
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), "current");
        ASSERT_NO_FATAL_FAILURE(keepOldHolding("earliest"));
        staged = Backup::stageRestore(chosen, archive());
        ASSERT_EQ(staged.code, FileOps::NoError);
    }
    QStringList leftovers() const
    {
        QStringList names = QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden);
        names.append(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden));
        return names.filter(QRegularExpression("restore|kvtmp"));
    }
};

TEST(BackupNames, OldFileKeepsTheBaseName)
{
    const struct
    {
        const char *archive;
        const char *old;
    } cases[] = {
        {"KartovexDB.kartovexdb", "KartovexDB.old"},
        {"Name", "Name.old"},
        {"a.KartovexDB.x", "a.old"},
        {"Mes papiers 2024.kartovexdb", "Mes papiers 2024.old"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Backup::oldFileName(c.archive), c.old) << c.archive;
}

TEST(BackupNames, ArchiveFileTypeFiltersByItsExtension)
{
    const ArchiveFileType &type = FileTypesDB::kartovexdb();
    EXPECT_EQ(&type, &FileTypesDB::kartovexdb());
    EXPECT_EQ(type.filter("fr"), "Base de données Brovik Kartovex (*.kartovexdb)");
    EXPECT_EQ(type.filter("en"), "Brovik Kartovex database (*.kartovexdb)");
    EXPECT_TRUE(type.matches("a.kartovexdb"));
    EXPECT_TRUE(type.matches("B.KartovexDB"));
    EXPECT_FALSE(type.matches("KartovexDB.old"));
    EXPECT_FALSE(type.matches("Beta.pdf"));
    EXPECT_FALSE(type.matches("a.kartovexdb.old"));
}

TEST_F(BackupRestore, BackupCopiesTheArchiveOverAnEarlierFileAndReopens)
{
    const QString target = elsewhere("copy.kartovexdb");
    ASSERT_EQ(FileOps::writeFile(target, "an earlier backup"), FileOps::NoError);
    answer = {target};
    backup();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, Dialogs::Kind::SaveFile);
    EXPECT_EQ(asked[0].caption, Languages::text(Languages::Cons_Backup));
    EXPECT_EQ(asked[0].directory, "KartovexDB.kartovexdb");
    EXPECT_EQ(asked[0].filter, FileTypesDB::kartovexdb().filter());
    EXPECT_EQ(bytes(target), bytes(archive()));
    EXPECT_EQ(markerOf(target), "current");
    expectOpenOnTheArchive();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Ok");
    EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_BackupOK));
    // The path of the archive that was copied, not of the copy.
    EXPECT_EQ(messages.shown[0].text, QDir::toNativeSeparators(archive()));
}

TEST_F(BackupRestore, BackupRefusesTheOpenArchiveAsItsDestination)
{
    const QByteArray before = bytes(archive());
    const QString link = elsewhere("link.kartovexdb");
    ASSERT_TRUE(QFile::link(archive(), link));
    for (const QString &target : {archive(), link}) {
        SCOPED_TRACE(target.toStdString());
        messages.shown.clear();
        answer = {target};
        backup();
        EXPECT_EQ(bytes(archive()), before);
        expectOpenOnTheArchive();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].operation, "Error");
        EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_BackupError));
        EXPECT_EQ(messages.shown[0].text.toStdString(),
                  ("La destination choisie est la base de données ouverte elle-même : une sauvegarde ne peut pas la "
                   "remplacer. Choisissez un autre fichier.\r"
                   + QDir::toNativeSeparators(target))
                      .toStdString());
    }
}

TEST_F(BackupRestore, FailingBackupKeepsTheFileThatStoodThere)
{
    const QString target = elsewhere("copy.kartovexdb");
    ASSERT_EQ(FileOps::writeFile(target, "an earlier backup"), FileOps::NoError);
    mark(archive(), "grown", 64 * 1024);
    answer = {target};
    {
        const FileSizeLimit limit(16 * 1024);
        backup();
    }
    EXPECT_EQ(bytes(target), "an earlier backup");
    EXPECT_EQ(leftovers(), QStringList());
    expectOpenOnTheArchive();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_BackupError));
    EXPECT_EQ(messages.shown[0].text.toStdString(),
              (Backup::causeText(EFBIG) + "\r" + QDir::toNativeSeparators(target)).toStdString());
}

TEST_F(BackupRestore, CancelledBackupDoesNothing)
{
    answer = {};
    backup();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    expectOpenOnTheArchive();
}

TEST_F(BackupRestore, RestoreReplacesTheArchiveAndKeepsTheOneBeforeAsOld)
{
    const QByteArray first = bytes(archive());
    answer = {otherArchive("from backup.kartovexdb", "second")};
    restore();

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, Dialogs::Kind::OpenFiles);
    EXPECT_EQ(asked[0].caption, Languages::text(Languages::Cons_Restore));
    EXPECT_EQ(asked[0].filter, FileTypesDB::kartovexdb().filter());
    EXPECT_EQ(markerOf(archive()), "second");
    EXPECT_EQ(bytes(oldFile()), first);
    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "second");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].operation, "Ask");
    EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_ConfirmRestore));
    EXPECT_EQ(messages.shown[0].text, Languages::text(Languages::Cons_Caution));
    EXPECT_EQ(messages.shown[1].operation, "Ok");
    EXPECT_EQ(messages.shown[1].title, Languages::text(Languages::Cons_Restore));
    EXPECT_EQ(messages.shown[1].text, Languages::text(Languages::Cons_RestoreOK));

    // A second restore: ".old" now holds the archive open before it.
    answer = {otherArchive("third.kartovexdb", "third")};
    restore();
    EXPECT_EQ(markerOf(archive()), "third");
    EXPECT_EQ(markerOf(oldFile()), "second");
    EXPECT_EQ(leftovers(), QStringList());
    // The earlier ".old", set aside while the restore ran, is gone once the
    // restored archive opened.
    EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden),
              QStringList({"KartovexDB.kartovexdb", "KartovexDB.old"}));
    expectOpenOnTheArchive();
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every entry of `folder` with the SHA-256 of its bytes ("folder" for a
// folder), but `except`.
std::map<std::string, std::string> digests(const QString &folder, const QString &except)
{
    std::map<std::string, std::string> seen;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != except)
            seen[entry.fileName().toStdString()] =
                (entry.isDir() ? QStringLiteral("folder") : sha256(bytes(entry.filePath()))).toStdString();
    }
    return seen;
}

// A restore deleted a file the user had named like the ".old" it keeps: it
// set that file aside, put the archive replaced in its place, and removed
// the file once the restored archive opened; its question named no file.
// A file under the ".old" name that no restore kept (the user's text, an
// archive the user copied there, a folder, a kept ".old" the user changed
// since) now stays where it is, and so does anything under the next names;
// the archive replaced is kept under the first free "<base> (n).old", which
// the end says. The next restore replaces that kept file and still leaves
// the user's. Nothing the program did not make is deleted or overwritten.
TEST_F(BackupRestore, ARestoreLeavesWhatItDidNotKeepUnderTheOldNamesAsItWas)
{
    const QString trail = QDir(App::DBPath).filePath("Trail .kartovexdb");
    const QString trailOld = QDir(App::DBPath).filePath("Trail .old");
    const QString second = otherArchive("second.kartovexdb", "second");
    const QString third = otherArchive("third.kartovexdb", "third");
    const struct
    {
        const char *what;
        std::function<void()> put; // what stands under the ".old" names before the restore
        const char *kept;          // the name the archive replaced is kept under
    } cases[] = {
        {"the user's text", [&] { ASSERT_EQ(FileOps::writeFile(trailOld, "my own notes"), FileOps::NoError); },
         "Trail  (2).old"},
        {"an archive the user copied there",
         [&] {
             ArchiveFixtures::write(Kind::V41, trailOld);
             mark(trailOld, "the user's copy");
         },
         "Trail  (2).old"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(trailOld)); }, "Trail  (2).old"},
        {"the user's files under the first two names",
         [&] {
             ASSERT_EQ(FileOps::writeFile(trailOld, "my own notes"), FileOps::NoError);
             ASSERT_EQ(FileOps::writeFile(QDir(App::DBPath).filePath("Trail  (2).old"), "more notes"), FileOps::NoError);
         },
         "Trail  (3).old"},
        {"the .old a restore kept, changed by the user since",
         [&] {
             answer = {otherArchive("first.kartovexdb", "first")};
             restore();
             ASSERT_EQ(markerOf(trailOld), "current");
             mark(trailOld, "changed by the user");
         },
         "Trail  (2).old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        main->session().close();
        QDir(App::DBPath).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(App::DBPath));
        QFile::remove(ledger());
        ArchiveFixtures::write(Kind::V41, trail);
        mark(trail, "current");
        main->archive().SubDBOpen("Trail .kartovexdb");
        ASSERT_TRUE(main->session().isOpen());
        ASSERT_NO_FATAL_FAILURE(c.put());
        const std::map<std::string, std::string> before = digests(App::DBPath, QFileInfo(trail).fileName());
        const QByteArray replaced = bytes(trail);
        const QString kept = QDir(App::DBPath).filePath(c.kept);
        ASSERT_FALSE(QFileInfo::exists(kept));

        for (const QString &chosen : {second, third}) {
            SCOPED_TRACE(QFileInfo(chosen).fileName().toStdString());
            const QByteArray replacedNow = bytes(trail);
            messages.shown.clear();
            answer = {chosen};
            restore();
            ASSERT_TRUE(main->session().isOpen());
            EXPECT_EQ(markerOf(trail), markerOf(chosen));
            // What stood in the folder stands as it was; the kept file, the
            // archive replaced, is the one name more.
            std::map<std::string, std::string> expected = before;
            expected[c.kept] = sha256(replacedNow).toStdString();
            EXPECT_EQ(digests(App::DBPath, QFileInfo(trail).fileName()), expected);
            ASSERT_FALSE(messages.shown.isEmpty());
            EXPECT_EQ(messages.shown.last().operation, "Ok");
            EXPECT_EQ(messages.shown.last().text.toStdString(),
                      (Languages::text(Languages::Cons_RestoreOK) + "\r"
                       + Languages::fillFirst(
                           Languages::fillFirst(Languages::text(Backup::Cons_OldLeft), u"$$", "Trail .old"), u"##",
                           c.kept))
                          .toStdString());
        }
        // The second restore replaced the file the first one kept.
        EXPECT_EQ(markerOf(kept), "second");
        EXPECT_NE(bytes(kept), replaced);
    }
}

// Without the roll-back first, the journal was played onto the restored
// file at its first opening, and ".old" was left without its journal.
TEST_F(BackupRestore, RestoreOverAHotJournalLeavesBothFilesWhole)
{
    TestSql::close(main->session().connection());
    killedWriter(archive());
    answer = {otherArchive("from backup.kartovexdb", "second")};
    restore();

    EXPECT_FALSE(QFileInfo::exists(archive() + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(oldFile() + "-journal"));
    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "second");
    TestSql::close(main->session().connection());
    EXPECT_EQ(integrity(archive()), "ok");
    EXPECT_EQ(integrity(oldFile()), "ok");
    EXPECT_EQ(markerOf(oldFile()), "current");
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(BackupRestore, BackupOfAnArchiveWithAHotJournalIsWholeAndTakesNoForeignJournal)
{
    TestSql::close(main->session().connection());
    killedWriter(archive());
    const QString target = elsewhere("copy.kartovexdb");
    // A journal beside the destination belongs to the file being replaced.
    ASSERT_TRUE(QFile::copy(archive() + "-journal", target + "-journal"));
    ASSERT_EQ(FileOps::writeFile(target, "an earlier backup"), FileOps::NoError);
    answer = {target};
    // With a journal beside it, the archive is checked off the window's thread.
    backup();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));

    EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    EXPECT_EQ(integrity(target), "ok");
    EXPECT_EQ(markerOf(target), "current");
    EXPECT_EQ(bytes(target), bytes(archive()));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Ok");
}

TEST_F(BackupRestore, TemporaryFilesOfAKilledCopyGoAtTheNextStart)
{
    const QString ledger = Backup::ledgerIn(dir.path());
    const QString destination = elsewhere("copy.kartovexdb");
    const QStringList leftover = {QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore"),
                                  QDir(App::DBPath).filePath("Beta.kartovexdb.kvtmp-AbC123"),
                                  QDir(App::DBPath).filePath("Beta.kartovexdb.kvtmp-AbC123-journal"),
                                  destination + ".kvtmp-Zz9Yx8"};
    const QStringList kept = {archive(), QDir(App::DBPath).filePath("Beta.kartovexdb"), destination,
                              elsewhere("notes.kvtmp-1")};
    for (const QString &file : leftover + kept.mid(1))
        ASSERT_EQ(FileOps::writeFile(file, "x"), FileOps::NoError);
    ASSERT_EQ(FileOps::writeFile(ledger, destination.toUtf8() + '\n'), FileOps::NoError);

    Backup::removeLeftovers(ledger, App::DBPath);
    for (const QString &file : leftover)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ledger));
}

// The sweep at start removes only the names the application makes: a
// user's own files that merely hold ".kvtmp-" stay.
TEST_F(BackupRestore, UserFilesNamedLikeLeftoversSurviveTheStart)
{
    const QString ledger = Backup::ledgerIn(dir.path());
    const QString destination = elsewhere("copy.kartovexdb");
    const QStringList users = {QDir(App::DBPath).filePath("facture.kvtmp-2024.pdf"),
                               QDir(App::DBPath).filePath("notes.kvtmp-1"),
                               QDir(App::DBPath).filePath("scan.pdf.kvtmp-AbC123"),
                               QDir(App::DBPath).filePath("Beta.kartovexdb.kvtmp-2024"),
                               QDir(App::DBPath).filePath("Beta.kartovexdb.kvtmp-AbC123.pdf"),
                               QDir(App::DBPath).filePath(".cache.kvtmp-restore"),
                               elsewhere("copy.kartovexdb.kvtmp-notes.txt"),
                               elsewhere("copy.kartovexdb.old.kvtmp-AbC123")};
    const QStringList made = {QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore1"),
                              QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore.kvtmp-x1Y2z3"),
                              QDir(App::DBPath).filePath("Zeta.KARTOVEXDB.kvtmp-q9W8e7")};
    for (const QString &file : users + made)
        ASSERT_EQ(FileOps::writeFile(file, "x"), FileOps::NoError);
    ASSERT_EQ(FileOps::writeFile(ledger, destination.toUtf8() + '\n'), FileOps::NoError);

    Backup::removeLeftovers(ledger, App::DBPath);
    for (const QString &file : users)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString &file : made)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(BackupRestore, RefusedChoicesLeaveEverythingUntouched)
{
    ASSERT_EQ(FileOps::writeFile(oldFile(), "an earlier old file"), FileOps::NoError);
    const QString text = elsewhere("notes.kartovexdb");
    ArchiveFixtures::write(Kind::Text, text);
    const QString link = elsewhere("link.kartovexdb");
    ASSERT_TRUE(QFile::link(archive(), link));
    // Only a regular file can be restored: a pipe would hold the copy up.
    ASSERT_TRUE(put(dir.filePath("elsewhere"), "pipe.kartovexdb", Put::Pipe));
    ASSERT_TRUE(put(dir.filePath("elsewhere"), "dangling.kartovexdb", Put::Dangling));
    const QByteArray before = bytes(archive());
    const QString itself = QString::fromUtf8("Le fichier choisi est la base de données ouverte elle-même : elle ne "
                                             "peut pas être restaurée à partir d'elle-même. Choisissez une copie de "
                                             "sauvegarde.\r");

    const struct
    {
        QString chosen;
        QString error; // text of the error message; empty: no message at all
    } cases[] = {
        {text, Languages::text(Languages::Cons_RestoreError1)},
        {archive(), itself + QDir::toNativeSeparators(archive())},
        {link, itself + QDir::toNativeSeparators(link)},
        {dir.filePath("elsewhere"), {}},
        {elsewhere("gone.kartovexdb"), {}},
        {elsewhere("pipe.kartovexdb"), {}},
        {elsewhere("dangling.kartovexdb"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        messages.shown.clear();
        answer = {c.chosen};
        restore();
        EXPECT_EQ(bytes(archive()), before);
        EXPECT_EQ(bytes(oldFile()), "an earlier old file");
        expectOpenOnTheArchive();
        ASSERT_EQ(messages.shown.size(), c.error.isEmpty() ? 1 : 2);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(messages.shown[1].title, Languages::text(Languages::Cons_RestoreError));
            EXPECT_EQ(messages.shown[1].text.toStdString(), c.error.toStdString());
        }
    }
}

// A restore judges the chosen file as an opening would, every page
// included, before it writes to or replaces anything: each damaged or
// foreign kind is refused with its cause, and the archive, its ".old" and
// the chosen file stay byte for byte as they were.
TEST_F(BackupRestore, RestoreRefusesDamagedFilesAndTouchesNothing)
{
    ArchiveFixtures::write(Kind::V41, oldFile());
    mark(oldFile(), "older");
    const QString foreignDb = elsewhere("recipes.kartovexdb");
    {
        TestSql::Connection db(foreignDb);
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Recipe (Name VarChar, Steps VarChar)") && TestSql::commit(db));
    }
    const QString text = elsewhere("notes.kartovexdb");
    ArchiveFixtures::write(Kind::Text, text);
    const QString damaged = Languages::text(ArchiveCheck::Cons_ArchiveDamaged);
    const struct
    {
        const char *name;
        std::function<void(const QString &)> damage; // applied to a sound backup; none: `chosen` as it is
        QString chosen;
        QStringList said; // parts of the message's text; empty: no message
    } cases[] = {
        {"zeroed.kartovexdb", zeroMiddlePages, {}, {damaged, "quick_check", "Page"}},
        {"cut.kartovexdb", cutInHalf, {}, {damaged, "quick_check", "malformed"}},
        {"column.kartovexdb", dropToDel, {}, {"Item.ToDel"}},
        {"folder", nullptr, dir.filePath("elsewhere"), {}},
        {"text", nullptr, text, {Languages::text(Languages::Cons_RestoreError1)}},
        {"foreign", nullptr, foreignDb, {Languages::text(Languages::Cons_RestoreError1)}},
    };
    const QByteArray archiveBefore = bytes(archive());
    const QByteArray oldBefore = bytes(oldFile());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString chosen = c.chosen;
        if (c.damage) {
            chosen = elsewhere(c.name);
            bigArchive(chosen, "backup");
            c.damage(chosen);
        }
        const QByteArray chosenBefore = bytes(chosen);
        messages.shown.clear();
        answer = {chosen};
        restore();

        EXPECT_EQ(bytes(archive()), archiveBefore);
        EXPECT_EQ(bytes(oldFile()), oldBefore);
        EXPECT_EQ(bytes(chosen), chosenBefore);
        EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"KartovexDB.kartovexdb", "KartovexDB.old"}));
        expectOpenOnTheArchive();
        ASSERT_EQ(messages.shown.size(), c.said.isEmpty() ? 1 : 2);
        if (c.said.isEmpty())
            continue;
        EXPECT_EQ(messages.shown[1].title, Languages::text(Languages::Cons_RestoreError));
        for (const QString &part : c.said)
            EXPECT_TRUE(messages.shown[1].text.contains(part)) << messages.shown[1].text.toStdString();
    }
}

// A file that passes the check but that the opening then refuses (here a
// constraint stops its last upgrade step) leaves no archive replaced: the
// archive before it and the earlier ".old" come back, byte for byte.
TEST_F(BackupRestore, RestoredFileThatDoesNotOpenPutsTheArchiveAndItsOldBack)
{
    ASSERT_NO_FATAL_FAILURE(openWithOldHolding("older"));
    const QString chosen = elsewhere("early.kartovexdb");
    ArchiveFixtures::write(Kind::V401, chosen);
    ASSERT_TRUE(TestSql::refuseRows(chosen, "Config", "Value = '4.1'", "refused"));
    const QByteArray archiveBefore = bytes(archive());
    const QByteArray oldBefore = bytes(oldFile());
    answer = {chosen};
    restore();

    EXPECT_EQ(bytes(archive()), archiveBefore);
    EXPECT_EQ(bytes(oldFile()), oldBefore);
    EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden),
              QStringList({"KartovexDB.kartovexdb", "KartovexDB.old"}));
    expectOpenOnTheArchive();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().title, Languages::text(Languages::Cons_RestoreError));
    // The sentence, then the opening's own cause.
    const QString said = messages.shown.last().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("La base de données restaurée n'a pas pu être ouverte. La base de "
                                               "données d'avant a été remise en place.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("refused"))) << said.toStdString();
}

// When the archive being replaced could not be read whole, the earlier
// ".old" may be the last sound copy: it stays, under a name of its own.
TEST_F(BackupRestore, EarlierOldStaysWhenTheReplacedArchiveWasUnreadable)
{
    ASSERT_NO_FATAL_FAILURE(openWithOldHolding("older"));
    const QByteArray archiveBefore = bytes(archive());
    // A read of it failed, and the user was told.
    main->archive().SubArchiveReadFailed(Error(QStringLiteral("database disk image is malformed"), 11));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));
    messages.shown.clear();
    answer = {otherArchive("from backup.kartovexdb", "second")};
    restore();

    EXPECT_EQ(markerOf(archive()), "second");
    EXPECT_EQ(bytes(oldFile()), archiveBefore);
    EXPECT_EQ(markerOf(QDir(App::DBPath).filePath("KartovexDB.old.1")), "older");
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].operation, "Ok");
    EXPECT_TRUE(messages.shown[1].text.startsWith(Languages::text(Languages::Cons_RestoreOK)));
    EXPECT_TRUE(messages.shown[1].text.contains("KartovexDB.old.1"));
}

// The wrong causes once shown: a cut archive called foreign at its opening,
// a copy into a damaged archive called an old version, a full disk called
// a matter of write permission. Each message names its real cause.
TEST_F(BackupRestore, MessagesNameTheDamagedOldAndFullCases)
{
    const QString cut = QDir(App::DBPath).filePath("Cut.kartovexdb");
    bigArchive(cut, "cut");
    cutInHalf(cut);
    ArchiveFixtures::write(Kind::V13, QDir(App::DBPath).filePath("Early.kartovexdb"));

    // Copies go first, while the archive is open.
    const struct
    {
        const char *target;
        QStringList said;
        QStringList notSaid;
    } copies[] = {
        {"Cut", {Languages::text(ArchiveCheck::Cons_ArchiveDamaged), "quick_check", "Cut"}, {"Version error"}},
        {"Early", {Languages::text(Languages::Cons_VersError)}, {}},
    };
    for (const auto &c : copies) {
        SCOPED_TRACE(c.target);
        // The list's menu copies into the target, and its end is told in a message.
        messages.shown.clear();
        main->output().CopyTo_Action(c.target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000));
        EXPECT_EQ(messages.shown.last().operation, "Error");
        const QString said = messages.shown.last().text;
        for (const QString &part : c.said)
            EXPECT_TRUE(said.contains(part)) << said.toStdString();
        for (const QString &part : c.notSaid)
            EXPECT_FALSE(said.contains(part)) << said.toStdString();
    }

    const QString target = elsewhere("copy.kartovexdb");
    mark(archive(), "grown", 64 * 1024);
    messages.shown.clear();
    answer = {target};
    {
        const FileSizeLimit limit(16 * 1024);
        backup();
    }
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title.toStdString(), "Une erreur s'est produite lors de la sauvegarde!");
    EXPECT_TRUE(messages.shown[0].text.startsWith(Backup::causeText(EFBIG)));
    EXPECT_FALSE(messages.shown[0].text.contains("Finder")) << messages.shown[0].text.toStdString();

    messages.shown.clear();
    main->archive().SubDBOpen("Cut");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Open Database error:");
    EXPECT_TRUE(messages.shown[0].text.startsWith(Languages::text(ArchiveCheck::Cons_ArchiveDamaged)));
    EXPECT_TRUE(messages.shown[0].text.contains("quick_check"));
    EXPECT_TRUE(messages.shown[0].text.contains("malformed"));
}

TEST_F(BackupRestore, DeclinedRestoreOpensNoDialog)
{
    for (const char *reply : {"no", "cancel"}) {
        messages.answer = QString::fromLatin1(reply);
        restore();
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(oldFile()));
    expectOpenOnTheArchive();
}

TEST_F(BackupRestore, FailingRestoreCopyKeepsTheArchiveAndItsOldFile)
{
    ASSERT_EQ(FileOps::writeFile(oldFile(), "an earlier old file"), FileOps::NoError);
    const QByteArray before = bytes(archive());
    answer = {otherArchive("large.kartovexdb", "large", 64 * 1024)};
    {
        const FileSizeLimit limit(QFileInfo(archive()).size() + 4096);
        restore();
    }
    EXPECT_EQ(bytes(archive()), before);
    EXPECT_EQ(bytes(oldFile()), "an earlier old file");
    EXPECT_EQ(leftovers(), QStringList());
    expectOpenOnTheArchive();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].operation, "Error");
    EXPECT_EQ(messages.shown[1].title, Languages::text(Languages::Cons_RestoreError));
    EXPECT_EQ(messages.shown[1].text.toStdString(),
              (Backup::causeText(EFBIG) + "\r" + QDir::toNativeSeparators(answer[0])).toStdString());
}

TEST_F(BackupRestore, RestoredOldFileIsRaisedToTheCurrentVersion)
{
    const QString chosen = elsewhere("early.kartovexdb");
    ArchiveFixtures::write(Kind::V401, chosen);
    const QByteArray before = bytes(chosen);
    answer = {chosen};
    restore();
    // The copy is raised, never the user's backup.
    EXPECT_EQ(bytes(chosen), before);
    TestSql::Connection checked(chosen);
    ASSERT_TRUE(TestSql::connect(checked));
    EXPECT_EQ(configValue(checked, "DBVersion"), "4.0.1");
    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "DBVersion"), "4.1");
    EXPECT_EQ(markerOf(oldFile()), "current");
}

// A backup of an older version kept on read-only media (a file of mode 444
// in a folder of mode 555): the copy beside the archive is raised to the
// current version and restored, and the chosen file stays as it was, its
// checksum unchanged. Run as root, the mode bits stop no write: the
// unchanged checksum then tells that nothing wrote to it.
TEST_F(BackupRestore, OlderBackupOnReadOnlyMediaRestoresAndStaysAsItWas)
{
    const QString media = dir.filePath("media");
    ASSERT_TRUE(QDir(dir.path()).mkdir("media"));
    const QString chosen = media + "/early.kartovexdb";
    ArchiveFixtures::write(Kind::V401, chosen);
    mark(chosen, "early");
    const QByteArray sum = QCryptographicHash::hash(bytes(chosen), QCryptographicHash::Sha256);
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions listable =
        readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(chosen, readable));
    ASSERT_TRUE(QFile::setPermissions(media, listable));
    struct Writable
    {
        QString folder;
        ~Writable() { QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner); }
    } writable{media};

    answer = {chosen};
    restore();

    EXPECT_EQ(QCryptographicHash::hash(bytes(chosen), QCryptographicHash::Sha256).toHex(), sum.toHex());
    EXPECT_EQ(QDir(media).entryList(QDir::Files | QDir::Hidden), QStringList{"early.kartovexdb"});
    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "early");
    EXPECT_EQ(configValue(main->session().connection(), "DBVersion"), "4.1");
    EXPECT_EQ(markerOf(oldFile()), "current");
    // The restored archive takes the user's writes, whatever the media's mode.
    EXPECT_TRUE(QFileInfo(archive()).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(leftovers(), QStringList());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].operation, "Ok");
    EXPECT_EQ(messages.shown[1].text, Languages::text(Languages::Cons_RestoreOK));
}

// A backup that a writer was killed writing: its last transaction is
// rolled back in the copy that is restored; the backup and its journal
// stay as they were.
TEST_F(BackupRestore, ChosenBackupWithAHotJournalIsRolledBackInTheCopyOnly)
{
    const QString chosen = otherArchive("killed.kartovexdb", "second");
    killedWriter(chosen);
    const QByteArray file = bytes(chosen);
    const QByteArray journal = bytes(chosen + "-journal");
    answer = {chosen};
    restore();

    EXPECT_EQ(bytes(chosen), file);
    EXPECT_EQ(bytes(chosen + "-journal"), journal);
    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "second");
    TestSql::close(main->session().connection());
    EXPECT_EQ(integrity(archive()), "ok");
    EXPECT_FALSE(QFileInfo::exists(archive() + "-journal"));
    EXPECT_EQ(leftovers(), QStringList());
}

// A damaged archive is refused before its copy: nothing is written at the
// destination, the archive stays open, and the one message names the file
// in the interface's language, whether the check ran in the window's turn
// or beside it (a large file).
// The backup finds the open archive damaged: nothing is copied, and the
// archive takes the opening's damage road: the message, the archive closed,
// and nothing the user does afterwards writes to it.
TEST_F(BackupRestore, BackupOfADamagedArchiveIsRefusedClosesItAndWritesNothing)
{
    const QString big = QDir(App::DBPath).filePath("Big.kartovexdb");
    ASSERT_NE(Languages::text(Languages::Cons_BackupError, "en"), Languages::text(Languages::Cons_BackupError, "fr"));
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore;
    const struct
    {
        const char *lang;
        bool beside; // checked off the window's thread
    } cases[] = {{"fr", false}, {"en", false}, {"fr", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.beside ? " beside" : " inline"));
        QLocale::setDefault(QLocale(QString(c.lang) == "en" ? "en_US" : "fr_FR"));
        main->archive().SubDBOpen("KartovexDB");
        QFile::remove(big);
        bigArchive(big, "big");
        if (c.beside) {
            ASSERT_TRUE(makeLarge(big));
        }
        main->archive().SubDBOpen("Big.kartovexdb");
        ASSERT_EQ(TestSql::file(main->session().connection()), big);
        // The opening's reads and its check are done: only the backup meets
        // the damage.
        ASSERT_TRUE(waitForList(*main));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main->archive().archiveChecking() && Worker::running() == 0; }, 10000));
        zeroMiddlePages(big);
        const QByteArray damaged = bytes(big);
        const QString target = elsewhere("copy.kartovexdb");
        messages.shown.clear();
        answer = {target};
        backup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000));

        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(leftovers(), QStringList());
        ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
        EXPECT_EQ(messages.shown[0].operation, "Error");
        EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_BackupError, c.lang));
        EXPECT_TRUE(messages.shown[0].text.startsWith(Languages::text(ArchiveCheck::Cons_ArchiveDamaged, c.lang)))
            << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains("Big.kartovexdb")) << messages.shown[0].text.toStdString();
        EXPECT_FALSE(main->session().isOpen());
        EXPECT_EQ(main->settings().LastOpenDB, "");

        // A caption and a deletion asked for afterwards write nothing.
        main->docList().SubDBSaveLabel(0, QStringLiteral("Magasin"));
        EXPECT_FALSE(SessionWrites::write(main->session(), {1}, QDateTime::currentDateTime(), [](Database &db) {
            return TestSql::exec(db, QStringLiteral("DELETE FROM Item WHERE ID=1"));
        }));
        ASSERT_TRUE(waitForWrites(*main));
        // Nor does a connection of its own, as a write still in line has.
        Database own(big);
        ASSERT_TRUE(own.Connect());
        EXPECT_FALSE(TestSql::exec(own, QStringLiteral("UPDATE Config SET Value='later' WHERE Name='Marker'")));
        EXPECT_EQ(own.ErrorCode(), 11);
        own.Close();
        EXPECT_EQ(bytes(big), damaged);
    }
}

// The maintenance pass meets damaged pages after it committed its first
// slice: its message says that what it did before is saved (never that
// nothing was), and the archive takes the damage road: closed, and nothing
// more written to it.
TEST_F(BackupRestore, APassThatMeetsDamageSaysWhatWasSavedAndClosesTheArchive)
{
    const QString big = QDir(App::DBPath).filePath("Big.kartovexdb");
    // More records than one slice holds, each with a warranty: the pass's
    // first slice reads only records before the damage.
    bigArchive(big, "big", 1500, true);
    main->archive().SubDBOpen("Big.kartovexdb");
    ASSERT_EQ(TestSql::file(main->session().connection()), big);
    ASSERT_TRUE(waitForList(*main));
    {
        // Pages near the end of the records, well past the first slice's.
        const qint64 page = pageSize(big);
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((file.size() / page * 4 / 5) * page));
        file.write(QByteArray(int(4 * page), '\0'));
    }
    messages.shown.clear();

    main->archive().SubUpdateDBIndex();
    ASSERT_TRUE(waitForPass(*main));
    const QByteArray afterPass = bytes(big);

    // One message: what the pass saved, then the damage as an opening tells it.
    ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
    const QString text = messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].title, Maintenance::errorTitle());
    const QString stopped = Languages::text(Maintenance::Cons_PassStopped);
    EXPECT_TRUE(text.startsWith(stopped.left(stopped.indexOf(QStringLiteral("$$"))))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("rien n'a été enregistré"))) << text.toStdString();
    EXPECT_TRUE(text.contains(Languages::text(ArchiveCheck::Cons_ArchiveDamaged) + QStringLiteral("\rBig.kartovexdb")))
        << text.toStdString();
    EXPECT_FALSE(main->session().isOpen());

    main->docList().SubDBSaveLabel(0, QStringLiteral("Magasin"));
    main->archive().SubUpdateDBIndex();
    ASSERT_TRUE(waitForPass(*main));
    EXPECT_EQ(bytes(big), afterPass);
}

// The pass said that the records before the damage were saved when its
// slices had read them and written none (the file unchanged). Its words
// follow what its committed slices wrote, and say how many records.
TEST_F(BackupRestore, APassOverDamageCountsTheRecordsItSaved)
{
    const struct
    {
        const char *state;
        QList<int> stale; // records whose warranty end the pass must write again
    } cases[] = {
        {"every record up to the rules", {}},
        {"three records to rewrite before the damage", {1, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        const QString big = QDir(App::DBPath).filePath("Big.kartovexdb");
        QFile::remove(big);
        // Every record with a warranty: the first step's first slice reads
        // only records before the damage.
        bigArchive(big, "big", 1500, true);
        {
            Database db(big);
            const Maintenance::PassResult first = Maintenance::runPass(db);
            ASSERT_TRUE(first.connected && first.errors.isEmpty());
            for (const int id : c.stale)
                ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE Item SET WRDate=NULL WHERE ID=?"), {id}));
            ASSERT_TRUE(c.stale.isEmpty() || db.Commit());
        }
        const qint64 page = pageSize(big);
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek((file.size() / page * 4 / 5) * page));
            file.write(QByteArray(int(4 * page), '\0'));
        }
        const QByteArray before = bytes(big);

        Database db(big);
        const Maintenance::PassResult pass = Maintenance::runPass(db);
        db.Close();
        ASSERT_TRUE(pass.damaged);
        ASSERT_FALSE(pass.errors.isEmpty());
        EXPECT_EQ(pass.saved, c.stale.size());
        const QString said = pass.errors.first();
        if (c.stale.isEmpty()) {
            EXPECT_EQ(bytes(big), before) << "the pass wrote to the file";
            EXPECT_EQ(said.toStdString(), WriteFailure::message(pass.failure).toStdString());
        } else {
            EXPECT_TRUE(said.startsWith(
                Languages::fillFirst(Languages::text(Maintenance::Cons_PassStopped), u"$$", QStringLiteral("3"))))
                << said.toStdString();
        }
    }
}

// Another program holds the archive's write lock, its change under way: its
// journal is live, not hot. Neither an opening nor a backup removes it; each
// waits a moment for that program, then says that it is writing, and its
// commit then goes through with its rows.
TEST_F(BackupRestore, AnotherProgramsLiveJournalIsKeptAndItsCommitGoesThrough)
{
    const QString journal = archive() + "-journal";
    const QString target = elsewhere("copy.kartovexdb");
    const QString writing = Languages::text(Backup::Cons_OtherProgramWriting);
    const struct
    {
        const char *road;
        const char *begin; // the other program's statements before its commit
        std::function<void()> take;
        QString title;
    } roads[] = {
        {"opening", "BEGIN IMMEDIATE; UPDATE Config SET Value='other' WHERE Name='Marker'",
         [this] { main->archive().SubDBOpen("KartovexDB"); }, OpeningCheck::errorTitle()},
        {"backup", "BEGIN IMMEDIATE; UPDATE Config SET Value='other' WHERE Name='Marker'",
         [this, target] {
             answer = {target};
             backup();
         },
         Languages::text(Languages::Cons_BackupError)},
        // No journal yet: the check passes, the copy finds the write lock taken.
        {"backup, the other program's write not begun", "BEGIN IMMEDIATE",
         [this, target] {
             answer = {target};
             backup();
         },
         Languages::text(Languages::Cons_BackupError)},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        if (!main->session().isOpen())
            main->archive().SubDBOpen("KartovexDB");
        ASSERT_TRUE(main->session().isOpen());
        ASSERT_TRUE(waitForList(*main));
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(archive()).constData(), &other), SQLITE_OK);
        // Like any real program, it waits a moment for the shared locks of
        // readers (ours read the list, the preview and the form on workers of
        // their own) before its commit takes the file.
        sqlite3_busy_timeout(other, 10000);
        ASSERT_EQ(sqlite3_exec(other, r.begin, nullptr, nullptr, nullptr), SQLITE_OK);
        const bool journalled = QFileInfo::exists(journal);
        messages.shown.clear();

        r.take();
        const bool told = QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000);
        ASSERT_TRUE(waitForList(*main));
        const bool kept = QFileInfo::exists(journal) == journalled;
        const int committed = sqlite3_exec(other, "INSERT INTO Config (Name, Value) VALUES ('Other', 'x'); COMMIT",
                                           nullptr, nullptr, nullptr);
        sqlite3_close(other);

        EXPECT_TRUE(kept) << "the other program's journal was removed";
        EXPECT_EQ(committed, SQLITE_OK) << "the other program's commit failed";
        EXPECT_EQ(integrity(archive()), "ok");
        EXPECT_EQ(firstNumberIn(archive(), "SELECT count(*) FROM Config WHERE Name='Other'"), 1);
        EXPECT_FALSE(QFileInfo::exists(target));
        ASSERT_TRUE(told);
        ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
        EXPECT_EQ(messages.shown[0].operation, "Error");
        EXPECT_EQ(messages.shown[0].title, r.title);
        EXPECT_TRUE(messages.shown[0].text.startsWith(writing)) << messages.shown[0].text.toStdString();
        TestSql::Connection cleanup(archive());
        ASSERT_TRUE(TestSql::connect(cleanup));
        ASSERT_TRUE(TestSql::exec(cleanup, "DELETE FROM Config WHERE Name='Other'") && TestSql::commit(cleanup));
    }
}

// A copy of the file alone lacked every row committed into the log of an
// archive another program keeps in WAL, and was reported a success.
TEST_F(BackupRestore, BackupOfAnArchiveAnotherProgramKeepsInWalHoldsEveryCommittedRow)
{
    ASSERT_TRUE(waitForList(*main));
    ASSERT_TRUE(waitForPass(*main));
    const QString target = elsewhere("copy.kartovexdb");
    WalWriter other(archive(), 10);
    ASSERT_TRUE(other.ok());
    answer = {target};
    backup();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 15000));
    ASSERT_TRUE(waitForList(*main));

    ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
    EXPECT_EQ(messages.shown[0].operation, "Ok") << messages.shown[0].text.toStdString();
    EXPECT_EQ(walRows(target), 10);
    EXPECT_EQ(markerOf(target), "current");
    EXPECT_EQ(integrity(target), "ok");
    // The copy keeps the rollback journal and has no companion.
    EXPECT_EQ(headerMode(target), 1);
    for (const char *companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(target + companion)) << companion;
    expectOpenOnTheArchive();
    other.close();
    EXPECT_EQ(walRows(archive()), 10);
}

// The log of the replaced archive stayed beside the restored file and was
// played into it; ".old" lacked its last commits.
TEST_F(BackupRestore, RestoreOverAnArchiveInWalTakesNothingOfItsLog)
{
    // The start's maintenance pass ends first: its own connection on the
    // log's file would hold the archive in WAL.
    ASSERT_TRUE(waitForPass(*main));
    TestSql::close(main->session().connection());
    cutOffWalWriter(archive(), 10);
    answer = {otherArchive("from backup.kartovexdb", "second")};
    restore();

    expectOpenOnTheArchive();
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "second");
    TestSql::close(main->session().connection());
    EXPECT_EQ(walRows(archive()), 0);
    EXPECT_EQ(integrity(archive()), "ok");
    EXPECT_EQ(walRows(oldFile()), 10);
    EXPECT_EQ(markerOf(oldFile()), "current");
    EXPECT_EQ(integrity(oldFile()), "ok");
    for (const QString &file : {archive(), oldFile()}) {
        EXPECT_EQ(headerMode(file), 1) << file.toStdString();
        for (const char *companion : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(file + companion)) << file.toStdString() << companion;
    }
    EXPECT_EQ(leftovers(), QStringList());
}

// Opened after another program turned it to WAL, the archive is turned back
// to the rollback journal with every committed row, and no log stays.
TEST_F(BackupRestore, AnArchiveLeftInWalOpensInTheRollbackJournalWithItsRows)
{
    ASSERT_TRUE(waitForPass(*main));
    TestSql::close(main->session().connection());
    cutOffWalWriter(archive(), 10);
    main->archive().SubDBOpen("KartovexDB");
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
    ASSERT_TRUE(waitForList(*main));
    EXPECT_EQ(firstNumberIn(archive(), "SELECT count(*) FROM Config WHERE Name='Wal'"), 10);
    main->session().close();
    EXPECT_EQ(headerMode(archive()), 1);
    for (const char *companion : {"-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(archive() + companion)) << companion;
}

// A restore cut off between its renames (the archive already its ".old",
// the staged copy not yet in its place) reopened as a new, empty archive
// over the user's data. The start finishes it with a sound copy, or puts
// ".old" back, and says which.
TEST_F(BackupRestore, ARestoreCutOffBetweenItsRenamesIsFinishedOrUndoneAtStart)
{
    const struct
    {
        const char *state;
        bool soundCopy;
        const char *archiveMarker;
        Languages::Text said;
    } cases[] = {
        {"the staged copy complete", true, "second", Backup::Cons_RestoreFinished},
        {"the staged copy cut short", false, "current", Backup::Cons_RestoreUndone},
    };
    const QString staged = QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        main->session().close();
        main->session().setFile(QString());
        for (const QString &file : {archive(), oldFile(), staged})
            QFile::remove(file);
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), "current");
        ASSERT_TRUE(QFile::copy(otherArchive(QStringLiteral("copy%1.kartovexdb").arg(int(c.soundCopy)), "second", 64 * 1024), staged));
        if (!c.soundCopy)
            cutInHalf(staged);
        ASSERT_TRUE(QFile::rename(archive(), oldFile()));
        const QByteArray userData = bytes(oldFile());
        messages.shown.clear();

        main->app().Event_Open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->app().TimerOpenMode() == 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
        // The start's first maintenance pass ends before the files are looked at.
        ASSERT_TRUE(waitForPass(*main));

        EXPECT_FALSE(QFileInfo::exists(staged));
        EXPECT_EQ(markerOf(archive()), c.archiveMarker);
        if (c.soundCopy)
            EXPECT_EQ(bytes(oldFile()), userData);
        else
            EXPECT_FALSE(QFileInfo::exists(oldFile()));
        ASSERT_FALSE(messages.shown.isEmpty());
        EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_Restore));
        EXPECT_EQ(messages.shown[0].text.toStdString(),
                  Languages::fillFirst(Languages::fillFirst(Languages::text(c.said), u"$$", "KartovexDB.kartovexdb"),
                                       u"##", "KartovexDB.old")
                      .toStdString());
    }
}

TEST_F(BackupRestore, NothingIsCopiedWhileTheTextIndexIsRebuilt)
{
    ASSERT_TRUE(addPdfRecord(archive()));
    answer = {otherArchive("other.kartovexdb", "other")};
    HeldIndexRebuild rebuild(*main);
    // The rebuild marked the archive before its first page.
    const QByteArray before = bytes(archive());
    backup();
    restore();
    ASSERT_TRUE(rebuild.cancel());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(bytes(archive()), before);
    EXPECT_FALSE(QFileInfo::exists(oldFile()));
    expectOpenOnTheArchive();
}

TEST_F(BackupRestore, FailedCreationBringsBackTheArchiveOpenBefore)
{
    WinAddDB *w = new WinAddDB(main->archive());
    w->Event_Open(0);
    w->show();
    w->FieldName->setText("Delta");
    ASSERT_TRUE(w->ButtonOK->isEnabled());
    {
        // The new file cannot grow: its schema is never written.
        const FileSizeLimit limit(0);
        w->ButtonOK->click();
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(QDir(App::DBPath).filePath("Delta.kartovexdb")));
    expectOpenOnTheArchive();
    EXPECT_EQ(markerOf(archive()), "current");
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown[0].operation, "Error");
    delete w;
}

// What lies beside the archive when it is renamed.
enum class Beside { Nothing, OwnLog, LiveJournal, HeldInWal };

// Another program in the middle of a write: its transaction has spilled
// pages into the file, its journal beside it is live, until it ends.
class OpenWrite
{
public:
    explicit OpenWrite(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 10000);
        m_ok = sqlite3_exec(m_db,
                            "PRAGMA cache_size=2; BEGIN IMMEDIATE; UPDATE Config SET Value='half written' WHERE Name='Marker';"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
                            "INSERT INTO Config (Name, Value) SELECT 'Spill', hex(randomblob(900)) FROM n;",
                            nullptr, nullptr, nullptr)
               == SQLITE_OK
               && QFileInfo(path + "-journal").size() > 0;
    }
    ~OpenWrite()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    OpenWrite(const OpenWrite &) = delete;
    OpenWrite &operator=(const OpenWrite &) = delete;
    bool ok() const { return m_ok; }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

// Renaming the open archive moved the file alone: the rows another program
// had committed to its log stayed beside no file, and a live journal was
// parted from the pages it was to roll back. Each file now moves whole, and
// one another program holds is refused with words.
TEST_F(BackupRestore, RenamingTheArchiveCarriesEveryCommittedRowOrIsRefused)
{
    const struct
    {
        const char *state;
        Beside beside;
        qint64 walRows;
        QString refusal; // "" when the rename is made
    } cases[] = {
        {"nothing beside it", Beside::Nothing, 0, {}},
        {"its own log, left by a program cut off", Beside::OwnLog, 10, {}},
        {"another program writing, its journal live", Beside::LiveJournal, 0,
         Languages::text(Backup::Cons_OtherProgramWriting)},
        {"another program holding it in WAL", Beside::HeldInWal, 10, Languages::text(WinAddDB::Cons_RenameHeldOpen)},
    };
    const QString renamed = QDir(App::DBPath).filePath("Renamed.kartovexdb");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(waitForPass(*main));
        main->session().close();
        for (const QString &file : {archive(), renamed})
            for (const char *end : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + end);
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), "current");
        main->archive().SubDBOpen("KartovexDB");
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
        ASSERT_TRUE(waitForList(*main));
        ASSERT_TRUE(waitForPass(*main));
        std::unique_ptr<WalWriter> holder;
        std::unique_ptr<OpenWrite> writer;
        if (c.beside == Beside::OwnLog) {
            TestSql::close(main->session().connection());
            cutOffWalWriter(archive(), 10);
        } else if (c.beside == Beside::HeldInWal) {
            holder = std::make_unique<WalWriter>(archive(), 10);
            ASSERT_TRUE(holder->ok());
        } else if (c.beside == Beside::LiveJournal) {
            writer = std::make_unique<OpenWrite>(archive());
            ASSERT_TRUE(writer->ok());
        }
        messages.shown.clear();

        WinAddDB *w = new WinAddDB(main->archive());
        w->Event_Open(1);
        w->show();
        w->FieldName->setText("Renamed");
        ASSERT_TRUE(w->ButtonOK->isEnabled());
        w->ButtonOK->click();
        // The other program ends; the reopening, off the window's thread,
        // waits for a live journal to end.
        holder.reset();
        writer.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
        ASSERT_TRUE(waitForList(*main));
        ASSERT_TRUE(waitForPass(*main));

        if (!c.refusal.isEmpty()) {
            // Refused, with words naming the archive; nothing moved.
            ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
            EXPECT_EQ(messages.shown[0].operation, "Error");
            EXPECT_EQ(messages.shown[0].text.toStdString(),
                      (c.refusal + "\r" + QDir::toNativeSeparators(archive())).toStdString());
            EXPECT_FALSE(QFileInfo::exists(renamed));
            expectOpenOnTheArchive();
            main->session().close();
            EXPECT_EQ(walRows(archive()), c.walRows);
            EXPECT_EQ(markerOf(archive()), "current");
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(" | ").toStdString();
            EXPECT_EQ(TestSql::file(main->session().connection()), renamed);
            main->session().close();
            EXPECT_FALSE(QFileInfo::exists(archive()));
            EXPECT_EQ(walRows(renamed), c.walRows);
            EXPECT_EQ(markerOf(renamed), "current");
            EXPECT_EQ(integrity(renamed), "ok");
            for (const QString &file : {archive(), renamed})
                for (const char *companion : {"-wal", "-shm", "-journal"})
                    EXPECT_FALSE(QFileInfo::exists(file + companion)) << file.toStdString() << companion;
            // The next round starts from the archive's own name.
            ASSERT_TRUE(QFile::rename(renamed, archive()));
        }
        main->changeSettings([&](SettingsValues &s) { s.LastOpenDB = "KartovexDB.kartovexdb"; });
        delete w;
    }
}

// With the last archive gone, the start took the first name holding the
// extension, a journal or a log among them, and opened nothing. It now
// opens the real archive and leaves the journal and the log untouched.
TEST_F(BackupRestore, TheStartNeverTakesAJournalOrALogForTheArchive)
{
    ASSERT_TRUE(waitForPass(*main));
    main->session().close();
    main->session().setFile(QString());
    const QString real = QDir(App::DBPath).filePath("Real.kartovexdb");
    ASSERT_TRUE(QFile::rename(archive(), real));
    const QByteArray journal = "a journal of some file";
    const QByteArray log = "a log of some file";
    const QString journalFile = QDir(App::DBPath).filePath("Aaa.kartovexdb-journal");
    const QString logFile = QDir(App::DBPath).filePath("Aab.KARTOVEXDB-WAL");
    ASSERT_EQ(FileOps::writeFile(journalFile, journal), FileOps::NoError);
    ASSERT_EQ(FileOps::writeFile(logFile, log), FileOps::NoError);
    messages.shown.clear();

    main->app().Event_Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->app().TimerOpenMode() == 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
    ASSERT_TRUE(waitForPass(*main));

    EXPECT_EQ(main->settings().LastOpenDB, "Real.kartovexdb");
    EXPECT_EQ(TestSql::file(main->session().connection()), real);
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "current");
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(" | ").toStdString();
    EXPECT_EQ(bytes(journalFile), journal);
    EXPECT_EQ(bytes(logFile), log);
    EXPECT_FALSE(QFileInfo::exists(archive()));
}

// The program that is the last connection leaves the archive in the
// rollback journal: after another program turned it to WAL and went away,
// the file's header still named WAL after quit, and a switch left a log.
TEST_F(BackupRestore, TheLastConnectionLeavesTheArchiveInTheRollbackJournal)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "switch to another archive");
        main->archive().SubDBOpen("KartovexDB");
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
        ASSERT_TRUE(waitForList(*main));
        ASSERT_TRUE(waitForPass(*main));
        {
            WalWriter other(archive(), 10);
            ASSERT_TRUE(other.ok());
        }
        ASSERT_EQ(headerMode(archive()), 2);
        if (quit) {
            main.reset();
        } else {
            ArchiveFixtures::write(Kind::V41, QDir(App::DBPath).filePath("Other.kartovexdb"));
            main->archive().SubDBOpen("Other.kartovexdb");
            ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
            ASSERT_TRUE(waitForList(*main));
            ASSERT_TRUE(waitForPass(*main));
        }
        EXPECT_EQ(headerMode(archive()), 1);
        for (const char *companion : {"-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(archive() + companion)) << companion;
        EXPECT_EQ(walRows(archive()), quit ? 20 : 10);
    }
}

// SQLite's own codes read as the same causes as the file operations':
// a full disk through SQLite's copy said "Erreur d'entrée/sortie.".
TEST(BackupCauses, SqliteCodesReadAsTheFileErrorsOfTheSameCause)
{
    const struct
    {
        int rc;
        int systemErrno;
        int code;
    } cases[] = {
        {SQLITE_FULL, 0, ENOSPC},
        {SQLITE_READONLY, 0, FileOps::AccessDenied},
        {SQLITE_PERM, 0, FileOps::AccessDenied},
        {SQLITE_BUSY, 0, FileOps::InUse},
        {SQLITE_NOMEM, 0, FileOps::OutOfMemory},
        {SQLITE_IOERR, 0, EIO},
        {SQLITE_TOOBIG, 0, EFBIG},
        {SQLITE_IOERR, ENOSPC, ENOSPC},
        {SQLITE_IOERR_WRITE, EFBIG, EFBIG},
        {SQLITE_CANTOPEN, EACCES, FileOps::AccessDenied},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Backup::codeFromSqlite(c.rc, c.systemErrno), c.code) << c.rc << " " << c.systemErrno;
    EXPECT_EQ(Backup::causeText(Backup::codeFromSqlite(SQLITE_FULL)).toStdString(),
              Languages::text(Backup::Cons_DiskFull).toStdString());
}

// A cut (a kill) before any rename, deletion, copy or write of a restore or
// of its undo left only ".old", or no archive, and the next start made a new,
// empty one. The start now opens the archive before the restore or the
// restored one, every earlier copy kept, and says so whenever it moved a file.
TEST_F(BackupRestore, ARestoreOrItsUndoCutAtAnyStepReopensAWholeArchive)
{
    struct Cut
    {
    };
    ASSERT_TRUE(waitForPass(*main));
    main->session().close();
    main->session().setFile(QString());
    const QString chosen = otherArchive("backup.kartovexdb", "second");
    const QString setAside = oldFile() + ".1";
    for (const bool undo : {false, true}) {
        for (int cutAt = 0;; ++cutAt) {
            SCOPED_TRACE(QStringLiteral("%1, cut before step %2").arg(undo ? "undo" : "restore").arg(cutAt).toStdString());
            Backup::Staged staged;
            ASSERT_NO_FATAL_FAILURE(stageOverCurrentAndEarliest(chosen, staged));
            Backup::Restored restored;
            if (undo) {
                restored = Backup::restoreFile(staged, archive(), ledger());
                ASSERT_EQ(restored.code, FileOps::NoError);
            }
            int steps = 0;
            QStringList made;
            Backup::setFileStepWatcher([&](const QString &step) {
                if (steps++ == cutAt)
                    throw Cut{};
                made.append(step);
            });
            bool cut = false;
            try {
                if (undo)
                    EXPECT_EQ(Backup::undoRestore(restored, archive()), FileOps::NoError);
                else
                    restored = Backup::restoreFile(staged, archive(), ledger());
            } catch (const Cut &) {
                cut = true;
            }
            Backup::setFileStepWatcher({});
            if (!cut)
                break;
            SCOPED_TRACE(("after " + made.join(", ")).toStdString());
            const QByteArray archiveAtCut = bytes(archive());

            // The next start.
            const QList<Backup::Unfinished> settled = Backup::settleUnfinishedRestores(App::DBPath, ledger());
            Backup::removeLeftovers({}, App::DBPath);

            const QString opened = markerOf(archive());
            EXPECT_TRUE(opened == "current" || opened == "second") << opened.toStdString();
            EXPECT_EQ(integrity(archive()), "ok");
            // Nothing of the user's is lost: the archive before the restore
            // is still there, and so is the earlier ".old" unless the
            // restore was finished, which deletes it as the uncut one does.
            if (opened == "current") {
                EXPECT_EQ(markerOf(oldFile()), "earliest");
            } else {
                EXPECT_EQ(markerOf(oldFile()), "current");
            }
            EXPECT_EQ(leftovers(), QStringList());
            for (const QString &file : {archive(), oldFile()})
                for (const char *companion : {"-wal", "-shm", "-journal"})
                    EXPECT_FALSE(QFileInfo::exists(file + companion)) << file.toStdString() << companion;
            // Words whenever the start moved the archive, and only true ones.
            if (bytes(archive()) != archiveAtCut) {
                ASSERT_EQ(settled.size(), 1);
                EXPECT_EQ(settled[0].code, FileOps::NoError);
                EXPECT_EQ(settled[0].finished, opened == "second");
            }
            for (const Backup::Unfinished &done : settled)
                EXPECT_EQ(done.finished, opened == "second");
        }
    }
}

// A cut restore left files behind for good: the earlier ".old" set aside
// ("KartovexDB.old.1") once the start had finished the restore, and the
// temporary of its mark when the kill came while the mark was written. Cut
// before each step of the restore and of its end (keepRestore), the next
// start leaves the archive and its ".old" only, as the uncut restore does.
TEST_F(BackupRestore, EveryCutOfARestoreLeavesNoFileAfterTheNextStart)
{
    struct Cut
    {
    };
    ASSERT_TRUE(waitForPass(*main));
    main->session().close();
    main->session().setFile(QString());
    const QString chosen = otherArchive("backup.kartovexdb", "second");
    const QStringList whole = {"KartovexDB.kartovexdb", "KartovexDB.old"};
    for (int cutAt = 0;; ++cutAt) {
        SCOPED_TRACE(cutAt);
        Backup::Staged staged;
        ASSERT_NO_FATAL_FAILURE(stageOverCurrentAndEarliest(chosen, staged));
        int steps = 0;
        QString cutStep;
        Backup::setFileStepWatcher([&](const QString &step) {
            if (steps++ == cutAt) {
                cutStep = step;
                throw Cut{};
            }
        });
        bool cut = false;
        try {
            const Backup::Restored restored = Backup::restoreFile(staged, archive(), ledger());
            ASSERT_EQ(restored.code, FileOps::NoError);
            Backup::keepRestore(restored, archive(), false, ledger());
        } catch (const Cut &) {
            cut = true;
        }
        Backup::setFileStepWatcher({});
        if (!cut) {
            // The uncut restore: what every cut must come to, or the archive before it.
            EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden, QDir::Name), whole);
            break;
        }
        SCOPED_TRACE(cutStep.toStdString());
        // A kill while the mark is written leaves its temporary, empty or
        // holding the name of the ".old" set aside.
        if (cutStep.startsWith("write")) {
            for (const QByteArray &content : {QByteArray(), QByteArray("KartovexDB.old.1")}) {
                const QString temporary = ".KartovexDB.kartovexdb.kvtmp-restoring.kvtmp-"
                                          + QString::number(content.size()).rightJustified(6, u'a');
                ASSERT_EQ(FileOps::writeFile(QDir(App::DBPath).filePath(temporary), content), FileOps::NoError);
            }
        }

        main->app().Event_Open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->app().TimerOpenMode() == 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
        ASSERT_TRUE(waitForPass(*main));

        EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden, QDir::Name), whole);
        const QString opened = markerOf(archive());
        EXPECT_EQ(markerOf(oldFile()), opened == "second" ? "current" : "earliest") << opened.toStdString();
        main->session().close();
        main->session().setFile(QString());
    }
}

// A restore cut off beside the user's own file under the ".old" name: the
// start finishes or undoes it and that file stays, byte for byte, at every
// step the cut came. A restore of an earlier version, cut off after its
// renames, had set such a file aside under "KartovexDB.old.1", which its
// mark names alone: the start that finished it deleted that file. It now
// keeps it.
TEST_F(BackupRestore, TheStartsSettlingOfACutRestoreLeavesTheUsersFilesAsTheyWere)
{
    struct Cut
    {
    };
    ASSERT_TRUE(waitForPass(*main));
    main->session().close();
    main->session().setFile(QString());
    const QString chosen = otherArchive("backup.kartovexdb", "second");
    const QString keptAs = QDir(App::DBPath).filePath("KartovexDB (2).old");
    for (int cutAt = 0;; ++cutAt) {
        SCOPED_TRACE(cutAt);
        for (const QString &file : QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(QDir(App::DBPath).filePath(file)));
        ArchiveFixtures::write(Kind::V41, archive());
        mark(archive(), "current");
        ASSERT_EQ(FileOps::writeFile(oldFile(), "my own notes"), FileOps::NoError);
        const Backup::Staged staged = Backup::stageRestore(chosen, archive());
        ASSERT_EQ(staged.code, FileOps::NoError);
        int steps = 0;
        Backup::setFileStepWatcher([&](const QString &) {
            if (steps++ == cutAt)
                throw Cut{};
        });
        bool cut = false;
        try {
            const Backup::Restored restored = Backup::restoreFile(staged, archive(), ledger());
            ASSERT_EQ(restored.code, FileOps::NoError);
            Backup::keepRestore(restored, archive(), false, ledger());
        } catch (const Cut &) {
            cut = true;
        }
        Backup::setFileStepWatcher({});
        if (cut) {
            Backup::settleUnfinishedRestores(App::DBPath, ledger());
            Backup::removeLeftovers({}, App::DBPath);
        }
        EXPECT_EQ(bytes(oldFile()), "my own notes");
        const QString opened = markerOf(archive());
        EXPECT_TRUE(opened == "current" || opened == "second") << opened.toStdString();
        if (opened == "second") {
            EXPECT_EQ(markerOf(keptAs), "current");
        }
        EXPECT_EQ(leftovers(), QStringList());
        if (!cut)
            break;
    }

    // The end of an earlier version's restore: every rename made, its mark
    // naming the file it set aside.
    for (const QString &file : QDir(App::DBPath).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(QDir(App::DBPath).filePath(file)));
    ASSERT_TRUE(QFile::copy(chosen, archive()));
    ArchiveFixtures::write(Kind::V41, oldFile());
    mark(oldFile(), "current");
    const QString setAside = oldFile() + ".1";
    ASSERT_EQ(FileOps::writeFile(setAside, "my own notes"), FileOps::NoError);
    ASSERT_EQ(FileOps::writeFile(QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restoring"), "KartovexDB.old.1"),
              FileOps::NoError);
    const QList<Backup::Unfinished> settled = Backup::settleUnfinishedRestores(App::DBPath, ledger());
    ASSERT_EQ(settled.size(), 1);
    EXPECT_TRUE(settled[0].finished);
    EXPECT_EQ(markerOf(archive()), "second");
    EXPECT_EQ(markerOf(oldFile()), "current");
    EXPECT_EQ(bytes(setAside), "my own notes");
}

// The archive to open was chosen before a restore cut off between its
// renames was settled: the archive's file missing at that moment, the start
// said that the restored copy was put in place, then opened the first
// archive of the folder by name and kept it as the last one.
TEST_F(BackupRestore, TheStartAfterACutRestoreOpensTheRestoredArchiveThoughAnotherComesFirstByName)
{
    const QString first = QDir(App::DBPath).filePath("Al-pha.kartovexdb");
    ArchiveFixtures::write(Kind::V41, first);
    mark(first, "first by name");
    ASSERT_TRUE(waitForPass(*main));
    main->session().close();
    main->session().setFile(QString());
    const QString staged = QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore");
    ASSERT_TRUE(QFile::copy(otherArchive("copy.kartovexdb", "second"), staged));
    ASSERT_TRUE(QFile::rename(archive(), oldFile()));
    messages.shown.clear();

    main->app().Event_Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->app().TimerOpenMode() == 0; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));
    ASSERT_TRUE(waitForPass(*main));

    EXPECT_EQ(main->settings().LastOpenDB, "KartovexDB.kartovexdb");
    EXPECT_EQ(TestSql::file(main->session().connection()), archive());
    EXPECT_EQ(configValue(main->session().connection(), "Marker"), "second");
    EXPECT_EQ(markerOf(first), "first by name");
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown[0].text.toStdString(),
              Languages::fillFirst(Languages::fillFirst(Languages::text(Backup::Cons_RestoreFinished), u"$$",
                                                        "KartovexDB.kartovexdb"),
                                   u"##", "KartovexDB.old")
                  .toStdString());
}

// A restored copy that failed at its opening gave two boxes: the first
// called the archive damaged and told to restore it from a backup, though
// the sound archive before was back in its place; the second said so. Now
// one message says both, with the copy's true cause.
TEST_F(BackupRestore, ARestoredCopyThatDoesNotOpenIsToldInOneMessageWithItsCause)
{
    answer = {otherArchive("backup.kartovexdb", "second", 64 * 1024)};
    const QString staged = QDir(App::DBPath).filePath(".KartovexDB.kartovexdb.kvtmp-restore");
    // Damaged on the disk after its checks, just before it takes the archive's place.
    Backup::setFileStepWatcher([staged](const QString &step) {
        if (step == "move " + QFileInfo(staged).fileName())
            cutInHalf(staged);
    });
    const auto unwatch = qScopeGuard([] { Backup::setFileStepWatcher({}); });
    ASSERT_TRUE(waitForPass(*main));
    restore();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->session().isOpen(); }, 10000));

    expectOpenOnTheArchive();
    EXPECT_EQ(markerOf(archive()), "current");
    // The restore's own question comes first; then a single error.
    QVector<BVMsg::Shown> errors;
    for (const BVMsg::Shown &shown : messages.shown)
        if (shown.operation == "Error")
            errors.append(shown);
    ASSERT_EQ(errors.size(), 1) << messages.titles().join(" | ").toStdString();
    EXPECT_EQ(errors[0].title, Languages::text(Languages::Cons_RestoreError));
    const QString text = errors[0].text;
    EXPECT_TRUE(text.startsWith(Languages::text(Backup::Cons_RestoreNotOpened))) << text.toStdString();
    EXPECT_TRUE(text.contains(Languages::text(ArchiveCheck::Cons_RestoredCopyDamaged))) << text.toStdString();
    EXPECT_TRUE(text.contains(Languages::text(QuickCheck::Cons_QuickCheck))) << text.toStdString();
    EXPECT_FALSE(text.contains(Languages::text(ArchiveCheck::Cons_ArchiveDamaged))) << text.toStdString();
}

// Holds the file step of a backup or a restore that starts with `step`
// ("copy name") until open(); one reached on the window's thread is only
// noted, so that the test fails instead of hanging.
class FileStepGate : public HeldStep
{
public:
    explicit FileStepGate(const QString &step)
    {
        Backup::setFileStepWatcher([arrive = arrival(), step](const QString &now) {
            if (now.startsWith(step))
                arrive();
        });
    }
    ~FileStepGate()
    {
        open();
        // The watcher may go only once no step can call it any more.
        const bool ended = QTest::qWaitFor([] { return Worker::running() == 0; }, 20000);
        EXPECT_TRUE(ended) << "the held file work did not end";
        Backup::setFileStepWatcher({});
    }
};

// The copies, the check of every page and the renames of a backup or a
// restore ran on the window's thread, which stood still for as long as a
// whole archive took to copy.
TEST_F(BackupRestore, ABackupOrARestoreWorksOnItsFilesWhileTheWindowAnswersAndRefusesOtherCommands)
{
    const QString target = elsewhere("copy.kartovexdb");
    const QString chosen = otherArchive("chosen.kartovexdb", "second");
    const struct
    {
        const char *command;
        const char *holds; // the file step held on the worker
        bool restores;
    } cases[] = {
        {"backup", "copy KartovexDB.kartovexdb", false},
        {"restore, its copy of the chosen file", "copy chosen.kartovexdb", true},
        {"restore, its renames", "write ", true},
    };
    int beeps = 0;
    Beep::setHook([&beeps] { ++beeps; });
    const auto unhook = qScopeGuard([] { Beep::setHook({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(waitForPass(*main));
        QFile::remove(target);
        QFile::remove(oldFile());
        mark(archive(), "current");
        const QByteArray before = bytes(archive());
        messages.shown.clear();
        asked.clear();
        answer = {c.restores ? chosen : target};
        FileStepGate gate(c.holds);
        if (c.restores)
            main->archive().SubRestore();
        else
            main->archive().SubBackupDB();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow() || !main->archive().fileBusy(); },
                                    20000));
        ASSERT_FALSE(gate.onWindow()) << "the file work ran on the window's thread";
        ASSERT_EQ(gate.reached(), 1);

        // The window goes on; nothing else may copy, replace or switch the archive.
        EXPECT_TRUE(windowAnswers());
        EXPECT_TRUE(main->archive().fileBusy());
        EXPECT_TRUE(main->archive().archiveBusy());
        beeps = 0;
        main->archive().SubBackupDB();
        main->archive().SubRestore();
        main->archive().SubDBOpen("KartovexDB");
        EXPECT_EQ(beeps, 3);
        EXPECT_EQ(asked.size(), 1) << "another command asked for a file";
        const int askedBefore = messages.shown.size();
        EXPECT_EQ(askedBefore, c.restores ? 1 : 0) << messages.titles().join(", ").toStdString();

        gate.open();
        waitForTheFileWork();
        EXPECT_FALSE(main->archive().fileBusy());
        EXPECT_EQ(gate.reached(), 1);
        expectOpenOnTheArchive();
        EXPECT_EQ(leftovers(), QStringList());
        ASSERT_EQ(messages.shown.size(), askedBefore + 1) << messages.titles().join(", ").toStdString();
        const BVMsg::Shown &told = messages.shown.last();
        EXPECT_EQ(told.operation, "Ok");
        if (c.restores) {
            EXPECT_EQ(told.title, Languages::text(Languages::Cons_Restore));
            EXPECT_EQ(told.text, Languages::text(Languages::Cons_RestoreOK));
            EXPECT_EQ(markerOf(archive()), "second");
            EXPECT_EQ(bytes(oldFile()), before);
            // The next case starts from the archive it had.
            main->session().close();
            ASSERT_TRUE(QFile::remove(archive()));
            ASSERT_TRUE(QFile::rename(oldFile(), archive()));
            main->archive().SubDBOpen("KartovexDB");
        } else {
            EXPECT_EQ(told.title, Languages::text(Languages::Cons_BackupOK));
            EXPECT_EQ(told.text, QDir::toNativeSeparators(archive()));
            EXPECT_EQ(bytes(target), before);
        }
    }
}

// A window closed while a backup copies, or while a restore renames, waits
// for that work: the backup is whole, and the next start finishes the restore.
TEST_F(BackupRestore, AWindowClosedDuringABackupOrARestoreLeavesEveryFileWhole)
{
    for (const bool restores : {false, true}) {
        SCOPED_TRACE(restores ? "restore" : "backup");
        if (!main) {
            main = std::make_unique<TestWindow>();
            main->archive().SubDBOpen("KartovexDB");
        }
        ASSERT_TRUE(waitForPass(*main));
        const QByteArray before = bytes(archive());
        const QString target = elsewhere("copy.kartovexdb");
        answer = {restores ? otherArchive("chosen.kartovexdb", "second") : target};
        FileStepGate gate(restores ? "write " : "copy KartovexDB.kartovexdb");
        if (restores)
            main->archive().SubRestore();
        else
            main->archive().SubBackupDB();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow() || !main->archive().fileBusy(); },
                                    20000));
        ASSERT_EQ(gate.reached(), 1) << "the file work ran on the window's thread";
        gate.open();
        main.reset();
        if (restores) {
            const QList<Backup::Unfinished> settled = Backup::settleUnfinishedRestores(App::DBPath, ledger());
            ASSERT_EQ(settled.size(), 1);
            EXPECT_TRUE(settled[0].finished);
            Backup::removeLeftovers({}, App::DBPath);
            EXPECT_EQ(markerOf(archive()), "second");
            EXPECT_EQ(bytes(oldFile()), before);
            EXPECT_EQ(leftovers(), QStringList());
        } else {
            EXPECT_EQ(bytes(target), before);
            EXPECT_EQ(bytes(archive()), before);
            EXPECT_EQ(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden),
                      QStringList({"copy.kartovexdb"}));
        }
    }
}

} // namespace
