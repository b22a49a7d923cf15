/*
 * Tests that each read of an open archive that runs into lost pages produces exactly one error
 * message, titled as damage found on read or after a save. damageTable overwrites a table's root
 * pages in the file on disk while the app holds it open. The DamagedReads fixture points the app's
 * database and cache paths at a temporary folder and replaces the external opener, and errors()
 * filters the captured messages. Each case first opens a healthy archive, then damages it, runs
 * one read path, and waits until no worker is running before counting messages.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "kit/button.h"
#include "app/app.h"
#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivecontroller.h"
#include "archive/archivesession.h"
#include "archive/database.h"
#include "archive/quickcheck.h"
#include "archive/worker.h"
#include "archivetesting.h"
#include "common/sessionwrites.h"
#include "common/appwindows.h"
#include "common/archivebuilder.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"
#include "common/messagelog.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"
#include "output/winexport.h"
#include "platform/dialogs.h"
#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"
#include "sync/winsync.h"
#include "viewer/viewercontroller.h"
#include "viewer/viewstore.h"

using namespace ArchiveTesting;

namespace {

// Overwrites the root pages of `table` and of its indexes, as a disk that
// lost them would, and raises the file's change counter so that every
// connection reads the pages again.
void damageTable(const QString &file, const QString &table)
{
    // Both values come from the archive itself so that the byte offsets below match its real page
    // layout.
    qint64 pageSize = 0;
    QList<qint64> roots;
    {
        // The connection lives only in this block, so it is closed before the file is written
        // through QFile.
        TestSql::Connection db(file);
        ASSERT_TRUE(TestSql::connect(db));
        pageSize = TestSql::select(db, "PRAGMA page_size")->integer(0);
        // Root pages of the table and of every index on it; rows with rootpage 0 have no pages and
        // are skipped.
        auto rows = TestSql::select(db, "SELECT rootpage FROM sqlite_master WHERE tbl_name=? AND rootpage>0", {table});
        for (; rows && !rows->atEnd(); rows->MoveNext())
            roots << rows->integer(0);
    }
    // An empty list means the table does not exist, and the test would damage nothing.
    ASSERT_FALSE(roots.isEmpty());
    QFile bytesOf(file);
    ASSERT_TRUE(bytesOf.open(QIODevice::ReadWrite));
    for (const qint64 root : roots) {
        // Page numbers start at 1, so with a page size of 4096, root page 2 starts at byte 4096.
        ASSERT_TRUE(bytesOf.seek((root - 1) * pageSize));
        // A short write would leave part of the page readable, so the full length is checked.
        ASSERT_EQ(bytesOf.write(QByteArray(int(pageSize), '\xff')), pageSize);
    }
    ASSERT_TRUE(bytesOf.seek(24));
    QByteArray counter = bytesOf.read(4);
    ASSERT_EQ(counter.size(), 4);
    // Only the last byte is raised; a byte of 0xff wraps to 0 with no carry, which still changes
    // the counter.
    counter[3] = char(counter[3] + 1);
    ASSERT_TRUE(bytesOf.seek(24));
    ASSERT_EQ(bytesOf.write(counter), 4);
}

class DamagedReads : public ::testing::Test
{
protected:
    // Removed with its contents when the fixture is destroyed, so each test starts with empty DB,
    // Caches and out folders.
    QTemporaryDir dir;
    MessageLog messages;
    std::unique_ptr<TestWindow> main;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir("DB"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("Caches"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        // The app looks for archives and caches only under these paths, so the real user folders
        // are never touched.
        App::DBPath = dir.filePath("DB");
        App::CachesPath = dir.filePath("Caches");
        main = std::make_unique<TestWindow>();
        main->docList().SubConnectDocList();
        // Every request to open pages outside the app reports success without opening anything.
        ViewStore::setOpener([](const QString &) { return true; });
    }
    void TearDown() override
    {
        if (WinPrefs *w = shownWindow<WinPrefs>())
            w->close();
        // Windows deleted later by Qt must go before the main window they may point to is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        // The hooks and paths are static, so they are reset here to keep them from leaking into
        // the next test.
        ViewStore::setOpener({});
        Dialogs::setScript({});
        App::DBPath.clear();
        App::CachesPath.clear();
    }
    QString archive(const QString &name) const { return QDir(App::DBPath).filePath(name); }
    // Only messages whose operation is "Error" count; other shown messages are ignored by both
    // tests.
    QVector<BVMsg::Shown> errors() const
    {
        QVector<BVMsg::Shown> found;
        for (const BVMsg::Shown &m : messages.shown)
            if (m.operation == QLatin1String("Error"))
                found << m;
        return found;
    }
};

// Every read of the open archive that meets damaged pages says so through
// one message: the damage in words first, the file's name, then what the
// check and the read found; none shows an empty result as if the archive
// held nothing there.
TEST_F(DamagedReads, EveryReadThatMeetsDamageToldByTheDamageMessage)
{
    QVector<ArchiveRecord> records(3);
    for (int i = 0; i < records.size(); ++i) {
        records[i].name = QStringLiteral("Garage %1").arg(i);
        records[i].pages = {pdfPage(QStringLiteral("Facture %1").arg(i)), jpegPage()};
    }
    // A record in the trash gives the emptying-the-trash road something to read.
    records[2].toDel = true;
    // A healthy copy kept outside the DB folder; each road copies it afresh, so each road meets
    // new damage.
    const QString pristine = dir.filePath("pristine.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().records(records).write(pristine));
    ASSERT_TRUE(ArchiveBuilder().write(archive("other.kartovexdb")));
    ASSERT_TRUE(ArchiveBuilder().write(archive("target.kartovexdb")));
    // A healthy archive with the same records, so the sync window's far side still shows a count
    // beside the damaged one.
    const QString partner = dir.filePath("partner.kartovexdb");
    ASSERT_TRUE(ArchiveBuilder().records(records).write(partner));
    const QString damaged = archive("damaged.kartovexdb");
    // Every dialog is answered with the out folder, which the export uses as its destination.
    Dialogs::setScript([this](const Dialogs::Request &) { return QStringList{dir.filePath("out")}; });

    // Selects every row and moves the current row to the first, as the preview, copy and export
    // roads need.
    const auto selectAll = [this] {
        for (qint64 r = 0; r < main->controls().BVListItems->ListCount(); ++r)
            main->controls().BVListItems->setSelected(r, true);
        main->controls().BVListItems->setListIndex(0);
    };
    // Each entry names a read path, the table whose pages are wiped for it, and the action that
    // performs the read.
    const struct
    {
        const char *road;
        const char *table; // the table whose pages are lost
        std::function<void()> take;
    } roads[] = {
        {"the list", "Item", [this] { main->docList().SubReadItem(); }},
        {"the viewer's page", "Scan",
         [this] {
             main->viewer().SubReadView("1");
             // The page is read off the window's thread, on the document
             // page; the status line is the list page's.
             EXPECT_TRUE(waitForSettled());
             emit main->controls().BouttonViewClose->Action();
         }},
        {"the preview panel",
         "Scan",
         [this, &selectAll] {
             selectAll();
             main->viewer().SubReadPreview();
         }},
        {"the pages opened outside", "Scan",
         [this] {
             main->viewer().SubOpenInPreview("1");
             EXPECT_TRUE(waitForSettled());
         }},
        {"the preferences' counts",
         "Scan",
         [this] {
             main->preferences().SubOpenWinPrefs();
             WinPrefs *w = shownWindow<WinPrefs>();
             ASSERT_NE(w, nullptr);
             w->SubDBInfo();
             // A dash instead of a number shows that the count was not reported as zero.
             EXPECT_TRUE(QTest::qWaitFor([w] { return w->LabelTotalDoc->text() == QLatin1String(": -"); }, 10000))
                 << w->LabelTotalDoc->text().toStdString();
         }},
        {"the sync window's counts",
         "Scan",
         [this, &partner] {
             std::unique_ptr<WinSync> w(new WinSync(main->sync()));
             w->CheckDBFile = partner;
             w->SubUpdateInfos();
             EXPECT_TRUE(QTest::qWaitFor([&w] { return !w->countsPending(); }, 10000));
             EXPECT_EQ(w->LabelTotalDoc->text(), ": -");
             EXPECT_EQ(w->LabelTotalDoc2->text(), ": 6");
         }},
        {"copy to",
         "Scan",
         [this, &selectAll] {
             selectAll();
             main->output().CopyTo_Action("target.kartovexdb");
         }},
        {"export",
         "Scan",
         [this, &selectAll] {
             selectAll();
             // Queued so it runs after SubExport has been entered and the export window exists.
             QTimer::singleShot(0, &main->widget(), [this] {
                 WinExport *w = appWindow<WinExport>();
                 ASSERT_NE(w, nullptr);
                 w->RadioFolder[1]->click();
                 w->ButtonExport->click();
                 // If the export window is still visible after the export ends, it is cancelled so
                 // SubExport can return.
                 EXPECT_TRUE(QTest::qWaitFor([w] { return !w->running(); }, 10000));
                 if (WinExport *open = appWindow<WinExport>(); open && open->isVisible())
                     open->ButtonCancel->click();
             });
             main->output().SubExport(true);
         }},
        {"emptying the trash", "Scan", [this] { main->navigation().SubConfirmEmptyTrash(); }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        // Opening another archive closes the damaged one, so its file can be replaced.
        main->archive().SubDBOpen("other");
        QFile::remove(damaged);
        ASSERT_TRUE(QFile::copy(pristine, damaged));
        main->archive().SubDBOpen("damaged");
        ASSERT_EQ(main->session().file(), damaged);
        // The list is read while the file is healthy, so the later failure can only come from the
        // damage.
        main->docList().SubReadItem();
        ASSERT_TRUE(waitForList(*main));
        ASSERT_GT(main->controls().BVListItems->ListCount(), 0);
        damageTable(damaged, QString::fromLatin1(r.table));
        // The check must find something other than "ok"; its words are also expected in the
        // message.
        const QString found = QuickCheck::run(damaged);
        ASSERT_NE(found, "ok");
        QCoreApplication::processEvents();
        // Messages from the opening and the list read are dropped, so only the road's own messages
        // are counted.
        messages.shown.clear();

        r.take();
        if (!QTest::qWaitFor([this] { return !errors().isEmpty(); }, 10000)) {
            ADD_FAILURE() << "no message";
            // The road is marked as failed and the loop goes on to the next road.
            continue;
        }
        // A second message would come from a check still running.
        ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));
        QCoreApplication::processEvents();
        const QVector<BVMsg::Shown> shown = errors();
        // On failure it prints every title, plus the second message's text when there is one.
        ASSERT_EQ(shown.size(), 1) << messages.titles().join(" | ").toStdString() << " / "
                                   << (shown.size() > 1 ? shown[1].text.toStdString() : std::string());
        // Found at a read, not at an opening.
        EXPECT_EQ(shown[0].title, Languages::text(ArchiveCheck::Cons_DamageFoundOnRead));
        EXPECT_TRUE(shown[0].text.startsWith(ArchiveCheck::damagedText("damaged.kartovexdb", found)))
            << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains("malformed")) << shown[0].text.toStdString();
        // The status line must also say the archive cannot be read.
        EXPECT_EQ(main->controls().LabelInfo->text(), Languages::text(QuickCheck::Cons_ArchiveUnreadable));
    }
}

// Pages lost while the archive is open, then a change saved that touches
// none of them: the change is committed, and the read after it finds the
// damage. The message said "Erreur à l'ouverture" and nothing of the save;
// it now says that the damage was found after a save, which went through.
TEST_F(DamagedReads, DamageFoundAfterASaveSaysTheChangeWasSaved)
{
    const QString damaged = archive("damaged.kartovexdb");
    ArchiveRecord record;
    record.pages = {pdfPage(QStringLiteral("Facture"))};
    ASSERT_TRUE(ArchiveBuilder().record(record).write(damaged));
    main->archive().SubDBOpen("damaged");
    ASSERT_EQ(main->session().file(), damaged);
    // A read of the lost pages before the save (the start's pass, the
    // preview of the first record) rightly tells the damage as found on
    // read: every read of the opening ends before the pages go.
    ASSERT_TRUE(waitForPass(*main));
    ASSERT_TRUE(waitForPreview(*main));
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));
    QCoreApplication::processEvents();
    damageTable(damaged, QStringLiteral("Scan"));
    messages.shown.clear();

    // The change touches only the Item table, whose pages are intact, so the save can commit.
    const Result<void> saved = SessionWrites::write(main->session(), QList<qint64>{1}, QDateTime::currentDateTime(), [](Database &db) {
        return db.SQLExecute(QStringLiteral("UPDATE Item SET Name='Garage édité' WHERE ID=1"));
    });
    ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    // The read that follows meets the lost pages.
    TestSql::Connection reader(damaged);
    ASSERT_TRUE(TestSql::connect(reader));
    // A null result means this separate connection's read failed on the lost Scan pages.
    ASSERT_EQ(TestSql::select(reader, QStringLiteral("SELECT count(*) FROM Scan")), nullptr);
    const Error read{TestSql::error(reader), 11};
    TestSql::close(reader);
    // The failing read is passed to the controller the same way a read inside the app would report
    // it.
    main->archive().SubArchiveReadFailed(read);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !errors().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 10000));

    const QVector<BVMsg::Shown> shown = errors();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, Languages::text(ArchiveCheck::Cons_DamageFoundAfterSave));
    const QString savedWords = Languages::text(ArchiveCheck::Cons_SavedBeforeDamage);
    // Only the text before the "$$" placeholder is fixed, so the message is compared up to it.
    EXPECT_TRUE(shown[0].text.startsWith(savedWords.left(savedWords.indexOf(QStringLiteral("$$")))))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(ArchiveCheck::damagedText("damaged.kartovexdb", QuickCheck::run(damaged))))
        << shown[0].text.toStdString();
    // The damaged archive is closed after the message.
    EXPECT_FALSE(main->session().isOpen());
    // The saved name is read back from the file, showing the change was committed despite the
    // damage.
    EXPECT_EQ(firstNumberIn(damaged, QStringLiteral("SELECT count(*) FROM Item WHERE ID=1 AND Name='Garage édité'")), 1);
}

} // namespace
