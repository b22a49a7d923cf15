#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "archive/archivesession.h"
#include "common/temparchive.h"
#include "common/heldreads.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "common/testwindow.h"
#include "search/bvsearchfield.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"

namespace {

// A main window on an archive of `perName` records named "alpha n" and as
// many named "beta n": enough rows that the list query reads many pages,
// where the tests hold it.
struct ReloadMain
{
    // First: the window's connections read through it, and go before it.
    // It holds the reads of the list's queries of the records (not the
    // short look at the range of their IDs).
    HeldReads reads{QStringLiteral(" FROM Item where ")};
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

// From now on, holds the first statement of the list to read the records,
// amid its reads, until `release` holds (or ten seconds passed).
void holdFirstRead(ReloadMain &d, std::function<bool()> release) { d.reads.hold(true, std::move(release)); }
// Waits until that statement is held; false when none came.
bool held(ReloadMain &d)
{
    return QTest::qWaitFor([&d] { return d.reads.reached() > 0; }, 10000);
}

} // namespace

TEST(ListReload, ANewerReloadStopsTheRunningOneWhoseRowsAreNeverShown)
{
    ReloadMain d;
    std::atomic<bool> released{false};
    holdFirstRead(d, [&] { return released.load(); });

    d.m.controls().BVSearchField1->Text("alpha");
    d.reload();
    ASSERT_TRUE(held(d));
    // The window answers while the query runs.
    EXPECT_GT(Worker::unsettled(), 0);
    d.m.controls().BVSearchField1->Text("beta");
    d.reload();
    released = true;

    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(d.companies.size(), 2);
    for (const QStringList &shown : std::as_const(d.companies))
        EXPECT_EQ(shown, QStringList({"beta"})) << "only the newest reload reached the list";
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 300);
    EXPECT_FALSE(d.m.docList().rowsComing()) << "no more rows than those listed";
    EXPECT_TRUE(d.m.controls().LabelInfo->text().contains(Languages::totalsCaption(0, 300))) << d.m.controls().LabelInfo->text().toStdString();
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
    // The reload's statement holds its read lock until the save waits for it.
    holdFirstRead(d, [] { return TestSql::writersWaiting(); });

    d.reload();
    ASSERT_TRUE(held(d));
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

    std::atomic<bool> released{false};
    holdFirstRead(d, [&] { return released.load(); });
    d.m.controls().BVSearchField1->Text("beta");
    d.reload();
    ASSERT_TRUE(held(d));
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
    std::atomic<bool> released{false};
    holdFirstRead(d, [&] { return released.load(); });
    d.reload();
    ASSERT_TRUE(held(d));
    TestSql::close(d.m.session().connection());
    TestSql::setFile(d.m.session().connection(), QString());
    released = true;
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 0);
    EXPECT_TRUE(d.companies.isEmpty());
}
