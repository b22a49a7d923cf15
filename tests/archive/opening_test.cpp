#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <functional>
#include <utility>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/forms.h"
#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/archivesession.h"
#include "archive/database.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "archive/writerun.h"
#include "archive/worker.h"
#include "archivefixtures.h"
#include "common/sessionwrites.h"
#include "common/navcontrols.h"
#include "common/appwindows.h"
#include "common/listcontrols.h"
#include "common/archivebuilder.h"
#include "common/faultydisk.h"
#include "common/heldindexrebuild.h"
#include "common/heldreads.h"
#include "archivetesting.h"
#include "common/testsql.h"
#include "common/messagelog.h"
#include "common/listwait.h"
#include "kit/languages.h"
#include "doclist/labels.h"
#include "kit/menubutton.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "doclist/bvlistbox.h"
#include "navigation/navlist.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "archive/bvupdate.h"
#include "doclist/doclistcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"
#include "platform/beep.h"
#include "platform/fileops.h"
#include "platform/dialogs.h"
#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"
#include "sync/synccontroller.h"
#include "common/testwait.h"

using namespace ArchiveTesting;
using ArchiveFixtures::Kind;

namespace {

// Records whose long names fill many pages, so a damage in the middle of
// the file hits some of them.
QVector<ArchiveRecord> manyPages()
{
    QVector<ArchiveRecord> records(200);
    for (int i = 0; i < records.size(); ++i)
        records[i].name = QStringLiteral("Garage %1 ").arg(i) + QString(300, u'x');
    return records;
}

class Opening : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageLog messages;
    std::unique_ptr<TestWindow> main;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir("DB"));
        App::DBPath = dir.filePath("DB");
        App::CachesPath.clear();
        main = std::make_unique<TestWindow>();
    }
    void TearDown() override
    {
        main.reset();
        App::DBPath.clear();
        App::CachesPath.clear();
    }
    QString archive(const QString &name) const { return QDir(App::DBPath).filePath(name); }
    QString fixture(Kind kind, const QString &name)
    {
        ArchiveFixtures::write(kind, archive(name));
        return archive(name);
    }
    // An opening to its end: an early file's upgrade runs on a worker.
    void open(const QString &name)
    {
        bool opened = false;
        main->archive().SubDBOpen(name, [&opened] { opened = true; });
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 60000));
    }
    // A version check to its end: one that goes over the records runs on a worker.
    bool checkVersion(const QString &path)
    {
        auto usable = std::make_shared<std::optional<bool>>();
        main->archive().SubDBCheckVersion(path, [usable](bool u) { *usable = u; });
        EXPECT_TRUE(QTest::qWaitFor([usable] { return usable->has_value(); }, 60000));
        return usable->value_or(false);
    }
    // An opening that upgraded an early file starts the text-index rebuild;
    // the next switch waits for its end.
    void waitForIndexRebuild()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !main->intake().ThreadDocIndex_Running(); }, 60000));
    }
};

TEST_F(Opening, EveryEarlierVersionOpensAndSettlesAtTheCurrentOne)
{
    const struct
    {
        Kind kind;
        const char *name;
        const char *settled; // DBVersion after the opening and one more check
        bool rebuilt;        // the opening rebuilt the search texts
    } cases[] = {
        {Kind::V13, "v13", "4.1", true},   {Kind::V14, "v14", "4.1", true},  {Kind::V30, "v30", "4.1", true},
        {Kind::V30NoStamp, "v30b", "4.1", true}, {Kind::V401, "v401", "4.1", true}, {Kind::V402, "v402", "4.1", false},
        {Kind::V41, "v41", "4.1", false},  {Kind::V50, "v50", "5.0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        main->changeSettings([&](SettingsValues &s) { s.LastIndexUpdate.clear(); });
        const QString path = fixture(c.kind, QString(c.name) + ".kartovexdb");
        open(c.name);
        waitForIndexRebuild();
        EXPECT_EQ(main->settings().LastOpenDB, QString(c.name) + ".kartovexdb");
        EXPECT_EQ(main->widget().windowTitle(), QString("Brovik Kartovex: ") + c.name);
        ASSERT_TRUE(TestSql::isConnected(main->session().connection()));
        EXPECT_EQ(main->settings().LastIndexUpdate.isEmpty(), !c.rebuilt);

        // A second check raises an intermediate version; a third writes nothing.
        EXPECT_TRUE(checkVersion(path));
        TestSql::close(main->session().connection());
        const QByteArray settled = bytes(path);
        EXPECT_TRUE(checkVersion(path));
        EXPECT_EQ(bytes(path), settled);

        TestSql::Connection check(path);
        ASSERT_TRUE(TestSql::connect(check));
        EXPECT_EQ(configValue(check, "DBVersion"), c.settled);
        EXPECT_EQ(column(check, "SELECT Name FROM Item ORDER BY ID"), QStringList({"Garage Müller", "Assurance l'Étoile"}));
        const QStringList search = column(check, "SELECT Search FROM Item ORDER BY ID");
        ASSERT_EQ(search.size(), 2);
        if (c.rebuilt)
            EXPECT_TRUE(search[0].startsWith("auto|") && search[0].contains("|garage muller|") && search[0].count('|') == 9)
                << search[0].toStdString();
        else
            EXPECT_EQ(search[0], "old") << "a file that needs no upgrade keeps its texts";
        const QStringList objects = schemaObjects(check);
        for (const char *object : {"index idx_DocItemID", "index idx_ScanItemID", "table Book", "table Config",
                                   "table DocIndex", "table Item", "table Scan"})
            EXPECT_TRUE(objects.contains(object)) << object;
        for (const char *field : {"Tags", "ItemDate2", "ContractTyp", "ContractDate"})
            EXPECT_TRUE(TestSql::fieldSchema(check, "Item").contains(field)) << field;
        for (const char *field : {"Total", "Color"})
            EXPECT_TRUE(TestSql::fieldSchema(check, "Book").contains(field)) << field;
        EXPECT_EQ(column(check, "SELECT count(*) FROM Scan"), QStringList({"2"}));
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
}

TEST_F(Opening, EarliestFileRunsTheMaintenancePassAndItsStepsTwice)
{
    const QString path = fixture(Kind::V13, "old.kartovexdb");
    open("old.kartovexdb");
    ASSERT_EQ(main->settings().LastOpenDB, "old.kartovexdb");
    waitForIndexRebuild();
    EXPECT_FALSE(messages.titles().contains(Languages::text(Languages::Cons_DBIndexTitle)))
        << "the index rebuild is asked for without its success message";
    TestSql::Connection check(path);
    ASSERT_TRUE(TestSql::connect(check));
    // The pass set the warranty end (2019-11-15 + 3 months) and the trash flag.
    EXPECT_EQ(column(check, "SELECT ifnull(WRDate,'-')||'/'||ToDel FROM Item ORDER BY ID"),
              QStringList({"2020-02-15/0", "-/0"}));
    EXPECT_EQ(column(check, "SELECT Typ FROM Scan ORDER BY rowid"), QStringList({"application/pdf", "image/jpeg"}));
    EXPECT_EQ(column(check, "SELECT Item FROM Version WHERE Item LIKE '%KartovexDB%'"), QStringList({"KartovexDB V 3.0"}));
    // The upgrade made the text index empty; the rebuild gave the PDF page its row.
    EXPECT_EQ(column(check, "SELECT ItemID FROM DocIndex"), QStringList({"1"})) << "the text-index rebuild ran";
}

TEST_F(Opening, MissingFileIsCreatedUnderTheNameGiven)
{
    main->changeSettings([&](SettingsValues &s) { s.LastOpenDB = "KartovexDB.kartovexdb"; });
    main->archive().SubDBOpen("Other");
    EXPECT_TRUE(QFileInfo::exists(archive("Other.kartovexdb")));
    EXPECT_FALSE(QFileInfo::exists(archive("KartovexDB.kartovexdb")));
    EXPECT_EQ(main->settings().LastOpenDB, "Other.kartovexdb");
    EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex: Other");
    EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
    EXPECT_EQ(column(main->session().connection(), "SELECT count(*) FROM Book"), QStringList({"5"}));
    EXPECT_EQ(column(main->session().connection(), "SELECT count(*) FROM Item"), QStringList({"0"}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Opening, NameWithOrWithoutExtensionOpensTheSameFile)
{
    const struct
    {
        const char *file;
        const char *given;
        const char *lastOpen;
        const char *title;
    } cases[] = {
        {"Alpha.kartovexdb", "Alpha", "Alpha.kartovexdb", "Brovik Kartovex: Alpha"},
        {"Alpha.kartovexdb", "Alpha.kartovexdb", "Alpha.kartovexdb", "Brovik Kartovex: Alpha"},
        {"Mixed.KartovexDB", "Mixed.KartovexDB", "Mixed.KartovexDB", "Brovik Kartovex: Mixed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        if (!QFileInfo::exists(archive(c.file)))
            fixture(Kind::V41, c.file);
        main->archive().SubDBOpen(c.given);
        EXPECT_EQ(main->settings().LastOpenDB, c.lastOpen);
        EXPECT_EQ(main->widget().windowTitle(), c.title);
        EXPECT_EQ(TestSql::file(main->session().connection()), archive(c.file));
        // The remembered name opens the same file again.
        main->archive().SubDBOpen(main->settings().LastOpenDB);
        EXPECT_EQ(TestSql::file(main->session().connection()), archive(c.file));
    }
    EXPECT_EQ(QDir(App::DBPath).entryList(QDir::Files).size(), 2) << "no file was created on the way";
}

TEST_F(Opening, NamelessFileIsGivenARecoveryName)
{
    fixture(Kind::V41, ".kartovexdb");
    main->archive().SubDBOpen("");
    EXPECT_TRUE(QFileInfo::exists(archive("Recovery.kartovexdb")));
    EXPECT_FALSE(QFileInfo::exists(archive(".kartovexdb")));
    EXPECT_EQ(main->settings().LastOpenDB, "Recovery.kartovexdb");
    EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex: Recovery");

    fixture(Kind::V41, ".kartovexdb");
    main->archive().SubDBOpen(".kartovexdb");
    EXPECT_TRUE(
        QRegularExpression("^Recovery \\(\\d{1,4}\\)\\.kartovexdb$").match(main->settings().LastOpenDB).hasMatch())
        << main->settings().LastOpenDB.toStdString();
    EXPECT_TRUE(QFileInfo::exists(archive(main->settings().LastOpenDB)));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Opening, RefusedFileIsClosedForgottenAndLeftUntouched)
{
    const struct
    {
        Kind kind;
        const char *name;
        QStringList titles;
    } cases[] = {
        {Kind::Text, "notes", {"Ce fichier n'est pas une base de données Kartovex."}},
        {Kind::Empty, "empty", {"Open Database error:"}},
        {Kind::V14, "broken14", {"Update Database error:"}},
    };
    // The archive shown is itself refused when it is opened again: there is
    // no archive to go back to.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = archive(QString(c.name) + ".kartovexdb");
        QFile::remove(path);
        fixture(Kind::V41, QString(c.name) + ".kartovexdb");
        main->archive().SubDBOpen(c.name);
        ASSERT_EQ(main->settings().LastOpenDB, QString(c.name) + ".kartovexdb");
        ASSERT_GT(NavControls::navList(*main).rowCount(), 0);
        // A record of it on screen.
        ASSERT_TRUE(TestSql::exec(main->session().connection(), "INSERT INTO Item (Typ, Name, ToDel) VALUES ('IN', 'Shown', 0)") &&
                    TestSql::commit(main->session().connection()));
        main->docList().SubReadItem();
        ASSERT_TRUE(waitForList(*main));
        ASSERT_GE(main->controls().BVListItems->ListCount(), 1);
        main->controls().BVListItems->setListIndex(0);
        ASSERT_TRUE(QFile::remove(path));
        fixture(c.kind, QString(c.name) + ".kartovexdb");
        if (c.kind == Kind::V14) {
            // The step to 3.0 fails on a table that is already there.
            TestSql::Connection db(path);
            ASSERT_TRUE(TestSql::connect(db));
            ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)") && TestSql::commit(db));
        }
        const QByteArray before = bytes(path);
        messages.shown.clear();
        main->changeSettings([&](SettingsValues &s) { s.LastIndexUpdate.clear(); });

        open(c.name);
        EXPECT_EQ(main->settings().LastOpenDB, "");
        EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex");
        EXPECT_FALSE(TestSql::isConnected(main->session().connection()));
        EXPECT_EQ(TestSql::file(main->session().connection()), "");
        EXPECT_FALSE(main->controls().ButtonAdd->isEnabled());
        EXPECT_EQ(messages.titles(), c.titles);
        // Nothing of the archive open before stays on screen.
        EXPECT_EQ(NavControls::navList(*main).rowCount(), 0);
        EXPECT_EQ(main->controls().BVListItems->ListCount(), 0);
        EXPECT_FALSE(main->controls().ButtonEdit->isEnabled());
        EXPECT_EQ(main->controls().TextPage->text(), "Document 0/0");
        // The start-up's maintenance pass then finds no archive to write to.
        main->archive().SubUpdateDBIndex();
        EXPECT_EQ(main->settings().LastIndexUpdate, "");
        EXPECT_EQ(bytes(path), before);
    }
}

TEST_F(Opening, EmptyFileIsRefusedWithTheRestoreMessage)
{
    fixture(Kind::Empty, "empty.kartovexdb");
    open("empty");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Open Database error:");
    EXPECT_EQ(messages.shown[0].text, Languages::text(Languages::Cons_RestoreError1));
}

TEST_F(Opening, MissingArchiveFolderIsReported)
{
    main->archive().archiveFolderFound(dir.filePath("gone"));
    main->archive().SubDBOpen("KartovexDB");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Open Database error:");
    EXPECT_TRUE(messages.shown[0].text.startsWith("The Database path is not valide !\n"));
    EXPECT_EQ(main->settings().LastOpenDB, "");
    EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
}

TEST_F(Opening, ArchiveWithoutFoldersGetsTheBuiltInOnes)
{
    const QString path = fixture(Kind::V41, "nobook.kartovexdb");
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "DROP TABLE Book") && TestSql::commit(db));
    }
    main->archive().SubDBOpen("nobook");
    EXPECT_EQ(column(main->session().connection(), "SELECT Typ FROM Book ORDER BY ID"), QStringList({"IN", "RE", "WA", "DO", "US"}));
}

TEST_F(Opening, FailuresOfThePassAndOfTheFolderTableAreShownUnderTheirTitles)
{
    const QString path = fixture(Kind::V41, "locked.kartovexdb");
    {
        TestSql::Connection db(path);
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "INSERT INTO Scan (ItemID, Page, Image, Typ) VALUES (1, 3, '%PDF', '')"));
        ASSERT_TRUE(TestSql::commit(db));
        // The type the pass finds for that page is refused.
        const QString added = QStringLiteral("rowid = %1 AND Typ <> ''").arg(TestSql::lastRowID(db));
        ASSERT_TRUE(TestSql::refuseRows(path, "Scan", added, "pages locked"));
    }
    main->archive().SubDBOpen("locked");
    ASSERT_EQ(main->settings().LastOpenDB, "locked.kartovexdb");
    ASSERT_TRUE(messages.shown.isEmpty());

    // The pass runs on its own thread; its end shows what went wrong.
    main->archive().SubUpdateDBIndex();
    // No text index is rebuilt: the rebuild under way is the pass's.
    EXPECT_FALSE(main->intake().ThreadDocIndex_Running());
    EXPECT_TRUE(main->archive().indexRebuildRunning()) << "the open archive stays as it is meanwhile";
    EXPECT_GT(Worker::unsettled(), 0) << "the pass runs beside the window";
    ASSERT_TRUE(waitForPass(*main));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_EQ(messages.shown[0].title, "Update Index error:");
    EXPECT_TRUE(messages.shown[0].text.contains("pages locked"));
    EXPECT_FALSE(main->settings().LastIndexUpdate.isEmpty()) << "the pass ran over the archive";

    main->session().close();

    // An archive without its folder table, where an index holds the
    // table's name: the opening's adding of the table fails.
    const QString nobook = fixture(Kind::V41, "nobook.kartovexdb");
    {
        TestSql::Connection db(nobook);
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "DROP TABLE Book") && TestSql::exec(db, "CREATE INDEX Book ON Item(ID)")
                    && TestSql::commit(db));
    }
    messages.shown.clear();
    open("nobook");
    ASSERT_EQ(messages.titles(), QStringList({"Update Database error:"}));
    // The sentence first, then SQLite's own words.
    EXPECT_TRUE(messages.shown[0].text.startsWith(Languages::text(WriteFailure::Cons_ArchiveNotWritten) + "\r\r"))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.endsWith("there is already an index named Book"))
        << messages.shown[0].text.toStdString();
    EXPECT_FALSE(TestSql::inTransaction(main->session().connection()));
}

// The maintenance pass commits on a connection of its own: once it has gone
// over the open archive, its records' news is told through the session,
// once, and the list follows from it.
TEST_F(Opening, APassTellsItsNewsThroughTheSession)
{
    fixture(Kind::V41, "first.kartovexdb");
    main->archive().SubDBOpen("first");
    ASSERT_EQ(main->settings().LastOpenDB, "first.kartovexdb");
    waitForIndexRebuild();
    ASSERT_TRUE(waitForList(*main));
    int told = 0;
    QObject::connect(&main->session(), &ArchiveSession::recordsChanged, &main->session(), [&told] { ++told; });
    main->archive().SubUpdateDBIndex();
    ASSERT_TRUE(waitForPass(*main));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Opening, NoSwitchWhileTheTextIndexIsRebuilt)
{
    ASSERT_TRUE(addPdfRecord(fixture(Kind::V41, "first.kartovexdb")));
    main->archive().SubDBOpen("first");
    ASSERT_EQ(main->settings().LastOpenDB, "first.kartovexdb");
    HeldIndexRebuild rebuild(*main);
    main->archive().SubDBOpen("second");
    EXPECT_FALSE(main->archive().SubDBCreateNew("third"));
    ASSERT_TRUE(rebuild.release());
    EXPECT_EQ(main->settings().LastOpenDB, "first.kartovexdb");
    EXPECT_TRUE(TestSql::isConnected(main->session().connection()));
    EXPECT_EQ(TestSql::file(main->session().connection()), archive("first.kartovexdb"));
    EXPECT_FALSE(QFileInfo::exists(archive("second.kartovexdb")));
    EXPECT_FALSE(QFileInfo::exists(archive("third.kartovexdb")));
}

TEST_F(Opening, CheckOfAnotherFileRebuildsThatFileNotTheOpenArchive)
{
    fixture(Kind::V41, "open.kartovexdb");
    main->archive().SubDBOpen("open");
    const QString other = fixture(Kind::V401, "backup.kartovexdb");
    EXPECT_TRUE(checkVersion(other));
    EXPECT_EQ(main->settings().LastIndexUpdate, "") << "the open archive had no pass";
    EXPECT_EQ(column(main->session().connection(), "SELECT Search FROM Item ORDER BY ID"), QStringList({"old", ""}));
    TestSql::Connection check(other);
    ASSERT_TRUE(TestSql::connect(check));
    EXPECT_EQ(column(check, "SELECT Search FROM Item ORDER BY ID").first().count('|'), 9);
}

TEST_F(Opening, FirstRunStoresTheUserGuideAsTheFirstRecord)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Caches"));
    App::CachesPath = dir.filePath("Caches");
    main->app().setFirstRun(true);
    main->archive().SubDBOpen("KartovexDB");
    ASSERT_EQ(main->settings().LastOpenDB, "KartovexDB.kartovexdb");
    EXPECT_FALSE(main->app().FirstRun());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();

    TestSql::Connection check(archive("KartovexDB.kartovexdb"));
    ASSERT_TRUE(TestSql::connect(check));
    auto item = TestSql::select(check, "SELECT * FROM Item");
    ASSERT_TRUE(item);
    ASSERT_EQ(item->RowCount(), 1);
    EXPECT_EQ(item->text("Typ"), "DO");
    EXPECT_EQ(item->text("Category"), Languages::text(Languages::Cons_Help));
    EXPECT_EQ(item->text("Info"), Languages::text(Languages::Cons_HelpItem));
    EXPECT_EQ(item->text("Currency"), "CHF");
    EXPECT_EQ(item->real("Amount"), 0.0);
    EXPECT_EQ(item->text("ToDel"), "0");
    EXPECT_EQ(item->text("ItemDate"), Forms::sqlDate(QDate::currentDate()));
    for (const char *none : {"Tags", "ItemDate2", "WRDate", "ContractDate"})
        EXPECT_TRUE(item->isNull(none)) << none;
    EXPECT_TRUE(item->text("Name").startsWith("Brovik Kartovex V"));
    EXPECT_EQ(item->text("Search").count('|'), 5);

    auto page = TestSql::select(check, "SELECT * FROM Scan");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->RowCount(), 1);
    EXPECT_EQ(page->integer("ItemID"), item->integer("ID"));
    EXPECT_EQ(page->integer("Page"), 1);
    EXPECT_EQ(page->text("FileName"), "UserGuide.pdf");
    EXPECT_EQ(page->text("Typ"), "application/pdf");
    EXPECT_TRUE(page->blob("Image").startsWith("%PDF"));
    EXPECT_TRUE(page->blob("Preview").startsWith("\xFF\xD8")) << "a JPEG preview, not the placeholder";
    EXPECT_EQ(column(check, "SELECT count(*) FROM DocIndex WHERE OCR LIKE '%sauvegarder%'"), QStringList({"1"}));

    // Only the first archive of the run receives the guide.
    main->archive().SubDBOpen("Second");
    EXPECT_EQ(column(main->session().connection(), "SELECT count(*) FROM Item"), QStringList({"0"}));
}

TEST(ArchiveToOpen, FallsBackToTheFirstArchiveOfTheFolder)
{
    const struct
    {
        const char *name;
        QStringList entries;
        const char *chosen;
    } cases[] = {
        {"KartovexDB.kartovexdb", {"KartovexDB.kartovexdb", "Alpha.kartovexdb"}, "KartovexDB.kartovexdb"},
        {"KartovexDB", {"KartovexDB.kartovexdb", "Alpha.kartovexdb"}, "KartovexDB"},
        {"KartovexDB.kartovexdb", {"Beta.kartovexdb", "Alpha.KartovexDB"}, "Alpha.KartovexDB"},
        {"KartovexDB.kartovexdb", {".kartovexdb", ".hidden.kartovexdb", "notes.txt"}, "KartovexDB.kartovexdb"},
        {"Gone", {"Zeta.kartovexdb.old"}, "Zeta.kartovexdb.old"},
        {"Gone", {"Aaa.kartovexdb-journal", "Aab.kartovexdb-wal", "Real.kartovexdb"}, "Real.kartovexdb"},
        {"Gone", {"A.KartovexDB-WAL", "B.kartovexdb-Shm", "C.kartovexdb-JOURNAL"}, "Gone"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        for (const QString &entry : c.entries) {
            QFile f(dir.filePath(entry));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(ArchiveNames::archiveToOpen(dir.path(), c.name), c.chosen) << c.name;
    }
    EXPECT_EQ(ArchiveNames::archiveToOpen("/nonexistent/folder", "X"), "X");
}

// A folder named like an archive was chosen at the start and refused as no
// archive, leaving none open. Only a regular file (or a link to one) whose
// name and journal the folder can hold is chosen; the name asked for as
// well as every entry of the folder.
TEST(ArchiveToOpen, OnlyARegularFileTheFolderCanHoldIsChosen)
{
    const QString tooLong = QString(240, u'a') + ".kartovexdb"; // its journal's name is too long
    const struct
    {
        const char *trace;
        QString name;
        QList<QPair<QString, Put>> entries;
        QString chosen;
    } cases[] = {
        {"a folder first", "KartovexDB.kartovexdb",
         {{"Aaa.kartovexdb", Put::Folder}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"the name is a folder", "Aaa.kartovexdb",
         {{"Aaa.kartovexdb", Put::Folder}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"a pipe", "Gone", {{"Aaa.kartovexdb", Put::Pipe}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"a dangling link", "Gone",
         {{"Aaa.kartovexdb", Put::Dangling}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"a link to a folder", "Gone",
         {{"Aaa.kartovexdb", Put::LinkToFolder}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"a link to a file", "Gone", {{"Aaa.kartovexdb", Put::LinkToFile}, {"Zeta.kartovexdb", Put::File}},
         "Aaa.kartovexdb"},
        {"a name too long", "Gone", {{tooLong, Put::File}, {"Zeta.kartovexdb", Put::File}}, "Zeta.kartovexdb"},
        {"nothing else", "Gone", {{"Aaa.kartovexdb", Put::Folder}}, "Gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trace);
        QTemporaryDir dir;
        for (const auto &[entry, made] : c.entries)
            ASSERT_TRUE(put(dir.path(), entry, made)) << entry.toStdString();
        EXPECT_EQ(ArchiveNames::archiveToOpen(dir.path(), c.name), c.chosen);
    }
}

// The settings' last archive, read: a name the folder cannot hold, or one
// at whose place stands something that is no archive, is read as not set.
TEST(LastArchive, ANameNoArchiveCanHaveIsReadAsNotSet)
{
    const struct
    {
        QString name;
        QList<QPair<QString, Put>> entries;
        QString read;
    } cases[] = {
        {QString(300, u'a'), {}, ""},
        {QString(250, u'a'), {}, ""},
        {"Aaa.kartovexdb", {{"Aaa.kartovexdb", Put::Folder}}, ""},
        {"Aaa", {{"Aaa.kartovexdb", Put::Pipe}}, ""},
        {"Aaa.kartovexdb", {{"Aaa.kartovexdb", Put::Dangling}}, ""},
        {"Aaa.kartovexdb-wal", {{"Aaa.kartovexdb", Put::Folder}}, ""},
        {"Aaa.kartovexdb-wal", {{"Aaa.kartovexdb", Put::File}}, "Aaa.kartovexdb"},
        {"Aaa.kartovexdb", {{"Aaa.kartovexdb", Put::LinkToFile}}, "Aaa.kartovexdb"},
        {"Mine.kartovexdb", {}, "Mine.kartovexdb"},
        {"Mine", {}, "Mine"},
        {QString(200, u'a'), {}, QString(200, u'a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString() + " (" + std::to_string(c.name.size()) + ")");
        QTemporaryDir dir;
        for (const auto &[entry, made] : c.entries)
            ASSERT_TRUE(put(dir.path(), entry, made)) << entry.toStdString();
        EXPECT_EQ(ArchiveNames::lastArchive(dir.path(), c.name), c.read);
    }
}

// A folder named like an archive was refused as "no Kartovex database", and
// a name too long for the folder as SQLite's "unable to open database
// file": each is now told in words, and nothing is made or changed.
TEST_F(Opening, AFolderOrANameTooLongIsRefusedInWordsAndNothingIsMade)
{
    fixture(Kind::V41, "Alpha.kartovexdb");
    ASSERT_TRUE(QDir(App::DBPath).mkdir("Aaa.kartovexdb"));
    const struct
    {
        QString name;
        Languages::Text said;
    } cases[] = {
        {"Aaa", ArchiveNames::Cons_NotAFile},
        {"Aaa.kartovexdb", ArchiveNames::Cons_NotAFile},
        {QString(300, u'n'), ArchiveNames::Cons_NameTooLong},
        {QString(245, u'n'), ArchiveNames::Cons_NameTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size());
        open("Alpha");
        ASSERT_TRUE(main->session().isOpen());
        messages.shown.clear();
        open(c.name);
        ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(", ").toStdString();
        EXPECT_EQ(messages.shown[0].title, "Open Database error:");
        EXPECT_TRUE(messages.shown[0].text.startsWith(Languages::text(c.said)))
            << messages.shown[0].text.toStdString();
        // The archive open before stays open.
        EXPECT_EQ(main->settings().LastOpenDB, "Alpha.kartovexdb");
        EXPECT_TRUE(main->session().isOpen());
        EXPECT_EQ(QDir(App::DBPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"Aaa.kartovexdb", "Alpha.kartovexdb"}));
        EXPECT_TRUE(QDir(archive("Aaa.kartovexdb")).isEmpty());
    }
}

// An archive that opens but whose records cannot be read (every page sound,
// a column missing) is not shown as an empty archive: the error comes once,
// with SQLite's own check of the file, and the status line says that the
// archive could not be read. A file with damaged pages does not open at all
// (ADamagedArchiveIsRefusedAlikeByEveryRoadAndKeepsItsBytes).
TEST_F(Opening, AnArchiveThatCannotBeReadSaysSoOnce)
{
    const QString name = "column.kartovexdb";
    QVector<ArchiveRecord> records(60);
    for (int i = 0; i < records.size(); ++i)
        records[i].name = QStringLiteral("Garage %1 ").arg(i) + QString(200, u'x');
    ASSERT_TRUE(ArchiveBuilder().records(records).write(archive(name)));
    {
        TestSql::Connection db(archive(name));
        ASSERT_TRUE(TestSql::connect(db));
        ASSERT_TRUE(TestSql::exec(db, "ALTER TABLE Item DROP COLUMN ToDel") && TestSql::commit(db));
    }
    messages.shown.clear();

    main->archive().SubDBOpen(name);
    for (int keystroke = 0; keystroke < 3; ++keystroke)
        main->docList().SubReadItem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000));
    main->docList().SubReadItem();
    ASSERT_TRUE(waitForList(*main));
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(", ").toStdString();
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_TRUE(messages.shown[0].text.contains("ToDel")) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains("quick_check"));
    EXPECT_EQ(main->controls().LabelInfo->text(), Languages::text(QuickCheck::Cons_ArchiveUnreadable));
    EXPECT_EQ(QuickCheck::run(archive(name)), "ok");
}

TEST_F(Opening, WithoutAnArchiveTheStatusLineHoldsNoPlaceholder)
{
    EXPECT_FALSE(main->controls().LabelInfo->text().contains("$$"));
    // A file that is no archive leaves the window without one.
    QFile notes(archive("notes.kartovexdb"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, no archive");
    notes.close();
    main->archive().SubDBOpen("notes.kartovexdb");
    ASSERT_TRUE(main->settings().LastOpenDB.isEmpty());
    main->docList().SubReadItem();
    EXPECT_FALSE(main->controls().LabelInfo->text().contains("$$")) << main->controls().LabelInfo->text().toStdString();
}

// Steps asked of one opening do not act in the archive opened after it,
// another one or the same file again: one waiting for the list's reload (a
// saved record's selection), one for its last row (the opening's page
// check), one waiting for the rows' paint.
TEST_F(Opening, StepsWaitingForTheListAreDroppedWhenAnotherOpeningComes)
{
    for (const char *name : {"a", "b"}) {
        QVector<ArchiveRecord> records(20);
        for (int i = 0; i < records.size(); ++i)
            records[i].name = QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i);
        ASSERT_TRUE(ArchiveBuilder().records(records).write(archive(QString(name) + ".kartovexdb")));
    }
    const struct
    {
        const char *waiting;
        std::function<void(std::function<void()>)> queue;
    } steps[] = {
        {"behind the reload",
         [this](std::function<void()> step) {
             main->docList().SubReadItem();
             main->docList().afterListShown(std::move(step));
         }},
        {"behind the reload's last row",
         [this](std::function<void()> step) {
             main->docList().SubReadItem();
             main->docList().afterListComplete(std::move(step));
         }},
        {"behind the rows' paint", [this](std::function<void()> step) { main->docList().afterRowsDrawn(std::move(step)); }},
    };
    for (const auto &s : steps) {
        for (const char *next : {"b", "a"}) {
            SCOPED_TRACE(std::string(s.waiting) + ", then " + next);
            main->archive().SubDBOpen("a");
            main->docList().SubReadItem();
            ASSERT_TRUE(waitForList(*main));
            ASSERT_EQ(main->settings().LastOpenDB, "a.kartovexdb");
            bool ran = false;
            // No event runs before the next opening: the step is still waiting.
            s.queue([&ran] { ran = true; });
            main->archive().SubDBOpen(next);
            main->docList().SubReadItem();
            ASSERT_TRUE(waitForList(*main));
            ASSERT_EQ(main->settings().LastOpenDB, QString(next) + ".kartovexdb");
            ASSERT_EQ(main->controls().BVListItems->ListCount(), 20);
            EXPECT_FALSE(ran);
            // A step of the opening under way still runs.
            s.queue([&ran] { ran = true; });
            ASSERT_TRUE(waitForList(*main));
            EXPECT_TRUE(ran);
        }
    }
}

// A file SQLite cannot read whole is refused by every road that opens an
// archive, with one message, before a byte of it is read for the window or
// written: no upgrade, no folder table, no copy; a large file too, whose
// pages are checked beside the window.
TEST_F(Opening, ADamagedArchiveIsRefusedAlikeByEveryRoadAndKeepsItsBytes)
{
    const auto middleThirdZeroed = [](QFile &file) {
        const qint64 third = file.size() / 3;
        ASSERT_TRUE(file.seek(third));
        ASSERT_EQ(file.write(QByteArray(int(third), '\0')), third);
    };
    const auto itemRootOverwritten = [](QFile &file) {
        qint64 pageSize = 0, root = 0;
        {
            TestSql::Connection db(file.fileName());
            ASSERT_TRUE(TestSql::connect(db));
            pageSize = TestSql::select(db, "PRAGMA page_size")->integer(0);
            root = TestSql::select(db, "SELECT rootpage FROM sqlite_master WHERE name='Item'")->integer(0);
        }
        ASSERT_TRUE(file.seek((root - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
    };
    const struct
    {
        const char *damage;
        std::function<void(QFile &)> apply;
    } damages[] = {{"middle third zeroed", middleThirdZeroed}, {"Item's root page overwritten", itemRootOverwritten}};

    const QString damaged = archive("damaged.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().write(archive("sound.kartovexdb")));
    Dialogs::setScript([&damaged](const Dialogs::Request &) { return QStringList{damaged}; });
    main->changeSettings([&](SettingsValues &s) { s.LastIndexUpdate = "2024-05-01"; });
    const struct
    {
        const char *road;
        bool large; // the file is one the opening checks beside the window
        std::function<void()> take;
    } roads[] = {
        {"start-up", false,
         [this] {
             main->changeSettings([&](SettingsValues &s) { s.LastOpenDB = "damaged.kartovexdb"; });
             runDeferredStart(*main);
         }},
        {"database menu", false,
         [this] {
             TestWait::when(qApp, [] { return QApplication::activePopupWidget() != nullptr; }, [] {
                 auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                 ASSERT_NE(menu, nullptr);
                 for (QAction *a : menu->actions())
                     if (a->property("fileName").toString() == "damaged.kartovexdb")
                         menu->setActiveAction(a);
                 QTest::keyClick(menu, Qt::Key_Return);
             });
             main->controls().ButtonDBOption->setEnabled(true);
             emit main->controls().ButtonDBOption->Action();
         }},
        {"synchronise", false, [this] { main->sync().SubDBSync(); }},
        {"copy to", false, [this] { main->output().CopyTo_Action("damaged.kartovexdb"); }},
        {"start-up, a large file", true,
         [this] {
             main->changeSettings([&](SettingsValues &s) { s.LastOpenDB = "damaged.kartovexdb"; });
             runDeferredStart(*main);
             EXPECT_TRUE(messages.shown.isEmpty()) << "the check ran in the opening's own turn";
             EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));
         }},
    };
    // A window that opens on the file is closed at once, and counted.
    int windows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&windows] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            ++windows;
            window->close();
        }
    });
    closer.start(10);
    for (const auto &d : damages) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(d.damage);
            SCOPED_TRACE(large ? "a large file" : "a small file");
            QFile::remove(damaged);
            ASSERT_TRUE(ArchiveBuilder().records(manyPages()).write(damaged));
            if (large) {
                ASSERT_TRUE(makeLarge(damaged));
            }
            {
                QFile file(damaged);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                d.apply(file);
            }
            const QString found = QuickCheck::run(damaged);
            ASSERT_NE(found, "ok");
            const QByteArray before = bytes(damaged);
            for (const auto &r : roads) {
                if (r.large != large)
                    continue;
                SCOPED_TRACE(r.road);
                main->archive().SubDBOpen("sound");
                ASSERT_EQ(main->settings().LastOpenDB, "sound.kartovexdb");
                messages.shown.clear();

                r.take();
                // A partner's and a target's pages are checked off the window's thread.
                EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));
                EXPECT_EQ(windows, 0);
                EXPECT_EQ(messages.shown.size(), 1) << messages.titles().join(", ").toStdString();
                if (messages.shown.size() == 1) {
                    EXPECT_EQ(messages.shown[0].title, "Open Database error:");
                    EXPECT_EQ(messages.shown[0].text, ArchiveCheck::damagedText("damaged.kartovexdb", found));
                }
                EXPECT_NE(main->session().file(), damaged);
                EXPECT_TRUE(bytes(damaged) == before) << "the file was written";
            }
        }
    }
    Dialogs::setScript({});
}

// A large file is checked beside the window. One whose opening writes
// nothing opens in the call and is checked after its first rows. One that
// must be upgraded first (an earlier version) is checked before a byte of it
// is written: the call returns at once, the archive opens when the check has
// answered, and the caller's next steps run once, after it. A newer opening
// takes the place of one still being checked, steps included.
TEST_F(Opening, ALargeFileIsCheckedBesideTheWindow)
{
    ArchiveRecord record;
    record.name = QStringLiteral("Garage");
    for (const char *name : {"first.kartovexdb", "second.kartovexdb"}) {
        ASSERT_TRUE(ArchiveBuilder().record(record).write(archive(name)));
        ASSERT_TRUE(makeLarge(archive(name)));
    }
    ASSERT_TRUE(makeLarge(fixture(Kind::V402, "older.kartovexdb")));
    main->archive().SubDBOpen("second");
    ASSERT_EQ(main->settings().LastOpenDB, "second.kartovexdb");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->archive().archiveChecking() && Worker::running() == 0; }, 10000));
    messages.shown.clear();

    int firstThen = 0, secondThen = 0, olderThen = 0;
    main->archive().SubDBOpen("first", [&firstThen] { ++firstThen; });
    EXPECT_TRUE(main->session().isOpen()) << "the opening waited for the check";
    EXPECT_EQ(firstThen, 1);
    EXPECT_EQ(main->settings().LastOpenDB, "first.kartovexdb");
    // The check starts once the first rows are in, and ends on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->archive().archiveChecking(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));

    main->archive().SubDBOpen("older", [&olderThen] { ++olderThen; });
    EXPECT_FALSE(main->session().isOpen()) << "the upgrade did not wait for the check";
    EXPECT_EQ(olderThen, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return olderThen > 0; }, 10000));
    EXPECT_TRUE(main->session().isOpen());
    EXPECT_EQ(main->settings().LastOpenDB, "older.kartovexdb");
    waitForIndexRebuild();

    // Two openings in a row: only the newest one opens and goes on.
    olderThen = 0;
    ASSERT_TRUE(QFile::remove(archive("older.kartovexdb")));
    ASSERT_TRUE(makeLarge(fixture(Kind::V402, "older.kartovexdb")));
    main->archive().SubDBOpen("older", [&olderThen] { ++olderThen; });
    main->archive().SubDBOpen("second", [&secondThen] { ++secondThen; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondThen > 0 && Worker::running() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(main->settings().LastOpenDB, "second.kartovexdb");
    EXPECT_EQ(secondThen, 1);
    EXPECT_EQ(olderThen, 0);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
}

// The page check of a large file read the whole file while the list's
// batches came in, and took a processor from them at every start. It starts
// once the list's rows are all in: not yet when the first page shows.
TEST_F(Opening, ALargeFilesPageCheckStartsOnceTheListsRowsAreIn)
{
    // More records than the first page: batches follow it.
    QVector<ArchiveRecord> records(3000);
    for (int i = 0; i < records.size(); ++i)
        records[i].name = QStringLiteral("Garage %1").arg(i);
    ASSERT_TRUE(ArchiveBuilder().records(records).write(archive("big.kartovexdb")));
    ASSERT_TRUE(makeLarge(archive("big.kartovexdb")));
    // The check shows the busy pointer while it runs.
    const auto checking = [] {
        const QCursor *shown = QApplication::overrideCursor();
        return shown && shown->shape() == Qt::BusyCursor;
    };
    std::optional<bool> atFirstPage, atLastRow;
    qint64 rowsAtFirstPage = 0;
    main->archive().SubDBOpen("big");
    ASSERT_EQ(main->settings().LastOpenDB, "big.kartovexdb");
    // Behind the opening's own steps.
    main->docList().afterListShown([&] {
        atFirstPage = checking();
        rowsAtFirstPage = main->controls().BVListItems->ListCount();
    });
    main->docList().afterListComplete([&] { atLastRow = checking(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return atLastRow.has_value(); }, 10000));
    ASSERT_TRUE(atFirstPage.has_value());
    EXPECT_LT(rowsAtFirstPage, 3000) << "the batches were still to come";
    EXPECT_FALSE(*atFirstPage) << "no check beside the list's batches";
    EXPECT_TRUE(*atLastRow) << "the check runs once the rows are in";
    EXPECT_EQ(main->controls().BVListItems->ListCount(), 3000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->archive().archiveChecking(); }, 10000));
    EXPECT_FALSE(checking());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
}

// Overwrites the root page of the Item table with bytes SQLite cannot read.
void overwriteItemRoot(const QString &file)
{
    qint64 pageSize = 0, root = 0;
    {
        TestSql::Connection db(file);
        ASSERT_TRUE(TestSql::connect(db));
        pageSize = TestSql::select(db, "PRAGMA page_size")->integer(0);
        root = TestSql::select(db, "SELECT rootpage FROM sqlite_master WHERE name='Item'")->integer(0);
    }
    QFile bytesOf(file);
    ASSERT_TRUE(bytesOf.open(QIODevice::ReadWrite));
    ASSERT_TRUE(bytesOf.seek((root - 1) * pageSize));
    ASSERT_EQ(bytesOf.write(QByteArray(int(pageSize), '\xff')), pageSize);
}

// The data folders of a real start made in `support` (App::Event_Open), put
// back as the fixture had them at the end.
class RealStart
{
public:
    explicit RealStart(const QString &support) : m_quitOnClose(QGuiApplication::quitOnLastWindowClosed()), m_dbPath(App::DBPath)
    {
        made = App::Event_Open(support);
    }
    ~RealStart()
    {
        QGuiApplication::setQuitOnLastWindowClosed(m_quitOnClose);
        App::AppPath.clear();
        App::CachesPath.clear();
        App::DBPath = m_dbPath;
    }
    bool made = false;

private:
    bool m_quitOnClose;
    QString m_dbPath;
};

// Nothing an earlier run left is trusted. A file that this program opened
// and closed sound, then damaged while it was closed or while it was open,
// its size and times as they were, is refused at the next start with the
// damage message, whether its pages are checked before it opens (a small
// file) or beside the window after its first rows (a large one), and it
// keeps its bytes.
TEST_F(Opening, EveryStartChecksThePagesWhateverAnEarlierRunLeft)
{
    QTemporaryDir support;
    RealStart start(support.path());
    ASSERT_TRUE(start.made);
    // The window is made after the start, on its folders.
    main = std::make_unique<TestWindow>();
    const QString file = QDir(App::DBPath).filePath("kept.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().write(QDir(App::DBPath).filePath("other.kartovexdb")));
    struct stat left;
    const auto putTimesBack = [&file, &left] {
        const struct timespec times[2] = {left.st_atim, left.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    const auto damageInPlace = [&file, &putTimesBack] {
        overwriteItemRoot(file);
        putTimesBack();
    };
    const struct
    {
        const char *what;
        std::function<void()> whileOpen;
        std::function<void()> afterClose;
    } cases[] = {
        {"damaged while closed, its times put back", [] {}, damageInPlace},
        {"damaged while open, its times put back", damageInPlace, [] {}},
        {"replaced in place by a damaged copy of the same size and times", [] {},
         [&file, &putTimesBack] {
             QByteArray copy = bytes(file);
             const qsizetype third = copy.size() / 3;
             copy.replace(third, third, QByteArray(third, '\0'));
             QFile bytesOf(file);
             ASSERT_TRUE(bytesOf.open(QIODevice::ReadWrite));
             ASSERT_EQ(bytesOf.write(copy), copy.size());
             bytesOf.close();
             putTimesBack();
         }},
    };
    const auto settled = [] { return QTest::qWaitFor([] { return Worker::running() == 0; }, 10000); };
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "a large file" : "a small file");
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            QFile::remove(file);
            ASSERT_TRUE(ArchiveBuilder().records(manyPages()).write(file));
            if (large) {
                ASSERT_TRUE(makeLarge(file));
            }
            main->archive().SubDBOpen("kept");
            ASSERT_TRUE(settled());
            QCoreApplication::processEvents();
            ASSERT_EQ(main->session().file(), file);
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &left), 0);
            c.whileOpen();
            main->archive().SubDBOpen("other");
            ASSERT_TRUE(settled());
            QCoreApplication::processEvents();
            ASSERT_NE(main->session().file(), file);
            c.afterClose();
            const QString found = QuickCheck::run(file);
            ASSERT_NE(found, "ok");
            const QByteArray before = bytes(file);

            // The next start.
            main.reset();
            main = std::make_unique<TestWindow>();
            messages.shown.clear();
            main->changeSettings([&](SettingsValues &s) {
                s.LastIndexUpdate = "2024-05-01";
                s.LastOpenDB = "kept.kartovexdb";
            });
            runDeferredStart(*main);
            main->docList().SubReadItem();
            ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000)) << "opened unchecked";
            ASSERT_TRUE(settled());
            QCoreApplication::processEvents();
            EXPECT_EQ(messages.shown.size(), 1) << messages.titles().join(", ").toStdString();
            EXPECT_EQ(messages.shown[0].title, "Open Database error:");
            EXPECT_EQ(messages.shown[0].text, ArchiveCheck::damagedText("kept.kartovexdb", found));
            EXPECT_NE(main->session().file(), file);
            EXPECT_TRUE(main->settings().LastOpenDB.isEmpty());
            EXPECT_TRUE(bytes(file) == before) << "the file was written";
        }
    }
}

// The file where earlier versions kept the fingerprints of the archives they
// closed is never read, whatever stands there: a start and an opening go on
// and check the archive's pages.
TEST_F(Opening, TheOldFingerprintFileIsNeverRead)
{
    const struct
    {
        const char *what;
        std::function<bool(const QString &)> make;
    } kinds[] = {
        {"a named pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a file of 600 MB",
         [](const QString &path) {
             QFile big(path);
             // Sparse: it takes no room on the disk.
             return big.open(QIODevice::WriteOnly) && big.resize(600LL * 1024 * 1024);
         }},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.what);
        QTemporaryDir support;
        const QString appFolder = QDir(support.path()).filePath("BrovikSoftware/Kartovex");
        ASSERT_TRUE(QDir().mkpath(appFolder));
        const QString prints = QDir(appFolder).filePath("SoundArchives");
        ASSERT_TRUE(k.make(prints));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(prints).constData(), IN_OPEN | IN_ACCESS), 0);

        RealStart start(support.path());
        ASSERT_TRUE(start.made);
        const QString file = QDir(App::DBPath).filePath("kept.kartovexdb");
        ASSERT_TRUE(ArchiveBuilder().records(manyPages()).write(file));
        overwriteItemRoot(file);
        // The opening's check on a thread of its own: a read of a pipe
        // nobody writes to would never end.
        std::atomic<bool> ended{false};
        Result<OpeningCheck::Checked> checked = OpeningCheck::Checked::NoArchive;
        std::thread opening([&] {
            checked = OpeningCheck::run(file);
            ended = true;
        });
        const bool endedAlone = QTest::qWaitFor([&ended] { return ended.load(); }, 10000);
        // Lets every reader of the pipe go, however often it opens it: a
        // writer comes and goes.
        while (!ended.load()) {
            const int writer = ::open(QFile::encodeName(prints).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            (void)QTest::qWaitFor([&ended] { return ended.load(); }, 100);
        }
        opening.join();
        EXPECT_TRUE(endedAlone);
        EXPECT_FALSE(checked) << "the damaged archive was trusted";
        // Its removal brings events of its own; an open or a read is none of them.
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            EXPECT_EQ(event->mask & (IN_OPEN | IN_ACCESS), 0u) << "the file was opened or read";
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// A large file whose opening writes nothing opens at once; its pages are
// checked beside the window after that, and until the check has answered
// nothing writes to it: a write through the session is refused with words
// saying why, and the maintenance pass and the preferences' run (which
// would wait for the check's lock and fail) wait for its answer or are off.
// Once the pages passed, the pass that waited runs and writes go through.
TEST_F(Opening, WritesWaitForThePageCheckOfAFileOpenedBeforeIt)
{
    const QString file = archive("big.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().records(manyPages()).write(file));
    ASSERT_TRUE(makeLarge(file));
    // Every read of the workers waits amid its statement until released:
    // the page check among them.
    HeldReads reads;
    reads.hold();
    int beeps = 0;
    Beep::setHook([&beeps] { ++beeps; });
    const auto undo = qScopeGuard([this, &reads] {
        reads.open();
        // The window's connections read through the held disk: they go first.
        main.reset();
        Beep::setHook({});
    });
    const QByteArray before = bytes(file);
    messages.shown.clear();

    main->archive().SubDBOpen("big");
    EXPECT_TRUE(main->session().isOpen()) << "the opening waited for the check";
    EXPECT_EQ(main->settings().LastOpenDB, "big.kartovexdb");
    ASSERT_TRUE(QTest::qWaitFor([&reads] { return reads.reached() > 0; }, 10000)) << "nothing reads the file";

    const auto writeInfo = [this] {
        return SessionWrites::write(main->session(), {1}, QDateTime::currentDateTime(), [](Database &db) {
            return db.SQLExecute(QStringLiteral("UPDATE Item SET Info = 'changed' WHERE ID = 1"));
        });
    };
    const Result<void> refused = writeInfo();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, Languages::text(QuickCheck::Cons_CheckUnderWay));
    // What the user is told of it: the check, and no other cause before it.
    EXPECT_EQ(WriteFailure::message(refused.error()), Languages::text(QuickCheck::Cons_CheckUnderWay));
    bool passEnded = false;
    main->archive().SubUpdateDBIndex([&passEnded] { passEnded = true; });
    EXPECT_FALSE(main->archive().indexRebuildRunning()) << "the pass started under the check";
    EXPECT_TRUE(main->archive().archiveBusy());
    main->preferences().SubOpenWinPrefs();
    WinPrefs *prefs = shownWindow<WinPrefs>();
    ASSERT_TRUE(prefs);
    EXPECT_FALSE(prefs->ButtonVacuum->isEnabled());
    prefs->ButtonVacuum->click();
    prefs->ButtonVacuum_Action();
    EXPECT_FALSE(prefs->maintenanceRunning());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(bytes(file) == before) << "the file was written";

    reads.open();
    ASSERT_TRUE(QTest::qWaitFor([&passEnded] { return passEnded; }, 20000));
    EXPECT_FALSE(main->archive().archiveBusy());
    EXPECT_TRUE(prefs->ButtonVacuum->isEnabled());
    EXPECT_TRUE(main->session().isOpen());
    EXPECT_TRUE(writeInfo());
    for (const BVMsg::Shown &shown : messages.shown)
        EXPECT_NE(shown.operation, "Error") << shown.text.toStdString();
    if (WinPrefs *w = shownWindow<WinPrefs>())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}


// Holds the statements of an upgrade that start with `starts` and hold
// `holds`, run on another thread than the window's, until open(); one run on
// the window's thread is only noted (holding it there would hold the test).
class UpgradeGate : public HeldStep
{
public:
    UpgradeGate(const QString &starts, const QString &holds)
    {
        Database::setStatementObserver([arrive = arrival(), starts, holds](const QString &sql) {
            if (sql.startsWith(starts) && sql.contains(holds))
                arrive();
        });
    }
    ~UpgradeGate()
    {
        open();
        Database::setStatementObserver({});
    }
};

int upgradePanelsShown()
{
    int shown = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += qobject_cast<BVUpdate *>(w) && w->isVisible();
    return shown;
}

bool upgradePanelShown() { return upgradePanelsShown() > 0; }

// A progress window an earlier upgrade left closing is gone.
void closeUpgradePanel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<BVUpdate *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While an upgrade is held: the window's thread goes on (a timer ticks),
// and the progress window shows and counts `value` of `maximum`.
void expectTheWindowAnswersAndCounts(TestWindow &main, int value, int maximum)
{
    EXPECT_TRUE(windowAnswers());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return upgradePanelShown() && main.intake().ThreadIndexValue() == value
                && main.intake().ThreadIndexMax() == maximum;
        },
        20000))
        << main.intake().ThreadIndexValue() << "/" << main.intake().ThreadIndexMax();
    EXPECT_EQ(upgradePanelsShown(), 1) << "the controller keeps one progress window";
}

TEST_F(Opening, AnEarlyFileIsUpgradedWhileTheWindowAnswersAndNothingElseWrites)
{
    const struct
    {
        Kind kind;
        const char *name;
        const char *starts; // a statement of the upgrade's work over the records
        const char *holds;
        int value, maximum; // the progress when it is held there
    } cases[] = {
        {Kind::V401, "v401", "UPDATE Item SET ", "Search=", 3, 5}, // the search rebuild
        {Kind::V13, "v13", "UPDATE Item SET ContractTyp", "", 1, 100}, // the early-format chain
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixture(c.kind, QString(c.name) + ".kartovexdb");
        QStringList info;
        {
            TestSql::Connection before(path);
            ASSERT_TRUE(TestSql::connect(before));
            info = column(before, "SELECT Info FROM Item ORDER BY ID");
        }
        messages.shown.clear();
        main->intake().setIndexProgress(0, 0);
        closeUpgradePanel();
        ASSERT_FALSE(upgradePanelShown());
        UpgradeGate gate(c.starts, c.holds);
        bool opened = false;
        main->archive().SubDBOpen(c.name, [&opened] { opened = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow() || opened; }, 20000));
        ASSERT_FALSE(gate.onWindow()) << "the upgrade went over the records on the window's thread";
        ASSERT_EQ(gate.reached(), 1);

        expectTheWindowAnswersAndCounts(*main, c.value, c.maximum);
        // The opening's later steps wait for it, and nothing else writes.
        EXPECT_FALSE(opened);
        EXPECT_NE(main->settings().LastOpenDB, QString(c.name) + ".kartovexdb");
        EXPECT_TRUE(main->archive().archiveBusy());
        const Result<void> refused = SessionWrites::write(main->session(), {1}, QDateTime::currentDateTime(), [](Database &db) {
            return db.SQLExecute(QStringLiteral("UPDATE Item SET Info = 'changed' WHERE ID = 1"));
        });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, Languages::text(QuickCheck::Cons_CheckUnderWay));
        EXPECT_EQ(gate.reached(), 1);

        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 20000));
        waitForIndexRebuild();
        EXPECT_EQ(main->settings().LastOpenDB, QString(c.name) + ".kartovexdb");
        EXPECT_FALSE(main->archive().archiveBusy());
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString() << (messages.shown.isEmpty() ? std::string() : messages.shown[0].text.toStdString());
        TestSql::Connection check(path);
        ASSERT_TRUE(TestSql::connect(check));
        EXPECT_EQ(configValue(check, "DBVersion"), "4.0.2");
        EXPECT_EQ(column(check, "SELECT Info FROM Item ORDER BY ID"), info) << "a write went in during the upgrade";
        const QStringList search = column(check, "SELECT Search FROM Item ORDER BY ID");
        ASSERT_EQ(search.size(), 2);
        EXPECT_TRUE(search[0].contains("|garage muller|")) << search[0].toStdString();
    }
}

TEST_F(Opening, AnArchiveClosedDuringItsUpgradeKeepsItsFileAsItWas)
{
    const QString path = fixture(Kind::V401, "v401.kartovexdb");
    const QByteArray before = bytes(path);
    UpgradeGate gate("UPDATE Item SET ", "Search=");
    bool opened = false;
    main->archive().SubDBOpen("v401", [&opened] { opened = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow() || opened; }, 20000));
    ASSERT_FALSE(gate.onWindow()) << "the upgrade went over the records on the window's thread";

    // As at a quit: the session closes under the upgrade, which stops at
    // its statement under way and rolls its step back.
    main->session().close();
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(main->archive().archiveBusy());
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(QuickCheck::run(path), "ok");
    main.reset();
    EXPECT_EQ(bytes(path), before);
}

// An early file too large to be checked in the opening's turn does not wait
// for the check of its pages to show the upgrade's progress window: the
// upgrade's run checks them first, nothing written meanwhile, and upgrades a
// sound file, or refuses a damaged one with the damage message.
TEST_F(Opening, ALargeEarlyFilesProgressWindowShowsWhileItsPagesAreChecked)
{
    const struct
    {
        const char *name;
        Kind kind;
        std::function<void(const QString &)> damage;
    } cases[] = {
        {"sound", Kind::V401, [](const QString &) {}}, // the search rebuild
        {"chain", Kind::V13, [](const QString &) {}},  // the early-format chain
        {"damaged", Kind::V401, overwriteItemRoot},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fixture(c.kind, QString(c.name) + ".kartovexdb");
        ASSERT_TRUE(makeLarge(path));
        c.damage(path);
        const QString found = QuickCheck::run(path);
        const QByteArray before = bytes(path);
        messages.shown.clear();
        main->intake().setIndexProgress(0, 0);
        closeUpgradePanel();
        std::optional<UpgradeGate> check(std::in_place, "PRAGMA quick_check", "");
        bool opened = false;
        main->archive().SubDBOpen(c.name, [&opened] { opened = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return check->reached() > 0 || check->onWindow() || opened; }, 20000));
        ASSERT_FALSE(check->onWindow()) << "the pages were checked on the window's thread";

        EXPECT_TRUE(QTest::qWaitFor(upgradePanelShown, 20000)) << "the progress window waited for the page check";
        EXPECT_TRUE(windowAnswers());
        EXPECT_FALSE(opened);
        EXPECT_EQ(bytes(path), before) << "the upgrade wrote before the pages passed";

        check.reset();
        ASSERT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 20000));
        waitForIndexRebuild();
        if (found == "ok") {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.titles().join(", ").toStdString();
            EXPECT_EQ(main->settings().LastOpenDB, QString(c.name) + ".kartovexdb");
            EXPECT_EQ(configValue(main->session().connection(), "DBVersion"), "4.0.2");
        } else {
            ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(", ").toStdString();
            EXPECT_EQ(messages.shown[0].text, ArchiveCheck::damagedText(QString(c.name) + ".kartovexdb", found));
            // The archive shown before it is back.
            EXPECT_TRUE(main->session().isOpen());
            EXPECT_EQ(main->session().file(), archive("chain.kartovexdb"));
            EXPECT_EQ(bytes(path), before);
        }
        EXPECT_FALSE(main->archive().archiveBusy());
    }
}


// While it lives, files are reached from this thread as a user other than
// root reaches them (root reads a file whatever its mode): the thread's own
// file-system user, so no other thread is touched. Nothing as root.
class AsAnotherUser
{
public:
    AsAnotherUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            m_changed = true;
        }
    }
    ~AsAnotherUser()
    {
        if (m_changed)
            ::setfsuid(0);
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

private:
    bool m_changed = false;
};

// Chooses the database menu's entry that opens `fileName` once the menu
// shows, after `before` ran (the file removed meanwhile); false when the
// menu had no such entry (it is then dismissed).
bool chooseInDatabaseMenu(TestWindow &main, const QString &fileName, const std::function<void()> &before = {})
{
    bool listed = false;
    TestWait::when(qApp, [] { return QApplication::activePopupWidget() != nullptr; }, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            if (a->property("fileName").toString() == fileName) {
                menu->setActiveAction(a);
                listed = true;
            }
        if (before)
            before();
        QTest::keyClick(menu, listed ? Qt::Key_Return : Qt::Key_Escape);
    });
    main.controls().ButtonDBOption->setEnabled(true);
    emit main.controls().ButtonDBOption->Action();
    return listed;
}

// A switch that was refused closed the archive open before it: after the
// message the window had no archive, no navigation, no rows, until the user
// chose one again. Whatever refuses the archive asked for, before it is
// opened or after (a large file's check, an upgrade, another program's
// write waited for), the archive open before is open and shown when the
// refusal is told, and the file asked for is left as it was.
TEST_F(Opening, ARefusedSwitchLeavesTheArchiveOpenBeforeOpenAndShown)
{
    ArchiveRecord record;
    record.name = QStringLiteral("Shown company");
    const QString shown = archive("Shown.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().record(record).write(shown));
    const QString openError = QStringLiteral("Open Database error:");
    struct Told
    {
        QString title;
        QString text; // "": any
    };
    enum class Road { Menu, Name };
    enum class Meanwhile { Nothing, Unreadable, Written, Gone };
    const QString tooLong = QString(244, u'N') + ".kartovexdb";
    const auto damaged = [this](const QString &path, bool large) {
        EXPECT_TRUE(ArchiveBuilder().records(manyPages()).write(path));
        if (large) {
            EXPECT_TRUE(makeLarge(path));
        }
        overwriteItemRoot(path);
        return Told{OpeningCheck::errorTitle(), ArchiveCheck::damagedText(QFileInfo(path).fileName(), QuickCheck::run(path))};
    };
    const struct
    {
        const char *refusal;
        Road road; // Name: the menu does not list it; a name handed over (a start, the search's menus)
        QString name;
        Meanwhile meanwhile;
        std::function<Told(const QString &path)> make;
    } cases[] = {
        {"a name too long for the folder", Road::Name, tooLong, Meanwhile::Nothing,
         [&](const QString &path) {
             // SQLite cannot make it under that name: its journal's would be too long.
             EXPECT_TRUE(QFile::rename(fixture(Kind::V41, "made.kartovexdb"), path));
             return Told{openError, Languages::text(ArchiveNames::Cons_NameTooLong) + "\r" + tooLong};
         }},
        {"a folder", Road::Name, "Folder.kartovexdb", Meanwhile::Nothing,
         [&](const QString &path) {
             EXPECT_TRUE(QDir().mkdir(path));
             return Told{openError, Languages::text(ArchiveNames::Cons_NotAFile) + "\rFolder.kartovexdb"};
         }},
        {"a file that is no archive", Road::Menu, "notes.kartovexdb", Meanwhile::Nothing,
         [&](const QString &path) {
             ArchiveFixtures::write(Kind::Text, path);
             return Told{Languages::text(ArchiveCheck::Cons_NotAnArchive), "notes.kartovexdb"};
         }},
        {"damaged pages", Road::Menu, "damaged.kartovexdb", Meanwhile::Nothing,
         [&](const QString &path) { return damaged(path, false); }},
        {"damaged pages of a large file, found beside the window", Road::Menu, "large.kartovexdb", Meanwhile::Nothing,
         [&](const QString &path) { return damaged(path, true); }},
        {"an upgrade that fails", Road::Menu, "broken14.kartovexdb", Meanwhile::Nothing,
         [&](const QString &path) {
             ArchiveFixtures::write(Kind::V14, path);
             // The step to 3.0 fails on a table that is already there.
             TestSql::Connection db(path);
             EXPECT_TRUE(TestSql::connect(db));
             EXPECT_TRUE(TestSql::exec(db, "CREATE TABLE DocIndex (ItemID Integer, OCR VarChar)") && TestSql::commit(db));
             return Told{QStringLiteral("Update Database error:"), QString()};
         }},
        {"a file this user may not read", Road::Menu, "private.kartovexdb", Meanwhile::Unreadable,
         [&](const QString &path) {
             ArchiveFixtures::write(Kind::V41, path);
             EXPECT_TRUE(QFile::setPermissions(path, {}));
             return Told{openError, Backup::causeText(FileOps::AccessDenied) + "\rprivate.kartovexdb"};
         }},
        {"a file another program writes to", Road::Menu, "busy.kartovexdb", Meanwhile::Written,
         [&](const QString &path) {
             ArchiveFixtures::write(Kind::V41, path);
             return Told{OpeningCheck::errorTitle(), QString()};
         }},
        {"a file gone since the menu was made", Road::Menu, "gone.kartovexdb", Meanwhile::Gone,
         [&](const QString &path) {
             ArchiveFixtures::write(Kind::V41, path);
             return Told{openError, Backup::causeText(FileOps::NotFound) + "\rgone.kartovexdb"};
         }},
    };
    // The file asked for is read by another user than root through folders it may pass.
    for (const QString &folder : {dir.path(), App::DBPath})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeGroup | QFileDevice::ReadGroup
                                                      | QFileDevice::ExeOther | QFileDevice::ReadOther));
    const auto unscript = qScopeGuard([] { BVMsg::setScript({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        open("Shown");
        ASSERT_TRUE(waitForList(*main));
        ASSERT_EQ(main->controls().BVListItems->ListCount(), 1);
        ASSERT_TRUE(main->controls().ButtonAdd->isEnabled());
        const QString path = archive(c.name);
        const Told told = c.make(path);
        const QByteArray before = bytes(path);

        // What was said, and whether the archive before was open and shown then.
        QVector<BVMsg::Shown> said;
        QVector<bool> shownThen;
        BVMsg::setScript([&](const BVMsg::Shown &m) {
            said.append(m);
            shownThen.append(main->session().isOpen() && main->session().file() == shown
                             && main->widget().windowTitle() == "Brovik Kartovex: Shown");
            return QStringLiteral("yes");
        });
        sqlite3 *other = nullptr;
        if (c.meanwhile == Meanwhile::Written) {
            // Its change under way, its journal live.
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Config SET Value='other' WHERE Name='DBVersion'",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            ASSERT_TRUE(QFileInfo::exists(path + "-journal"));
        }
        if (c.road == Road::Name) {
            main->archive().SubDBOpen(c.name);
        } else {
            std::optional<AsAnotherUser> user;
            if (c.meanwhile == Meanwhile::Unreadable)
                user.emplace();
            EXPECT_TRUE(chooseInDatabaseMenu(*main, c.name, [&] {
                if (c.meanwhile == Meanwhile::Gone)
                    QFile::remove(path);
            }));
        }
        const bool ended = QTest::qWaitFor([&] { return !said.isEmpty() && main->session().isOpen(); }, 20000);
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        ASSERT_TRUE(ended) << "no refusal was told, or no archive is open";
        ASSERT_TRUE(waitForList(*main));
        ASSERT_EQ(said.size(), 1) << said.first().title.toStdString();
        EXPECT_EQ(said[0].operation, "Error");
        EXPECT_EQ(said[0].title, told.title);
        if (!told.text.isEmpty()) {
            EXPECT_EQ(said[0].text, told.text);
        }
        if (c.meanwhile == Meanwhile::Written) {
            EXPECT_TRUE(said[0].text.startsWith(Languages::text(Backup::Cons_OtherProgramWriting))) << said[0].text.toStdString();
        }
        EXPECT_TRUE(shownThen[0]) << "the refusal was told over a window without the archive before";
        EXPECT_EQ(main->session().file(), shown);
        EXPECT_EQ(main->settings().LastOpenDB, "Shown.kartovexdb");
        EXPECT_EQ(main->widget().windowTitle(), "Brovik Kartovex: Shown");
        EXPECT_GT(NavControls::navList(*main).rowCount(), 0);
        EXPECT_EQ(main->controls().BVListItems->ListCount(), 1);
        EXPECT_TRUE(main->controls().ButtonAdd->isEnabled());
        if (c.meanwhile == Meanwhile::Gone) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "an archive was made in the place of the one gone";
        } else {
            EXPECT_TRUE(bytes(path) == before) << "the file asked for was changed";
        }
        BVMsg::setScript({});
    }
}
} // namespace

// A copy's target, a synchronisation's partner and a restored backup of an
// early version are raised beside the window as at an opening; what asked
// for it goes on once it ended.
TEST_F(Opening, AnotherCommandsEarlyFileIsUpgradedWhileTheWindowAnswers)
{
    {
        // Its records are new to the early file.
        TestSql::Connection open(fixture(Kind::V41, "open.kartovexdb"));
        ASSERT_TRUE(TestSql::connect(open));
        ASSERT_TRUE(TestSql::exec(open, "UPDATE Item SET Name = 'Copied ' || Name"));
        ASSERT_TRUE(TestSql::commit(open));
    }
    const QString early = archive("early.kartovexdb");
    // The modal window a command opens, closed at once and counted.
    int windows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&windows] {
        if (QWidget *w = QApplication::activeModalWidget(); w && QByteArray(w->metaObject()->className()) == "WinSync") {
            ++windows;
            w->close();
        }
    });
    closer.start(5);
    const auto restoreStaged = [] {
        const QStringList staged = QDir(App::DBPath).entryList({"*kvtmp-restore"}, QDir::Files | QDir::Hidden);
        return staged.size() == 1 ? QDir(App::DBPath).filePath(staged[0]) : QString();
    };
    // The copy's end is told in a message, its success or its failure.
    const auto copiedSaid = [this] {
        for (const BVMsg::Shown &shown : messages.shown)
            if (shown.title == Languages::text(Languages::Cons_CopyToOK) || shown.operation == QLatin1String("Error"))
                return true;
        return false;
    };
    qint64 listed = 0; // the rows selected for the copy
    const struct
    {
        const char *command;
        std::function<void()> start;
        std::function<QString()> upgraded; // the file raised
        std::function<bool()> ended;
        std::function<void()> verify;
    } cases[] = {
        {"copy to",
         [&] {
             main->output().CopyTo_Action("early");
         },
         [&] { return early; }, [&] { return copiedSaid(); },
         [&] {
             for (const BVMsg::Shown &shown : messages.shown)
                 EXPECT_NE(shown.operation, "Error") << shown.text.toStdString();
             EXPECT_EQ(firstNumberIn(early, "SELECT count(*) FROM Item WHERE Name LIKE 'Copied %'"), listed);
         }},
        {"synchronise", [&] { main->sync().SubDBSync(); }, [&] { return early; },
         [&] { return !main->settings().DBSyncPath.isEmpty(); },
         [&] {
             EXPECT_EQ(windows, 1);
             EXPECT_EQ(main->settings().DBSyncPath, QDir::toNativeSeparators(App::DBPath));
         }},
        {"restore", [&] { main->archive().SubRestore(); }, restoreStaged,
         [&] { return messages.titles().contains(Languages::text(Languages::Cons_Restore)); },
         [&] {
             EXPECT_EQ(main->session().file(), archive("open.kartovexdb"));
             EXPECT_EQ(configValue(main->session().connection(), "Marker"), "early");
             EXPECT_EQ(restoreStaged(), "");
         }},
    };
    Dialogs::setScript([&early](const Dialogs::Request &) { return QStringList{early}; });
    QStringList info;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QFile::remove(early);
        ArchiveFixtures::write(Kind::V401, early);
        {
            TestSql::Connection marked(early);
            ASSERT_TRUE(TestSql::connect(marked));
            ASSERT_TRUE(TestSql::exec(marked, "INSERT INTO Config (Name, Value) VALUES ('Marker', 'early')"));
            ASSERT_TRUE(TestSql::commit(marked));
            info = column(marked, "SELECT Info FROM Item ORDER BY ID");
        }
        open("open");
        waitForIndexRebuild();
        ASSERT_TRUE(waitForList(*main));
        listed = main->controls().BVListItems->ListCount();
        ASSERT_GE(listed, 1);
        for (qint64 row = 0; row < listed; ++row)
            main->controls().BVListItems->setSelected(row, true);
        main->changeSettings([&](SettingsValues &s) { s.DBSyncPath.clear(); });
        messages.shown.clear();
        main->intake().setIndexProgress(0, 0);
        closeUpgradePanel();
        UpgradeGate gate("UPDATE Item SET ", "Search=");
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow() || c.ended(); }, 20000));
        ASSERT_FALSE(gate.onWindow()) << "the upgrade went over the records on the window's thread";
        ASSERT_EQ(gate.reached(), 1);

        // The command waits, and nothing else writes to the file.
        expectTheWindowAnswersAndCounts(*main, 3, 5);
        EXPECT_FALSE(c.ended());
        EXPECT_TRUE(main->archive().archiveBusy());
        const QString upgraded = c.upgraded();
        ASSERT_FALSE(upgraded.isEmpty());
        {
            TestSql::Connection other(upgraded);
            ASSERT_TRUE(TestSql::connect(other));
            EXPECT_FALSE(TestSql::exec(other, "UPDATE Item SET Info = 'changed' WHERE ID = 1"));
            EXPECT_EQ(TestSql::error(other), Languages::text(QuickCheck::Cons_CheckUnderWay));
        }

        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.ended(); }, 20000));
        EXPECT_FALSE(OpeningCheck::writesHeld(upgraded)) << "the upgrade still holds the file's writes";
        for (const BVMsg::Shown &shown : messages.shown)
            EXPECT_NE(shown.operation, "Error") << shown.text.toStdString();
        c.verify();
        TestSql::Connection check(QFileInfo::exists(upgraded) ? upgraded : archive("open.kartovexdb"));
        ASSERT_TRUE(TestSql::connect(check));
        EXPECT_NE(configValue(check, "DBVersion"), "4.0.1");
        EXPECT_EQ(column(check, "SELECT Info FROM Item WHERE ID IN (1, 2) ORDER BY ID"), info)
            << "a write went in during the upgrade";
        EXPECT_TRUE(column(check, "SELECT Search FROM Item WHERE ID = 1").value(0).contains("|garage muller|"));
        waitForIndexRebuild();
    }
    Dialogs::setScript({});
}

// One upgrade at a time: a check asked for while another file is upgraded
// waits for its end, then runs; neither answer is lost.
TEST_F(Opening, AVersionCheckAskedDuringAnUpgradeWaitsForItsEnd)
{
    fixture(Kind::V41, "open.kartovexdb");
    open("open");
    const QString first = fixture(Kind::V401, "first.kartovexdb");
    const QString second = fixture(Kind::V401, "second.kartovexdb");
    const QByteArray secondBefore = bytes(second);
    UpgradeGate gate("UPDATE Item SET ", "Search=");
    QStringList answered;
    main->archive().SubDBCheckVersion(first, [&answered](bool usable) { answered << QString("first %1").arg(usable); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached() > 0 || gate.onWindow(); }, 20000));
    ASSERT_FALSE(gate.onWindow());
    main->archive().SubDBCheckVersion(second, [&answered](bool usable) { answered << QString("second %1").arg(usable); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_EQ(gate.reached(), 1);
    EXPECT_EQ(bytes(second), secondBefore) << "the second upgrade did not wait";

    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, 20000)) << answered.join(", ").toStdString();
    EXPECT_EQ(answered, QStringList({"first 1", "second 1"}));
    for (const QString &path : {first, second}) {
        EXPECT_FALSE(OpeningCheck::writesHeld(path)) << "an upgrade still holds the file's writes";
        TestSql::Connection check(path);
        ASSERT_TRUE(TestSql::connect(check));
        EXPECT_EQ(configValue(check, "DBVersion"), "4.0.2");
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// An archive is a file from elsewhere. One carrying a trigger that deletes
// every page at the first insert into the text index lost every page at
// its first re-index, without a word. Nothing an archive carries beyond
// the schema runs on the program's reads and writes: every page stays, and
// the triggers and the view stay in the file as they were.
TEST_F(Opening, AnArchivesOwnTriggersAndViewsNeverRunOnTheProgramsWork)
{
    const QString file = archive("Carried.kartovexdb");
    ArchiveRecord r;
    r.name = QStringLiteral("Garage");
    r.pages = {pdfPage("Vidange"), pdfPage("Pneus")};
    ASSERT_TRUE(ArchiveBuilder().record(r).record(r).write(file));
    {
        TestSql::Connection other(file);
        ASSERT_TRUE(TestSql::connect(other));
        for (const char *sql : {"CREATE TRIGGER wipeOnIndex AFTER INSERT ON DocIndex BEGIN DELETE FROM Scan; END",
                                "CREATE TRIGGER wipeOnSave AFTER UPDATE ON Item BEGIN DELETE FROM Scan; END",
                                "CREATE VIEW Peek AS SELECT ID FROM Item"})
            ASSERT_TRUE(TestSql::exec(other, QString::fromLatin1(sql)));
        ASSERT_TRUE(TestSql::commit(other));
    }
    const QString schema = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')");

    open("Carried");
    ASSERT_TRUE(main->session().isOpen());
    ASSERT_TRUE(main->intake().ThreadDocIndex_Start(true));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !main->intake().ThreadDocIndex_Running(); }, 60000));
    ASSERT_TRUE(TestSql::exec(main->session().connection(), "UPDATE Item SET Name = 'Garage Nord'"));
    ASSERT_TRUE(TestSql::commit(main->session().connection()));
    EXPECT_EQ(TestSql::select(main->session().connection(), "SELECT count(*) FROM Peek"), nullptr);

    EXPECT_EQ(firstNumberIn(file, "SELECT count(*) FROM Scan"), 4);
    EXPECT_EQ(firstNumberIn(file, "SELECT count(*) FROM DocIndex"), 4);
    EXPECT_EQ(firstNumberIn(file, schema), 3);
}

// An archive on a read-only medium, or a file the user may not write,
// opened as if writable; an edit then failed later, and the opening's own
// writes failed with words of an index. It now says once that it is read
// only, starts no pass that would write, and each command that writes is
// refused in those same words, the file left byte for byte.
TEST_F(Opening, AReadOnlyArchiveSaysSoOnceAndRefusesEveryWriteInThoseWords)
{
    const QString file = fixture(Kind::V41, "Locked.kartovexdb");
    const QByteArray before = bytes(file);
    const QString sentence = Languages::text(QuickCheck::Cons_ReadOnlyArchive);
    {
        const FaultyDisk disk({.readOnly = QFile::encodeName(QFileInfo(file).absoluteFilePath())});
        open("Locked");
        ASSERT_TRUE(main->session().isOpen());
        EXPECT_TRUE(OpeningCheck::heldReadOnly(file));
        ASSERT_EQ(messages.shown.size(), 1) << messages.titles().join(" | ").toStdString();
        EXPECT_EQ(messages.shown[0].text, sentence);

        // The pass a start runs unasked is not started.
        main->changeSettings([&](SettingsValues &s) { s.LastIndexUpdate.clear(); });
        main->archive().SubUpdateDBIndex();
        EXPECT_FALSE(main->archive().indexRebuildRunning());
        EXPECT_TRUE(main->settings().LastIndexUpdate.isEmpty());

        const std::pair<const char *, std::function<void()>> commands[] = {
            {"the list's captions", [this] { main->docList().SubDBSaveLabel(Labels::Company, main->docList().Var_Company()); }},
            {"the hidden columns", [this] { ListControls::headerMenu(*main, 2, QStringLiteral("Hide7")); }},
        };
        for (const auto &[name, command] : commands) {
            SCOPED_TRACE(name);
            messages.shown.clear();
            command();
            ASSERT_TRUE(waitForWrites(*main));
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].operation, "Error");
            EXPECT_EQ(messages.shown[0].text, sentence);
        }
        main->session().close();
    }
    EXPECT_FALSE(OpeningCheck::heldReadOnly(file)) << "the closed archive's writes are still refused";
    EXPECT_EQ(bytes(file), before);
}
