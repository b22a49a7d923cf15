#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/archivesession.h"
#include "common/testclock.h"
#include "common/windowstate.h"
#include "common/faultydisk.h"
#include "common/temparchive.h"
#include "common/listwait.h"
#include "common/testbytes.h"
#include "common/listcontrols.h"
#include "common/testsql.h"
#include "mainwindow/pagechange.h"
#include "doclist/bvlistbox.h"
#include "doclist/bvlistbox_test_support.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "doclist/labels.h"
#include "doclist/listkeys.h"
#include "doclist/listquery.h"
#include "doclist/listtotals.h"
#include "editor/bveditlabel.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/retinacanvas.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include "common/writewords.h"
#include "common/messagelog.h"
#include <QMainWindow>
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "search/bvsearchfield.h"
#include "viewer/bvpreview.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

namespace {

using namespace ListControls;

// A main window on a fixture archive, its list wired, no navigation row
// marked (all data), IN and RE counting in totals.
struct DocMain
{
    TempArchive a;
    TestWindow m;

    DocMain()
    {
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        useFolders(m, ArchiveSchema::builtInFolders());
        m.docList().setDefaultCurrency("EUR");
        m.docList().SubConnectDocList();
        // The tests drive the batch loader's ticks themselves, also while
        // they wait for a reload.
        m.controls().TimerUpdateSearch->setInterval(24 * 3600 * 1000);
    }

    int rowOf(qint64 id)
    {
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            if (m.controls().BVListItems->Cell(r, DocRow::CellID) == QString::number(id))
                return int(r);
        return -1;
    }
    QStringList selectedIDs()
    {
        QStringList ids;
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            if (m.controls().BVListItems->Selected(r))
                ids << m.controls().BVListItems->Cell(r, DocRow::CellID);
        ids.sort();
        return ids;
    }
    // Ticks of the batch loader until it switches itself off.
    int loadAll()
    {
        int ticks = 0;
        waitForList(m); // the first page
        while (m.controls().TimerUpdateSearch->isActive() && ticks < 1000) {
            waitForList(m); // the next batch, read ahead
            tick(m);
            ++ticks;
        }
        return ticks;
    }
};

TEST(DocListMain, BatchesLoadEveryRecordOnceWithTotalsOfCountedFolders)
{
    for (const int count : {1250, 1251, 2750, 3000, 4500}) {
        DocMain d;
        double expected = 0;
        QVector<ArchiveRecord> records;
        for (int i = 0; i < count; ++i) {
            ArchiveRecord r;
            r.name = QString::number(i % 7); // many equal sort keys
            r.typ = i % 3 == 0 ? "WA" : "IN";
            r.amount = i % 3 == 0 ? 100.0 : 1.5;
            if (r.typ == "IN")
                expected += r.amount;
            records << r;
        }
        d.a.add(records);
        clickHeading(d.m, 1, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.m.controls().BVListItems->ListCount() > 0; }, 10000));
        EXPECT_EQ(d.m.controls().BVListItems->ListCount(), std::min(count, 1250)) << count;
        EXPECT_TRUE(d.m.controls().TimerUpdateSearch->isActive());
        QStringList firstPage;
        for (qint64 r = 0; r < d.m.controls().BVListItems->ListCount(); ++r)
            firstPage << d.m.controls().BVListItems->Cell(r, DocRow::CellID);

        d.m.controls().BVListItems->setNewWidth(false);
        d.loadAll();
        EXPECT_FALSE(d.m.controls().TimerUpdateSearch->isActive());
        EXPECT_FALSE(d.m.docList().rowsComing());
        EXPECT_TRUE(d.m.controls().BVListItems->NewWidth()) << "the widths follow the whole list";

        QSet<QString> ids;
        QString previous;
        for (qint64 r = 0; r < d.m.controls().BVListItems->ListCount(); ++r) {
            ids.insert(d.m.controls().BVListItems->Cell(r, DocRow::CellID));
            EXPECT_LE(previous, d.m.controls().BVListItems->Cell(r, DocRow::CellCompany)) << "row " << r;
            previous = d.m.controls().BVListItems->Cell(r, DocRow::CellCompany);
        }
        EXPECT_EQ(ids.size(), count) << "every record exactly once";
        EXPECT_EQ(d.m.controls().BVListItems->ListCount(), count);
        // The batches went on after the first page's 1250 rows, which stayed.
        QStringList kept;
        for (qint64 r = 0; r < firstPage.size(); ++r)
            kept << d.m.controls().BVListItems->Cell(r, DocRow::CellID);
        EXPECT_EQ(kept, firstPage) << count;
        EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", expected}})) << count;
    }
}

TEST(DocListMain, SearchFieldTextFiltersAndHostileTextHarmsNothing)
{
    DocMain d;
    for (const char *name : {"Garage Müller", "Pharmacie", "O'Neil"}) {
        ArchiveRecord r;
        r.name = name;
        d.a.add(r);
    }
    struct Case
    {
        QString text;
        qint64 rows;
    };
    const Case cases[] = {{"", 3}, {"MUELLER", 1}, {"o'neil", 1}, {"'; DROP TABLE Item; --", 0}, {"%", 3}};
    for (const Case &c : cases) {
        d.m.controls().BVSearchField1->Text(c.text);
        d.m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(d.m));
        d.loadAll();
        EXPECT_EQ(d.m.controls().BVListItems->ListCount(), c.rows) << c.text;
    }
    auto rs = TestSql::select(d.a.db, "SELECT count(*) FROM Item");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->integer(0), 3);

    // A printable key in the list goes to the search field.
    d.m.controls().BVSearchField1->Text("");
    EXPECT_TRUE(keyInList(d.m, Qt::Key_G, "g"));
    EXPECT_EQ(d.m.controls().BVSearchField1->Text(), "g");
}

TEST(DocListMain, LoneRowIsSelectedWhenTheLoadEnds)
{
    DocMain d;
    ArchiveRecord r;
    r.name = "Seul";
    d.a.add(r);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListIndex(), -1);
    d.loadAll();
    EXPECT_EQ(d.m.controls().BVListItems->ListIndex(), 0);
}

TEST(DocListMain, SelectionIsKeptAcrossReloadsInAnotherOrder)
{
    DocMain d;
    QVector<qint64> ids;
    for (int i = 0; i < 10; ++i) {
        ArchiveRecord r;
        r.name = QString(QChar('a' + i));
        r.amount = i;
        ids << d.a.add(r);
    }
    clickHeading(d.m, 1, false);
    ASSERT_TRUE(waitForList(d.m));
    d.loadAll();

    // One current row: only it comes back.
    d.m.controls().BVListItems->setListIndex(d.rowOf(ids[3]));
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListIndex(), d.rowOf(ids[3]));
    EXPECT_EQ(d.m.controls().BVListItems->SelCount(), 1);

    // Several: all come back, also when the order is reversed and the
    // previous current row now comes after the others.
    d.m.controls().BVListItems->setListIndex(d.rowOf(ids[2]));
    d.m.controls().BVListItems->setSelected(d.rowOf(ids[5]), true);
    d.m.controls().BVListItems->setSelected(d.rowOf(ids[7]), true);
    const QStringList before = d.selectedIDs();
    clickHeading(d.m, 1, true);
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->Cell(0, DocRow::CellCompany), "j");
    EXPECT_EQ(d.selectedIDs(), before);

    // A previously current record that no longer matches: no current row.
    TestSql::exec(d.a.db, "UPDATE Item SET ToDel=1");
    TestSql::commit(d.a.db);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 0);
    EXPECT_EQ(d.m.controls().BVListItems->ListIndex(), -1);
    EXPECT_FALSE(d.m.controls().ButtonEdit->isEnabled());
}

// The record buttons follow the selection, also when a reload takes it away.
TEST(DocListMain, RecordButtonsFollowTheSelectionAfterDeletesAndEmptySearches)
{
    DocMain d;
    QVector<qint64> ids;
    for (const char *name : {"Alpha", "Beta", "Gamma", "Delta"}) {
        ArchiveRecord r;
        r.name = name;
        r.pages = {jpegPage()};
        ids << d.a.add(r);
    }
    d.m.docList().SubReadItem();
    d.loadAll();
    struct State
    {
        bool viewDoc, edit, del, print, share;
        bool operator==(const State &) const = default;
    };
    const auto state = [&] {
        return State{d.m.controls().ButtonViewDoc->isEnabled(), d.m.controls().ButtonEdit->isEnabled(), d.m.controls().ButtonDelete->isEnabled(),
                     d.m.controls().ButtonPrint->isEnabled(), d.m.controls().ButtonShare->isEnabled()};
    };
    const State none{false, false, false, false, false};
    const State one{true, true, true, true, true};
    const State two{false, false, true, true, true};
    const QString noPage = QStringLiteral("Document 0/0");

    d.m.controls().BVListItems->setListIndex(d.rowOf(ids[0]));
    EXPECT_EQ(state(), one);
    ASSERT_TRUE(waitForPreview(d.m));
    EXPECT_EQ(d.m.controls().TextPage->text(), "Document 1/1");
    d.m.controls().BVListItems->setSelected(d.rowOf(ids[1]), true);
    selectionChanged(d.m);
    EXPECT_EQ(state(), two);

    // The two selected records go to the trash: the rest shows, none selected.
    {
        MessageLog yes;
        d.m.navigation().ButtonDelete_Action();
    }
    d.loadAll();
    ASSERT_EQ(d.m.controls().BVListItems->ListCount(), 2);
    EXPECT_EQ(d.m.controls().BVListItems->SelCount(), 0);
    EXPECT_EQ(state(), none);
    EXPECT_EQ(d.m.controls().TextPage->text(), noPage);

    d.m.controls().BVListItems->setListIndex(0);
    EXPECT_EQ(state(), one);
    // A search that finds nothing: nothing to act on, and the pencil opens no form.
    d.m.controls().BVSearchField1->Text("nothing matches this");
    d.m.docList().SubReadItem();
    d.loadAll();
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 0);
    EXPECT_EQ(state(), none);
    EXPECT_EQ(d.m.controls().TextPage->text(), noPage);
    d.emit m.controls().ButtonEdit->Action();
    EXPECT_EQ(d.m.controls().MainPage->Value(), 0);
}

TEST(DocListMain, SelectionSumsAddTheStoredAmounts)
{
    DocMain d;
    ArchiveRecord r;
    r.currency = "CHF";
    r.amount = 1234.567;
    const qint64 first = d.a.add(r);
    // Shown as 0,01: a sum of the rows' texts would show 1 234,58.
    r.amount = 0.006;
    const qint64 second = d.a.add(r);
    r.currency = "USD";
    r.amount = 7;
    r.typ = "WA"; // a folder without totals counts once selected
    const qint64 third = d.a.add(r);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));

    d.m.controls().BVListItems->setListIndex(d.rowOf(first));
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"CHF", 1234.567}}));
    d.m.controls().BVListItems->setSelected(d.rowOf(second), true);
    d.m.controls().BVListItems->setSelected(d.rowOf(third), true);
    selectionChanged(d.m);
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"CHF", 1234.573}, {"USD", 7}}));
    EXPECT_TRUE(d.m.controls().ButtonDelete->isEnabled());
    EXPECT_FALSE(d.m.controls().ButtonEdit->isEnabled());
    d.m.docList().clearSelection();
    selectionChanged(d.m);
    ASSERT_EQ(d.m.controls().BVListItems->SelCount(), 0);
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"CHF", 1234.573}})) << "the list's total";
}

// A saved record's row rewritten in place takes its new amount into the
// list's total and into the sums of the rows selected then, the other rows
// keeping theirs.
TEST(DocListMain, SavedRowInPlaceCarriesItsNewAmountIntoTheSums)
{
    DocMain d;
    QVector<qint64> ids;
    for (const double amount : {10.0, 20.0, 40.0}) {
        ArchiveRecord r;
        r.amount = amount;
        ids.append(d.a.add(r));
    }
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    ASSERT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 70.0}}));
    const qint64 middle = ids.at(1);
    const int row = d.rowOf(middle);
    ASSERT_NE(row, -1);
    d.m.controls().BVListItems->setListIndex(row);

    ASSERT_TRUE(TestSql::exec(d.a.db, "UPDATE Item SET Amount=25 WHERE ID=?", {middle}));
    ASSERT_TRUE(TestSql::commit(d.a.db));
    d.m.session().announce(ArchiveSession::Records, {middle});
    ASSERT_EQ(d.rowOf(middle), row); // rewritten where it was, not reloaded
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 25.0}}));
    d.m.docList().clearSelection();
    selectionChanged(d.m);
    ASSERT_EQ(d.m.controls().BVListItems->SelCount(), 0);
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 75.0}})) << "the list's total";

    for (qint64 r = 0; r < d.m.controls().BVListItems->ListCount(); ++r)
        d.m.controls().BVListItems->setSelected(r, true);
    selectionChanged(d.m);
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 75.0}}));
}

// The count and the totals of the status line, as the list's selection
// says they should read with the sums `listed` and `selected`.
QString selectionLine(TestWindow &m, const QMap<QString, double> &listed, const QMap<QString, double> &selected)
{
    return ListTotals::line(m.controls().BVListItems->SelCount(), m.controls().BVListItems->ListCount(), listed, selected,
                            m.controls().PopupCurrency->itemText(0), std::nullopt)
        .text;
}

TEST(DocListMain, PlainClickInsideAMultipleSelectionLeavesThatRowAndSaysSo)
{
    DocMain d;
    QVector<qint64> ids;
    for (const auto &[name, amount] : {std::pair{"Alpha", 10.0}, {"Beta", 20.0}, {"Gamma", 40.0}}) {
        ArchiveRecord r;
        r.name = name;
        r.amount = amount;
        ids << d.a.add(r);
    }
    clickHeading(d.m, 1, false);
    d.loadAll();
    d.m.widget().show();
    QWidget *canvas = d.m.controls().BVListItems->childAt(10, 100);
    ASSERT_NE(canvas, nullptr);
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(canvas, Qt::LeftButton, mods, QPoint(10, 20 * row + 5));
    };
    click(0, {});
    click(1, Qt::ControlModifier);
    click(2, Qt::ShiftModifier);
    ASSERT_EQ(d.m.controls().BVListItems->SelCount(), 3);
    EXPECT_FALSE(d.m.controls().ButtonEdit->isEnabled());

    click(1, {});
    EXPECT_EQ(d.selectedIDs(), QStringList{QString::number(ids[1])});
    EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 20.0}}));
    EXPECT_EQ(d.m.controls().LabelInfo->text(), selectionLine(d.m, {{"EUR", 70.0}}, {{"EUR", 20.0}}));
    EXPECT_TRUE(d.m.controls().LabelInfo->text().contains(Languages::totalsCaption(1, 1))) << d.m.controls().LabelInfo->text();
    EXPECT_TRUE(d.m.controls().ButtonEdit->isEnabled());
    ASSERT_TRUE(waitForPreview(d.m));
    EXPECT_EQ(d.m.controls().BVPreview1->myTitle, "Beta");
}

// Every row of two currencies selected, then the list reloads (a search
// letter that keeps every row, a navigation click): the rows come back
// selected, and the sums, the line and its currency icon with them, also
// for rows that arrive with a later batch.
TEST(DocListMain, ReloadKeepsTheSumsOfASelectionInTwoCurrencies)
{
    for (const int count : {4, 1400}) {
        DocMain d;
        QVector<ArchiveRecord> records;
        QMap<QString, double> sums;
        for (int i = 0; i < count; ++i) {
            ArchiveRecord r;
            r.name = QStringLiteral("Garage %1").arg(i);
            r.currency = i % 2 ? "USD" : "EUR";
            r.amount = 0.25 + i;
            sums[r.currency] += r.amount;
            records << r;
        }
        d.a.add(records);
        d.m.docList().SubReadItem();
        d.loadAll();
        d.m.controls().BVListItems->model().keyDown("a", false, true);
        ASSERT_EQ(shownSums(d.m), ListTotals::infoLines(sums)) << count;
        const QString before = d.m.controls().LabelInfo->text();

        d.m.controls().BVSearchField1->Text("garage");
        d.m.docList().SubReadItem();
        d.loadAll();
        ASSERT_EQ(d.m.controls().BVListItems->SelCount(), count);
        EXPECT_EQ(shownSums(d.m), ListTotals::infoLines(sums)) << count;
        EXPECT_EQ(d.m.controls().LabelInfo->text(), before) << count;
        EXPECT_FALSE(d.m.controls().PopupCurrencyInfo->isHidden()) << count;
        EXPECT_TRUE(d.m.controls().ButtonDelete->isEnabled());
        EXPECT_FALSE(d.m.controls().ButtonEdit->isEnabled());
    }
}

// Holds the first statement that reads the rows of a slice of IDs starting
// with `firstId` (a batch of the list) until released; every other
// statement runs, and one of the slice starting with `nextId` is seen.
// Set before the list's readers connect.
class BatchHold
{
public:
    BatchHold(qint64 firstId, qint64 nextId) : m_state(std::make_shared<State>())
    {
        const QString slice = QStringLiteral("json_each('[%1,").arg(firstId);
        const QString next = QStringLiteral("json_each('[%1,").arg(nextId);
        TestSql::setStatementObserver([state = m_state, slice, next](const QString &sql) {
            if (sql.contains(next))
                state->nextRead = true;
            if (!sql.contains(slice) || state->held.exchange(true))
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!state->released && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~BatchHold()
    {
        release();
        TestSql::setStatementObserver({});
    }
    bool held() const { return m_state->held; }
    // The next slice's read has started.
    bool nextRead() const { return m_state->nextRead; }
    void release() { m_state->released = true; }

private:
    struct State
    {
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
        std::atomic<bool> nextRead{false};
    };
    std::shared_ptr<State> m_state;
};

// The first page and three batches of records named by their number.
struct BatchedMain : DocMain
{
    static constexpr int Count = int(ListQuery::FirstPage + 3 * ListQuery::BatchSize);

    BatchedMain()
    {
        QVector<ArchiveRecord> records(Count);
        for (int i = 0; i < Count; ++i)
            records[i].name = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        a.add(records);
    }
    // The IDs in the order of `sort`, as the list is to hold them.
    QStringList idsBy(const QString &sort)
    {
        QStringList ids;
        const auto rows = TestSql::select(m.session().connection(), QStringLiteral("SELECT ID FROM Item") + sort + ", ID");
        for (; rows && !rows->atEnd(); rows->MoveNext())
            ids << rows->text(0);
        return ids;
    }
    // Reloads the list in the order of a click on the heading `column`, its
    // first batch held by `hold`; the IDs in that order.
    QStringList reloadHoldingFirstBatch(qint64 column, bool descending)
    {
        const QStringList ids = idsBy(ListQuery::headerSort(column, descending));
        hold.emplace(ids.value(int(ListQuery::FirstPage)).toLongLong(),
                     ids.value(int(ListQuery::FirstPage + ListQuery::BatchSize)).toLongLong());
        clickHeading(m, column, descending);
        return ids;
    }
    std::optional<BatchHold> hold;
    QStringList listedIds()
    {
        QStringList ids;
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            ids << m.controls().BVListItems->Cell(r, DocRow::CellID);
        return ids;
    }
};

// While the first batch is still being read, the second one comes on the
// other reader; the list takes them in their order, each row once.
TEST(DocListMain, BatchesReadSideBySideAreListedInTheirOrder)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: one batch reader";
    BatchedMain d;
    const QStringList expected = d.reloadHoldingFirstBatch(1, false);
    ASSERT_EQ(expected.size(), BatchedMain::Count);
    // The second batch's read started, then every job but the held one ended
    // and handed its answer over (over a few turns of the event loop).
    int quiet = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (quiet = d.hold->held() && d.hold->nextRead() && Worker::unsettled() == 1 ? quiet + 1 : 0) >= 4; },
        10000))
        << "the second batch is read while the first is held";
    tick(d.m);
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), ListQuery::FirstPage) << "nothing listed before its turn";
    d.hold->release();
    d.loadAll();
    EXPECT_EQ(d.listedIds(), expected);
}

// A batch of a reload still being read when the next reload starts never
// reaches the new list: that one ends with its own rows, in its order, each once.
TEST(DocListMain, ABatchOfAnOlderReloadNeverReachesTheNewList)
{
    BatchedMain d;
    ASSERT_EQ(d.reloadHoldingFirstBatch(1, false).size(), BatchedMain::Count);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.hold->held(); }, 10000));
    const QString descending = ListQuery::headerSort(1, true);
    clickHeading(d.m, 1, true);
    d.hold->release();
    d.loadAll();
    EXPECT_EQ(d.listedIds(), d.idsBy(descending));
}

// A long fill writes the line as often as a reader can see it change, not
// after every batch; its end always writes it.
TEST(DocListMain, TotalsLineFollowsALongFillAtAReadersPace)
{
    DocMain d;
    // The first page, two ticks' worth of batches and a short last batch.
    const qint64 count = ListQuery::FirstPage + 2 * ListQuery::TickBatches * ListQuery::BatchSize + 250;
    d.a.add(QVector<ArchiveRecord>(count));
    TestClock clock(0);
    qint64 &now = clock.now;
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m)); // the first page, and every batch read behind it
    const QString firstPage = d.m.controls().LabelInfo->text();
    EXPECT_TRUE(firstPage.contains(Languages::totalsCaption(0, ListQuery::FirstPage))) << firstPage;
    const qint64 tick = ListQuery::TickBatches * ListQuery::BatchSize;
    // The batches read meanwhile wait for the loader's ticks.
    ListControls::tick(d.m);
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), ListQuery::FirstPage + tick);
    EXPECT_EQ(d.m.controls().LabelInfo->text(), firstPage) << "written again too soon";
    now += ListTotals::Pace::Period;
    ListControls::tick(d.m);
    EXPECT_TRUE(d.m.controls().LabelInfo->text().contains(Languages::totalsCaption(0, ListQuery::FirstPage + 2 * tick)))
        << d.m.controls().LabelInfo->text();
    EXPECT_TRUE(d.m.controls().TimerUpdateSearch->isActive());
    ListControls::tick(d.m);
    EXPECT_FALSE(d.m.controls().TimerUpdateSearch->isActive());
    EXPECT_TRUE(d.m.controls().LabelInfo->text().contains(Languages::totalsCaption(0, count))) << d.m.controls().LabelInfo->text();
}

// The list's last batches are listed as soon as they are read, however
// long the loader's next tick is away; a longer list waits for its ticks.
TEST(DocListMain, ListEndsAsSoonAsItsLastBatchesAreRead)
{
    for (const qint64 batches : {qint64(1), ListQuery::TickBatches, ListQuery::TickBatches + 1}) {
        DocMain d;
        const qint64 count = ListQuery::FirstPage + batches * ListQuery::BatchSize - 7;
        d.a.add(QVector<ArchiveRecord>(count));
        d.m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(d.m)) << batches;
        if (batches > ListQuery::TickBatches) {
            EXPECT_EQ(d.m.controls().BVListItems->ListCount(), ListQuery::FirstPage) << "listed at the ticks only";
            d.loadAll();
        }
        EXPECT_FALSE(d.m.controls().TimerUpdateSearch->isActive()) << batches;
        EXPECT_FALSE(d.m.docList().rowsComing()) << batches;
        EXPECT_EQ(d.m.controls().BVListItems->ListCount(), count) << batches;
    }
}

// The cursor the pointer shows over `w`: the program's override, else the
// widget's own.
Qt::CursorShape cursorOver(const QWidget *w)
{
    const QCursor *override = QApplication::overrideCursor();
    return override ? override->shape() : w->cursor().shape();
}

// A query that keeps the list waiting shows the wait cursor over the whole
// window, the search field included, until its rows are there.
TEST(DocListMain, ListShowsTheWaitCursorWhileItsQueryTakesLong)
{
    DocMain d;
    d.a.add(QVector<ArchiveRecord>(3));
    // Another program holds the file: the list's query waits for it.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(d.a.path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    d.m.docList().SubReadItem();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cursorOver(d.m.controls().BVListItems) == Qt::WaitCursor; }, 4000));
    EXPECT_EQ(cursorOver(d.m.controls().BVSearchField1), Qt::WaitCursor);
    EXPECT_EQ(cursorOver(&d.m.widget()), Qt::WaitCursor);
    // A second reload while the first waits stacks no second cursor.
    d.m.docList().SubReadItem();
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->ListCount(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(cursorOver(d.m.controls().BVSearchField1), Qt::WaitCursor);
}

// An amount stored as no finite number counts as no amount: the list's
// total, the totals line, the selection's sums and the row's amount (what
// an export writes) are those of the record without one, and the other
// records keep their share.
TEST(DocListMain, AnAmountThatIsNoFiniteNumberCountsAsNone)
{
    DocMain d;
    ArchiveRecord r;
    r.amount = 12;
    d.a.add(r);
    r.amount = -5;
    d.a.add(r);
    r.amount = 0;
    const qint64 odd = d.a.add(r);
    const struct
    {
        const char *stored; // an SQL literal
    } cases[] = {{"NULL"}, {"'NaN'"}, {"'nan'"}, {"'inf'"}, {"'-Infinity'"}, {"1e999"}, {"-1e999"}, {"'abc'"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(TestSql::exec(d.a.db, QStringLiteral("UPDATE Item SET Amount=%1 WHERE ID=?").arg(c.stored), {odd}));
        ASSERT_TRUE(TestSql::commit(d.a.db));
        d.m.controls().BVListItems->DeleteAllRows();
        d.m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(d.m));
        ASSERT_EQ(d.m.controls().BVListItems->ListCount(), 3);
        EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 7}}));
        EXPECT_EQ(d.m.controls().LabelInfo->text(),
                  Languages::totalsCaption(0, 3) + " " + Forms::amountDisplay(7) + " EUR");
        EXPECT_EQ(d.m.controls().BVListItems->Cell(d.rowOf(odd), DocRow::CellAmount), Forms::amountDisplay(0));
        for (qint64 row = 0; row < 3; ++row)
            d.m.controls().BVListItems->setSelected(row, true);
        selectionChanged(d.m);
        EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 7}}));
        d.m.controls().BVListItems->setListIndex(d.rowOf(odd));
        EXPECT_EQ(shownSums(d.m), ListTotals::infoLines({{"EUR", 0}}));
    }
}

TEST(DocListMain, TotalsLineOnTheListPage)
{
    DocMain d;
    ArchiveRecord r;
    r.currency = "USD";
    r.amount = 12;
    d.a.add(r);
    r.currency = "GBP";
    d.a.add(r);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    EXPECT_TRUE(d.m.controls().LabelInfo->text().startsWith("Trouvé 2 entrées pour un total de"));
    EXPECT_TRUE(d.m.controls().LabelInfo->text().endsWith(" EUR"));
    EXPECT_FALSE(d.m.controls().PopupCurrencyInfo->isHidden());

    // Off the list page both are hidden and the text stays.
    const QString text = d.m.controls().LabelInfo->text();
    d.m.controls().MainPage->setValue(2);
    d.m.docList().SubCurrencyTotal();
    EXPECT_TRUE(d.m.controls().LabelInfo->isHidden());
    EXPECT_TRUE(d.m.controls().PopupCurrencyInfo->isHidden());
    EXPECT_EQ(d.m.controls().LabelInfo->text(), text);
}

TEST(DocListMain, PaintingRowsWithPreviewRunsNoStatementOnTheWindowThread)
{
    // Statements of every connection opened from here on, with their thread.
    std::mutex mutex;
    QStringList onWindowThread;
    bool painting = false;
    QThread *const windowThread = QThread::currentThread();
    TestSql::setStatementObserver([&](const QString &sql) {
        std::lock_guard<std::mutex> lock(mutex);
        if (painting && QThread::currentThread() == windowThread)
            onWindowThread << sql;
    });
    {
        DocMain d;
        ArchiveRecord r;
        r.detail = "Note du dossier";
        r.pages = {pdfPage("a"), pdfPage("b")};
        for (ArchivePage &page : r.pages)
            page.preview = TestBytes::jpeg({38, 52}, Qt::darkCyan);
        for (int i = 0; i < 6; ++i)
            d.a.add(r);
        d.m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(d.m));
        BVListBox *list = d.m.controls().BVListItems;
        list->resize(900, 400);
        list->setDefaultRowHeight(128);
        list->setViewMode(1);
        list->setListIndex(-1);

        const int x = 64, y = 64; // the middle of row 0's preview
        {
            std::lock_guard<std::mutex> lock(mutex);
            painting = true;
        }
        QImage shot = list->grab().toImage();
        {
            std::lock_guard<std::mutex> lock(mutex);
            painting = false;
            EXPECT_TRUE(onWindowThread.isEmpty())
                << "the paint ran on the window's thread: " << onWindowThread.join("; ").toStdString();
        }
        const QRgb placeholder = shot.pixel(x, y);
        EXPECT_GT(qRed(placeholder), 100) << "the placeholder first, not the dark cyan preview";

        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model().rowsPending().isEmpty(); }, 10000));
        const QString id = list->Cell(0, DocRow::CellID);
        EXPECT_EQ(list->model().RowDoc.value(id), 2);
        EXPECT_EQ(list->model().RowDetail.value(id), "Note du dossier");
        shot = list->grab().toImage();
        const QRgb preview = shot.pixel(x, y);
        EXPECT_LT(qRed(preview), 40) << "the preview once it arrived";
        EXPECT_GT(qGreen(preview), 100);
    }
    TestSql::setStatementObserver({});
}

// A synchronisation into the open archive tells no record by name: the
// rows' page counts and notes read before are read again, not kept.
TEST(DocListMain, RowDataIsReadAgainAfterNewsOfUnnamedRecords)
{
    DocMain d;
    ArchiveRecord r;
    r.detail = "Avant";
    r.pages = {pdfPage("a"), pdfPage("b")};
    for (ArchivePage &page : r.pages)
        page.preview = TestBytes::jpeg({38, 52}, Qt::darkCyan);
    const qint64 id = d.a.add(r);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    BVListBox *list = d.m.controls().BVListItems;
    list->resize(900, 400);
    list->setDefaultRowHeight(128);
    list->setViewMode(1);
    const QString key = QString::number(id);
    // Painted until the row's data is in.
    const auto readRows = [list, key] {
        return QTest::qWaitFor(
            [list, key] {
                list->grab();
                return list->model().RowDoc.contains(key) && list->model().rowsPending().isEmpty();
            },
            10000);
    };
    ASSERT_TRUE(readRows());
    ASSERT_EQ(list->model().RowDoc.value(key), 2);

    // Written by another connection, as a synchronisation writes, then told.
    ASSERT_TRUE(TestSql::exec(d.a.db, "UPDATE Item SET Detail='Après' WHERE ID=?", {id}));
    ASSERT_TRUE(TestSql::exec(d.a.db, "INSERT INTO Scan (ItemID, Page, Typ) VALUES (?, 3, 'application/pdf')", {id}));
    ASSERT_TRUE(TestSql::commit(d.a.db));
    d.m.session().announce(ArchiveSession::Records, {});
    ASSERT_TRUE(waitForList(d.m));
    ASSERT_TRUE(readRows());
    EXPECT_EQ(list->model().RowDoc.value(key), 3);
    EXPECT_EQ(list->model().RowDetail.value(key), "Après");
}

// The list's row-data connection maps the file and is kept while the
// archive is open: when the archive closes, it is closed off the window's
// thread, which would otherwise wait for the file's unmapping.
TEST(DocListMain, TheRowDataConnectionClosesOffTheWindowsThread)
{
    // The disk sees the files closed, on the thread that closes them; it
    // outlives the window's connections.
    std::mutex mutex;
    QList<QThread *> closedOn;
    bool counting = false;
    const FaultyDisk disk({.closing = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        if (counting)
            closedOn << QThread::currentThread();
    }});
    DocMain d;
    ArchiveRecord r;
    r.detail = "Note du dossier";
    d.a.add(r);
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    BVListBox *list = d.m.controls().BVListItems;
    list->resize(900, 400);
    list->setDefaultRowHeight(128);
    list->setViewMode(1);
    list->grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model().rowsPending().isEmpty(); }, 10000));
    ASSERT_EQ(list->model().RowDetail.value(list->Cell(0, DocRow::CellID)), "Note du dossier");

    {
        std::lock_guard<std::mutex> lock(mutex);
        counting = true;
    }
    // The session's news of a close, the window's own connection left open:
    // the file's closes counted here are the list's alone.
    emit d.m.session().closed();
    const bool closed = QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !closedOn.isEmpty();
        },
        10000);
    ASSERT_TRUE(closed);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(closedOn.contains(QThread::currentThread()));
}

TEST(DocListMain, HeaderMenuHidesColumnsAndRenamesCaptions)
{
    DocMain d;
    d.m.docList().SubInit();
    EXPECT_EQ(d.m.controls().BVListItems->Heading(0), " ");
    EXPECT_EQ(d.m.controls().BVListItems->Heading(1), "Fournisseur");
    EXPECT_EQ(d.m.controls().BVListItems->Heading(5), "Date 2");
    EXPECT_EQ(d.m.controls().BVListItems->Heading(6), "Montant");

    headerMenu(d.m, 2, "Hide7");

    ASSERT_TRUE(waitForWrites(d.m));
    EXPECT_TRUE(d.m.controls().BVListItems->HideColumn(7));
    EXPECT_EQ(HiddenColumns::read(d.m.session().connection()), (HiddenColumns::Flags{false, false, true, false}));
    headerMenu(d.m, 2, "Hide3");
    ASSERT_TRUE(waitForWrites(d.m));
    const auto entries = HeaderMenu::entries({d.m.controls().BVListItems->HideColumn(3), d.m.controls().BVListItems->HideColumn(5),
                                              d.m.controls().BVListItems->HideColumn(7), d.m.controls().BVListItems->HideColumn(8)},
                                             d.m.docList().Var_Category(), d.m.docList().Var_Date2());
    EXPECT_TRUE(entries[2].checked);
    EXPECT_FALSE(entries[3].checked);
    EXPECT_TRUE(entries[4].checked);
    headerMenu(d.m, 2, "Hide7");
    ASSERT_TRUE(waitForWrites(d.m));
    EXPECT_FALSE(d.m.controls().BVListItems->HideColumn(7));
    EXPECT_TRUE(d.m.controls().BVListItems->HideColumn(3));

    // The same caption in other letters stores nothing.
    renameHeading(d.m, 1, "FOURNISSEUR");
    ASSERT_TRUE(waitForWrites(d.m));
    EXPECT_EQ(d.m.docList().Var_Company(), "Fournisseur");
    renameHeading(d.m, 3, "Rubrique");
    ASSERT_TRUE(waitForWrites(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->Heading(3), "Rubrique");
    EXPECT_EQ(d.m.controls().LabelCategory->Value(), "Rubrique");
    EXPECT_EQ(Labels::read(d.m.session().connection())[Labels::Category], "Rubrique");
    EXPECT_EQ(HeaderMenu::entries({}, d.m.docList().Var_Category(), d.m.docList().Var_Date2())[2].text, "Masquer la colonne Rubrique");
    // An empty caption brings the built-in one back.
    renameHeading(d.m, 3, "");
    ASSERT_TRUE(waitForWrites(d.m));
    EXPECT_EQ(d.m.controls().BVListItems->Heading(3), "Catégorie");

    // Another archive shows its own captions and columns.
    TempArchive other;
    TestSql::setFile(d.m.session().connection(), other.path);
    d.m.docList().SubInit();
    EXPECT_FALSE(d.m.controls().BVListItems->HideColumn(3));
    EXPECT_EQ(d.m.controls().BVListItems->Heading(3), "Catégorie");
}

// The captions and the hidden columns are written through the session; a
// write the archive refuses is shown, and the list shows what is stored.
TEST(DocListMain, ARefusedCaptionOrColumnWriteIsShownAndTheStoredOnesStay)
{
    DocMain d;
    d.m.docList().SubInit();
    MessageLog messages(QStringLiteral("ok"));
    // The new caption and any hidden column are refused.
    ASSERT_TRUE(TestSql::refuseRows(d.a.path, "Config",
                                    "Value = 'Rubrique' OR (Name = '#HideColumn' AND Value LIKE '%true%')",
                                    "settings are read-only"));

    renameHeading(d.m, 3, "Rubrique");

    ASSERT_TRUE(waitForWrites(d.m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_EQ(messages.shown[0].text, Languages::text(WriteFailure::Cons_RefusedCheck) + QStringLiteral("\r\r")
                                          + detailLine("CHECK constraint failed: settings are read-only"));
    EXPECT_EQ(d.m.controls().BVListItems->Heading(3), "Catégorie");
    EXPECT_EQ(d.m.docList().Var_Category(), "Catégorie");

    headerMenu(d.m, 2, "Hide7");

    ASSERT_TRUE(waitForWrites(d.m));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].operation, "Error");
    EXPECT_FALSE(d.m.controls().BVListItems->HideColumn(7));
    EXPECT_FALSE(TestSql::inTransaction(d.m.session().connection()));
}

TEST(DocListMain, CurrencyPopupStartsWithTheLanguageDefaultsOnce)
{
    DocMain d;
    d.m.docList().SubInit();
    QStringList rows;
    for (int i = 0; i < d.m.controls().PopupCurrency->count(); ++i)
        rows << d.m.controls().PopupCurrency->itemText(i);
    EXPECT_EQ(rows, (QStringList{"EUR", "CHF", "USD", "GBP", "", "Autres"}));
    EXPECT_EQ(d.m.controls().PopupCurrency->itemData(5).toString(), "WinPrefs");
    EXPECT_EQ(d.m.controls().PopupCurrency->itemText(0), "EUR");
    d.m.docList().SubInit();
    EXPECT_EQ(d.m.controls().PopupCurrency->count(), 6);

    // Choosing "Autres" comes back to the first code and marks the form.
    d.m.editor().documentPageShown();
    d.m.controls().PopupCurrency->setCurrentIndex(5);
    EXPECT_EQ(d.m.controls().PopupCurrency->currentIndex(), 0);
    EXPECT_TRUE(d.m.editor().editorState().DataNotSaved);
}

TEST(DocListMain, ViewButtonsSetModeHeightAndSlider)
{
    DocMain d;
    d.m.controls().SliderSizeM1->setValue(200);
    QTest::mouseClick(d.m.controls().ButtonViewTable, Qt::LeftButton);
    EXPECT_EQ(d.m.controls().BVListItems->DisplayMode(), 1);
    EXPECT_EQ(d.m.controls().BVListItems->RowHeight(), 200);
    EXPECT_FALSE(d.m.controls().SliderSizeM1->isHidden());
    EXPECT_TRUE(d.m.controls().SliderSizeM2->isHidden());
    EXPECT_TRUE(d.m.controls().ButtonViewTable->state().Selected);
    EXPECT_FALSE(d.m.controls().ButtonViewlist->state().Selected);

    QTest::mouseClick(d.m.controls().ButtonViewGrid, Qt::LeftButton);
    EXPECT_EQ(d.m.controls().BVListItems->DisplayMode(), 2);
    EXPECT_EQ(d.m.controls().BVListItems->RowHeight(), d.m.controls().SliderSizeM2->value());
    EXPECT_TRUE(d.m.controls().SliderSizeM1->isHidden());
    EXPECT_FALSE(d.m.controls().SliderSizeM2->isHidden());

    QTest::mouseClick(d.m.controls().ButtonViewlist, Qt::LeftButton);
    EXPECT_EQ(d.m.controls().BVListItems->DisplayMode(), 0);
    EXPECT_EQ(d.m.controls().BVListItems->RowHeight(), 20);
    EXPECT_TRUE(d.m.controls().SliderSizeM1->isHidden());
    EXPECT_TRUE(d.m.controls().SliderSizeM2->isHidden());

    // A place that is none of the four changes no button.
    d.m.docList().SubSelectView(7);
    EXPECT_TRUE(d.m.controls().ButtonViewlist->state().Selected);
    d.m.docList().SubSelectView(-1);
    EXPECT_FALSE(d.m.controls().ButtonViewlist->state().Selected);
}

// A tap of a few milliseconds: the press and its release come one right
// after the other, with nothing in between that could look at the keyboard.
TEST(DocListMain, QuickTapsOfEscapeAndSpaceLeaveTheDocumentView)
{
    DocMain d;
    ArchiveRecord r;
    r.name = "Seul";
    d.a.add(r);
    d.m.docList().SubReadItem();
    d.loadAll();
    ASSERT_EQ(d.m.controls().BVListItems->SelCount(), 1);
    d.m.widget().show();
    d.m.widget().activateWindow();
    QApplication::setActiveWindow(&d.m.widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d.m.widget(); }, 2000));
    TestClock clock(1000000);
    qint64 &now = clock.now;

    struct Case
    {
        const char *what;
        Qt::Key key;
        bool appActive, textField, rightAfterThePageChanged;
        int page; // afterwards
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, true, false, false, 0},
        // The press that leaves goes no further: the list would take a
        // space on its one selected row back to the view.
        {"space", Qt::Key_Space, true, false, false, 0},
        {"another application in front", Qt::Key_Escape, false, false, false, 1},
        {"typed into the search field", Qt::Key_Escape, true, true, false, 1},
        {"right after the page changed", Qt::Key_Space, true, false, true, 1},
        {"another key", Qt::Key_F5, true, false, false, 1},
    };
    for (const Case &c : cases) {
        d.m.controls().MainPage->setValue(1);
        if (!c.rightAfterThePageChanged)
            now += Shell::HoldOff::Period;
        d.m.shell().showActive(c.appActive);
        QWidget *focus = c.textField ? static_cast<QWidget *>(d.m.controls().BVSearchField1->FieldSearch) : d.m.controls().BVListItems;
        if (c.textField)
            focus->setFocus();
        else
            d.m.controls().BVListItems->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus->isAncestorOf(QApplication::focusWidget()) || focus->hasFocus(); }, 2000))
            << c.what;
        QTest::keyClick(d.m.widget().windowHandle(), c.key);
        QApplication::processEvents();
        EXPECT_EQ(d.m.controls().MainPage->Value(), c.page) << c.what;
        d.m.controls().MainPage->setValue(0);
    }
}

TEST(ListKeys, KeyTable)
{
    struct Case
    {
        QString key;
        qint64 selected;
        ListKeys::KeyAction action;
        bool handled;
    };
    using A = ListKeys::KeyAction;
    const Case cases[] = {
        {QString(QChar(27)), 1, A::Nothing, true},      {QString(QChar(28)), 1, A::FocusNavigation, false},
        {QString(QChar(29)), 0, A::FocusNavigation, false}, {QString(QChar(8)), 2, A::Delete, true},
        {QString(QChar(127)), 1, A::Delete, true},      {" ", 1, A::ShowDocument, true},
        {" ", 0, A::Nothing, false},                    {" ", 2, A::Nothing, false},
        {"a", 0, A::TypeToSearch, true},                {"7", 3, A::TypeToSearch, true},
        {"é", 0, A::TypeToSearch, true},                {QString(QChar(30)), 1, A::Nothing, false},
        {QString(QChar(13)), 1, A::Nothing, false},     {"", 1, A::Nothing, false},
    };
    for (const Case &c : cases) {
        const ListKeys::Key k = ListKeys::decide(c.key, c.selected);
        EXPECT_EQ(k.action, c.action) << int(c.key.isEmpty() ? 0 : c.key.at(0).unicode());
        EXPECT_EQ(k.handled, c.handled) << int(c.key.isEmpty() ? 0 : c.key.at(0).unicode());
    }
}

TEST(ListKeys, MenusButtonsAndViewPlaces)
{
    using M = ListKeys::MenuStates;
    EXPECT_EQ(ListKeys::menuStates(3, 1), (M{true, true, true, true, true}));
    EXPECT_EQ(ListKeys::menuStates(3, 4), (M{false, false, true, true, true}));
    EXPECT_EQ(ListKeys::menuStates(-1, 0), M{});

    using B = ListKeys::Buttons;
    EXPECT_EQ(ListKeys::selectionButtons(2, 1, false), (B{true, true, true, true, true}));
    EXPECT_EQ(ListKeys::selectionButtons(2, 1, true), (B{true, false, true, true, true}));
    EXPECT_EQ(ListKeys::selectionButtons(0, 3, false), (B{false, false, true, true, true}));
    EXPECT_EQ(ListKeys::selectionButtons(-1, 0, false), B{});

    EXPECT_EQ(ListKeys::viewButtons(1), (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(ListKeys::viewButtons(3), (std::array<bool, 4>{false, false, false, true}));
    EXPECT_EQ(ListKeys::viewButtons(-1), (std::array<bool, 4>{}));
    EXPECT_FALSE(ListKeys::viewButtons(7).has_value());
}

} // namespace
