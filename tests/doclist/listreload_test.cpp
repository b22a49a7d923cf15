#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "archive/archivesession.h"
#include "common/temparchive.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "common/testwindow.h"
#include "search/bvsearchfield.h"
#include "doclist/doclistcontroller.h"
#include "kit/windowcontrols.h"

namespace {

// A main window on an archive of `perName` records named "alpha n" and as
// many named "beta n": enough rows that the list query runs through many
// checks of its connection, where the tests hold it.
struct ReloadMain
{
    TempArchive a;
    TestWindow m;

    explicit ReloadMain(int perName = 300)
    {
        QVector<ArchiveRecord> records;
        for (int i = 0; i < perName; ++i) {
            for (const char *name : {"alpha", "beta"}) {
                ArchiveRecord r;
                r.name = QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i);
                records << r;
            }
        }
        a.add(records);
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        m.docList().SubConnectDocList();
    }
    ~ReloadMain() { TestSql::setProgressObserver({}); }

    // Reloads the list; what it shows at the first page shown from then on
    // joins `companies`.
    void reload()
    {
        m.docList().SubReadItem();
        m.docList().afterListShown([this] { companies.append(listedCompanies()); });
    }

    // The distinct first words of the listed companies ("alpha", "beta").
    QStringList listedCompanies()
    {
        QStringList words;
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r) {
            const QString word = m.controls().BVListItems->Cell(r, DocRow::CellCompany).section(' ', 0, 0);
            if (!words.contains(word))
                words << word;
        }
        return words;
    }
    bool lists(const QString &name)
    {
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            if (m.controls().BVListItems->Cell(r, DocRow::CellCompany) == name)
                return true;
        return false;
    }

    // What the list showed at the first page shown after each reload, in order.
    QVector<QStringList> companies;
};

// Holds the worker's statement at its first check until `release` holds
// (or ten seconds passed); `entered` tells the test that it is held.
void holdFirstCheck(std::atomic<bool> &entered, std::function<bool()> release)
{
    auto first = std::make_shared<std::atomic<bool>>(true);
    TestSql::setProgressObserver([first, &entered, release] {
        if (!first->exchange(false))
            return;
        entered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

} // namespace

TEST(ListReload, ANewerReloadStopsTheRunningOneWhoseRowsAreNeverShown)
{
    ReloadMain d;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    holdFirstCheck(entered, [&] { return released.load(); });

    d.m.controls().BVSearchField1->Text("alpha");
    d.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
    // The window answers while the query runs.
    EXPECT_TRUE(d.m.docList().listWorkPending());
    d.m.controls().BVSearchField1->Text("beta");
    d.reload();
    released = true;

    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(d.companies.size(), 2);
    for (const QStringList &shown : std::as_const(d.companies))
        EXPECT_EQ(shown, QStringList({"beta"})) << "only the newest reload reached the list";
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 300);
    EXPECT_EQ(d.m.docList().listState().SearchIDs.size(), 300);
}

TEST(ListReload, ABurstOfReloadsShowsOnlyTheLastText)
{
    ReloadMain d(50);
    for (const char *text : {"a", "al", "alp", "b", "be", "bet", "beta 4"})
    {
        d.m.controls().BVSearchField1->Text(text);
        d.reload();
    }
    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(d.companies.size(), 7);
    for (const QStringList &shown : std::as_const(d.companies))
        EXPECT_EQ(shown, QStringList({"beta"})) << "no earlier text reached the list";
    // "beta 4" and "beta 40" to "beta 49".
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 11);
}

TEST(ListReload, ASaveDuringAReloadCommitsAndTheReloadShowsTheSavedRecord)
{
    ReloadMain d;
    std::atomic<bool> entered{false};
    // The reload's statement holds its read lock until the save waits for it.
    holdFirstCheck(entered, [] { return TestSql::writersWaiting(); });

    d.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
    ASSERT_TRUE(TestSql::insert(d.m.session().connection(), "Item", {{"Typ", QString("IN")}, {"Name", QString("gamma saved")},
                                                  {"Search", QString("gamma saved")}, {"ToDel", false}}));
    EXPECT_TRUE(TestSql::commit(d.m.session().connection())) << qPrintable(TestSql::error(d.m.session().connection()));

    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(d.companies.size(), 1);
    EXPECT_TRUE(d.lists("gamma saved")) << "the reload ran again after the save";
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 601);
}

TEST(ListReload, TheOldRowsStayUntilTheNewFirstPageComes)
{
    ReloadMain d;
    d.reload();
    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(d.m.controls().BVListItems->ListCount(), 600);

    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    holdFirstCheck(entered, [&] { return released.load(); });
    d.m.controls().BVSearchField1->Text("beta");
    d.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 600);
    released = true;
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 300);
}

TEST(ListReload, TheRowsOfALongListAreReleasedOnceTheNextReloadIsIn)
{
    // Long enough that emptying the list frees its rows on another thread.
    ReloadMain d(2600);
    const auto complete = [&d] {
        return waitForList(d.m) && QTest::qWaitFor([&d] { return !d.m.controls().TimerUpdateSearch->isActive(); }, 10000);
    };
    d.reload();
    ASSERT_TRUE(complete());
    ASSERT_EQ(d.m.controls().BVListItems->ListCount(), 5200);
    // Shares its text with the first row's cell for as long as that row lives.
    QString held = d.m.controls().BVListItems->Cell(0, DocRow::CellCompany);
    ASSERT_FALSE(held.isDetached());

    d.reload();
    ASSERT_TRUE(complete());
    ASSERT_EQ(d.m.controls().BVListItems->ListCount(), 5200);
    EXPECT_TRUE(QTest::qWaitFor([&held] { return held.isDetached(); }, 10000));
}

TEST(ListReload, AnArchiveClosedMeanwhileGetsNoRows)
{
    ReloadMain d;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    holdFirstCheck(entered, [&] { return released.load(); });
    d.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
    TestSql::close(d.m.session().connection());
    TestSql::setFile(d.m.session().connection(), QString());
    released = true;
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 0);
    EXPECT_TRUE(d.companies.isEmpty());
}
