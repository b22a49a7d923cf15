#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/intakecontrols.h"
#include "common/navcontrols.h"
#include "common/appwindows.h"
#include "kit/menubutton.h"
#include "kit/button.h"
#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "archive/schema.h"
#include "archive/worker.h"
#include "common/windowstate.h"
#include "common/testbytes.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "editor/bvsearchresult.h"
#include "editor/bvtags.h"
#include "common/formdrive.h"
#include "editor/editorstate.h"
#include "editor/recordstore.h"
#include "editor/wintags.h"
#include "intake/intakelist.h"
#include "kit/bvmsg.h"
#include "kit/bvswitch.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "mainwindow/mainmenu.h"
#include "platform/beep.h"

#include "common/listwait.h"
#include "common/testwait.h"
#include "editor/editorcontroller.h"
#include "editor/tagruns.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "common/printers.h"
#include "common/messagelog.h"

using namespace NavRows;

namespace {

// A main window on a small archive of tagged records of two garages.
class TagsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set first, so that every connection of the window reports.
        TestSql::setStatementObserver([this](const QString &sql) {
            std::function<void(const QString &)> hook;
            {
                std::lock_guard lock(hookMutex);
                hook = statementHook;
            }
            if (hook)
                hook(sql);
        });
        TestSql::setFile(m.session().connection(), dir.filePath(QStringLiteral("tags.kartovexdb")));
        ASSERT_TRUE(TestSql::create(m.session().connection()));
        ASSERT_TRUE(ArchiveSchema::createTables(m.session().connection()));
        ASSERT_TRUE(ArchiveSchema::createBook(m.session().connection(), ArchiveSchema::builtInFolders()));
        ASSERT_TRUE(TestSql::commit(m.session().connection()));
        car = add(QStringLiteral("car"), QStringLiteral("Garage du Lac"), QStringLiteral("F-1"), QStringLiteral("Auto"),
                  QStringLiteral("RE"), QStringLiteral("2024-01-02 10:00:00"));
        several = add(QStringLiteral("x</tags>Car</tags>y"), QStringLiteral("Garage du Lac"), QStringLiteral("F-2"),
                      QStringLiteral("Entretien"), QStringLiteral("WA"), QStringLiteral("2024-05-02 10:00:00"));
        carpet = add(QStringLiteral("carpet"), QStringLiteral("Boulangerie"), QStringLiteral("B-1"),
                     QStringLiteral("Pain"), QStringLiteral("IN"), QStringLiteral("2024-03-02 10:00:00"));
        ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("DocIndex"),
                                           {{QStringLiteral("ItemID"), several},
                                            {QStringLiteral("OCR"), QStringLiteral("revision pneumatiques vidange")}}));
        ASSERT_TRUE(TestSql::commit(m.session().connection()));
        m.editor().SubDBReadTags();
        ASSERT_TRUE(tagsRead());
        m.navigation().SubDBReadBook();
        m.editor().SubPopupType();
        m.editor().SubConnectEditor();
        Beep::setHook([this] { ++beeps; });
    }

    void TearDown() override
    {
        if (WinTags *window = shownWindow<WinTags>())
            window->close();
        Beep::setHook({});
        released = true;
        TestSql::setStatementObserver({});
    }

    // The tag names are read off the window's thread: waits until the
    // newest read asked for has brought them.
    bool tagsRead()
    {
        return QTest::qWaitFor([this] { return m.editor().Var_TagsReady(); });
    }

    qint64 add(const QString &tags, const QString &name, const QString &info, const QString &category,
               const QString &typ, const QString &saveDate)
    {
        EXPECT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("Item"), {{QStringLiteral("Tags"), tags},
                                                                    {QStringLiteral("Name"), name},
                                                                    {QStringLiteral("Info"), info},
                                                                    {QStringLiteral("Category"), category},
                                                                    {QStringLiteral("Typ"), typ},
                                                                    {QStringLiteral("SaveDate"), saveDate},
                                                                    {QStringLiteral("ToDel"), false}}));
        EXPECT_TRUE(TestSql::commit(m.session().connection()));
        return TestSql::lastRowID(m.session().connection());
    }

    QString text(const QString &sql, const QVariantList &params = {})
    {
        auto set = TestSql::select(m.session().connection(), sql, params);
        return set && set->RowCount() ? set->text(0) : QStringLiteral("none");
    }
    QString tagsOf(qint64 id) { return text(QStringLiteral("SELECT Tags FROM Item WHERE ID=?"), {id}); }
    QString stamp() { return text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")); }

    NavList *nav() { return &NavControls::navList(m); }
    // The tag window reads the selected records' tags off the window's
    // thread: waits until the open one shows them.
    bool tagWindowShown()
    {
        return QTest::qWaitFor([] { return !shownWindow<WinTags>() || !shownWindow<WinTags>()->reading(); }, 10000);
    }
    // Opens the tag window on the selection, once it shows the records' tags.
    WinTags *openTagWindow()
    {
        m.editor().SubOpenWinTags();
        EXPECT_TRUE(tagWindowShown());
        return shownWindow<WinTags>();
    }
    // Selects the list's row of the record `id` and opens the tag window on it.
    WinTags *openTagWindowOn(qint64 id)
    {
        for (qint64 row = 0; row < m.controls().BVListItems->ListCount(); ++row)
            if (m.controls().BVListItems->Cell(row, DocRow::CellID) == QString::number(id))
                m.controls().BVListItems->setListIndex(row);
        return openTagWindow();
    }
    // The records the document list shows, by ID.
    QList<qint64> listedIds()
    {
        QList<qint64> ids;
        for (qint64 row = 0; row < m.controls().BVListItems->ListCount(); ++row)
            ids.append(m.controls().BVListItems->Cell(row, DocRow::CellID).toLongLong());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    int rowCaptioned(const QString &caption)
    {
        for (int r = 0; r < nav()->rowCount(); ++r) {
            if (nav()->cell(r, CellCaption) == caption)
                return r;
        }
        return -1;
    }

    // The suggestions and company reads run off the window's thread.
    void readsEnded() { ASSERT_TRUE(waitForSettled()); }

    // Enough records that a read over them reaches its connection's checks.
    void addCompanies(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("Item"),
                                               {{QStringLiteral("Name"), QStringLiteral("Garage %1").arg(i)},
                                                {QStringLiteral("Info"), QStringLiteral("G-%1").arg(i)},
                                                {QStringLiteral("SaveDate"), QStringLiteral("2020-01-01")},
                                                {QStringLiteral("ToDel"), false}}));
        ASSERT_TRUE(TestSql::commit(m.session().connection()));
    }

    // The tags of record `id` may not change from now on: a run that would
    // change them fails there, "record refused".
    void refuseTagsOf(qint64 id)
    {
        const QString stored = tagsOf(id).replace(u'\'', QLatin1String("''"));
        const QString changed = QStringLiteral("ID = %1 AND Tags <> '%2'").arg(id).arg(stored);
        ASSERT_TRUE(TestSql::refuseRows(TestSql::file(m.session().connection()), QStringLiteral("Item"), changed,
                                        QStringLiteral("record refused")));
    }

    // Holds every worker's read of the records at its start until
    // `released` is set (ten seconds at most); `held` tells one is held.
    void holdReads()
    {
        std::lock_guard lock(hookMutex);
        statementHook = [this](const QString &sql) {
            if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String(" FROM Item"))
                || QThread::currentThread() == qApp->thread())
                return;
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    // Counts the reads of the tag names by thread, and holds those of a
    // worker at their start, before they take any lock (so no save waits
    // for them), until `released` is set (ten seconds at most); `held`
    // tells one is held.
    void holdNameReads()
    {
        std::lock_guard lock(hookMutex);
        statementHook = [this](const QString &sql) {
            if (!sql.startsWith(QLatin1String("SELECT Tags FROM Item where Tags<>''")))
                return;
            if (QThread::currentThread() == qApp->thread()) {
                ++nameReadsOnWindowThread;
                return;
            }
            ++nameReadsAside;
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }

    // The window's thread runs a queued call while the read is held.
    bool windowAnswers()
    {
        bool ran = false;
        QTimer::singleShot(0, &m.widget(), [&ran] { ran = true; });
        return QTest::qWaitFor([&ran] { return ran; });
    }

    QStringList popupRows()
    {
        QStringList rows;
        for (qint64 i = 0; i < m.controls().BVSearchResult1->ListCount(); ++i)
            rows << m.controls().BVSearchResult1->List(i);
        return rows;
    }

    QTemporaryDir dir;
    TestWindow m;
    qint64 car = 0;
    qint64 several = 0;
    qint64 carpet = 0;
    QString stampBefore;
    MessageLog messages;
    int beeps = 0;
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    // Called with each statement a connection of the window starts, on
    // that connection's thread.
    std::mutex hookMutex;
    std::function<void(const QString &)> statementHook;
    std::atomic<int> nameReadsOnWindowThread{0};
    std::atomic<int> nameReadsAside{0};
};

TEST_F(TagsWindow, RenamingATagRowChangesEveryRecordAndKeepsTheRowActive)
{
    nav()->setExpanded(nav()->findRow(CellCode, QStringLiteral("TAG")), true);
    int row = rowCaptioned(QStringLiteral("car"));
    ASSERT_GE(row, 0);
    NavControls::clickShown(m, row);
    stampBefore = stamp();

    NavControls::rename(m, row, QStringLiteral(" auto "));
    ASSERT_TRUE(tagsRead());
    ASSERT_TRUE(waitForList(m));
    EXPECT_EQ(listedIds(), (QList<qint64>{car, several})) << "the list follows the renamed tag";
    EXPECT_EQ(tagsOf(car), "auto");
    EXPECT_EQ(tagsOf(several), "x</tags>auto</tags>y");
    EXPECT_EQ(tagsOf(carpet), "carpet");
    EXPECT_EQ(m.editor().Var_Tags().keys(), (QStringList{"auto", "carpet", "x", "y"}));
    EXPECT_NE(stamp(), stampBefore);
    row = rowCaptioned(QStringLiteral("auto"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(nav()->selectedRow(), row);
    EXPECT_EQ(nav()->findRow(CellMarker, QStringLiteral("1")), row) << "one record filter, on the renamed tag";

    // Deleting it, answered "no", changes nothing; "yes" removes it everywhere.
    messages.answer = QStringLiteral("no");
    NavControls::menuChoice(m, row, QStringLiteral("DelTag"));
    EXPECT_EQ(tagsOf(car), "auto");
    messages.answer = QStringLiteral("yes");
    NavControls::menuChoice(m, row, QStringLiteral("DelTag"));
    ASSERT_TRUE(tagsRead());
    ASSERT_TRUE(waitForList(m));
    EXPECT_EQ(listedIds(), (QList<qint64>{several, carpet})) << "the list follows the Tags row";
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.last().operation, "Delete");
    EXPECT_EQ(messages.shown.last().title, "Voulez-vous réellement supprimer le tag «\u00a0auto\u00a0»\u00a0?")
        << "the question names the tag";
    EXPECT_EQ(tagsOf(car), "");
    EXPECT_EQ(tagsOf(several), "x</tags>y");
    EXPECT_EQ(rowCaptioned(QStringLiteral("auto")), -1);
    EXPECT_EQ(nav()->cell(nav()->findRow(CellMarker, QStringLiteral("1")), CellCode), "TAG")
        << "the Tags row takes the filter of the deleted tag";
}

TEST_F(TagsWindow, ACaptionTypedWithShiftRenamesTheTag)
{
    m.widget().show();
    QApplication::setActiveWindow(&m.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    nav()->setExpanded(nav()->findRow(CellCode, QStringLiteral("TAG")), true);
    const int row = rowCaptioned(QStringLiteral("car"));
    ASSERT_GE(row, 0);
    nav()->editCaption(row);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    // Shift alone is left by the editor and reaches the tree.
    QTest::keyPress(editor, Qt::Key_Shift);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Auto"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tagsOf(car) != QLatin1String("car"); }, 2000));
    EXPECT_EQ(tagsOf(car), "Auto");
    EXPECT_EQ(tagsOf(several), "x</tags>Auto</tags>y");
}

TEST_F(TagsWindow, AFailedRenameIsRolledBackAndNotStamped)
{
    refuseTagsOf(several);
    stampBefore = stamp();
    m.editor().SubDBTagRename(QStringLiteral("auto"), QStringLiteral("car"));
    ASSERT_TRUE(waitForWrites(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("record refused")));
    EXPECT_EQ(tagsOf(car), "car");
    EXPECT_EQ(stamp(), stampBefore);
    EXPECT_FALSE(TestSql::inTransaction(m.session().connection()));
}

TEST_F(TagsWindow, TagRunsReadTheTagsAgainFromTheSessionsNewsWhenTheyGoThrough)
{
    int told = 0;
    QObject::connect(&m.session(), &ArchiveSession::tagsChanged, [&told] { ++told; });
    // A name the archive does not hold shows whether the tags were read again.
    holdStaleTag(m, QStringLiteral("stale"));

    m.editor().SubDBTagRename(QStringLiteral("auto"), QStringLiteral("car"));

    ASSERT_TRUE(waitForWrites(m));
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(tagsRead());
    EXPECT_TRUE(m.editor().Var_Tags().contains(QStringLiteral("auto")));
    EXPECT_FALSE(m.editor().Var_Tags().contains(QStringLiteral("stale")));

    holdStaleTag(m, QStringLiteral("stale"));
    selectListRecords(m, {car, carpet});
    m.editor().SubUpdateTag({{QStringLiteral("neu")}, {}});
    ASSERT_TRUE(waitForWrites(m));
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(tagsRead());
    EXPECT_TRUE(m.editor().Var_Tags().contains(QStringLiteral("neu")));
    EXPECT_FALSE(m.editor().Var_Tags().contains(QStringLiteral("stale")));

    // A run that fails is not told; the tags are read again all the same.
    refuseTagsOf(several);
    holdStaleTag(m, QStringLiteral("stale"));
    m.editor().SubDBTagRename(QStringLiteral("z"), QStringLiteral("x"));
    ASSERT_TRUE(waitForWrites(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Error");
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(tagsRead());
    EXPECT_FALSE(m.editor().Var_Tags().contains(QStringLiteral("stale")));
}

// The rows as shown: the name, then "+" checked, "-" unchecked, "~" mixed.
QStringList shownRows(const WinTags *window)
{
    QStringList rows;
    for (int r = 0; r < window->rowCount(); ++r) {
        const TagRuns::Check check = window->rowCheck(r);
        rows << window->rowName(r) + (check == TagRuns::Check::On ? "+" : check == TagRuns::Check::Mixed ? "~" : "-");
    }
    return rows;
}

// Clicks the row named `name` `times` times.
void clickRow(WinTags *window, const QString &name, int times = 1)
{
    for (int r = 0; r < window->rowCount(); ++r)
        if (window->rowName(r) == name)
            for (int i = 0; i < times; ++i)
                window->ListTags_CellClick(r, false);
}

// The tag window over the records {x}, {y} and {x, y}: a tag every selected
// record carries is checked, one none carries unchecked, one some carry
// mixed; Apply adds each tag set to checked to every selected record,
// removes each one set to unchecked, and leaves every other tag of every
// record as it was. With one record selected there is no mixed row, and
// the record gets exactly the checked tags.
TEST_F(TagsWindow, ApplyChangesOnlyTheTagsTheUserSet)
{
    const qint64 rx = add(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("X-1"), QString(),
                          QStringLiteral("IN"), QStringLiteral("2024-01-01 10:00:00"));
    const qint64 ry = add(QStringLiteral("y"), QStringLiteral("Y"), QStringLiteral("Y-1"), QString(),
                          QStringLiteral("IN"), QStringLiteral("2024-01-01 10:00:00"));
    const qint64 rxy = add(QStringLiteral("x</tags>y"), QStringLiteral("XY"), QStringLiteral("XY-1"), QString(),
                           QStringLiteral("IN"), QStringLiteral("2024-01-01 10:00:00"));
    struct Case
    {
        const char *what;
        QVector<qint64> selected;
        QStringList shown;
        std::function<void(WinTags *)> act;
        QStringList after; // the tags of {x}, {y}, {x, y}
    };
    const QStringList all = {"car~", "carpet-", "x~", "y~"};
    const Case cases[] = {
        {"untick a tag all carry", {rx, rxy}, {"car-", "carpet-", "x+", "y~"},
         [](WinTags *w) { clickRow(w, "x"); }, {"", "y", "y"}},
        {"tick a mixed tag", {rx, ry, rxy}, {"car-", "carpet-", "x~", "y~"},
         [](WinTags *w) { clickRow(w, "x"); }, {"x", "y</tags>x", "x</tags>y"}},
        {"untick a mixed tag", {rx, ry, rxy}, {"car-", "carpet-", "x~", "y~"},
         [](WinTags *w) { clickRow(w, "x", 2); }, {"", "y", "y"}},
        {"a new tag", {rx, ry}, {"car-", "carpet-", "x~", "y~"},
         [](WinTags *w) {
             w->ButtonAdd_Action();
             w->ListTags->topLevelItem(w->rowCount() - 1)->setText(1, QStringLiteral("neu"));
             w->ListTags_CellLostFocus(w->rowCount() - 1);
         },
         {"x</tags>neu", "y</tags>neu", "x</tags>y"}},
        {"a mixed row left alone", {rx, ry, rxy}, {"car-", "carpet-", "x~", "y~"},
         [](WinTags *w) {
             clickRow(w, "x", 3); // mixed, checked, unchecked, mixed again
             clickRow(w, "car");
         },
         {"x</tags>car", "y</tags>car", "x</tags>y</tags>car"}},
        {"one record selected", {rxy}, {"car-", "carpet-", "x+", "y+"},
         [](WinTags *w) {
             clickRow(w, "y");
             clickRow(w, "carpet");
         },
         {"x", "y", "x</tags>carpet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[id, tags] : {std::pair{rx, "x"}, std::pair{ry, "y"}, std::pair{rxy, "x</tags>y"}})
            ASSERT_TRUE(TestSql::exec(m.session().connection(), QStringLiteral("UPDATE Item SET Tags=?, Search=? WHERE ID=?"),
                                      {QString::fromLatin1(tags), QStringLiteral("|%1|||||.00|||").arg(tags), id}));
        ASSERT_TRUE(TestSql::commit(m.session().connection()));
        m.editor().SubDBReadTags();
        ASSERT_TRUE(tagsRead());
        // The reload the last Apply's news started would refresh the window
        // under the clicks.
        ASSERT_TRUE(waitForList(m));
        selectListRecords(m, c.selected);
        WinTags *window = openTagWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(shownRows(window), c.shown);
        c.act(window);
        window->ButtonApply_Action();
        ASSERT_TRUE(waitForWrites(m));
        ASSERT_TRUE(messages.shown.isEmpty()) << messages.shown.first().text.toStdString();
        EXPECT_EQ((QStringList{tagsOf(rx), tagsOf(ry), tagsOf(rxy)}), c.after);
        EXPECT_EQ(tagsOf(car), "car");
        EXPECT_EQ(tagsOf(several), "x</tags>Car</tags>y");
        // The search text follows the tags.
        EXPECT_EQ(text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {rxy}).split(u'|').value(1),
                  c.after.at(2));
        window->close();
    }
}

// New rows, the beep rules and an empty selection, on two records that
// share no tag.
TEST_F(TagsWindow, NewRowsAreCheckedAndAddedToEverySelectedRecord)
{
    selectListRecords(m, {car, carpet});
    WinTags *window = openTagWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(shownWindow<WinTags>());
    EXPECT_EQ(shownRows(window), (QStringList{"car~", "carpet~", "x-", "y-"}));

    clickRow(window, "carpet");                 // mixed to checked
    clickRow(window, "x");                      // unchecked to checked
    window->ButtonAdd_Action();
    window->ButtonAdd_Action();                 // one empty new row at a time
    ASSERT_EQ(window->rowCount(), 5);
    EXPECT_EQ(window->rowCheck(4), TagRuns::Check::On) << "a new row starts checked";
    window->ListTags->topLevelItem(4)->setText(1, QStringLiteral("CARPET"));
    window->ListTags_CellLostFocus(4);
    EXPECT_EQ(beeps, 1) << "a name held in other case is refused";
    ASSERT_EQ(window->rowCount(), 4);
    EXPECT_EQ(window->rowCheck(1), TagRuns::Check::On) << "the existing row keeps its state";
    window->ButtonAdd_Action();
    window->ListTags->topLevelItem(4)->setText(1, QStringLiteral(" neu "));
    window->ListTags_CellLostFocus(4);
    EXPECT_EQ(window->rowName(4), " neu ") << "shown as typed";
    if (const QString shots = qEnvironmentVariable("KARTOVEX_SHOTS"); !shots.isEmpty())
        window->grab().save(QDir(shots).filePath(QStringLiteral("wintags.png")));
    window->ButtonApply_Action();
    ASSERT_TRUE(waitForWrites(m));
    EXPECT_EQ(tagsOf(car), "car</tags>carpet</tags>x</tags>neu");
    EXPECT_EQ(tagsOf(carpet), "carpet</tags>x</tags>neu");
    EXPECT_EQ(tagsOf(several), "x</tags>Car</tags>y");

    // Nothing selected: an empty list and both buttons off.
    selectListRecords(m, {});
    window->SubRefresh();
    EXPECT_EQ(window->rowCount(), 0);
    EXPECT_FALSE(window->ButtonApply->isEnabled());
    EXPECT_FALSE(window->ButtonAdd->isEnabled());
    window->close();
    EXPECT_FALSE(shownWindow<WinTags>());
    EXPECT_EQ(shownWindow<WinTags>(), nullptr);
}

// Escape and Ctrl+W close the tag window as its close button does, but not
// while a check waits to be applied: the window beeps and stays.
TEST_F(TagsWindow, EscapeAndCtrlWCloseItWhenNoCheckWaits)
{
    selectListRecords(m, {car, carpet});
    const QKeyCombination keys[] = {Qt::Key_Escape, Qt::ControlModifier | Qt::Key_W};
    int expectedBeeps = 0;
    for (const QKeyCombination &k : keys) {
        WinTags *window = openTagWindow();
        ASSERT_TRUE(window);
        // In front, as a click on it puts it.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000));
        window->ListTags_CellClick(1, false);
        QTest::keyClick(window->ListTags, k.key(), k.keyboardModifiers());
        EXPECT_EQ(shownWindow<WinTags>(), window) << "kept while a check waits";
        EXPECT_EQ(beeps, ++expectedBeeps);
        window->ListTags_CellClick(1, false); // unchecked, then mixed: as the records have it
        window->ListTags_CellClick(1, false);
        QTest::keyClick(window->ListTags, k.key(), k.keyboardModifiers());
        EXPECT_EQ(shownWindow<WinTags>(), nullptr);
        EXPECT_FALSE(shownWindow<WinTags>());
    }

    // Escape in a name being typed ends the typing, not the window.
    WinTags *window = openTagWindow();
    ASSERT_TRUE(window);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000));
    const int rows = window->rowCount();
    window->ButtonAdd_Action();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(shownWindow<WinTags>(), window);
    EXPECT_EQ(window->rowCount(), rows);
}

// Reached with Tab, the list of tags shows no focus frame in a cell.
TEST_F(TagsWindow, NoFocusFrameBesideTheFirstTag)
{
    selectListRecords(m, {car});
    WinTags *window = openTagWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QRect firstRow = window->ListTags->visualRect(window->ListTags->model()->index(0, 0))
                               .united(window->ListTags->visualRect(window->ListTags->model()->index(0, 1)));
    window->ButtonAdd->setFocus(Qt::MouseFocusReason);
    const QImage before = window->ListTags->viewport()->grab(firstRow).toImage();
    for (int tab = 0; tab < 5 && !window->ListTags->hasFocus(); ++tab)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    ASSERT_TRUE(window->ListTags->hasFocus());
    ASSERT_TRUE(window->ListTags->currentIndex().isValid());
    const QImage focused = window->ListTags->viewport()->grab(firstRow).toImage();
    TestWait::keepShot(focused, QStringLiteral("wintags-focus.png"));
    EXPECT_EQ(focused, before);
}

TEST_F(TagsWindow, TheTagFieldTakesSuggestionsByKeys)
{
    // A key of the tag field: true when the form took it.
    const auto tagKey = [this](QChar key) {
        bool consumed = false;
        emit m.controls().BVTags1->KeyDown(QString(key), consumed);
        return consumed;
    };
    FormDrive::focusIn(m.controls().FieldCompany);
    ASSERT_EQ(m.editor().editorState().FieldType, "Company");
    emit m.controls().BVTags1->GotFocus();
    EXPECT_EQ(m.editor().editorState().FieldType, "Tags");
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
    EXPECT_EQ(popupRows(), (QStringList{"car", "carpet", "x", "y"}));
    EXPECT_EQ(m.controls().BVSearchResult1->x(), m.controls().BVTags1->x() - 5);
    EXPECT_EQ(m.controls().BVSearchResult1->width(), m.controls().BVTags1->width() + 10);

    m.controls().BVTags1->newItem = QStringLiteral("car");
    emit m.controls().BVTags1->TextChange(m.controls().BVTags1->newItem);
    EXPECT_EQ(popupRows(), (QStringList{"car", "carpet"}));
    EXPECT_TRUE(tagKey(QChar(31)));
    EXPECT_TRUE(tagKey(QChar(31)));
    EXPECT_TRUE(tagKey(QChar(13)));
    EXPECT_EQ(m.controls().BVTags1->Value(), "carpet");
    EXPECT_EQ(m.controls().BVTags1->newItem, "");
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll)) << "the list stays for the next tag";
    EXPECT_TRUE(tagKey(QChar(27)));
    EXPECT_FALSE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
    EXPECT_FALSE(tagKey(QChar(13))) << "with the list hidden the field's own rules apply";
}

TEST_F(TagsWindow, TypingACompanyOffersItAndTakingItFillsTheForm)
{
    m.controls().SwitchDataAnalysis->Value(true);
    FormDrive::focusIn(m.controls().FieldCompany);
    m.controls().FieldCompany->setText(QStringLiteral("gar"));
    readsEnded();
    EXPECT_EQ(popupRows(), (QStringList{"Garage du Lac"}));
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
    QTest::keyClick(m.controls().FieldCompany, Qt::Key_Down);
    EXPECT_EQ(m.controls().BVSearchResult1->ListIndex(), 0);
    QTest::keyClick(m.controls().FieldCompany, Qt::Key_Return);
    EXPECT_FALSE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
    readsEnded();
    EXPECT_EQ(m.controls().FieldCompany->text(), "Garage du Lac");
    EXPECT_EQ(m.controls().FieldReference->text(), "F-2") << "from the newest record";
    EXPECT_EQ(m.controls().FieldCategory->currentText(), "Entretien");
    EXPECT_EQ(m.editor().editorState().DocType, "WA");
    EXPECT_TRUE(m.editor().editorState().TypeChanged);

    // A folder chosen on the form stays when the company is taken again:
    // chosen while the company's records are read, before they fill the form.
    m.controls().FieldCompany->setText(QStringLiteral("gar"));
    readsEnded();
    QTest::keyClick(m.controls().FieldCompany, Qt::Key_Down);
    QTest::keyClick(m.controls().FieldCompany, Qt::Key_Return);
    // No event ran since the reads settled: the company's read, started by
    // the key, has not answered yet.
    ASSERT_GT(Worker::unsettled(), 0);
    m.controls().PopupType->setCurrentIndex(m.controls().PopupType->findData(QStringLiteral("SelFolder|IN")));
    readsEnded();
    EXPECT_EQ(m.editor().editorState().DocType, "IN");
    EXPECT_EQ(m.controls().FieldReference->text(), "F-2");

    // References are offered among the company's records only.
    FormDrive::focusIn(m.controls().FieldReference);
    m.controls().FieldReference->setText(QStringLiteral("-"));
    readsEnded();
    EXPECT_EQ(popupRows(), (QStringList{"F-1", "F-2"}));
}

TEST_F(TagsWindow, CompanyDetectionFillsTheFormFromThePageText)
{
    m.controls().SwitchDataAnalysis->Value(true);
    IntakeRow row;
    row.checked = true;
    row.name = QStringLiteral("scan.pdf");
    row.path = dir.filePath(QStringLiteral("scan.pdf"));
    row.text = QStringLiteral("facture de boulangerie du centre");
    m.intake().SubAddScanRow(row);
    row.path = dir.filePath(QStringLiteral("other.pdf"));
    row.text = QStringLiteral("vidange et revision des pneumatiques");
    m.intake().SubAddScanRow(row);

    IntakeDrive::intakeList(m).setListIndex(0);
    m.editor().SubSearchForSupplier();
    readsEnded();
    EXPECT_EQ(m.controls().FieldCompany->text(), "Boulangerie");
    EXPECT_EQ(m.controls().FieldReference->text(), "B-1");
    EXPECT_EQ(m.controls().FieldCategory->currentText(), "Pain");
    EXPECT_EQ(m.editor().editorState().DocType, "IN");

    // The same page again leaves what the user typed.
    m.controls().FieldCompany->setText(QStringLiteral("typed"));
    m.editor().SubSearchForSupplier();
    readsEnded();
    EXPECT_EQ(m.controls().FieldCompany->text(), "typed");

    // No known name: the words of the page find the garage's earlier page.
    IntakeDrive::intakeList(m).setListIndex(1);
    m.editor().SubSearchForSupplier();
    readsEnded();
    EXPECT_EQ(m.controls().FieldCompany->text(), "Garage du Lac");
    EXPECT_EQ(m.controls().FieldCategory->currentText(), "Entretien");

    // Switched off, or editing a stored record: nothing happens.
    m.editor().SubLeaveForm();
    m.controls().SwitchDataAnalysis->Value(false);
    m.controls().FieldCompany->setText(QStringLiteral("kept"));
    m.editor().SubSearchForSupplier();
    readsEnded();
    EXPECT_EQ(m.controls().FieldCompany->text(), "kept");
}

// A tag name that holds the separator, in any case of its letters, is
// refused in words wherever the user gives it, and no record takes it.
TEST_F(TagsWindow, ANameHoldingTheSeparatorIsRefusedInWordsWhereverItIsGiven)
{
    m.widget().show();
    QApplication::setActiveWindow(&m.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    const QStringList names = {QStringLiteral("p</tags>q"), QStringLiteral("p</TAGS>q"), QStringLiteral("</Tags>"),
                               QStringLiteral(" n</tags> ")};
    m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(m));
    WinTags *window = openTagWindowOn(car);
    ASSERT_TRUE(window);
    BVTags *field = m.controls().BVTags1;
    struct Way
    {
        const char *what;
        std::function<void(const QString &)> give;
    };
    const Way ways[] = {
        {"the tag window's +, then Apply",
         [&](const QString &name) {
             QTest::mouseClick(window->ButtonAdd, Qt::LeftButton);
             QLineEdit *editor = nullptr;
             for (QLineEdit *e : window->ListTags->findChildren<QLineEdit *>())
                 if (e->isVisible())
                     editor = e;
             ASSERT_TRUE(editor);
             QTest::keyClicks(editor, name);
             QTest::keyClick(editor, Qt::Key_Return);
             QTest::mouseClick(window->ButtonApply, Qt::LeftButton);
             ASSERT_TRUE(waitForWrites(m));
             ASSERT_TRUE(tagWindowShown());
         }},
        {"the form's tag field, then Return",
         [&](const QString &name) {
             FormDrive::focusIn(field->CanvasTags);
             QTest::keyClicks(field->CanvasTags, name);
             QTest::keyClick(field->CanvasTags, Qt::Key_Return);
             EXPECT_EQ(field->Value(), "") << "no pill";
             EXPECT_EQ(field->newItem, name) << "the text stays, to be mended";
             QTest::keyClick(field->CanvasTags, Qt::Key_Escape);
         }},
        {"a tag row's new name",
         [&](const QString &name) {
             nav()->setExpanded(nav()->findRow(CellCode, QStringLiteral("TAG")), true);
             const int row = rowCaptioned(QStringLiteral("car"));
             ASSERT_GE(row, 0);
             nav()->editCaption(row);
             auto *editor = qobject_cast<QLineEdit *>(nav()->captionEditor());
             ASSERT_TRUE(editor);
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(editor, name);
             QTest::keyClick(editor, Qt::Key_Return);
             // The list hands the edit on once its editor has closed.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty() || tagsOf(car) != QLatin1String("car"); }));
             EXPECT_EQ(nav()->cell(row, CellCaption), "car") << "the row shows its name again";
         }},
    };
    for (const Way &way : ways) {
        for (const QString &name : names) {
            // The main window has the keys; the tag window takes them at its "+".
            QApplication::setActiveWindow(&m.widget());
            ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
            messages.shown.clear();
            way.give(name);
            ASSERT_TRUE(waitForWrites(m));
            EXPECT_EQ(messages.shown.size(), 1) << way.what << " " << name.toStdString();
            for (const BVMsg::Shown &shown : messages.shown) {
                EXPECT_EQ(shown.operation, "Warning");
                EXPECT_EQ(shown.title, Languages::text(Tags::Cons_NameRefused));
                EXPECT_TRUE(shown.text.contains(QStringLiteral("«\u00a0") + name.trimmed() + QStringLiteral("\u00a0»")))
                    << shown.text.toStdString();
            }
            EXPECT_EQ(tagsOf(car), "car") << way.what << " " << name.toStdString();
            EXPECT_EQ(tagsOf(several), "x</tags>Car</tags>y") << way.what << " " << name.toStdString();
        }
    }
    ASSERT_TRUE(tagsRead());
    EXPECT_EQ(m.editor().Var_Tags().keys(), (QStringList{"car", "carpet", "x", "y"}));
}

// The company detection's offer outlives the window manager's focus: the
// add page opened in a window without the focus (its fields get no focus
// event until the window has it), the analysis delivered, then the window
// given the focus from outside.
TEST_F(TagsWindow, CompanyDetectionHoldsWhenTheWindowIsGivenTheFocusAfterIt)
{
    ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("DocIndex"),
                                {{QStringLiteral("ItemID"), carpet}, {QStringLiteral("OCR"), QStringLiteral("revision vidange")}}));
    ASSERT_TRUE(TestSql::commit(m.session().connection()));
    const QString scan = dir.filePath(QStringLiteral("scan"));
    m.changeSettings([&](SettingsValues &s) {
        s.ScanPath = scan;
        s.SelectFirstFile = true;
    });
    m.controls().SwitchDataAnalysis->Value(true);
    m.widget().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.widget()));
    const struct
    {
        const char *what;
        const char *page;
        QStringList offered;   // the pop-up's rows under the company field
        const char *company;
        const char *reference;
        QWidget *focus;
    } cases[] = {
        {"two companies", "facture boulangerie garage du lac revision pneumatiques vidange",
         {"Garage du Lac", "Boulangerie"}, "", "", m.controls().FieldCompany},
        {"one company", "facture de la boulangerie du centre", {}, "Boulangerie", "B-1", m.controls().FieldReference},
    };
    for (const auto &c : cases) {
        QDir(scan).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(scan));
        ASSERT_TRUE(TestBytes::writeFile(QDir(scan).filePath(QStringLiteral("scan.pdf")),
                                         TestBytes::pdf({QString::fromUtf8(c.page)})));
        m.controls().MainPage->setValue(0);
        QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(m.menu().choose(&m.widget(), QStringLiteral("FichierAdd")));
        readsEnded();
        QApplication::setActiveWindow(&m.widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
        readsEnded();
        EXPECT_EQ(popupRows(), c.offered) << c.what;
        EXPECT_EQ(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll), !c.offered.isEmpty()) << c.what;
        EXPECT_EQ(m.controls().FieldCompany->text(), c.company) << c.what;
        EXPECT_EQ(m.controls().FieldReference->text(), c.reference) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.what;
    }
}

// In a window that has the focus, the company field's focus asks for every
// company when suggestions are shown for an empty field; the detection's
// candidates, delivered before those rows, stay offered.
TEST_F(TagsWindow, CompanyDetectionIsNotReplacedByTheSuggestionsOfTheFieldsFocus)
{
    addCompanies(3);
    ASSERT_TRUE(TestSql::insert(m.session().connection(), QStringLiteral("DocIndex"),
                                {{QStringLiteral("ItemID"), carpet}, {QStringLiteral("OCR"), QStringLiteral("revision vidange")}}));
    ASSERT_TRUE(TestSql::commit(m.session().connection()));
    const QString scan = dir.filePath(QStringLiteral("scan"));
    ASSERT_TRUE(QDir().mkpath(scan));
    ASSERT_TRUE(TestBytes::writeFile(QDir(scan).filePath(QStringLiteral("scan.pdf")),
                                     TestBytes::pdf({QStringLiteral("facture boulangerie garage du lac revision vidange")})));
    m.changeSettings([&](SettingsValues &s) {
        s.ScanPath = scan;
        s.SelectFirstFile = true;
        s.DisplaySearchList = true;
    });
    m.controls().SwitchDataAnalysis->Value(true);
    m.widget().show();
    QApplication::setActiveWindow(&m.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    m.controls().BVListItems->setFocus();
    {
        // The company suggestions wait until the detection has delivered.
        std::lock_guard lock(hookMutex);
        statementHook = [this](const QString &sql) {
            if (!sql.startsWith(QLatin1String("SELECT Name FROM Item where Name like")))
                return;
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    ASSERT_TRUE(m.menu().choose(&m.widget(), QStringLiteral("FichierAdd")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); }));
    // The detection's candidates are offered while the focus's read is held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return popupRows() == QStringList{"Garage du Lac", "Boulangerie"}; }));
    EXPECT_GT(Worker::unsettled(), 0) << "the focus's suggestions are still read";
    released = true;
    readsEnded();
    EXPECT_EQ(popupRows(), (QStringList{"Garage du Lac", "Boulangerie"}));
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
}

TEST_F(TagsWindow, SuggestionsAreReadAsideAndOnlyTheFieldsCurrentTextGetsRows)
{
    addCompanies(300);
    m.changeSettings([&](SettingsValues &s) { s.DisplaySearchList = false; });
    holdReads();
    FormDrive::focusIn(m.controls().FieldCompany);
    m.controls().FieldCompany->setText(QStringLiteral("boul"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); }));
    EXPECT_TRUE(windowAnswers()) << "the window's thread does not wait on the read";
    EXPECT_TRUE(popupRows().isEmpty());

    // A newer keystroke's read replaces the held one, whose rows never come.
    m.controls().FieldCompany->setText(QStringLiteral("age 299"));
    released = true;
    readsEnded();
    EXPECT_EQ(popupRows(), (QStringList{"Garage 299"}));
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));

    // Rows of a text the field no longer holds are dropped.
    m.controls().BVSearchResult1->Hide();
    m.controls().BVSearchResult1->DeleteAllRows();
    held = false;
    released = false;
    holdReads();
    m.controls().FieldCompany->setText(QStringLiteral("garage 1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); }));
    m.controls().FieldCompany->setText(QString());
    released = true;
    readsEnded();
    EXPECT_TRUE(popupRows().isEmpty());
    EXPECT_FALSE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
}

TEST_F(TagsWindow, CompanyDetectionIsDroppedWhenTheUserMovedOnDuringIt)
{
    addCompanies(300);
    m.controls().SwitchDataAnalysis->Value(true);
    IntakeRow row;
    row.checked = true;
    row.name = QStringLiteral("scan.pdf");
    row.path = dir.filePath(QStringLiteral("scan.pdf"));
    row.text = QStringLiteral("facture de boulangerie du centre");
    m.intake().SubAddScanRow(row);

    struct Case
    {
        const char *what;
        std::function<void()> meanwhile;
        const char *company;
    };
    const Case cases[] = {
        {"typed a company", [this] { m.controls().FieldCompany->setText(QStringLiteral("mine")); }, "mine"},
        {"left the file", [this] { IntakeDrive::intakeList(m).setListIndex(-1); }, ""},
    };
    for (const Case &c : cases) {
        m.editor().SubLeaveForm();
        held = false;
        released = false;
        holdReads();
        IntakeDrive::intakeList(m).setListIndex(0);
        m.editor().SubSearchForSupplier();
        ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); })) << c.what;
        EXPECT_TRUE(windowAnswers()) << c.what;
        c.meanwhile();
        released = true;
        readsEnded();
        EXPECT_EQ(m.controls().FieldCompany->text(), c.company) << c.what;
        EXPECT_EQ(m.controls().FieldReference->text(), "") << c.what;
        EXPECT_EQ(m.controls().FieldCategory->currentText(), "") << c.what;
    }
}

// A scan-folder file's text is read aside: the call returns before it is
// read, the form fills once it came, and it stays with the file's row. A
// newer current row drops the read of the one before.
TEST_F(TagsWindow, CompanyDetectionReadsTheFilesTextAside)
{
    m.controls().SwitchDataAnalysis->Value(true);
    IntakeList *list = &IntakeDrive::intakeList(m);
    const struct {
        const char *name;
        const char *page;
    } files[] = {{"boulangerie.pdf", "Facture de la Boulangerie du centre"},
                 {"garage.pdf", "Vidange et revision des pneumatiques"}};
    for (const auto &f : files) {
        IntakeRow row;
        row.name = QString::fromLatin1(f.name);
        row.path = QDir::toNativeSeparators(dir.filePath(row.name));
        ASSERT_TRUE(TestBytes::writeFile(row.path, TestBytes::pdf({QString::fromLatin1(f.page)})));
        list->AddRow(row);
    }

    list->setListIndex(0);
    m.editor().SubSearchForSupplier();
    EXPECT_TRUE(list->Cell(0, 6).isEmpty()) << "read on the window's thread";
    EXPECT_TRUE(m.controls().FieldCompany->text().isEmpty());
    readsEnded();
    EXPECT_TRUE(list->Cell(0, 6).contains(QStringLiteral("boulangerie"))) << list->Cell(0, 6).toStdString();
    EXPECT_EQ(m.controls().FieldCompany->text(), "Boulangerie");
    EXPECT_EQ(m.controls().FieldReference->text(), "B-1");
    EXPECT_EQ(m.controls().FieldCategory->currentText(), "Pain");

    // The garage's file becomes current while the bakery's is read again.
    list->setCell(0, 6, QString());
    m.editor().SubLeaveForm();
    m.editor().SubSearchForSupplier();
    list->setListIndex(1);
    m.editor().SubSearchForSupplier();
    readsEnded();
    EXPECT_TRUE(list->Cell(0, 6).isEmpty()) << "the older read was dropped";
    EXPECT_TRUE(list->Cell(1, 6).contains(QStringLiteral("vidange"))) << list->Cell(1, 6).toStdString();
    EXPECT_EQ(m.controls().FieldCompany->text(), "Garage du Lac");
    EXPECT_EQ(m.controls().FieldCategory->currentText(), "Entretien");
}

TEST_F(TagsWindow, TheCategoryMenuOpensWithTheArchivesCategoriesOnceRead)
{
    // The presses land where the form shows the field.
    m.controls().MainPage->setValue(2);
    m.widget().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.widget()));
    const TestWait::LoopDeadline deadline;
    const auto menuOpen = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; };
    QStringList captions;
    TestWait::when(&m.widget(), menuOpen, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (QAction *action : menu->actions()) {
            captions << action->text();
            if (action->text() == QStringLiteral("Pain"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The field's own part opens nothing.
    FormDrive::clickAt(m.controls().FieldCategory, QPoint(m.controls().FieldCategory->width() - 20, 5));
    EXPECT_TRUE(captions.isEmpty()) << "the field's own part";
    QTest::mouseClick(m.controls().FieldCategory, Qt::LeftButton, {}, QPoint(m.controls().FieldCategory->width() - 5, 5));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m.controls().FieldCategory->currentText() == QStringLiteral("Pain"); }));
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"Auto", "Entretien", "Pain"}));
}

// A save that brings a tag and a category no record carried: the open tag
// window and the open Tags and Categories branches show them at once, and
// an Apply in the tag window afterwards keeps the new tag in the archive.
// A save that brings a tag name builds the Tags branch again once the
// names are in: the active tag row stays the list's filter, the list shows
// its records still, and the branch stays where the user scrolled it.
TEST_F(TagsWindow, ASaveBringingATagNameKeepsTheActiveTagRowsListAndTheScroll)
{
    // Enough names that the branch scrolls.
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("etiquette-longue-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Divers"),
            QStringLiteral("E-%1").arg(i), QStringLiteral("Divers"), QStringLiteral("IN"),
            QStringLiteral("2024-06-01 10:00:00"));
    m.editor().SubDBReadTags();
    ASSERT_TRUE(tagsRead());
    m.setContentSize(900, 500);
    m.widget().show();
    nav()->setExpanded(nav()->findRow(CellCode, QStringLiteral("TAG")), true);
    NavControls::clickShown(m, rowCaptioned(QStringLiteral("carpet")));
    ASSERT_TRUE(waitForList(m));
    ASSERT_EQ(listedIds(), (QList<qint64>{carpet}));
    QScrollBar *scroll = m.controls().ListDB->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    const int top = scroll->maximum();
    scroll->setValue(top);

    // A name sorted above the active row's comes.
    m.editor().SubRecordEdit(QString::number(carpet));
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    m.controls().BVTags1->setValue(QStringLiteral("carpet</tags>aaa-neu"));
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    ASSERT_TRUE(tagsRead());
    ASSERT_TRUE(waitForList(m));
    ASSERT_TRUE(messages.shown.isEmpty());
    ASSERT_GE(rowCaptioned(QStringLiteral("aaa-neu")), 0);

    const int row = rowCaptioned(QStringLiteral("carpet"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(nav()->findRow(CellMarker, QStringLiteral("1")), row);
    EXPECT_EQ(nav()->selectedRow(), row);
    EXPECT_EQ(listedIds(), (QList<qint64>{carpet})) << "the list follows the active tag row";
    EXPECT_EQ(scroll->value(), top);
}

// A command of the tag row's menu acts on the row that was clicked, by its
// name, also when the names are read again while the menu is open and the
// row moved; on no row when it is gone.
TEST_F(TagsWindow, AMenuCommandGoesToTheClickedRowByItsNameOrNowhere)
{
    m.widget().show();
    QApplication::setActiveWindow(&m.widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.widget()));
    nav()->setExpanded(nav()->findRow(CellCode, QStringLiteral("TAG")), true);
    ASSERT_TRUE(waitForList(m));
    // While the menu is open (it comes once the row is counted): `change`,
    // the names read again, then `command`.
    const auto whileOpen = [this](std::function<void()> change, const QString &command) {
        TestWait::when(&m.widget(), [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                       [this, change, command] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            change();
            m.editor().SubDBReadTags();
            EXPECT_TRUE(tagsRead());
            for (QAction *action : menu->actions())
                if (action->data().toString() == command)
                    action->trigger();
            menu->close();
        });
    };

    // A name sorted above it comes: Rename opens the editor on it.
    whileOpen([this] { add(QStringLiteral("aaa"), QStringLiteral("A"), QStringLiteral("A-1"), QString(),
                           QStringLiteral("IN"), QStringLiteral("2024-06-01 10:00:00")); },
              QStringLiteral("Rename"));
    const int clicked = rowCaptioned(QStringLiteral("carpet"));
    NavControls::clickShown(m, clicked, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCaptioned(QStringLiteral("carpet")) != clicked; }, 10000)) << "the row moved";
    ASSERT_TRUE(QTest::qWaitFor([this] { return nav()->captionEditor() != nullptr; }, 2000));
    auto *editor = qobject_cast<QLineEdit *>(nav()->captionEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "carpet");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    ASSERT_TRUE(waitForList(m));

    // Its name goes: Delete asks nothing and deletes nothing.
    whileOpen([this] {
        ASSERT_TRUE(TestSql::exec(m.session().connection(), QStringLiteral("UPDATE Item SET Tags='' WHERE ID=?"), {carpet}));
        ASSERT_TRUE(TestSql::commit(m.session().connection()));
    }, QStringLiteral("DelTag"));
    NavControls::clickShown(m, rowCaptioned(QStringLiteral("carpet")), true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowCaptioned(QStringLiteral("carpet")) == -1; }, 10000));
    ASSERT_TRUE(waitForWrites(m));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(tagsOf(car), "car");
    EXPECT_EQ(tagsOf(several), "x</tags>Car</tags>y");
}

TEST_F(TagsWindow, ASavedNewTagAndCategoryShowEverywhereAndApplyKeepsThem)
{
    struct Case
    {
        const char *name;
        bool stored;  // an edit of `car`; else a new record
    };
    for (const Case &c : {Case{"edited", true}, Case{"new", false}}) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("neu ") + QLatin1String(c.name);
        const QString category = QStringLiteral("Neuve ") + QLatin1String(c.name);
        m.controls().MainPage->setValue(0);
        m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(m));
        for (const QString &branch : {QStringLiteral("TAG"), QStringLiteral("CAT")}) {
            const int row = nav()->findRow(CellCode, branch);
            nav()->setExpanded(row, false);
            nav()->setExpanded(row, true);
        }
        WinTags *window = openTagWindowOn(car);
        ASSERT_TRUE(window);

        if (c.stored) {
            m.editor().SubRecordEdit(QString::number(car));
            EXPECT_TRUE(waitForPages(m)) << "the pages listed";
        } else {
            emit m.controls().ButtonAdd->Action();
            m.controls().FieldCompany->setText(QStringLiteral("Garage"));
            m.controls().FieldReference->setText(QStringLiteral("N-1"));
        }
        m.controls().BVTags1->setValue(QStringLiteral("car</tags>") + tag);
        m.controls().FieldCategory->setEditText(category);
        emit m.controls().ButtonSave->clicked();
        ASSERT_TRUE(waitForSave(m));
        ASSERT_TRUE(waitForList(m));
        ASSERT_TRUE(messages.shown.isEmpty()) << messages.shown.first().text.toStdString();
        const qint64 saved = c.stored ? car : text(QStringLiteral("SELECT MAX(ID) FROM Item")).toLongLong();
        ASSERT_EQ(m.controls().BVListItems->Cell(m.controls().BVListItems->ListIndex(), DocRow::CellID),
                  QString::number(saved));

        const int tagRow = rowCaptioned(tag);
        ASSERT_GE(tagRow, 0) << "the Tags branch";
        EXPECT_EQ(nav()->cell(nav()->parentRow(tagRow), CellCode), QStringLiteral("TAG"));
        const int categoryRow = rowCaptioned(category);
        ASSERT_GE(categoryRow, 0) << "the Categories branch";
        EXPECT_EQ(nav()->cell(nav()->parentRow(categoryRow), CellCode), QStringLiteral("CAT"));
        ASSERT_TRUE(tagWindowShown());
        QStringList checked;
        for (int r = 0; r < window->rowCount(); ++r)
            if (window->rowChecked(r))
                checked << window->rowName(r);
        EXPECT_EQ(checked, (QStringList{QStringLiteral("car"), tag}));

        window->ButtonApply_Action();
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(tagsOf(saved), QStringLiteral("car</tags>") + tag);
        EXPECT_EQ(text(QStringLiteral("SELECT Category FROM Item WHERE ID=?"), {saved}), category);
        window->close();
    }
}

// After a change of the tag names they are read again on a worker's
// connection, never on the window's: the window goes on meanwhile, and the
// open tag window shows nothing and applies nothing until they are in, so
// its Apply never writes a list without the newest name back. A save that
// keeps its record's names reads nothing.
TEST_F(TagsWindow, TheNamesAreReadAsideAndTheTagWindowWaitsForThem)
{
    holdNameReads();
    // A record's names in their order of the alphabet.
    const auto sorted = [](const QString &stored) {
        QStringList names = Tags::names(stored);
        names.sort();
        return names;
    };
    const auto save = [this](const QString &tags, const QString &reference) {
        m.editor().SubRecordEdit(QString::number(car));
        EXPECT_TRUE(waitForPages(m)) << "the pages listed";
        m.controls().BVTags1->setValue(tags);
        m.controls().FieldReference->setText(reference);
        emit m.controls().ButtonSave->clicked();
        // The names the save's end reads again are held.
        ASSERT_TRUE(saveUnderWay(m));
        ASSERT_TRUE(waitForSaveShownEnded(m));
    };
    struct Case
    {
        const char *what;
        std::function<void()> change;
        QString stored;  // car's tags after the change
        bool namesChange;
    };
    const Case cases[] = {
        {"a save that brings a name", [&] { save(QStringLiteral("car</tags>neu"), QStringLiteral("F-1a")); },
         QStringLiteral("car</tags>neu"), true},
        {"a tag run", [this] { m.editor().SubDBTagRename(QStringLiteral("lauf"), QStringLiteral("neu")); },
         QStringLiteral("car</tags>lauf"), true},
        {"a save that keeps its names", [&] { save(QStringLiteral("lauf</tags>car"), QStringLiteral("F-1b")); },
         QStringLiteral("lauf</tags>car"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m.controls().MainPage->setValue(0);
        m.docList().SubReadItem();
        ASSERT_TRUE(waitForList(m));
        WinTags *window = openTagWindowOn(car);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->ButtonApply->isEnabled());
        held = false;
        released = false;
        nameReadsOnWindowThread = 0;
        nameReadsAside = 0;

        c.change();
        if (c.namesChange) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); }, 3000)) << "no read of the names aside";
            EXPECT_TRUE(windowAnswers());
            EXPECT_FALSE(m.editor().Var_TagsReady());
            EXPECT_EQ(window->rowCount(), 0);
            EXPECT_FALSE(window->ButtonApply->isEnabled());
            EXPECT_FALSE(window->ButtonAdd->isEnabled());
            window->ButtonApply_Action();
            EXPECT_EQ(sorted(tagsOf(car)), sorted(c.stored)) << "nothing is applied while the names are read";
            released = true;
        }
        ASSERT_TRUE(tagsRead());
        ASSERT_TRUE(waitForList(m));
        ASSERT_TRUE(tagWindowShown());
        ASSERT_TRUE(messages.shown.isEmpty()) << messages.shown.first().text.toStdString();
        EXPECT_EQ(nameReadsOnWindowThread, 0);
        EXPECT_EQ(nameReadsAside, c.namesChange ? 1 : 0);
        ASSERT_TRUE(window->ButtonApply->isEnabled());
        QStringList checked;
        for (int r = 0; r < window->rowCount(); ++r)
            if (window->rowChecked(r))
                checked << window->rowName(r);
        checked.sort();
        EXPECT_EQ(checked, sorted(c.stored));
        window->ButtonApply_Action();
        EXPECT_EQ(sorted(tagsOf(car)), sorted(c.stored)) << "Apply keeps the names";
        window->close();
    }
}

// A name typed into the form's tag field while the names are read again
// is offered from the names once they are in.
TEST_F(TagsWindow, TheTagFieldOffersTheNamesOnceRead)
{
    holdNameReads();
    emit m.controls().BVTags1->GotFocus();
    m.editor().SubDBTagRename(QStringLiteral("auto"), QStringLiteral("car"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held.load(); }));
    m.controls().BVTags1->newItem = QStringLiteral("au");
    emit m.controls().BVTags1->TextChange(m.controls().BVTags1->newItem);
    EXPECT_FALSE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));

    released = true;
    ASSERT_TRUE(tagsRead());
    EXPECT_EQ(popupRows(), (QStringList{"auto"}));
    EXPECT_TRUE(m.controls().BVSearchResult1->isVisibleTo(m.controls().CanvasScroll));
}

// Which saves may change the archive's tag names: the names read again only
// then, as the other saves leave them as they are.
TEST(SaveTagNames, ANameComesOrGoes)
{
    TagDictionary known;
    known.add(QStringLiteral("a"));
    known.add(QStringLiteral("b"));
    struct Case
    {
        QStringList before;
        QString after;
        bool changes;
    };
    const Case cases[] = {
        {{}, QString(), false},
        {{QStringLiteral("a")}, QStringLiteral(" A </tags>b"), false},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("B</tags>a"), false},
        {{QStringLiteral("a")}, QStringLiteral("a</tags>neu"), true},
        {{}, QStringLiteral("neu"), true},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b"), true},
        {{QStringLiteral("a")}, QString(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordStore::changesTagNames(c.before, c.after, known), c.changes)
            << c.before.join(u',').toStdString() << " -> " << c.after.toStdString();
}

} // namespace
