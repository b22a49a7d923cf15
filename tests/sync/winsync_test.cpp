#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>

#include "app/forms.h"
#include "common/listcontrols.h"
#include "doclist/listtotals.h"
#include "common/navcontrols.h"
#include "common/archivebuilder.h"
#include "archive/quickcheck.h"
#include "archive/archivecheck.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "common/windowstate.h"
#include "common/faultydisk.h"
#include "common/testsql.h"
#include "common/testwait.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/runprogress.h"
#include "common/controllerhost.h"
#include "common/standinports.h"
#include "common/testwindow.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "sync/syncinfo.h"
#include "sync/winsync.h"
#include "syncfixture.h"
#include "editor/editorcontroller.h"
#include "sync/synccontroller.h"
#include "kit/windowcontrols.h"
#include "common/listwait.h"
#include "common/writewords.h"
#include "common/messagelog.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "navigation/navigationcontroller.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"

using SyncFixture::Archive;
using SyncFixture::bytes;
using SyncFixture::tablesOf;

namespace {

TEST(SyncInfo, DirectionByStampsAndCounts)
{
    const std::optional<qint64> none;
    struct Case
    {
        std::optional<qint64> local, partner;
        int equalCounts, differentCounts;
    };
    const Case cases[] = {
        {101, 100, 1, 1}, // the open archive is later
        {100, 101, 2, 1}, // the partner is later, unless the counts differ
        {100, 100, 0, 1}, // equal stamps
        {none, 100, 1, 1},
        {100, none, 1, 1},
        {none, none, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SyncInfo::direction(c.local, c.partner, false), c.equalCounts);
        EXPECT_EQ(SyncInfo::direction(c.local, c.partner, true), c.differentCounts);
    }
}

// A main window whose open archive is `local`, and the window on `partner`.
// The archives a test synchronises, and the window's steps on them.
struct SyncFiles
{
    QTemporaryDir dir;
    Archive local{dir.path(), QStringLiteral("Local"), 3800000000};
    Archive partner{dir.path(), QStringLiteral("Partner"), 3700000000};
    WinSync *w = nullptr;

    SyncFiles()
    {
        local.record(1, "Garage");
        local.record(2, "Banque");
        local.page(1, 1, "a.pdf", "%PDF a");
        partner.record(1, "Garage");
        partner.record(2, "Banque");
        partner.page(1, 1, "a.pdf", "%PDF a");
    }
    // The window made anew for `sync` on the partner, its panels counted.
    void openFor(SyncController &sync)
    {
        delete w;
        w = new WinSync(sync);
        w->CheckDBFile = partner.path;
        refresh();
    }
    // The panels refreshed, their counts arrived.
    void refresh()
    {
        w->SubUpdateInfos();
        ASSERT_TRUE(counted());
    }
    bool counted() { return QTest::qWaitFor([this] { return !w->countsPending(); }, 10000); }
    void run()
    {
        w->ButtonSync->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !w->SyncRunning(); }, 60000));
        ASSERT_TRUE(counted());
    }
};

// The window and its controller alone, on the controller host, over the
// local archive; the archive controller is a stand-in.
struct Windowed : SyncFiles
{
    ControllerHost host;
    StandIn::Archive archive;
    SyncController sync{host, host.session, host.ports};

    Windowed()
    {
        host.ports.archive = &archive;
        TestSql::setFile(host.session.connection(), local.path);
        TestSql::connect(host.session.connection());
    }
    ~Windowed() { delete w; }
    void open() { openFor(sync); }
};

// The same in the whole window, for what the other controllers do.
struct WholeWindow : SyncFiles
{
    TestWindow m;

    WholeWindow()
    {
        TestSql::setFile(m.session().connection(), local.path);
        TestSql::connect(m.session().connection());
    }
    ~WholeWindow() { delete w; }
    void open() { openFor(m.sync()); }
};

TEST(WinSync, ProposesTheDirectionFromTheFilesAndKeepsTheOutcome)
{
    Windowed s;
    // Same counts: the later stamp is the source.
    s.open();
    EXPECT_EQ(s.w->SyncDir, 1);
    s.partner.setStamp(3900000000);
    s.open();
    EXPECT_EQ(s.w->SyncDir, 2);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::lineBreaks(Languages::text(WinSync::Cons_SyncInfo2)));
    EXPECT_TRUE(s.w->CheckSyncDel->isEnabled());
    s.partner.setStamp(3800000000);
    s.open();
    EXPECT_EQ(s.w->SyncDir, 0);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo0));
    EXPECT_EQ(s.w->ButtonSync->text(), "OK");
    EXPECT_TRUE(s.w->ButtonCancel->isHidden());
    EXPECT_FALSE(s.w->CheckSyncDel->isEnabled());
    // A later partner with another number of pages: the open archive is proposed.
    s.partner.setStamp(3900000000);
    s.partner.page(2, 1, "b.pdf", "%PDF b");
    s.open();
    EXPECT_EQ(s.w->SyncDir, 1);
    EXPECT_EQ(s.w->LabelTotalDoc->text(), ": 1");
    EXPECT_EQ(s.w->LabelTotalDoc2->text(), ": 2");
    // After a run the state stays whatever the files say.
    s.w->SyncDir = 3;
    s.refresh();
    EXPECT_EQ(s.w->SyncDir, 3);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo3));
}

TEST(WinSync, PanelsShowBothFilesAndFallBackForAFileThatDoesNotOpen)
{
    Windowed s;
    s.open();
    EXPECT_EQ(s.w->LabelDBVersion->text(), ": 4.1");
    EXPECT_EQ(s.w->LabelDBName->text(), ": Local.kartovexdb");
    EXPECT_EQ(s.w->LabelDBSize->text(), ": " + Languages::fileSize(QFileInfo(s.local.path).size(), QLocale()));
    EXPECT_EQ(s.w->LabelTotalItems->text(), ": 2");
    EXPECT_EQ(s.w->LabelDBPath->text(), QDir::toNativeSeparators(s.dir.path()));
    EXPECT_EQ(s.w->LastChange1, 3800000000);
    EXPECT_EQ(s.w->LastChange2, 3700000000);

    // An archive without records or pages shows ": ", not ": 0".
    Archive empty(s.dir.path(), "Empty", 3700000000);
    s.w->CheckDBFile = empty.path;
    s.refresh();
    EXPECT_EQ(s.w->LabelTotalItems2->text(), ": ");
    EXPECT_EQ(s.w->LabelTotalDoc2->text(), ": ");

    // A partner that does not open: fallbacks, its stamp kept from before, direction 1.
    s.w->CheckDBFile = s.dir.filePath("gone.kartovexdb");
    s.w->SyncDir = 0;
    s.refresh();
    for (QLabel *l : {s.w->LabelDBVersion2, s.w->LabelDBName2, s.w->LabelDBSize2, s.w->LabelTotalItems2,
                      s.w->LabelTotalDoc2})
        EXPECT_EQ(l->text(), ": ");
    EXPECT_EQ(s.w->LabelDBPath2->text(), "-");
    EXPECT_EQ(s.w->LastChange2, 3700000000);
    EXPECT_EQ(s.w->SyncDir, 1);
}

// Both panels' counts read every row: off the window's thread. Until they
// are there the window offers nothing to start and proposes no direction;
// the direction they decide follows them.
TEST(WinSync, TheCountsAreReadOffTheWindowsThreadAndHoldTheWindowUntilThere)
{
    Windowed s;
    // The partner is later, but has one page more: the open archive is proposed.
    s.partner.setStamp(3900000000);
    s.partner.page(2, 1, "b.pdf", "%PDF b");
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto counts = std::make_shared<std::atomic<int>>(0);
    auto onWindow = std::make_shared<std::atomic<int>>(0);
    TestSql::setStatementObserver([gate, counts, onWindow](const QString &sql) {
        if (!sql.contains(QLatin1String("count(*) FROM Item")) && !sql.contains(QLatin1String("count(*) FROM Scan")))
            return;
        ++*counts;
        if (QThread::currentThread() == qApp->thread()) {
            ++*onWindow;
            return;
        }
        // The worker waits here until the test lets the counts through.
        for (int i = 0; i < 10000 && !gate->load(); ++i)
            QThread::msleep(1);
    });
    s.w = new WinSync(s.sync);
    s.w->CheckDBFile = s.partner.path;
    s.w->show();
    s.w->SubUpdateInfos();
    EXPECT_EQ(onWindow->load(), 0) << "a panel was counted on the window's thread";
    ASSERT_TRUE(s.w->countsPending());
    EXPECT_EQ(s.w->LabelTotalItems->text(), QStringLiteral(": \u2026"));
    EXPECT_EQ(s.w->LabelTotalDoc2->text(), QStringLiteral(": \u2026"));
    EXPECT_EQ(s.w->LabelDBName2->text(), ": Partner.kartovexdb");
    EXPECT_TRUE(s.w->LabelInfo->text().isEmpty());
    EXPECT_FALSE(s.w->ButtonSync->isEnabled());
    EXPECT_FALSE(s.w->CheckSyncDel->isEnabled());
    // Nothing starts and no direction is taken: not the button, Return, nor the arrow.
    s.w->ButtonSync_Action();
    QTest::keyClick(s.w, Qt::Key_Return);
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    EXPECT_FALSE(s.w->SyncRunning());
    EXPECT_TRUE(s.w->isVisible());
    EXPECT_EQ(s.w->SyncDir, 0);
    EXPECT_FALSE(s.w->SubSynchronize(s.local.path, s.partner.path, true));

    gate->store(true);
    ASSERT_TRUE(s.counted());
    TestSql::setStatementObserver({});
    EXPECT_GE(counts->load(), 4);
    EXPECT_EQ(onWindow->load(), 0) << "a panel was counted on the window's thread";
    EXPECT_EQ(s.w->LabelTotalItems->text(), ": 2");
    EXPECT_EQ(s.w->LabelTotalDoc->text(), ": 1");
    EXPECT_EQ(s.w->LabelTotalItems2->text(), ": 2");
    EXPECT_EQ(s.w->LabelTotalDoc2->text(), ": 2");
    EXPECT_EQ(s.w->SyncDir, 1);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::lineBreaks(Languages::text(WinSync::Cons_SyncInfo1)));
    EXPECT_TRUE(s.w->ButtonSync->isEnabled());
    EXPECT_TRUE(s.w->CheckSyncDel->isEnabled());
    s.w->hide();
}

TEST(WinSync, AFailedRunLeavesThePartnerByteIdenticalAndShowsItsError)
{
    Windowed s;
    s.local.record(3, "Nouveau");
    s.local.page(2, 3, "n.pdf", "%PDF n");
    // The page the local file brings.
    ASSERT_TRUE(TestSql::refuseRows(s.partner.path, "Scan", "FileName = 'n.pdf'", "pages are read-only"));
    s.open();
    ASSERT_EQ(s.w->SyncDir, 1);
    const QByteArray before = bytes(s.partner.path);

    s.run();
    EXPECT_EQ(s.w->SyncDir, 4);
    const QString refused = Languages::text(WriteFailure::Cons_RefusedCheck);
    EXPECT_EQ(s.w->SyncLastError, refused);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo4) + "\n\n<< " + refused + " >>\n\n"
                                          + detailLine("CHECK constraint failed: pages are read-only"));
    EXPECT_EQ(s.w->LabelInfo->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(s.w->LabelInfo->font().bold());
    EXPECT_TRUE(s.w->LabelInfo->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(s.w->ProgressSync->isHidden());
    EXPECT_EQ(bytes(s.partner.path), before);

    // OK after a failure: state 0, the window closes.
    s.w->show();
    s.w->ButtonSync->click();
    EXPECT_EQ(s.w->SyncDir, 0);
    EXPECT_FALSE(s.w->isVisible());
}

// A partner on read-only media: the window says in words what befell the
// run and what to do, SQLite's own words after them; the partner keeps its bytes.
TEST(WinSync, ARunIntoAReadOnlyPartnerIsToldInWords)
{
    Windowed s;
    s.local.record(3, "Nouveau");
    const QByteArray before = bytes(s.partner.path);
    const FaultyDisk disk({.readOnly = QFile::encodeName(QFileInfo(s.partner.path).absoluteFilePath())});
    s.open();
    ASSERT_EQ(s.w->SyncDir, 1);

    s.run();
    EXPECT_EQ(s.w->SyncDir, 4);
    const QString words = Languages::text(WriteFailure::Cons_ArchiveReadOnly);
    EXPECT_EQ(s.w->SyncLastError, words);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo4) + "\n\n<< " + words + " >>\n\n"
                                          + detailLine("attempt to write a readonly database"));
    // Shown whole: the label holds every line of it, the buttons below it,
    // inside the window.
    EXPECT_LE(s.w->LabelInfo->heightForWidth(s.w->LabelInfo->width()), s.w->LabelInfo->height());
    for (const QWidget *control : {static_cast<QWidget *>(s.w->ButtonSync), static_cast<QWidget *>(s.w->CheckSyncDel)}) {
        EXPECT_GT(control->y(), s.w->LabelInfo->geometry().bottom());
        EXPECT_LE(control->geometry().bottom(), s.w->height());
    }
    EXPECT_EQ(bytes(s.partner.path), before);
    // Its connections close while the disk is still there.
    delete s.w;
    s.w = nullptr;
}

TEST(WinSync, TheArrowReversesTheDirectionAndTheRunFollowsIt)
{
    Windowed s;
    s.partner.record(5, "Partner only");
    s.partner.text(1, 5, "partner");
    s.local.record(6, "Local only");
    s.open();
    ASSERT_EQ(s.w->SyncDir, 1);
    const QString info1 = Languages::lineBreaks(Languages::text(WinSync::Cons_SyncInfo1));
    const QString info2 = Languages::lineBreaks(Languages::text(WinSync::Cons_SyncInfo2));

    // Press and release points: inside, on the left and top edges, dragged out.
    const struct
    {
        QPoint press, release;
        qint64 after;
    } clicks[] = {{{64, 64}, {64, 64}, 2}, {{1, 1}, {127, 127}, 1}, {{0, 64}, {0, 64}, 1},
                  {{64, 0}, {64, 0}, 1},   {{64, 64}, {200, 64}, 1}, {{64, 64}, {128, 64}, 1}};
    for (const auto &c : clicks) {
        QTest::mousePress(s.w->CanvasSync, Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(s.w->CanvasSync, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(s.w->SyncDir, c.after) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(s.w->LabelInfo->text(), c.after == 1 ? info1 : info2);
    }
    const QImage right = s.w->CanvasSync->grab().toImage();
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    ASSERT_EQ(s.w->SyncDir, 2);
    EXPECT_NE(s.w->CanvasSync->grab().toImage(), right);

    // Direction 2: the partner into the open archive, its stamp with it.
    s.run();
    EXPECT_EQ(s.w->SyncDir, 3) << s.w->SyncLastError;
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo3));
    EXPECT_EQ(tablesOf(s.local.path), tablesOf(s.partner.path));
    EXPECT_EQ(s.w->LastChange1, 3700000000);
    EXPECT_EQ(s.w->LabelTotalItems->text(), ": 3");
    // In states 0, 3 and 4 the arrow changes nothing.
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    EXPECT_EQ(s.w->SyncDir, 3);
    EXPECT_EQ(s.w->LabelInfo->text(), Languages::text(WinSync::Cons_SyncInfo3));
}

// A run into the open archive tells what it changed through the session
// once committed, each news once; the list, its totals and the navigation
// follow: the new folder with its totals flag and its records' picture, the
// new tag and category in their branches.
TEST(WinSync, ARunIntoTheOpenArchiveIsToldAndTheWindowFollows)
{
    WholeWindow s;
    s.partner.exec("INSERT INTO Book (ID,Name,Typ,Option,Total,Color) VALUES (9,'Assurances vie','AV',0,1,0)");
    s.partner.record(3, "Mutuelle", "neu");
    s.partner.exec("UPDATE Item SET Typ='AV', Category='Neuve' WHERE ID=3");
    s.m.navigation().SubDBReadBook();
    s.m.editor().SubDBReadTags();
    ASSERT_TRUE(waitForList(s.m));
    ASSERT_EQ(s.m.controls().BVListItems->ListCount(), 2);
    ASSERT_EQ(ListControls::shownSums(s.m), ListTotals::infoLines({{"EUR", 25}}));
    QStringList news;
    ArchiveSession &session = s.m.session();
    QObject::connect(&session, &ArchiveSession::recordsChanged, &session, [&news] { news << "records"; });
    QObject::connect(&session, &ArchiveSession::tagsChanged, &session, [&news] { news << "tags"; });
    QObject::connect(&session, &ArchiveSession::foldersChanged, &session, [&news] { news << "folders"; });
    QObject::connect(&session, &ArchiveSession::categoriesChanged, &session, [&news] { news << "categories"; });

    s.open();
    if (s.w->SyncDir == 1)
        QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    ASSERT_EQ(s.w->SyncDir, 2);
    s.run();
    ASSERT_EQ(s.w->SyncDir, 3) << s.w->SyncLastError;
    ASSERT_TRUE(waitForList(s.m));
    news.sort();
    EXPECT_EQ(news, (QStringList{"categories", "folders", "records", "tags"}));

    EXPECT_EQ(s.m.controls().BVListItems->ListCount(), 3);
    EXPECT_EQ(ListControls::shownSums(s.m), ListTotals::infoLines({{"EUR", 37.5}}));
    EXPECT_TRUE(s.m.controls().BVListItems->dicIcon().contains("AV")) << "the new folder's records have its picture";
    NavList *nav = &NavControls::navList(s.m);
    const int folder = nav->findRow(NavRows::CellCode, "AV");
    ASSERT_GE(folder, 0);
    EXPECT_EQ(nav->cell(folder, NavRows::CellCaption), "Assurances vie");
    for (const auto &[branch, row] : {std::pair{"TAG", "neu"}, std::pair{"CAT", "Neuve"}}) {
        const int top = nav->findRow(NavRows::CellCode, branch);
        nav->setExpanded(top, true);
        ASSERT_TRUE(waitForList(s.m)) << branch;
        const int sub = nav->findRow(NavRows::CellCaption, row);
        ASSERT_GE(sub, 0) << branch;
        EXPECT_EQ(nav->parentRow(sub), top) << branch;
    }

    // A run into the partner leaves the open archive as it was: no news.
    news.clear();
    s.local.record(4, "Local");
    s.open();
    if (s.w->SyncDir == 2)
        QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    ASSERT_EQ(s.w->SyncDir, 1);
    s.run();
    ASSERT_EQ(s.w->SyncDir, 3) << s.w->SyncLastError;
    EXPECT_TRUE(news.isEmpty());
}

TEST(WinSync, EscapePressesCancelOnlyWhileItIsShown)
{
    Windowed s;
    s.partner.setStamp(3800000000);
    s.open();
    ASSERT_EQ(s.w->SyncDir, 0);
    s.w->show();
    QTest::keyClick(s.w, Qt::Key_Escape);
    EXPECT_TRUE(s.w->isVisible());
    s.w->close();
    EXPECT_FALSE(s.w->isVisible());

    s.partner.setStamp(3700000000);
    s.open();
    ASSERT_EQ(s.w->SyncDir, 1);
    s.w->show();
    QTest::keyClick(s.w, Qt::Key_Escape);
    EXPECT_FALSE(s.w->isVisible());
}

TEST(WinSync, WhileARunGoesOnTheWindowTakesNoCloseKeyOrClick)
{
    Windowed s;
    s.local.record(3, "Nouveau");
    s.open();
    ASSERT_EQ(s.w->SyncDir, 1);
    s.w->show();
    // The partner held locked keeps the run waiting until it is let go.
    sqlite3 *lock = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(s.partner.path).constData(), &lock), SQLITE_OK);
    sqlite3_busy_timeout(lock, 10000);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    s.w->ButtonSync->click();
    ASSERT_TRUE(s.w->SyncRunning());
    EXPECT_FALSE(s.w->ProgressSync->isHidden());
    EXPECT_EQ(s.w->ProgressSync->maximum(), (3 + 1) * 2); // the open archive's records and pages, doubled
    s.w->close();
    QTest::keyClick(s.w, Qt::Key_Escape);
    QTest::mouseClick(s.w->ButtonCancel, Qt::LeftButton);
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    QTest::mouseClick(s.w->CheckSyncDel, Qt::LeftButton);
    EXPECT_TRUE(s.w->isVisible());
    EXPECT_EQ(s.w->SyncDir, 1);
    EXPECT_TRUE(s.w->CheckSyncDel->isChecked());
    ASSERT_EQ(sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(lock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.w->SyncRunning(); }, 60000));
    EXPECT_EQ(s.w->SyncDir, 3) << s.w->SyncLastError;
}

TEST(WinSync, LayoutAtBuild)
{
    Windowed s;
    s.w = new WinSync(s.sync);
    EXPECT_EQ(s.w->size(), QSize(960, 470));
    EXPECT_EQ(s.w->windowTitle(), Languages::text(WinSync::Cons_Sync));
    EXPECT_EQ(s.w->ButtonSync->text(), Languages::text(WinSync::Cons_Sync));
    EXPECT_TRUE(s.w->CheckSyncDel->isChecked());
    EXPECT_TRUE(s.w->ProgressSync->isHidden());
    EXPECT_EQ(s.w->LabelDBPath->text(), "Path");
    EXPECT_EQ(s.w->LabelTotalItems->text(), Languages::text(Languages::Cons_TotalItems));
    // Positions are window coordinates, also inside the group boxes.
    EXPECT_EQ(QRect(s.w->LabelDBVersion2->mapTo(s.w, QPoint()), s.w->LabelDBVersion2->size()), QRect(649, 44, 190, 20));
    EXPECT_EQ(QRect(s.w->LabelDBPath->mapTo(s.w, QPoint()), s.w->LabelDBPath->size()), QRect(186, 174, 273, 80));
    EXPECT_EQ(s.w->CanvasSync->geometry(), QRect(416, 220, 128, 128));
    EXPECT_EQ(s.w->ProgressSync->geometry(), QRect(300, 395, 360, 20));
    EXPECT_EQ(WinSync::placement(QRect(100, 50, 1201, 800), QSize(960, 470)), QPoint(220, 215));
}

// The File menu's command, with the file dialog answered by script.
struct Command : WholeWindow
{
    QVector<Dialogs::Request> asked;
    QStringList answer;
    MessageLog messages;
    int beeps = 0;

    Command()
    {
        Dialogs::setScript([this](const Dialogs::Request &r) {
            asked.append(r);
            return answer;
        });
        Beep::setHook([this] { ++beeps; });
    }
    ~Command()
    {
        Dialogs::setScript({});
        Beep::setHook({});
    }
    // The partner's check holds the user's input under its progress panel
    // over the window, from the command until the check's answer.
    bool checkHoldsTheWindow()
    {
        for (QDialog *panel : m.widget().findChildren<QDialog *>())
            if (dynamic_cast<RunProgress *>(panel))
                return true;
        return false;
    }
    // The command, until the partner's check has answered and what follows
    // it (a message, the window) has ended.
    bool sync()
    {
        m.sync().SubDBSync();
        return QTest::qWaitFor([this] { return !checkHoldsTheWindow(); }, 10000);
    }
};

TEST(SubDBSync, RefusesWithoutOpeningTheWindow)
{
    Command c;
    QFile text(c.dir.filePath("notes.kartovexdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    // Any window that opens would be closed at once, and counted.
    int windows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&windows] {
        if (auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget())) {
            ++windows;
            w->ButtonCancel->click();
        }
    });
    closer.start(2);

    std::optional<HeldMerge> merge(std::in_place, c.m);
    c.m.sync().SubDBSync();
    EXPECT_EQ(c.beeps, 1);
    EXPECT_TRUE(c.asked.isEmpty());
    merge.reset();

    const struct
    {
        QString pick;
        QString message; // empty: none
    } cases[] = {
        {QString(), QString()},
        {c.dir.path(), QString()},
        {c.local.path, QString::fromUtf8("Le fichier choisi est la base de données ouverte elle-même : une base de "
                                         "données ne peut pas être synchronisée avec elle-même. Choisissez une "
                                         "autre base de données.\r")
                           + QDir::toNativeSeparators(c.local.path)},
        {text.fileName(), Languages::text(Languages::Cons_RestoreError1)},
    };
    for (const auto &k : cases) {
        c.messages.shown.clear();
        c.answer = k.pick.isEmpty() ? QStringList() : QStringList{k.pick};
        EXPECT_TRUE(c.sync());
        EXPECT_EQ(c.messages.shown.size(), k.message.isEmpty() ? 0 : 1) << k.pick;
        if (!c.messages.shown.isEmpty()) {
            EXPECT_EQ(c.messages.shown[0].title, Languages::text(Languages::Cons_Sync));
            EXPECT_EQ(c.messages.shown[0].text, k.message);
        }
        QApplication::processEvents();
        EXPECT_EQ(windows, 0) << k.pick;
        EXPECT_TRUE(c.m.settings().DBSyncPath.isEmpty());
    }
}

// The partner's pages are checked off the window's thread; a damaged one is
// refused with the check's message once it answered. Meanwhile the command
// is refused, and an answer that comes once the opening ended is dropped.
TEST(SubDBSync, ThePartnersPagesAreCheckedOffTheWindowsThread)
{
    Command c;
    const TestSql::StatementCount checks(QStringLiteral("quick_check"));
    const QString damaged = c.dir.filePath("Damaged.kartovexdb");
    QVector<ArchiveRecord> records(200);
    for (int i = 0; i < records.size(); ++i)
        records[i].name = QStringLiteral("Garage %1 ").arg(i) + QString(300, u'x');
    ASSERT_TRUE(ArchiveBuilder().records(records).write(damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 third = file.size() / 3;
        ASSERT_TRUE(file.seek(third));
        ASSERT_EQ(file.write(QByteArray(int(third), '\0')), third);
    }
    int windows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&windows] {
        if (auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget())) {
            ++windows;
            w->ButtonCancel->click();
        }
    });
    closer.start(2);

    c.answer = {damaged};
    ASSERT_TRUE(c.sync());
    TestSql::setStatementObserver({});
    ASSERT_EQ(c.messages.shown.size(), 1);
    EXPECT_EQ(c.messages.shown[0].title, "Open Database error:");
    EXPECT_EQ(c.messages.shown[0].text, ArchiveCheck::damagedText("Damaged.kartovexdb", QuickCheck::run(damaged)));
    EXPECT_GT(checks.all(), 0);
    EXPECT_EQ(checks.onWindow(), 0) << "the partner's pages were checked on the window's thread";
    EXPECT_EQ(windows, 0);

    c.messages.shown.clear();
    c.answer = {c.partner.path};
    c.m.sync().SubDBSync();
    ASSERT_TRUE(c.checkHoldsTheWindow());
    c.m.sync().SubDBSync();
    EXPECT_EQ(c.beeps, 1) << "a second command waits for no check";
    c.m.session().close();
    EXPECT_TRUE(QTest::qWaitFor([&c] { return !c.checkHoldsTheWindow(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(windows, 0) << "the answer for a closed archive opened the window";
    EXPECT_TRUE(c.messages.shown.isEmpty());
}

TEST(SubDBSync, RunsTheChosenFileAndRemembersItsFolder)
{
    const auto shownAndCounted = [] {
        auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget());
        return w && !w->countsPending();
    };
    Command c;
    c.local.record(3, "Nouveau");
    c.partner.record(9, "Ancien");
    c.answer = {c.partner.path};
    bool ran = false;
    TestWait::when(qApp, shownAndCounted, [&] {
        auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget());
        EXPECT_EQ(w->SyncDir, 1);
        w->ButtonSync->click();
        ran = QTest::qWaitFor([w] { return !w->SyncRunning(); }, 60000) && w->SyncDir == 3;
        w->ButtonSync->click(); // "OK" closes it
    });
    ASSERT_TRUE(c.sync());
    EXPECT_TRUE(ran);
    EXPECT_EQ(tablesOf(c.partner.path), tablesOf(c.local.path));
    EXPECT_EQ(c.m.settings().DBSyncPath, QDir::toNativeSeparators(c.dir.path()));
    ASSERT_EQ(c.asked.size(), 1);
    EXPECT_EQ(c.asked[0].caption, Languages::text(Languages::Cons_Sync));
    EXPECT_EQ(c.asked[0].directory, "BrovikKartovexDB");
    EXPECT_TRUE(c.asked[0].filter.contains("*.kartovexdb"));

    // The next dialog starts in that folder; the window is built anew, in state 0 now.
    TestWait::when(qApp, shownAndCounted, [&] {
        auto *w = qobject_cast<WinSync *>(QApplication::activeModalWidget());
        EXPECT_EQ(w->SyncDir, 0);
        EXPECT_TRUE(w->CheckSyncDel->isChecked());
        QTest::keyClick(w, Qt::Key_Return);
    });
    ASSERT_TRUE(c.sync());
    ASSERT_EQ(c.asked.size(), 2);
    EXPECT_EQ(c.asked[1].directory, QDir(c.m.settings().DBSyncPath).filePath("BrovikKartovexDB"));
}

// Pictures of the window in states 1 to 4, written where KARTOVEX_SHOTS
// names a folder.
TEST(WinSync, Pictures)
{
    Windowed s;
    s.local.record(3, "Nouveau");
    s.open();
    const QString folder = qEnvironmentVariable("KARTOVEX_SHOTS");
    const auto shot = [&](const QString &name) {
        const QImage image = s.w->grab().toImage();
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath("winsync-" + name + ".png"));
        return image;
    };
    const QImage state1 = shot("1");
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    const QImage state2 = shot("2");
    EXPECT_NE(state1, state2);
    QTest::mouseClick(s.w->CanvasSync, Qt::LeftButton, {}, QPoint(64, 64));
    s.run();
    shot("3");
    s.partner.exec("DROP TABLE Scan");
    s.w->SyncDir = 1;
    s.refresh();
    s.run();
    ASSERT_EQ(s.w->SyncDir, 4);
    shot("4");
}

} // namespace
