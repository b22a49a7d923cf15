#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/bvmodule.h"
#include "archive/database.h"
#include "archive/searchmatch.h"
#include "common/printers.h"

namespace {

// Search texts as two versions stored them: the older folding dropped only
// the plain apostrophe and kept the typographic marks; the current one
// folds them all.
const char *const kOlder[] = {
    "aide|brovik kartovex v4.6|guide de l\u2019utilisateur|05.03.24|00.00|chf",
    "garage|f 2024\u2013118|\u00ABprix net\u00BB",
    "lecole du quartier",
};

QStringList matching(Database &db, const QString &typed)
{
    const SqlCondition where = SearchMatch(typed).like(QStringLiteral("Search"));
    QStringList found;
    db.SQLSelectEach(QStringLiteral("SELECT Search FROM Item WHERE ") + where.sql + QStringLiteral(" ORDER BY rowid"),
                     where.values, [&](const RecordSet &row) {
                         found << row.text(0).left(6);
                         return true;
                     });
    return found;
}

// A typed text finds what it finds in a new archive also in the texts an
// older version stored, whichever apostrophe, quote or dash either side has.
TEST(SearchMatch, OlderStoredTextsMatchAsNewOnes)
{
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("t.kartovexdb")));
    ASSERT_TRUE(db.CreateDatabaseFile());
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE Item (Search VarChar)")));
    for (const char *older : kOlder)
        ASSERT_TRUE(db.InsertRecord(QStringLiteral("Item"), {{QStringLiteral("Search"), QString::fromUtf8(older)}}));
    // The same records saved now.
    for (const char *raw : {"Aide|Brovik Kartovex V4.6|Guide de l\u2019utilisateur", "Garage|F 2024\u2013118|\u00ABPrix net\u00BB"})
        ASSERT_TRUE(db.InsertRecord(QStringLiteral("Item"),
                                    {{QStringLiteral("Search"), QStringLiteral("new: ") + BVModule::SubStringReplace(QString::fromUtf8(raw))}}));

    const struct { const char *typed; QStringList found; } cases[] = {
        {"guide de l'util", {"aide|b", "new: a"}},
        {"Guide de l\u2019util", {"aide|b", "new: a"}},
        {"guide de l\u2018util", {"aide|b", "new: a"}},
        {"2024-118", {"garage", "new: g"}},
        {"2024\u2014118", {"garage", "new: g"}},
        {"\"prix net\"", {"garage", "new: g"}},
        {"\u201Cprix", {"garage", "new: g"}},
        {"l'ecole", {"lecole"}},
        {"guide", {"aide|b", "new: a"}},
        // The mark must stand where it was typed: a blank is no apostrophe.
        {"guide de l util", {}},
        {"2024 118", {}},
        // An apostrophe typed where the document has none is dropped as in a new archive.
        {"gu'ide de l'util", {"aide|b", "new: a"}},
        {"'’", {"aide|b", "garage", "lecole", "new: a", "new: g"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matching(db, QString::fromUtf8(c.typed)), c.found) << c.typed;
}

// A text without such marks compares the column as it stands.
TEST(SearchMatch, PlainTextsCompareTheColumnItself)
{
    EXPECT_EQ(SearchMatch(QStringLiteral("Müller")).like(QStringLiteral("Item.Search")).sql,
              QStringLiteral("Item.Search like ?"));
    EXPECT_EQ(SearchMatch(QStringLiteral("Müller")).like(QStringLiteral("Search")).values,
              QVariantList{QStringLiteral("%muller%")});
    EXPECT_TRUE(SearchMatch(QStringLiteral("''")).isEmpty());
}

} // namespace
