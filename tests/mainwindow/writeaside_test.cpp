#include "app/app.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "common/navcontrols.h"
#include "common/testclock.h"
#include "common/archivebuilder.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "sync/synccontroller.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "common/faultydisk.h"
#include "common/listwait.h"
#include "common/windowstate.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationstate.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "navigation/winaddfolder.h"

#include "navigation/navfixture.h"
#include "common/messagelog.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "editor/tagruns.h"
#include "navigation/navigationcontroller.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMainWindow>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <utility>

using NavFixture::count;

namespace {

// A main window on the navigation fixture's archive.
struct WriteMain
{
    TestClock day{NavFixture::today()};
    NavFixture::Archive a;
    TestWindow m;
    // The new-folder sheet of a case, kept while its write runs.
    std::unique_ptr<WinAddFolder> sheet;

    // The merged record's pages are written into the caches folder.
    const QString savedCaches = App::CachesPath;

    WriteMain()
    {
        App::CachesPath = a.dir.filePath(QStringLiteral("caches"));
        QDir().mkpath(App::CachesPath);
        openArchive(m, a.path);
    }
    ~WriteMain()
    {
        waitForWrites(m);
        App::CachesPath = savedCaches;
    }

    bool holds(const char *sql) { return count(m.session().connection(), QString::fromUtf8(sql)) > 0; }
};

// A user's write through its window road, and how its result shows.
struct Road
{
    const char *name;
    std::function<void(WriteMain &)> act;
    std::function<bool(WriteMain &)> done;
};

const QVector<Road> &roads()
{
    static const QVector<Road> list = {
        {"folder colour",
         [](WriteMain &t) {
             const int row = NavControls::navList(t.m).findRow(NavRows::CellCode, QStringLiteral("DO"));
             NavControls::menuChoice(t.m, row, QStringLiteral("HSV|8"));
         },
         [](WriteMain &t) { return t.holds("SELECT count(*) FROM Book WHERE Typ='DO' AND Color=8"); }},
        {"folder renamed in the list",
         [](WriteMain &t) {
             const int row = NavControls::navList(t.m).findRow(NavRows::CellCode, QStringLiteral("DO"));
             NavControls::rename(t.m, row, QStringLiteral("Papiers"));
         },
         [](WriteMain &t) { return t.holds("SELECT count(*) FROM Book WHERE Typ='DO' AND Name='Papiers'"); }},
        {"new folder",
         [](WriteMain &t) {
             t.sheet = std::make_unique<WinAddFolder>(t.m.navigation());
             t.sheet->prepare();
             t.sheet->FieldName->setText(QStringLiteral("Neuf"));
             t.sheet->SubAddFolder();
             EXPECT_FALSE(t.sheet->ButtonOK->isEnabled()) << "no second OK while the folder is written";
         },
         [](WriteMain &t) {
             return t.holds("SELECT count(*) FROM Book WHERE Name='Neuf'") && t.sheet->result() == QDialog::Accepted;
         }},
        {"tag renamed", [](WriteMain &t) { t.m.editor().SubDBTagRename(QStringLiteral("auto"), QStringLiteral("car")); },
         [](WriteMain &t) { return t.holds("SELECT count(*) FROM Item WHERE ID=1 AND Tags='auto'"); }},
        {"tag removed", [](WriteMain &t) { t.m.editor().SubDeleteTAG(QStringLiteral("carpet")); },
         [](WriteMain &t) { return t.holds("SELECT count(*) FROM Item WHERE ID=2 AND Tags='home'"); }},
        {"tags of the selected records",
         [](WriteMain &t) {
             selectListRecords(t.m, {4});
             t.m.editor().SubUpdateTag({{QStringLiteral("neuf")}, {QStringLiteral("my car")}});
         },
         [](WriteMain &t) { return t.holds("SELECT count(*) FROM Item WHERE ID=4 AND Tags='neuf'"); }},
        {"category of the selected records",
         [](WriteMain &t) {
             selectListRecords(t.m, {1, 2});
             t.m.editor().SubUpdateCategory(QStringLiteral("Neuve"));
         },
         [](WriteMain &t) {
             return count(t.m.session().connection(),
                          QStringLiteral("SELECT count(*) FROM Item WHERE ID IN (1,2) AND Category='Neuve'"))
                    == 2;
         }},
        {"list caption", [](WriteMain &t) { t.m.docList().SubDBSaveLabel(0, QStringLiteral("Magasin")); },
         [](WriteMain &t) {
             return t.holds("SELECT count(*) FROM Config WHERE Name='#LabelCompany' AND Value='Magasin'");
         }},
        {"merge tried before the editor opens",
         [](WriteMain &t) {
             selectListRecords(t.m, {3, 4});
             t.m.docList().SubGroupItems();
         },
         // The editor shows the merged record with the pages of both.
         [](WriteMain &t) {
             return std::as_const(t.m.editor()).RecordGroup() && t.m.controls().ListScan->topLevelItemCount() == 2;
         }},
    };
    return list;
}

// Another copy of the program holds the archive's write lock: every write
// waits for it in its run, never on the window's thread. The call returns
// at once, with the run waiting; once the lock is let go, the run goes
// through and its result shows.
TEST(WritesAside, AWriteWaitingForAnotherCopysLockHoldsNoWindow)
{
    for (const Road &road : roads()) {
        SCOPED_TRACE(road.name);
        WriteMain t;
        MessageLog yes;
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(t.a.path).constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        road.act(t);
        const bool waiting = t.m.session().writingAside();
        const bool doneWhileHeld = road.done(t);
        EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        EXPECT_TRUE(waiting) << "the call returned while its run waits for the lock";
        EXPECT_FALSE(doneWhileHeld);
        EXPECT_TRUE(QTest::qWaitFor([&] { return road.done(t); }, 20000)) << "written once the lock is let go";
        EXPECT_TRUE(waitForWrites(t.m));
        for (const BVMsg::Shown &shown : yes.shown)
            EXPECT_NE(shown.operation, QStringLiteral("Error")) << shown.text;
    }
}

// A write the disk refuses says so in the interface's words first, then
// gives SQLite's own words after a blank line, whatever road it came by.
TEST(WritesAside, ARefusedWriteShowsTheSentenceThenSQLitesWords)
{
    const QString sentence = Languages::text(WriteFailure::Cons_ArchiveReadOnly);
    for (const Road &road : roads()) {
        SCOPED_TRACE(road.name);
        WriteMain t;
        MessageLog yes;
        {
            // Only connections opened meanwhile see the read-only disk: the
            // runs' own, not the window's.
            FaultyDisk disk({.readOnly = QFile::encodeName(QFileInfo(t.a.path).absoluteFilePath())});
            road.act(t);
            ASSERT_TRUE(waitForWrites(t.m));
        }
        EXPECT_FALSE(road.done(t));
        QStringList errors;
        for (const BVMsg::Shown &shown : yes.shown)
            if (shown.operation == QLatin1String("Error"))
                errors << shown.text;
        ASSERT_EQ(errors.size(), 1) << errors.join(u'|');
        EXPECT_TRUE(errors.first().startsWith(sentence + QStringLiteral("\r\r"))) << errors.first();
        EXPECT_TRUE(errors.first().endsWith(QStringLiteral("attempt to write a readonly database"))) << errors.first();
    }
}

// The rows each of three roads writes, read from the file itself.
struct Written
{
    const char *name;
    int road;
    const char *sql;
};
const Written threeWrites[] = {
    {"folder colour", 0, "SELECT count(*) FROM Book WHERE Typ='DO' AND Color=8"},
    {"list caption", 7, "SELECT count(*) FROM Config WHERE Name='#LabelCompany' AND Value='Magasin'"},
    {"tag renamed", 3, "SELECT count(*) FROM Item WHERE ID=1 AND Tags='auto'"},
};

// Another program holds the write lock while three writes wait in line, and
// the user closes the window: it stays, the wait pointer shown, until all
// three are written; then it closes through its normal path.
TEST(WritesAside, ACloseWaitsUntilEveryWriteInLineIsWritten)
{
    WriteMain t;
    MessageLog yes;
    t.m.widget().show();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(t.a.path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const Written &w : threeWrites)
        roads()[w.road].act(t);
    ASSERT_TRUE(t.m.session().writingAside());

    const bool closed = t.m.widget().close();
    const bool waitShown = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(closed) << "the window closed with writes in line";
    EXPECT_TRUE(waitShown);
    // The close still waits, its wait pointer shown, until the writes end.
    EXPECT_TRUE(t.m.widget().isVisible());
    EXPECT_TRUE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&t] { return !t.m.widget().isVisible(); }, 20000));
    EXPECT_FALSE(t.m.session().isOpen()) << "closed through its normal path";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (const Written &w : threeWrites)
        EXPECT_EQ(firstNumberIn(t.a.path, QString::fromUtf8(w.sql)), 1) << w.name;
    for (const BVMsg::Shown &shown : yes.shown)
        EXPECT_NE(shown.operation, QStringLiteral("Error")) << shown.text;
}

// While a write waits in line, nothing replaces, copies or switches the
// archive's file under it: backup, restore, another archive and a
// synchronisation are refused with a beep, before any question or dialog.
TEST(WritesAside, BackupRestoreSwitchAndSyncAreRefusedWhileWritesWait)
{
    WriteMain t;
    MessageLog yes;
    int beeps = 0;
    Beep::setHook([&beeps] { ++beeps; });
    QList<Dialogs::Request> asked;
    Dialogs::setScript([&asked](const Dialogs::Request &r) {
        asked.append(r);
        return QStringList();
    });
    const auto undo = qScopeGuard([] {
        Beep::setHook({});
        Dialogs::setScript({});
    });
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(t.a.path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    roads()[0].act(t);
    const bool waiting = t.m.session().writingAside();
    const ArchiveSession::Ticket opening = t.m.session().ticket();

    t.m.archive().SubBackupDB();
    t.m.archive().SubRestore();
    t.m.archive().SubDBOpen(QFileInfo(t.a.path).fileName());
    t.m.sync().SubDBSync();
    const bool lasted = opening.lasts();
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(waiting);
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(lasted) << "the archive was closed or switched under the write";
    EXPECT_TRUE(yes.shown.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&t] { return roads()[0].done(t); }, 20000));
    EXPECT_TRUE(waitForWrites(t.m));
}

} // namespace
