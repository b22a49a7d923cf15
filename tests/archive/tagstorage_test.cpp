#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/itemfilters.h"
#include "archive/tagdictionary.h"
#include "common/testsql.h"

// The separator is the separator whatever the case of its letters, as the
// tag rows' LIKE sees it; only ASCII letters are folded, as LIKE folds them.
TEST(TagStorage, TheSeparatorIsFoundInAnyCaseOfItsLetters)
{
    const struct
    {
        const char *text;
        bool holds;
        QStringList names;
    } cases[] = {
        {"p</tags>q", true, {"p", "q"}},
        {"p</TAGS>q", true, {"p", "q"}},
        {"p</TaGs>q", true, {"p", "q"}},
        {" a </Tags>b</tags></tags>", true, {"a", "b"}},
        {"</tags>", true, {}},
        {"x</tags", false, {"x</tags"}},
        {"x/tags>", false, {"x/tags>"}},
        {"<tags>x", false, {"<tags>x"}},
        {"x< /tags>y", false, {"x< /tags>y"}},
        // Long s and the Kelvin sign fold to ASCII letters outside SQLite.
        {"x</tag\u017f>y", false, {"x</tag\u017f>y"}},
        {"x</\u212Aags>y", false, {"x</\u212Aags>y"}},
        {"<</tags>>", true, {"<", ">"}},
        {"", false, {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Tags::holdsSeparator(text), c.holds) << c.text;
        EXPECT_EQ(Tags::names(text), c.names) << c.text;
    }
}

// Names without the separator, joined as the program stores them, read back
// as the same names, even when a name ends or begins with a part of the
// separator.
TEST(TagStorage, NamesWithoutTheSeparatorReadBackAsGiven)
{
    const QStringList parts = {"a", "<", "</", "</t", "</TAG", "</tags", "/tags>", "ags>", ">", "s>", "<<", "x y"};
    for (const QString &first : parts) {
        for (const QString &second : parts) {
            for (const QString &third : parts) {
                const QStringList names = {first, second + third, third};
                // A name such a pair makes whole ("</tags" and ">") is refused before it is stored.
                if (Tags::holdsSeparator(names.at(1)))
                    continue;
                EXPECT_EQ(Tags::names(names.join(Tags::separator())), names) << names.join(u'|').toStdString();
            }
        }
    }
}

TEST(TagStorage, ATextIsStoredAsTheNamesItReadsAs)
{
    const struct
    {
        const char *text;
        const char *stored;
    } cases[] = {
        {"a</tags>b", "a</tags>b"},
        {"p</TAGS>q", "p</tags>q"},
        {" a </tags>b</tags></tags>", "a</tags>b"},
        {"x</Tags>", "x"},
        {"</tags> </tags>", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString stored = Tags::normalized(QString::fromUtf8(c.text));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.text;
        EXPECT_EQ(Tags::names(stored), Tags::names(QString::fromUtf8(c.text))) << c.text;
    }
}

// What the tag rows filter is what the text reads as: each name of a stored
// text selects its record, and no other text's name does.
TEST(TagStorage, TheTagRowsFilterSelectsTheRecordsThatReadAsCarryingTheName)
{
    QTemporaryDir dir;
    TestSql::Connection db(dir.filePath("t.kartovexdb"));
    ASSERT_TRUE(TestSql::create(db));
    ASSERT_TRUE(TestSql::exec(db, "CREATE TABLE Item (ID INTEGER PRIMARY KEY, Tags VarChar, ToDel Boolean)"));
    // As stored by this program, and as an earlier one stored a name typed
    // with the separator in capitals.
    const QStringList stored = {"p</tags>q", "p</TAGS>q", "car", "x</tags>carpet", "50%</tags>a_b", "Car</tags>y"};
    for (const QString &tags : stored)
        ASSERT_TRUE(TestSql::insert(db, "Item", {{"Tags", tags}, {"ToDel", false}}));
    for (const QString &name : QStringList{"p", "q", "car", "carpet", "50%", "a_b", "y", "x"}) {
        QList<qint64> expected;
        for (int i = 0; i < stored.size(); ++i) {
            const QStringList names = Tags::names(stored.at(i));
            if (std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return Tags::sameTag(n, name); }))
                expected.append(i + 1);
        }
        const SqlCondition filter = ItemFilters::tag(name);
        QList<qint64> selected;
        auto rows = TestSql::select(db, "SELECT ID FROM Item" + filter.where() + " ORDER BY ID", filter.values);
        ASSERT_TRUE(rows) << name.toStdString();
        for (; !rows->atEnd(); rows->MoveNext())
            selected.append(rows->integer(0));
        EXPECT_EQ(selected, expected) << name.toStdString();
    }
}
