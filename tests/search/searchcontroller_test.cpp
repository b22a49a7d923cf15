// The search controller alone, on an archive session and the controls, with
// stand-ins for the list and the archive controller it asks.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/controllerhost.h"
#include "common/standinports.h"
#include "common/testsql.h"
#include "common/messagelog.h"
#include "kit/bvmsg.h"
#include "search/bvsearchfield.h"
#include "search/searchcontroller.h"
#include "search/searchfixtures.h"
#include "search/searchmenu.h"

using namespace SearchMenu;

namespace {

class SearchAlone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SearchFixtures::makeSearchFolder(dir.path());
        host.ports.docList = &docList;
        host.ports.archive = &archive;
        archive.folder = dir.path();
        archive.settingsHeld.LastOpenDB = QStringLiteral("Open.kartovexdb");
        // The open archive is the one named in the held settings, so the searched files leave it
        // out.
        ASSERT_TRUE(host.openArchive(dir.filePath(QStringLiteral("Open.kartovexdb"))));
        search.SubConnectSearch();
        field = host.ui.BVSearchField1;
    }

    QTemporaryDir dir;
    MessageLog messages;
    ControllerHost host;
    StandIn::DocList docList;
    StandIn::Archive archive;
    // Declared after host, docList and archive, so all of them already exist when it is
    // constructed from them.
    SearchController search{host, host.ui, host.session, host.ports};
    BVSearchField *field = nullptr;
};

} // namespace

TEST_F(SearchAlone, TheMenuOpensAtOnceAndTakesTheMatchingFilesWhenTheirSearchEnds)
{
    field->Text("garage");
    // A writer holding Alpha keeps its search waiting.
    sqlite3 *writer = nullptr;
    // An exclusive transaction on Alpha, held by a second connection, keeps Alpha's search waiting
    // until the rollback.
    ASSERT_EQ(sqlite3_open(dir.filePath("Alpha.kartovexdb").toUtf8().constData(), &writer), SQLITE_OK);
    sqlite3_busy_timeout(writer, 10000);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVector<Item> opened, searched;
    // The first popup is read while Alpha is still locked, so its header, item 3, has no submenu
    // yet; the rollback then lets the search end and the second wait reads the menu rebuilt with
    // the matches.
    TestWait::when(qApp, [] { return QApplication::activePopupWidget() != nullptr; }, [&] {
        opened = itemsOf(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        TestWait::when(qApp, [] { return searchedMenu() != nullptr; }, [&] {
            searched = itemsOf(searchedMenu());
            searchedMenu()->close();
        });
    });
    emit field->Menu();
    // Closed only after the emit returns, once both menus have been read.
    sqlite3_close(writer);

    ASSERT_EQ(opened.size(), 4);
    EXPECT_FALSE(opened[3].enabled) << "the header waits for the search";
    EXPECT_TRUE(opened[3].submenu.isEmpty());
    ASSERT_EQ(searched.size(), 4);
    EXPECT_TRUE(searched[3].enabled);
    EXPECT_EQ(searched[3].submenu, QStringList({"Alpha", "Beta"}));
}

TEST_F(SearchAlone, AFileGoneBeforeTheChoiceIsNotMadeAnew)
{
    field->Text("garage");
    QVector<Item> seen;
    const QString beta = dir.filePath("Beta.KARTOVEXDB");
    // The callback removes Beta after the menu lists it and before Beta is chosen.
    chooseFromNextMenu(&seen, "File", "Beta", [beta] { QFile::remove(beta); });
    emit field->Menu();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[3].submenu, QStringList({"Alpha", "Beta"}));
    EXPECT_FALSE(QFileInfo::exists(beta));
    // Handed to the archive's road of listed files, which refuses it in
    // words; an opening by name would make it anew.
    EXPECT_EQ(archive.listed, QStringList({"Beta.KARTOVEXDB"}));
    EXPECT_TRUE(archive.opened.isEmpty()) << "no archive is made anew";
    // The choice of a missing file leaves the open archive's connection in place.
    EXPECT_TRUE(TestSql::isConnected(host.session.connection()));
}

TEST_F(SearchAlone, FullTextModeAlsoOffersArchivesMatchingInPageText)
{
    SettingsValues fullText;
    fullText.SearchAll = true;
    // Full-text mode checks the second mode item and adds Delta, which matches only in page text.
    search.settingsRead(fullText);
    field->Text("garage");
    const int reloadsBefore = docList.reloads;
    QVector<Item> seen;
    // An empty choice dismisses the menu, so nothing is opened or reloaded.
    chooseFromNextMenu(&seen, {});
    emit field->Menu();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_FALSE(seen[0].checked);
    EXPECT_TRUE(seen[1].checked);
    EXPECT_EQ(seen[3].submenu, QStringList({"Alpha", "Beta", "Delta"}));
    EXPECT_TRUE(archive.opened.isEmpty() && archive.listed.isEmpty());   // dismissed: nothing happens
    EXPECT_EQ(docList.reloads, reloadsBefore);
}

TEST_F(SearchAlone, BlankTextOrNoMatchDisablesTheHeader)
{
    // Empty text, blanks only, and a text matching no file all leave the header disabled with no
    // submenu.
    for (const char *text : {"", "   ", "nothing like it"}) {
        field->Text(text);
        QVector<Item> seen;
        chooseFromNextMenu(&seen, {});
        emit field->Menu();
        ASSERT_EQ(seen.size(), 4) << text;
        EXPECT_FALSE(seen[3].enabled) << text;
        EXPECT_TRUE(seen[3].submenu.isEmpty()) << text;
    }
}

TEST_F(SearchAlone, DisabledFieldShowsNoMenu)
{
    field->setEnabled(false);
    bool shown = false;
    // Runs on the next event loop pass and closes any popup found, so the test cannot hang on a
    // menu shown by mistake.
    QTimer::singleShot(0, [&shown] {
        if (auto *menu = QApplication::activePopupWidget()) {
            shown = true;
            menu->close();
        }
    });
    emit field->Menu();
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(SearchAlone, TheChosenFileIsOpenedByItsExactNameAndEveryModeChoiceReloads)
{
    field->Text("garage");
    QVector<Item> seen;
    chooseFromNextMenu(&seen, "File", "Beta");
    emit field->Menu();
    // Handed over by the name as it is on disk, capitals included, and the search text stays in
    // the field.
    EXPECT_EQ(archive.listed, QStringList({"Beta.KARTOVEXDB"}));
    EXPECT_EQ(field->Text(), "garage");

    for (const char *mode : {"All", "Meta"}) {
        const int before = docList.reloads;
        chooseFromNextMenu(&seen, mode);
        emit field->Menu();
        // All turns full-text search on and Meta turns it off, each choice reloading the list
        // once.
        EXPECT_EQ(search.settings().SearchAll, QLatin1String(mode) == QLatin1String("All")) << mode;
        EXPECT_EQ(docList.reloads, before + 1) << mode;
    }
}

TEST_F(SearchAlone, TheClearButtonDropsTheHeadingSortAndReloadsOnlyAnEmptyText)
{
    docList.sort = QStringLiteral(" order by upper(Name) DESC");
    field->Text(QString());
    emit field->Delete();
    EXPECT_TRUE(docList.sort.isEmpty());
    // The Delete signal clears the heading sort and the list selection each time, and triggers a
    // reload only when the field is already empty.
    EXPECT_EQ(docList.selectionsCleared, 1);
    EXPECT_EQ(docList.reloads, 1);

    docList.sort = QStringLiteral(" order by upper(Name) DESC");
    field->Text(QStringLiteral("garage"));
    const int before = docList.reloads;
    emit field->Delete();
    EXPECT_TRUE(docList.sort.isEmpty());
    EXPECT_EQ(docList.reloads, before) << "a text left in the field reloads through its own change";
}
