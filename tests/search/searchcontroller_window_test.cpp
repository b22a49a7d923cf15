/*
 * Drives a shown test window over a folder of fixture archives to check the search field: the
 * magnifier menu that lists other archives with matches and opens one, switching between metadata
 * and full-text search, reloading the list on each keystroke, and the clear button. Before each
 * test, SetUp builds that folder and points App::DBPath at it. It scripts every message box to
 * answer "yes" and to be recorded, connects the list and search controllers, and opens
 * "Open.kartovexdb" with its first list loaded. TearDown destroys the window before it resets the
 * script and the path. A last test, outside the fixture, writes a settings file and checks the
 * magnifier shown when the window opens.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "common/listcontrols.h"
#include "common/archivebuilder.h"
#include "common/testsql.h"
#include "doclist/bvlistbox.h"
#include "doclist/docliststate.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "common/listwait.h"
#include "common/testwait.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "search/bvsearchfield.h"
#include "search/searchfixtures.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "doclist/listreload.h"
#include "kit/windowcontrols.h"
#include "search/searchcontroller.h"

#include "search/searchmenu.h"

using namespace SearchMenu;

namespace {

class SearchWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture folder is written into this temporary directory, so it must exist first; the
        // test stops here otherwise.
        ASSERT_TRUE(dir.isValid());
        SearchFixtures::makeSearchFolder(dir.path());
        // The bare name "Open.kartovexdb" below, and the archives the menu lists, are expected
        // from this folder.
        App::DBPath = dir.path();
        App::CachesPath.clear();
        // Each message shown is kept as "title: text" and answered "yes", so a test can assert
        // that no message appeared, as the first test does.
        BVMsg::setScript([this](const BVMsg::Shown &shown) {
            messages << shown.title + ": " + shown.text;
            return QStringLiteral("yes");
        });
        main = std::make_unique<TestWindow>();
        main->docList().SubConnectDocList();
        main->search().SubConnectSearch();
        main->widget().show();
        main->widget().activateWindow();
        // Waits until the window is active; the test fails here if it never becomes so.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main->widget()));
        main->archive().SubDBOpen("Open.kartovexdb");
        ASSERT_TRUE(TestSql::isConnected(main->session().connection()));
        // Every test starts from a finished first load of Open, whose one record is "Garage Open".
        ASSERT_TRUE(waitForList(*main));
        field = main->controls().BVSearchField1;
    }
    void TearDown() override
    {
        // The window goes first, while the message script and DBPath it was built with are still
        // set.
        main.reset();
        BVMsg::setScript({});
        App::DBPath.clear();
    }

    // Reads the company cell of rows 0 to ListCount - 1, so an empty list gives an empty
    // QStringList.
    QStringList listedCompanies() const
    {
        QStringList names;
        for (qint64 row = 0; row < main->controls().BVListItems->ListCount(); ++row)
            names << main->controls().BVListItems->Cell(row, DocRow::CellCompany);
        return names;
    }

    QTemporaryDir dir;
    QStringList messages;
    std::unique_ptr<TestWindow> main;
    BVSearchField *field = nullptr;
};

} // namespace

TEST_F(SearchWindow, MenuListsTheOtherArchivesHoldingMatchesAndOpensTheChosenOne)
{
    // Sets the text before the menu opens, so the other archives are searched for "garage".
    field->Text("garage");
    QVector<Item> seen;
    // The choice is armed before the menu is asked for: TestWait::when runs it from the event loop
    // once the pop-up exists and its Worker is no longer busy.
    chooseFromNextMenu(&seen, "File", "Beta");
    emit field->Menu();

    // Four items: the two mode entries, a separator and the "also find in" header whose submenu
    // holds the files.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].text, Languages::text(Languages::Cons_SearchMetaData));
    EXPECT_TRUE(seen[0].checked);
    EXPECT_EQ(seen[1].text, Languages::text(Languages::Cons_SearchAll));
    EXPECT_FALSE(seen[1].checked);
    EXPECT_EQ(seen[2].text, "-");
    EXPECT_EQ(seen[3].text, Languages::text(Languages::Cons_SearchAlsoFindIn));
    EXPECT_TRUE(seen[3].enabled);
    // Metadata mode: Delta matches only in a page's text; the open archive,
    // the foreign, damaged and old files and the temporary copies are left out.
    EXPECT_EQ(seen[3].submenu, QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(seen[3].submenuTags, QStringList({"File", "File"}));

    // Opened by its exact name; the field keeps its text.
    EXPECT_EQ(main->settings().LastOpenDB, "Beta.KARTOVEXDB");
    // Beta is opened under its capitalised extension, and the next line checks that no lower-case
    // copy was made beside it.
    EXPECT_EQ(QFileInfo(TestSql::file(main->session().connection())).fileName(), "Beta.KARTOVEXDB");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Beta.kartovexdb")));
    EXPECT_EQ(field->Text(), "garage");
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

TEST_F(SearchWindow, ModeChoiceSwitchesSearchAllReloadsAndShowsItsMagnifier)
{
    // The open archive Delta holds "central" only in a page's text.
    main->archive().SubDBOpen("Delta.kartovexdb");
    // The text is set after Delta is opened, and the wait below lets that search's load finish
    // before the list is read.
    field->Text("central");
    ASSERT_TRUE(waitForList(*main));
    EXPECT_TRUE(listedCompanies().isEmpty());
    // The plain magnifier is kept so that switching back can be compared against it.
    const QImage plain = field->IcSearch;
    QVector<Item> seen;

    // The "All" tag selects full-text search, which also reads page text, so Delta's one record
    // now matches.
    chooseFromNextMenu(&seen, "All");
    emit field->Menu();
    ASSERT_TRUE(waitForList(*main));
    EXPECT_TRUE(main->settings().SearchAll);
    EXPECT_EQ(listedCompanies(), QStringList({"Banque Roche"}));
    EXPECT_EQ(field->IcSearch, BVSearchField::fullTextMagnifier());

    chooseFromNextMenu(&seen, "Meta");
    emit field->Menu();
    ASSERT_TRUE(waitForList(*main));
    EXPECT_FALSE(main->settings().SearchAll);
    EXPECT_TRUE(listedCompanies().isEmpty());
    EXPECT_EQ(field->IcSearch, plain);
}

// Together with "Garage Open", "g" matches 3001 records, more than the 1250 rows the test expects
// on a first page, so later batches must follow.
TEST_F(SearchWindow, EveryKeystrokeReloadsTheListFromItsFirstPage)
{
    // Enough matches for batches to follow the first page.
    {
        ArchiveWriter writer(TestSql::file(main->session().connection()));
        ArchiveRecord r;
        for (int i = 0; i < 3000; ++i) {
            r.name = QString("Garage %1").arg(i);
            writer.add(r);
        }
        ASSERT_TRUE(writer.commit());
    }
    // What the list held at the first page shown after each keystroke, the
    // loader then on.
    QVector<qint64> firstPages;
    QVector<bool> loading;
    // Each key registers one afterListShown callback; it records the row count when a list is
    // first shown after that key and whether the update timer is running with rows still coming.
    const auto type = [&](const QString &keys) {
        for (const QChar key : keys) {
            QTest::keyClick(field->FieldSearch, key.toLatin1());
            main->docList().afterListShown([&] {
                firstPages << main->controls().BVListItems->ListCount();
                loading << (main->controls().TimerUpdateSearch->isActive() && main->docList().rowsComing());
            });
        }
    };
    QSignalSpy searches(field, &BVSearchField::Search);
    field->SetFocus();
    type(QStringLiteral("g"));
    // Each keystroke emits Search once: one key here, then one more, then seven for "rage 29",
    // giving 9.
    EXPECT_EQ(searches.count(), 1);
    ASSERT_TRUE(waitForList(*main));
    ASSERT_EQ(firstPages.size(), 1);
    EXPECT_EQ(firstPages.last(), 1250);
    // True here means the first page is shown while the remaining rows are still to arrive.
    EXPECT_TRUE(loading.last());
    // One batch arrives...
    ASSERT_TRUE(waitFor([this] { return main->controls().BVListItems->ListCount() > 1250; }));
    // ...and the next keystroke starts again from the first page of its query.
    type(QStringLiteral("a"));
    EXPECT_EQ(searches.count(), 2);
    ASSERT_TRUE(waitForList(*main));
    ASSERT_EQ(firstPages.size(), 2);
    EXPECT_EQ(firstPages.last(), 1250);
    EXPECT_TRUE(loading.last());
    // Keys typed before the list answered: only the last text is shown, the
    // first page after each of them is that text's.
    type(QStringLiteral("rage 29"));
    // Nine callbacks fire although the seven keys came faster than the list; those from index 2 on
    // all see the first page of the final text.
    EXPECT_EQ(searches.count(), 9);
    ASSERT_TRUE(waitForList(*main));
    ASSERT_EQ(firstPages.size(), 9);
    // "garage 29", 290 to 299 and 2900 to 2999: 111 records, all at once.
    for (qsizetype i = 2; i < firstPages.size(); ++i)
        EXPECT_EQ(firstPages[i], 111) << i;
    // Once the timer stops, no further batch arrives, so 111 is the whole result.
    ASSERT_TRUE(waitFor([this] { return !main->controls().TimerUpdateSearch->isActive(); }));
    EXPECT_EQ(main->controls().BVListItems->ListCount(), 111);
}

TEST_F(SearchWindow, ClearButtonEmptiesTheTextAndResetsSelectionAndSort)
{
    {
        // Adds a second "garage" match to the open archive, so that sorting and selection have two
        // rows to act on.
        ArchiveWriter writer(TestSql::file(main->session().connection()));
        ArchiveRecord r;
        r.name = QString("Garage Two");
        writer.add(r);
        ASSERT_TRUE(writer.commit());
    }
    // Sorts by the heading of column 1; under that sort "Garage Two" comes before "Garage Open".
    ListControls::clickHeading(*main, 1, true);
    field->Text("garage");
    ASSERT_TRUE(waitForList(*main));
    ASSERT_TRUE(waitFor([this] { return !main->controls().TimerUpdateSearch->isActive(); }));
    ASSERT_EQ(listedCompanies(), QStringList({"Garage Two", "Garage Open"}));
    // Selects a row so that the clear button's reset of the selection can be observed.
    main->controls().BVListItems->setListIndex(0);

    // Clicks inside the field's delete canvas.
    QTest::mouseClick(field->CanvasDelete, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(field->Text(), "");
    EXPECT_EQ(main->controls().BVListItems->SortedColumn(), -1) << "the heading's sort mark is gone";
    ASSERT_TRUE(waitForList(*main));
    ASSERT_TRUE(waitFor([this] { return !main->controls().TimerUpdateSearch->isActive(); }));
    // Both records listed again by the default sort, and none selected.
    EXPECT_EQ(main->controls().BVListItems->ListCount(), 2);
    EXPECT_EQ(main->controls().BVListItems->ListIndex(), -1);
    EXPECT_EQ(main->controls().BVListItems->SelCount(), 0);
}

TEST(SearchSettings, FullTextSettingShowsItsMagnifierWhenTheWindowOpens)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    App::AppPath = data.path();
    // Runs both values through a fresh window, writing the settings file anew (truncated) each
    // time, so the second window never reads the first one's value.
    for (const bool searchAll : {true, false}) {
        SettingsValues values;
        values.SearchAll = searchAll;
        QFile file(data.filePath("Configurations.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Settings::text(values, "kartovex", "4.6.0 (160)").toUtf8());
        file.close();
        TestWindow window;
        // Event_Open reads the settings file from App::AppPath; the field's icon must already
        // match SearchAll at that point.
        window.app().Event_Open();
        EXPECT_EQ(window.settings().SearchAll, searchAll);
        EXPECT_EQ(window.controls().BVSearchField1->IcSearch,
                  searchAll ? BVSearchField::fullTextMagnifier() : BVSearchField::plainMagnifier());
    }
    App::AppPath.clear();
}
