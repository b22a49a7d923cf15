#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "app/app.h"
#include "archive/worker.h"
#include "archive/archivesession.h"
#include "common/listcontrols.h"
#include "common/windowstate.h"
#include "common/temparchive.h"
#include "common/heldstep.h"
#include "common/testwait.h"
#include "mainwindow/mainmenu.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "doclist/labels.h"
#include "doclist/archivedump.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/canvas.h"
#include "doclist/categorylist.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "viewer/docview.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"
#include "viewer/viewercontroller.h"
#include "common/printers.h"
#include "common/messagelog.h"

namespace {

struct Row
{
    qint64 id;
    bool selected = true;
    bool inTrash = false;
    QString company = QStringLiteral("Garage");
    QString category{};
};

// A main window on the archive "Home.kartovexdb" of a temporary archive
// folder, with a caches folder and the pop-ups the editor fills; messages
// are answered by `messages.answer` and recorded.
// What the next pop-up menu held: each entry reads "tag caption", with "(x)"
// when checked; submenu headers read "[caption]". `fired` once looked.
struct MenuSeen
{
    QStringList entries;
    bool fired = false;
    bool contains(const QString &entry) const { return entries.contains(entry); }
    std::string text() const { return entries.join(" ; ").toStdString(); }
};

std::shared_ptr<MenuSeen> onNextMenu(const QString &choose = {});
class MenuWindow : public ::testing::Test
{
protected:
    MenuWindow() : a(ArchiveBuilder(), QStringLiteral("Home.kartovexdb")) {}

    void SetUp() override
    {
        savedCaches = App::CachesPath;
        m.archive().archiveFolderFound(a.dir.path());
        App::CachesPath = a.dir.filePath(QStringLiteral("caches"));
        ASSERT_TRUE(QDir().mkpath(App::CachesPath));
        TestSql::setFile(m.session().connection(), a.path);
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        m.changeSettings([&](SettingsValues &s) { s.LastOpenDB = QStringLiteral("Home.kartovexdb"); });
        useFolders(m, {{1, "Factures", "IN", 0, true, 0}, {2, "Reçus", "RE", 0, true, 20}});
        useCaptions(m, {{Labels::Category, QStringLiteral("Rubrique")}});
        m.controls().PopupCurrency->addItems({QStringLiteral("CHF"), QStringLiteral("EUR")});
        m.controls().PopupContract->addItems({"Non", "En cours", "En cours jusqu'au", "À résilier avant le", "Expiré le"});
        // Shown, for the clicks on its rows.
        m.widget().resize(1200, 800);
        m.widget().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.widget()));
    }

    void TearDown() override
    {
        App::CachesPath = savedCaches;
    }

    // Records 1 (two pages), 2 (three pages) and 3 (one page, no text row).
    void addThree()
    {
        ArchiveRecord one;
        one.name = "Un";
        one.pages = {pdfPage("un a"), pdfPage("un b")};
        ArchiveRecord two;
        two.name = "Deux";
        two.pages = {pdfPage("deux a"), pdfPage("deux b"), pdfPage("deux c")};
        ArchiveRecord three;
        three.name = "Trois";
        ArchivePage picture = jpegPage();
        picture.text = QString();
        three.pages = {picture};
        ASSERT_EQ(a.add({one, two, three}), QVector<qint64>({1, 2, 3}));
    }

    // The list's rows, in this order.
    void list(const QVector<Row> &rows)
    {
        m.controls().BVListItems->DeleteAllRows();
        for (const Row &r : rows) {
            m.controls().BVListItems->AddRow(QStringLiteral("IN"));
            const qint64 i = m.controls().BVListItems->LastIndex();
            m.controls().BVListItems->setCell(i, DocRow::CellCompany, r.company);
            m.controls().BVListItems->setCell(i, DocRow::CellReference, QStringLiteral("F-%1").arg(r.id));
            m.controls().BVListItems->setCell(i, DocRow::CellCategory, r.category);
            m.controls().BVListItems->setCell(i, DocRow::CellInTrash, r.inTrash ? QStringLiteral("X") : QString());
            m.controls().BVListItems->setCell(i, DocRow::CellID, QString::number(r.id));
            m.controls().BVListItems->setSelected(i, r.selected);
        }
    }

    // A click of the secondary button on row `row` of the list (with
    // `modifiers`: Ctrl keeps the selection as it is), as the user opens the
    // list's menu.
    void rightClickRow(qint64 row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *canvas = m.controls().BVListItems->childAt(10, 40);
        ASSERT_NE(canvas, nullptr);
        // Each click a little to the right of the last: two at one point
        // would make a double click.
        clicks = (clicks + 1) % 10;
        const QPoint at = canvas->mapTo(&m.widget(), QPoint(10 + 20 * clicks, 10 + int(row * m.controls().BVListItems->RowHeight())));
        QTest::mouseClick(m.widget().windowHandle(), Qt::RightButton, modifiers, at);
    }
    // The list's menu on row `row` with its entry `tag` chosen.
    void chooseOnRow(qint64 row, const QString &tag, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const auto chosen(onNextMenu(tag));
        rightClickRow(row, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen->fired; }));
        EXPECT_TRUE(std::any_of(chosen->entries.begin(), chosen->entries.end(),
                                [&tag](const QString &e) { return e.startsWith(tag); }))
            << "no entry " << tag.toStdString() << " in " << chosen->text();
    }

    QStringList column(const QString &sql)
    {
        QStringList values;
        auto set = TestSql::select(m.session().connection(), sql);
        for (; set && !set->atEnd(); set->MoveNext())
            values << set->text(0);
        return values;
    }

    TempArchive a;
    TestWindow m;
    QString savedCaches;
    MessageLog messages;
    int clicks = 0;
};

// Walks the next pop-up menu (submenus included), then chooses the entry
// tagged `choose` (or "tag caption") or closes the menu without a choice.
std::shared_ptr<MenuSeen> onNextMenu(const QString &choose)
{
    auto seen = std::make_shared<MenuSeen>();
    QTimer::singleShot(0, [seen, choose] {
        seen->fired = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        std::function<void(QMenu *)> walk = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu()) {
                    seen->entries << "[" + a->text() + "]";
                    walk(a->menu());
                } else if (!a->isSeparator()) {
                    seen->entries << a->data().toString() + " " + a->text() + (a->isChecked() ? "(x)" : "");
                    const bool named = choose == a->data().toString() || choose == a->data().toString() + " " + a->text();
                    if (!choose.isEmpty() && named && !chosen)
                        chosen = a;
                }
            }
        };
        walk(menu);
        if (chosen)
            chosen->trigger();
        menu->close();
    });
    return seen;
}

TEST_F(MenuWindow, RightClickOnATrashedRowRecoversIt)
{
    ArchiveRecord r;
    r.toDel = true;
    const qint64 id = a.add(r);
    m.widget().resize(1200, 800);
    m.widget().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.widget()));
    list({{id, false, true}});

    // A left click on the row opens no menu.
    QWidget *canvas = m.controls().BVListItems->childAt(10, 40);
    ASSERT_NE(canvas, nullptr);
    const QPoint rowPoint = canvas->mapTo(&m.widget(), QPoint(10, 10));
    const auto none(onNextMenu());
    QTest::mouseClick(m.widget().windowHandle(), Qt::LeftButton, {}, rowPoint);
    ASSERT_TRUE(QTest::qWaitFor([&] { return none->fired; }));
    EXPECT_TRUE(none->entries.isEmpty());
    EXPECT_EQ(column("SELECT ToDel FROM Item"), QStringList{"1"});

    const auto seen(onNextMenu("Recover"));
    QTest::mouseClick(m.widget().windowHandle(), Qt::RightButton, {}, rowPoint);
    EXPECT_EQ(seen->entries.value(0), "Recover " + Languages::text(Languages::Cons_RecoverTrash));
    // The run writes off the window's thread.
    ASSERT_TRUE(waitForWrites(m));
    EXPECT_EQ(column("SELECT ToDel FROM Item"), QStringList{"0"});
    EXPECT_FALSE(TestSql::inTransaction(m.session().connection()));
}

TEST_F(MenuWindow, TheMenuShowsTheModelWithChecksAndPlainCaptions)
{
    ArchiveRecord r;
    r.category = "Auto";
    a.add({r, r});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.docList().menuCategories().value_or(QStringList()).isEmpty(); }, 10000));
    list({{1, true, false, "Smith & Co", "Auto"}, {2, false}});

    const auto one(onNextMenu());
    rightClickRow(0);
    for (const QString &entry :
         {"Display " + Languages::text(Languages::Cons_Display), QStringLiteral("CopyComp Smith && Co"),
          QStringLiteral("DocTyp|IN Factures(x)"), QStringLiteral("DocTyp|RE Reçus"), QStringLiteral("[Rubrique]"),
          QStringLiteral("CAT Auto(x)")})
        EXPECT_TRUE(one->contains(entry)) << entry.toStdString() << " in " << one->text();
    EXPECT_FALSE(one->contains("Group " + Languages::text(Languages::Cons_Group)));

    // Several rows: the five single-record entries give way to "Group".
    m.controls().BVListItems->setSelected(1, true);
    const auto two(onNextMenu());
    rightClickRow(1);
    EXPECT_TRUE(two->contains("Group " + Languages::text(Languages::Cons_Group)));
    EXPECT_FALSE(two->contains("Display " + Languages::text(Languages::Cons_Display)));
    EXPECT_FALSE(two->contains(QStringLiteral("DocTyp|IN Factures(x)")));

    // Nothing selected: no menu, no row read.
    m.controls().BVListItems->setListIndex(-1);
    const auto nothing(onNextMenu());
    rightClickRow(0, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nothing->fired; }));
    EXPECT_TRUE(nothing->entries.isEmpty());
}

TEST_F(MenuWindow, DisplayShowsTheClickedRowAndEditOpensTheFirstSelected)
{
    addThree();
    // Row 1 selected and clicked.
    list({{1, false}, {2}, {3, false}});
    chooseOnRow(1, "Display");
    EXPECT_EQ(m.controls().BVListItems->SelCount(), 1);
    EXPECT_EQ(m.controls().BVListItems->ListIndex(), 1);
    // The page's file is written off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.controls().HTMLScan->file().isEmpty(); }, 10000));

    // Back on the list page.
    m.controls().MainPage->setValue(0);
    list({{1, false}, {3}});
    chooseOnRow(0, "Edit", Qt::ControlModifier);
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(m.editor().RecordID(), "3");
    ASSERT_TRUE(waitForForm(m));
    EXPECT_EQ(m.controls().FieldCompany->text(), "Trois");
}

TEST_F(MenuWindow, CopyEntriesPutTheCellAsShownOnTheClipboard)
{
    list({{1, true, false, "Smith & Co"}});
    QApplication::clipboard()->setText("before");
    const auto dismissed(onNextMenu());
    rightClickRow(0);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    const auto seen(onNextMenu("CopyComp"));
    rightClickRow(0);
    EXPECT_EQ(QApplication::clipboard()->text(), "Smith & Co");
}

TEST_F(MenuWindow, RemoveDeletesForGoodOnlyRecordsAlreadyInTheTrash)
{
    struct Case
    {
        const char *tag;
        bool firstInTrash;
    };
    for (const Case c : {Case{"Remove", false}, Case{"DelFromTrash", true}}) {
        ArchiveRecord inTrash;
        inTrash.toDel = true;
        ArchiveRecord kept;
        const qint64 trashed = a.add(inTrash);
        const qint64 listed = a.add(kept);
        // The list the last run reloaded is in before the rows are set.
        ASSERT_TRUE(waitForList(m));
        messages.shown.clear();
        if (c.firstInTrash)
            list({{trashed, true, true}, {listed, true, false}});
        else
            list({{listed, true, false}, {trashed, true, true}});
        chooseOnRow(0, c.tag);
        ASSERT_TRUE(waitForWrites(m));
        EXPECT_EQ(column(QStringLiteral("SELECT ToDel FROM Item where ID=%1").arg(listed)), QStringList{"1"}) << c.tag;
        EXPECT_TRUE(column(QStringLiteral("SELECT ID FROM Item where ID=%1").arg(trashed)).isEmpty()) << c.tag;
        EXPECT_EQ(messages.shown.size(), 2) << c.tag; // one question per kind of row
    }
}

TEST_F(MenuWindow, FolderAndCategoryEntriesChangeEverySelectedRecord)
{
    ArchiveRecord r;
    r.category = "Auto";
    // A fourth record, not listed, brings the category "Santé" into the menu.
    ArchiveRecord health;
    health.category = "Santé";
    a.add({r, r, r, health});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m.docList().menuCategories().value_or(QStringList()).contains(QStringLiteral("Santé")); }, 10000));
    list({{1}, {2}, {3, false}});
    struct Case
    {
        const char *tag; // "tag caption" where captions tell the entries apart
        const char *sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"DocTyp|RE", "SELECT Typ FROM Item order by ID", {"RE", "RE", "IN", "IN"}},
        {"CAT Santé", "SELECT Category FROM Item order by ID", {"Santé", "Santé", "Auto", "Santé"}},
        {"DELCAT", "SELECT Category FROM Item order by ID", {"", "", "Auto", "Santé"}},
    };
    for (const Case &c : cases) {
        // The last change has ended (a folder move holds the window's input
        // until then) and the list it reloaded is in before the rows are set.
        ASSERT_TRUE(QTest::qWaitFor([] { return Worker::running() == 0; }, 20000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitForList(m));
        list({{1}, {2}, {3, false}});
        chooseOnRow(0, c.tag);
        // A folder change runs off the window's thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return column(c.sql) == c.expected; }, 10000))
            << c.tag << ": " << column(c.sql).join(u'|').toStdString();
    }
}

TEST_F(MenuWindow, CopyToGoesToTheListedFileByItsExactPath)
{
    ArchiveRecord r;
    r.name = "Garage";
    a.add(r);
    // A name Linux tells apart from "Office.kartovexdb".
    const QString office = a.dir.filePath("Office.KartovexDB");
    ASSERT_TRUE(ArchiveBuilder().write(office));
    list({{1}});

    const auto seen(onNextMenu("CopyTo"));
    rightClickRow(0);
    EXPECT_TRUE(seen->contains("CopyTo Office")) << seen->text();
    EXPECT_FALSE(seen->contains("CopyTo Home"));
    // The copy runs off the window's thread; its message follows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.isEmpty(); }, 10000));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, Languages::text(Languages::Cons_CopyToOK)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].text, "Home -> Office");
    EXPECT_FALSE(QFileInfo::exists(a.dir.filePath("Office.kartovexdb")));
    TestSql::Connection target(office);
    ASSERT_TRUE(TestSql::connect(target));
    auto names = TestSql::select(target, "SELECT Name FROM Item");
    ASSERT_TRUE(names && names->RowCount() == 1);
    EXPECT_EQ(names->text(0), "Garage");
}

TEST_F(MenuWindow, GroupOpensTheFirstListedRecordAndItsSaveWritesTheMerge)
{
    addThree();
    const QStringList before = dumpRecords(m.session().connection());
    list({{2}, {1}, {3}});

    messages.answer = "no";
    chooseOnRow(0, "Group");
    ASSERT_TRUE(waitForForm(m));
    EXPECT_FALSE(m.editor().RecordGroup());
    EXPECT_EQ(m.controls().MainPage->Value(), 0);

    messages.answer = "yes";
    messages.shown.clear();
    chooseOnRow(0, "Group");
    ASSERT_TRUE(waitForForm(m));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].operation, "Ask2");
    EXPECT_EQ(messages.shown[0].title, Languages::fillFirst(Languages::text(Languages::Cons_ConfirmGroup), u"$$", "3"));
    // The editor shows record 2 with the six pages it will have; nothing is
    // written and no transaction waits meanwhile.
    EXPECT_TRUE(m.editor().RecordGroup());
    EXPECT_EQ(m.controls().MainPage->Value(), 2);
    EXPECT_EQ(m.editor().RecordID(), "2");
    EXPECT_EQ(m.controls().ListScan->topLevelItemCount(), 6);
    EXPECT_FALSE(TestSql::inTransaction(m.session().connection()));
    EXPECT_EQ(dumpRecords(m.session().connection()), before);

    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_FALSE(m.editor().RecordGroup());
    EXPECT_EQ(column("SELECT ID||':'||Name FROM Item"), QStringList{"2:Deux"});
    EXPECT_EQ(column("SELECT ItemID||':'||Page FROM Scan order by rowid"),
              QStringList({"2:1", "2:2", "2:3", "2:4", "2:5", "2:6"}));
    EXPECT_EQ(column("SELECT ItemID||':'||OCR FROM DocIndex order by rowid"),
              QStringList({"2:un a", "2:un b", "2:deux a", "2:deux b", "2:deux c"}));
}

TEST_F(MenuWindow, CancelAndOtherCommandsLeaveEveryRowAsItWas)
{
    addThree();
    const QStringList before = dumpRecords(m.session().connection());
    list({{2}, {1}, {3}});
    m.docList().SubGroupItems();
    ASSERT_TRUE(waitForForm(m));
    ASSERT_TRUE(m.editor().RecordGroup());
    // Unrelated commands that commit while the merge waits.
    m.docList().SubDBSaveLabel(Labels::Company, m.docList().Var_Company());
    ListControls::headerMenu(m, 2, QStringLiteral("Hide7"));
    ASSERT_TRUE(waitForWrites(m));
    EXPECT_EQ(dumpRecords(m.session().connection()), before);
    emit m.controls().ButtonCancel->clicked();
    EXPECT_FALSE(m.editor().RecordGroup());
    EXPECT_EQ(m.controls().MainPage->Value(), 0);
    EXPECT_EQ(dumpRecords(m.session().connection()), before);

    // Leaving the form another way drops the merge too: a later edit of
    // another record saves that record alone.
    list({{2}, {1}, {3}});
    m.docList().SubGroupItems();
    ASSERT_TRUE(waitForForm(m));
    ASSERT_TRUE(m.editor().RecordGroup());
    m.controls().MainPage->setValue(0);
    EXPECT_FALSE(m.editor().RecordGroup());
    m.editor().SubRecordEdit("3");
    EXPECT_TRUE(waitForPages(m)) << "the pages listed";
    emit m.controls().ButtonSave->clicked();
    ASSERT_TRUE(waitForSave(m));
    EXPECT_EQ(column("SELECT ID FROM Item order by ID"), QStringList({"1", "2", "3"}));
}

TEST_F(MenuWindow, AFailingMergeLeavesBothRecordsAsTheyWere)
{
    struct Case
    {
        const char *name;
        bool failBeforeGroup; // else the failure comes between the group and the save
    };
    for (const Case c : {Case{"at once", true}, Case{"at the save", false}}) {
        // A fresh archive per case.
        TestSql::close(a.db);
        TestSql::close(m.session().connection());
        ASSERT_TRUE(QFile::remove(a.path));
        ASSERT_TRUE(ArchiveBuilder().write(a.path));
        ASSERT_TRUE(TestSql::connect(m.session().connection()));
        addThree();
        // No record can be deleted: the merge fails at its first delete.
        const auto refuse = [this] { return TestSql::refuseChanges(a.path, "Item", "refused"); };
        if (c.failBeforeGroup) {
            ASSERT_TRUE(refuse());
        }
        const QStringList before = dumpRecords(m.session().connection());
        list({{2}, {1}, {3}});
        messages.shown.clear();

        m.docList().SubGroupItems();
        ASSERT_TRUE(waitForForm(m));
    ASSERT_TRUE(waitForWrites(m));
        if (!c.failBeforeGroup) {
            ASSERT_TRUE(m.editor().RecordGroup()) << c.name;
            ASSERT_TRUE(refuse());
            emit m.controls().ButtonSave->clicked();
            ASSERT_TRUE(waitForSave(m));
            EXPECT_EQ(m.controls().MainPage->Value(), 2) << c.name; // the form stays for another try
            emit m.controls().ButtonCancel->clicked();
        }
        ASSERT_EQ(messages.shown.size(), 2) << c.name;
        EXPECT_EQ(messages.shown[1].operation, "Error") << c.name;
        EXPECT_TRUE(messages.shown[1].text.contains("refused")) << c.name << ": " << messages.shown[1].text.toStdString();
        EXPECT_FALSE(m.editor().RecordGroup()) << c.name;
        EXPECT_EQ(m.controls().MainPage->Value(), 0) << c.name;
        EXPECT_FALSE(TestSql::inTransaction(m.session().connection())) << c.name;
        EXPECT_EQ(dumpRecords(m.session().connection()), before) << c.name;
    }
}

} // namespace

namespace {

// The category entries of the list's context menu and of the File menu, as
// the user finds them: a menu shown while the categories are read shows no
// out-of-date ones, and shows them once read.
class CategoryMenus : public MenuWindow
{
protected:
    void TearDown() override
    {
        TestSql::setStatementObserver({});
        MenuWindow::TearDown();
    }

    // Holds the reads of the menus' categories at their statement until
    // `gate` opens.
    static void holdCategoryReads(const HeldStep &gate)
    {
        TestSql::setStatementObserver([arrival = gate.arrival()](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT Category FROM Item where Category<>''")))
                arrival();
        });
    }

    bool categoriesRead() { return QTest::qWaitFor([this] { return m.docList().menuCategories().has_value(); }, 10000); }

    // The categories of a submenu's "CAT" entries, in order.
    static QStringList categoriesOf(const QMenu *submenu)
    {
        QStringList categories;
        for (const QAction *entry : submenu->actions())
            if (entry->data().toString() == QLatin1String("CAT"))
                categories << entry->text();
        return categories;
    }

    struct Seen
    {
        bool waited = false;     // shown at once without categories, its header off
        QStringList atOnce;      // the categories shown at once
        QStringList read;        // and once they are read
        bool onceRead = false;   // the header or holder on then
    };

    // The list's context menu on row 0: what it shows at once, and once the
    // categories are read (`gate` opened meanwhile, when given).
    Seen contextMenu(HeldStep *gate = nullptr)
    {
        Seen seen;
        const TestWait::LoopDeadline deadline;
        const QString caption = m.docList().Var_Category();
        const auto header = [caption]() -> QMenu * {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *a : menu ? menu->actions() : QList<QAction *>())
                if (a->menu() && a->text() == caption && a->isVisible())
                    return a->menu();
            return nullptr;
        };
        TestWait::when(&m.widget(), [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                       [&] {
                           if (QMenu *categories = header()) {
                               seen.waited = !categories->menuAction()->isEnabled();
                               seen.atOnce = categoriesOf(categories);
                           }
                           if (gate)
                               gate->open();
                           TestWait::when(&m.widget(), [this] { return m.docList().menuCategories().has_value(); }, [&] {
                               if (QMenu *categories = header()) {
                                   seen.read = categoriesOf(categories);
                                   seen.onceRead = categories->menuAction()->isEnabled();
                               }
                               QApplication::activePopupWidget()->close();
                           });
                       });
        rightClickRow(0);
        return seen;
    }

    // The File menu's category submenu after the main window's enabling pass,
    // and once the categories are read.
    Seen fileMenu()
    {
        Seen seen;
        m.menu().enableItems(&m.widget());
        const QAction *holder = m.menu().item(QStringLiteral("FichierCategory"));
        const QMenu *submenu = m.menu().menu(QStringLiteral("FichierCategory"));
        seen.waited = !holder->isEnabled();
        seen.atOnce = categoriesOf(submenu);
        EXPECT_TRUE(categoriesRead());
        seen.read = categoriesOf(submenu);
        seen.onceRead = holder->isEnabled();
        return seen;
    }

    // Either menu offers `expected`: at once, or once read without showing
    // any category before.
    static void expectOffers(const Seen &seen, const QStringList &expected, const char *menu)
    {
        if (seen.waited)
            EXPECT_TRUE(seen.atOnce.isEmpty()) << menu << ": " << seen.atOnce.join(' ').toStdString();
        else
            EXPECT_EQ(seen.atOnce, expected) << menu << ", at once";
        EXPECT_EQ(seen.read, expected) << menu << ", once read";
        EXPECT_EQ(seen.onceRead, !expected.isEmpty()) << menu;
    }
};

} // namespace

// Right after the start: the categories are read as the opening ends, before
// any menu asks; a menu opened before they are in shows none meanwhile, and
// them once read.
TEST_F(CategoryMenus, TheFirstMenusAfterTheStartOfferTheCategories)
{
    ArchiveRecord house;
    house.category = "Maison";
    ArchiveRecord help;
    help.category = "Aide";
    a.add({house, help});
    HeldStep gate;
    holdCategoryReads(gate);
    m.archive().SubDBOpen(QStringLiteral("Home.kartovexdb"));
    ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate.reached() > 0; })) << "read ahead, before any menu asks";
    // The list shows the archive's rows, all of them in; the categories'
    // read stays held, so nothing waits for every read to end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m.controls().BVListItems->ListCount() == 2 && !m.docList().rowsComing(); }, 10000));
    list({{1}, {2, false}});

    m.menu().enableItems(&m.widget());
    EXPECT_FALSE(m.menu().item(QStringLiteral("FichierCategory"))->isEnabled()) << "it waits for them";
    EXPECT_TRUE(categoriesOf(m.menu().menu(QStringLiteral("FichierCategory"))).isEmpty());
    const Seen context = contextMenu(&gate);
    EXPECT_TRUE(context.waited) << "the read is held";
    expectOffers(context, {"Aide", "Maison"}, "context menu");
    expectOffers(fileMenu(), {"Aide", "Maison"}, "File menu");
}

// Every record moved to another category: neither menu offers the old one,
// not even the first one opened after the move.
TEST_F(CategoryMenus, AfterEveryRecordMovedToACategoryTheMenusOfferItAlone)
{
    ArchiveRecord house;
    house.category = "Maison";
    a.add({house, house});
    QString from = QStringLiteral("Maison");
    for (const bool fileMenuFirst : {false, true}) {
        const QString to = from == QLatin1String("Maison") ? QStringLiteral("Aide") : QStringLiteral("Maison");
        SCOPED_TRACE(fileMenuFirst ? "File menu first" : "context menu first");
        list({{1, true, false, "Garage", from}, {2, true, false, "Garage", from}});
        expectOffers(contextMenu(), {from}, "context menu before");
        expectOffers(fileMenu(), {from}, "File menu before");

        m.editor().SubUpdateCategory(to);
        ASSERT_TRUE(waitForList(m));
        ASSERT_EQ(column("SELECT Category FROM Item"), QStringList({to, to}));
        list({{1, true, false, "Garage", to}, {2, true, false, "Garage", to}});
        if (fileMenuFirst)
            expectOffers(fileMenu(), {to}, "File menu");
        expectOffers(contextMenu(), {to}, "context menu");
        expectOffers(fileMenu(), {to}, "File menu");
        from = to;
    }
}

// The trash emptied of the last record of a category: neither menu offers
// that category any more, not even the first one opened after.
TEST_F(CategoryMenus, ACategoryWhoseLastRecordWasDeletedIsNoLongerOffered)
{
    ArchiveRecord house;
    house.category = "Maison";
    a.add(house);
    for (const bool fileMenuFirst : {false, true}) {
        SCOPED_TRACE(fileMenuFirst ? "File menu first" : "context menu first");
        ArchiveRecord garden;
        garden.category = "Jardin";
        garden.toDel = true;
        a.add(garden);
        list({{1, true, false, "Garage", "Maison"}});
        expectOffers(contextMenu(), {"Jardin", "Maison"}, "context menu before");
        expectOffers(fileMenu(), {"Jardin", "Maison"}, "File menu before");

        m.navigation().SubConfirmEmptyTrash();
        ASSERT_TRUE(waitForList(m));
        ASSERT_EQ(column("SELECT Category FROM Item"), QStringList({"Maison"}));
        list({{1, true, false, "Garage", "Maison"}});
        if (fileMenuFirst)
            expectOffers(fileMenu(), {"Maison"}, "File menu");
        expectOffers(contextMenu(), {"Maison"}, "context menu");
        expectOffers(fileMenu(), {"Maison"}, "File menu");
    }
}
