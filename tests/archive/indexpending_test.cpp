/*
 * Checks the rebuild mark kept in an archive's Config table. Each case commits a sequence of marks
 * into a fresh temporary archive, then reads back which origin is pending, whether any mark is
 * set, and how many Config rows named IndexRebuild exist, and finally clears the mark.
 */
#include <gtest/gtest.h>

#include "archive/indexpending.h"
#include "common/temparchive.h"
#include "common/testsql.h"

using Origin = IndexPending::Origin;

namespace {

struct Case
{
    const char *name;
    std::vector<Origin> marks;      // in order, each committed
    std::optional<Origin> pending;  // what the archive then waits for
};

} // namespace

// Who asked for a pending rebuild decides whether its end is reported: the
// user's mark is never turned into an upgrade's, and one mark stays.
TEST(IndexPending, TheUsersMarkWinsAndStaysOne)
{
    // The cases give the precedence: Asked replaces Upgrade but not User, User replaces both, and
    // a later Upgrade never replaces User or Asked.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"upgrade", {Origin::Upgrade}, Origin::Upgrade},
        {"user", {Origin::User}, Origin::User},
        {"upgrade then user", {Origin::Upgrade, Origin::User}, Origin::User},
        {"user then upgrade", {Origin::User, Origin::Upgrade}, Origin::User},
        {"user twice", {Origin::User, Origin::User}, Origin::User},
        {"asked", {Origin::Asked}, Origin::Asked},
        {"upgrade then asked", {Origin::Upgrade, Origin::Asked}, Origin::Asked},
        {"asked then begun", {Origin::Asked, Origin::User}, Origin::User},
        {"begun then asked again", {Origin::User, Origin::Asked}, Origin::User},
        {"asked then upgrade", {Origin::Asked, Origin::Upgrade}, Origin::Asked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempArchive archive;
        for (const Origin origin : c.marks)
            ASSERT_TRUE(IndexPending::mark(archive.db, origin) && TestSql::commit(archive.db));
        EXPECT_EQ(IndexPending::pending(archive.db), c.pending);
        EXPECT_EQ(IndexPending::isMarked(archive.db), c.pending.has_value());
        auto rows = TestSql::select(archive.db, QStringLiteral("SELECT count(*) FROM Config WHERE Name='IndexRebuild'"));
        ASSERT_TRUE(rows);
        // However many marks were made, at most one row exists, so a repeated mark overwrites the
        // row instead of adding another.
        EXPECT_EQ(rows->integer(0), c.marks.empty() ? 0 : 1);

        ASSERT_TRUE(IndexPending::clear(archive.db) && TestSql::commit(archive.db));
        EXPECT_EQ(IndexPending::pending(archive.db), std::nullopt);
    }
}
