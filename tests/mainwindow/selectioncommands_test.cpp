#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "common/appwindows.h"
#include "app/app.h"
#include "archive/archivecontroller.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "common/archivebuilder.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "common/windowstate.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "editor/editorcontroller.h"
#include "editor/wintags.h"
#include "editor/tagruns.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"

namespace {

// Enough records that a statement per record shows against the few a
// command over slices of them runs.
constexpr int kRecords = 1000;

// The whole window on an archive of kRecords records, each with a page and
// its text, every one selected in the list; an empty archive beside it to
// copy into. Every question is answered yes; the messages are noted.
class SelectionCommands : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(App::Event_Open(root.filePath(QStringLiteral("share"))));
        BVMsg::setScript([this](const BVMsg::Shown &shown) {
            messages << shown.title + ": " + shown.text;
            return QStringLiteral("yes");
        });
        // Set before the window, so that every connection reports.
        TestSql::setStatementObserver([this](const QString &sql) {
            const bool onWindow = QThread::currentThread() == qApp->thread();
            std::lock_guard lock(heardMutex);
            heard.append({sql, onWindow});
        });
        window = std::make_unique<TestWindow>();
        window->docList().SubConnectDocList();
    }
    void TearDown() override
    {
        if (WinTags *tags = shownWindow<WinTags>())
            tags->close();
        waitForWrites(*window);
        window.reset();
        TestSql::setStatementObserver({});
        BVMsg::setScript({});
    }

    // A new archive `name` of kRecords records, open in the window with
    // each of them selected (in the trash when `inTrash`).
    void openArchive(const QString &name, bool inTrash)
    {
        ArchiveBuilder archive;
        QVector<qint64> ids;
        for (int i = 1; i <= kRecords; ++i) {
            ArchiveRecord record;
            record.name = QStringLiteral("Garage %1").arg(i);
            record.category = QStringLiteral("Ancienne");
            record.tags = i % 2 ? QStringLiteral("car") : QStringLiteral("home</tags>car");
            record.toDel = inTrash;
            record.pages = {ArchivePage{QByteArray("page"), QStringLiteral("image/jpeg"), QStringLiteral("p.jpg"), {},
                                        QStringLiteral("vidange")}};
            archive.record(record);
            ids.append(i);
        }
        ASSERT_TRUE(archive.write(QDir(App::DBPath).filePath(name)));
        window->archive().SubDBOpen(name);
        ASSERT_TRUE(waitForList(*window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->editor().Var_TagsReady(); }, 10000));
        selectListRecords(*window, ids, inTrash);
    }

    qint64 number(const QString &sql, const QVariantList &params = {})
    {
        auto rows = TestSql::select(window->session().connection(), sql, params);
        return rows && rows->RowCount() ? rows->integer(0) : -1;
    }

    QString target() const { return QDir(App::DBPath).filePath(QStringLiteral("Target.kartovexdb")); }

    // The statements heard since the last call that `counted` picks: all
    // of them, and those run on the window's thread.
    std::pair<int, int> takeCount(const std::function<bool(const QString &sql)> &counted)
    {
        std::lock_guard lock(heardMutex);
        std::pair<int, int> count{0, 0};
        for (const Heard &statement : std::as_const(heard)) {
            if (!counted(statement.sql))
                continue;
            ++count.first;
            if (statement.onWindow)
                ++count.second;
        }
        heard.clear();
        return count;
    }

    QTemporaryDir root;
    QStringList messages;
    struct Heard
    {
        QString sql;
        bool onWindow = false;
    };
    std::mutex heardMutex;
    QVector<Heard> heard;
    std::unique_ptr<TestWindow> window;
};

// The open tag window shows the selected records' tags (its Apply is on).
bool tagWindowShown()
{
    const WinTags *tags = shownWindow<WinTags>();
    return !tags || tags->ButtonApply->isEnabled();
}

// Everything a command started has ended: its writes, its workers, the
// list, the counts and the tag names read again after it.
bool commandEnded(TestWindow &m)
{
    // Still so over a few turns of the event loop: a step held behind a
    // paint or a tick of the batch loader may start the next read.
    int quiet = 0;
    return QTest::qWaitFor(
        [&m, &quiet] {
            const bool ended = !m.session().writingAside() && Worker::unsettled() == 0 && tagWindowShown();
            return (quiet = ended ? quiet + 1 : 0) >= 4;
        },
        60000);
}

// The statements on the archive's records: on their rows, pages or texts.
bool onRecords(const QString &sql) { return sql.contains(QLatin1String("Item")); }

struct Command
{
    const char *name;
    bool inTrash; // the selected records are in the trash
    std::function<void(SelectionCommands &)> run;
    // What holds of every selected record once it ended.
    std::function<void(SelectionCommands &)> check;
    // The statements that must not come one per record.
    std::function<bool(const QString &sql)> counted = onRecords;
};

} // namespace

// Each command on a selection of thousands reads and writes them on a worker
// in statements over sets or slices of them: none on the window's thread,
// and far fewer than one per record in all. Every record ends the same.
TEST_F(SelectionCommands, ReadAndWriteTheSelectionAsideInSetsOrSlices)
{
    const Command commands[] = {
        {"tags, from the tag window", false,
         [](SelectionCommands &t) {
             t.window->editor().SubOpenWinTags();
             WinTags *window = shownWindow<WinTags>();
             ASSERT_TRUE(window);
             ASSERT_TRUE(QTest::qWaitFor(tagWindowShown, 20000));
             ASSERT_EQ(window->rowCount(), 2);
             EXPECT_EQ(window->rowName(0), QStringLiteral("car"));
             EXPECT_EQ(window->rowCheck(0), TagRuns::Check::On) << "a tag every record carries";
             EXPECT_EQ(window->rowCheck(1), TagRuns::Check::Mixed) << "a tag half of them carry";
             window->ButtonAdd_Action();
             window->ListTags->topLevelItem(2)->setText(1, QStringLiteral("neu"));
             window->ListTags_CellLostFocus(2);
             window->ButtonApply_Action();
         },
         [](SelectionCommands &t) {
             // The new tag joins each record's own, which stay as they were.
             for (const QString &tags : {QStringLiteral("car</tags>neu"), QStringLiteral("home</tags>car</tags>neu")}) {
                 EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE Tags=?"), {tags}), kRecords / 2);
                 EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE Search LIKE ?"),
                                    {QStringLiteral("%|") + tags + QStringLiteral("|%")}),
                           kRecords / 2);
             }
         }},
        {"category", false, [](SelectionCommands &t) { t.window->editor().SubUpdateCategory(QStringLiteral("Neuve")); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE Category='Neuve' AND Search LIKE 'neuve|%'")),
                       kRecords);
         }},
        {"folder", false, [](SelectionCommands &t) { t.window->editor().SubUpdateTypeAll(QStringLiteral("WA")); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE Typ='WA' AND Warranty")), kRecords);
         }},
        {"to the trash", false, [](SelectionCommands &t) { t.window->navigation().SubRemoveSelection(); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE ToDel")), kRecords);
         }},
        {"back from the trash", true, [](SelectionCommands &t) { t.window->navigation().SubRecoverTrash(); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM Item WHERE NOT ToDel")), kRecords);
         }},
        {"deleted for good", true, [](SelectionCommands &t) { t.window->navigation().SubRemoveSelection(); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT (SELECT count(*) FROM Item)+(SELECT count(*) FROM Scan)"
                                               "+(SELECT count(*) FROM DocIndex)")),
                       0);
         }},
        {"trash emptied", true, [](SelectionCommands &t) { t.window->navigation().SubConfirmEmptyTrash(); },
         [](SelectionCommands &t) {
             EXPECT_EQ(t.number(QStringLiteral("SELECT (SELECT count(*) FROM Item)+(SELECT count(*) FROM Scan)"
                                               "+(SELECT count(*) FROM DocIndex)")),
                       0);
         }},
        {"copied to another archive", false,
         [](SelectionCommands &t) {
             ASSERT_TRUE(ArchiveBuilder().write(t.target()));
             t.window->output().CopyTo_Action(t.target());
             // The copy runs on a thread of its own: its end is its message.
             ASSERT_TRUE(QTest::qWaitFor([&t] { return !t.messages.isEmpty(); }, 60000));
         },
         [](SelectionCommands &t) {
             EXPECT_EQ(firstNumberIn(t.target(), QStringLiteral("SELECT count(*) FROM Item WHERE Name LIKE 'Garage %'")),
                       kRecords);
             EXPECT_EQ(firstNumberIn(t.target(), QStringLiteral("SELECT count(DISTINCT ItemID) FROM Scan")), kRecords);
             EXPECT_EQ(t.messages, QStringList{Languages::text(Languages::Cons_CopyToOK) + QStringLiteral(": case7 -> Target")});
         },
         // Each record's row and pages are written into the target, its
         // pages read one at a time; its row is read with a slice of others.
         [](const QString &sql) { return sql.contains(QLatin1String("FROM Item")) || sql.contains(QLatin1String("JOIN Item")); }},
    };
    int i = 0;
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        messages.clear();
        openArchive(QStringLiteral("case%1.kartovexdb").arg(i++), c.inTrash);
        takeCount(c.counted);
        c.run(*this);
        ASSERT_TRUE(commandEnded(*window));
        const auto [all, onWindow] = takeCount(c.counted);
        EXPECT_EQ(onWindow, 0) << "statements on the window's thread";
        EXPECT_LT(all, kRecords / 10) << "statements in all";
        c.check(*this);
        if (WinTags *tags = shownWindow<WinTags>())
            tags->close();
    }
}
