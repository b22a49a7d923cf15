/*
 * Checks SqlCondition: And and Or wrap each side in parentheses and keep bound values in the order
 * of their marks, and an empty condition adds nothing. likeLiteral makes LIKE wildcards and
 * backslashes in a tag match only themselves under ESCAPE '\'.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "archive/sqlcondition.h"
#include "common/testsql.h"

TEST(SqlCondition, JoinsKeepValuesInMarkOrder)
{
    const SqlCondition typ("Item.Typ = ?", {"IN"});
    const SqlCondition name("Item.Name = ?", {"O'Brien"});
    EXPECT_EQ(typ.And(name).sql, "(Item.Typ = ?) AND (Item.Name = ?)");
    EXPECT_EQ(typ.And(name).values, QVariantList({"IN", "O'Brien"}));
    // An empty condition leaves the other side unchanged, whichever side it is on.
    EXPECT_EQ(SqlCondition().And(typ), typ);
    EXPECT_EQ(typ.Or(SqlCondition()), typ);
    EXPECT_EQ(SqlCondition().where(), "");
    EXPECT_EQ(typ.where(), " WHERE Item.Typ = ?");
}

// A tag name with LIKE wildcards must match only itself.
TEST(SqlCondition, LikeLiteralMatchesWildcardsLiterally)
{
    QTemporaryDir dir;
    TestSql::Connection db(dir.filePath("t.kartovexdb"));
    ASSERT_TRUE(TestSql::create(db));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Item (Tags VarChar)"));
    for (const char *tags : {"50%", "50x", "a_b", "axb", "back\\slash"})
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Tags", QString::fromUtf8(tags)}}));
    struct Case { QString tag; int matches; };
    // "50%" must not match "50x", and "a_b" must not match "axb". A lone "%" matches no stored
    // tag, because none is exactly "%".
    for (const Case &c : {Case{"50%", 1}, Case{"a_b", 1}, Case{"back\\slash", 1}, Case{"%", 0}}) {
        // likeLiteral's escaping only works with the ESCAPE '\' clause written beside it.
        const SqlCondition cond("Tags LIKE ? ESCAPE '\\'", {SqlCondition::likeLiteral(c.tag)});
        auto rs = TestSql::select(db, "SELECT count(*) AS n FROM Item" + cond.where(), cond.values);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->integer("n"), c.matches) << c.tag.toStdString();
    }
}
