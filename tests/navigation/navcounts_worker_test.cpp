#include "archive/archivesession.h"
#include "common/navcontrols.h"
#include "common/testclock.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "navigation/navigationstate.h"
#include "navigation/navlist.h"
#include "navigation/navrows.h"
#include "search/bvsearchfield.h"

#include "navfixture.h"
#include "doclist/doclistcontroller.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationcontroller.h"

#include <atomic>

#include <gtest/gtest.h>

using namespace NavRows;

namespace {

// A main window on the navigation fixture that counts the statements
// counting navigation rows, on whatever connection they run.
struct CountingMain
{
    std::shared_ptr<std::atomic<int>> passes = std::make_shared<std::atomic<int>>(0);
    TestClock day{NavFixture::today()};
    NavFixture::Archive a;
    TestWindow m;

    CountingMain()
    {
        // Only connections opened from now on report their statements.
        TestSql::setStatementObserver([passes = passes](const QString &sql) {
            if (sql.contains(QLatin1String("count(*) FILTER")))
                ++*passes;
        });
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
    }
    ~CountingMain() { TestSql::setStatementObserver({}); }

    QString count(const QString &code)
    {
        NavList *nav = &NavControls::navList(m);
        return nav->cell(nav->findRow(CellCode, code), CellCount);
    }
    void type(const QStringList &texts)
    {
        for (const QString &text : texts) {
            m.controls().BVSearchField1->Text(text);
            m.docList().SubReadItem();
        }
    }
};

} // namespace

TEST(NavigationCountsWorker, ABurstOfKeystrokesCountsOnceWhenTheCountsCannotChange)
{
    CountingMain c;
    // The opening and a burst of keys before anything arrived: one recount.
    c.m.navigation().SubDBReadBook();
    c.type({"a", "ac", "acm", "acme"});
    ASSERT_TRUE(waitForList(c.m));
    EXPECT_EQ(c.passes->load(), 1);
    EXPECT_EQ(c.count("DB"), "7");
    EXPECT_EQ(c.count("TR"), "2");

    // With every record counted (the default setting), typing counts nothing again.
    c.type({"o", "ob"});
    ASSERT_TRUE(waitForList(c.m));
    c.type({"obr"});
    ASSERT_TRUE(waitForList(c.m));
    EXPECT_EQ(c.passes->load(), 1);
    EXPECT_EQ(c.count("DB"), "7");

    // A record moved to the trash is a change: counted again, once.
    ASSERT_TRUE(TestSql::exec(*c.a.db, "UPDATE Item SET ToDel=1 WHERE ID=1"));
    ASSERT_TRUE(TestSql::commit(*c.a.db));
    c.type({"a", "ac"});
    ASSERT_TRUE(waitForList(c.m));
    EXPECT_EQ(c.passes->load(), 2);
    EXPECT_EQ(c.count("DB"), "6");
    EXPECT_EQ(c.count("TR"), "3");
}

TEST(NavigationCountsWorker, CountsThatFollowTheSearchAreCountedForTheNewestText)
{
    CountingMain c;
    c.m.changeSettings([&](SettingsValues &s) { s.RadioTotalItems = 1; });
    c.m.navigation().SubDBReadBook();
    ASSERT_TRUE(waitForList(c.m));
    const int opened = c.passes->load();
    c.type({"a", "ac", "acm", "acme"});
    ASSERT_TRUE(waitForList(c.m));
    // Records 1 and 3 are "acme" outside the trash.
    EXPECT_EQ(c.count("DB"), "2");
    EXPECT_LE(c.passes->load(), opened + 1) << "only the newest text is counted";
    // The same text again counts nothing.
    c.type({"acme"});
    ASSERT_TRUE(waitForList(c.m));
    EXPECT_LE(c.passes->load(), opened + 1);
}
