#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "archive/archivesession.h"
#include "archive/laststamp.h"
#include "archive/schema.h"
#include "common/testsql.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"
#include "common/printers.h"
#include "common/locales.h"

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(9, 30));

// A temporary archive with the archive's own schema, open in a session that
// runs the tag changes as the window does.
class TagArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TestSql::setFile(db, dir.filePath(QStringLiteral("tags.kartovexdb")));
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(ArchiveSchema::createTables(db));
        ASSERT_TRUE(ArchiveSchema::writeNewConfig(db, QDateTime(QDate(2024, 1, 1), QTime(8, 0))));
        ASSERT_TRUE(TestSql::commit(db));
    }

    qint64 record(const QString &tags, const QString &search = QStringLiteral("stale"), bool inTrash = false)
    {
        EXPECT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{QStringLiteral("Tags"), tags},
                                                                 {QStringLiteral("Category"), QStringLiteral("Auto")},
                                                                 {QStringLiteral("Name"), QStringLiteral("Garage")},
                                                                 {QStringLiteral("Search"), search},
                                                                 {QStringLiteral("ToDel"), inTrash}}));
        EXPECT_TRUE(TestSql::commit(db));
        return TestSql::lastRowID(db);
    }

    QString text(const QString &sql, const QVariantList &params = {})
    {
        auto set = TestSql::select(db, sql, params);
        return set && set->RowCount() ? set->text(0) : QStringLiteral("none");
    }
    QString tagsOf(qint64 id) { return text(QStringLiteral("SELECT Tags FROM Item WHERE ID=?"), {id}); }
    QString searchOf(qint64 id) { return text(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {id}); }
    QString stamp() { return text(QStringLiteral("SELECT Value FROM Config WHERE Name='DBLastChange'")); }

    // A tag change as one write run of the session, stamped with `now`
    // when it wrote a record.
    Result<QList<qint64>> write(const QDateTime &now, const std::function<Result<QList<qint64>>(Database &)> &steps)
    {
        return session.writeFound(ArchiveSession::Records | ArchiveSession::Tags, now, steps);
    }

    QTemporaryDir dir;
    ArchiveSession session;
    Database &db = session.connection();
};

TEST(TagRunsText, RenameAndDeletePiecesByTheIdentityRule)
{
    const struct
    {
        const char *stored;
        const char *renamed;  // "car" -> " auto "
        const char *without;  // "car" removed
    } cases[] = {
        {"car", "auto", ""},
        {"x</tags>car</tags>y", "x</tags>auto</tags>y", "x</tags>y"},
        {"x</tags>carpet", "x</tags>carpet", "x</tags>carpet"},
        {"Car", "auto", ""},
        {"x</tags>CAR", "x</tags>auto", "x"},
        {" car </tags> y ", "auto</tags>y", "y"},
        {"a</tags></tags>car", "a</tags></tags>auto", "a</tags>"},
    };
    for (const auto &c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(TagRuns::renamed(stored, QStringLiteral("car"), QStringLiteral(" auto ")), QString::fromUtf8(c.renamed))
            << c.stored;
        EXPECT_EQ(TagRuns::without(stored, QStringLiteral("car")), QString::fromUtf8(c.without)) << c.stored;
    }
    // An empty new name leaves the separators the readers skip.
    EXPECT_EQ(TagRuns::renamed(QStringLiteral("x</tags>car</tags>y"), QStringLiteral("car"), QString()),
              QStringLiteral("x</tags></tags>y"));
    EXPECT_EQ(TagRuns::renamed(QStringLiteral("car</tags>y"), QStringLiteral("car"), QString()), QStringLiteral("y"));
    EXPECT_EQ(TagRuns::without(QStringLiteral("Été</tags>b"), QStringLiteral("éTÉ")), QStringLiteral("b"));
}

TEST_F(TagArchive, RenameReachesEveryCarrierInAnyCaseAndWritesOnlyThem)
{
    const qint64 plain = record(QStringLiteral("car"));
    const qint64 middle = record(QStringLiteral("x</tags>car</tags>y"));
    const qint64 longer = record(QStringLiteral("x</tags>carpet"));
    const qint64 capital = record(QStringLiteral("Car"));
    const qint64 trashed = record(QStringLiteral("CAR</tags>z"), QStringLiteral("stale"), true);
    const qint64 accented = record(QStringLiteral("Été"));

    const Result<QList<qint64>> run = write(
        kNow, [](Database &d) { return TagRuns::renameTag(d, QStringLiteral("car"), QStringLiteral(" auto "), kUS); });
    ASSERT_TRUE(run.ok()) << run.error().text.toStdString();
    EXPECT_EQ(run.value(), (QList<qint64>{plain, middle, capital, trashed}));
    EXPECT_EQ(stamp(), LastChange::stampText(kNow)) << "the stamp is in the run";
    EXPECT_EQ(tagsOf(plain), "auto");
    EXPECT_EQ(tagsOf(middle), "x</tags>auto</tags>y");
    EXPECT_EQ(tagsOf(longer), "x</tags>carpet");
    EXPECT_EQ(tagsOf(capital), "auto");
    EXPECT_EQ(tagsOf(trashed), "auto</tags>z");
    // A record written gets its search text built anew; the others keep
    // the stale one they were stored with.
    for (const qint64 written : {plain, middle, capital, trashed})
        EXPECT_NE(searchOf(written), "stale") << written;
    EXPECT_EQ(searchOf(longer), "stale") << "records without the tag are not written";
    EXPECT_EQ(searchOf(accented), "stale") << "records without the tag are not written";
    // The search text is built anew from the row: ten fields, tags folded.
    const QStringList fields = searchOf(middle).split(u'|');
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields.at(0), "auto");
    EXPECT_EQ(fields.at(1), "x</tags>auto</tags>y");
    EXPECT_EQ(fields.at(2), "garage");
    EXPECT_EQ(searchOf(longer), "stale");

    // Letters beyond A to Z in other case: LIKE would miss them.
    EXPECT_EQ(write(kNow, [](Database &d) {
                  return TagRuns::renameTag(d, QStringLiteral("éTÉ"), QStringLiteral("Summer"), kUS);
              }).value(),
              QList<qint64>{accented});
    EXPECT_EQ(tagsOf(accented), "Summer");
}

TEST_F(TagArchive, DeleteRemovesTheTagEverywhereAndKeepsQuotesBound)
{
    const qint64 a = record(QStringLiteral("a</tags>l'été</tags>c"));
    const qint64 b = record(QStringLiteral("L'ÉTÉ"));
    const qint64 c = record(QStringLiteral("l'étés"));
    const Result<QList<qint64>> run =
        write(kNow, [](Database &d) { return TagRuns::deleteTag(d, QStringLiteral("l'été"), kUS); });
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value(), (QList<qint64>{a, b}));
    EXPECT_EQ(tagsOf(a), "a</tags>c");
    EXPECT_EQ(tagsOf(b), "");
    EXPECT_EQ(searchOf(b).split(u'|').at(1), "");
    EXPECT_EQ(tagsOf(c), "l'étés");
    // A tag no record carries changes nothing, the stamp neither.
    const QString before = stamp();
    EXPECT_TRUE(
        write(kNow.addDays(1), [](Database &d) { return TagRuns::deleteTag(d, QStringLiteral("none"), kUS); })
            .value()
            .isEmpty());
    EXPECT_EQ(stamp(), before);
}

TEST_F(TagArchive, AFailedRunRollsEveryRecordBack)
{
    const qint64 first = record(QStringLiteral("car"));
    const qint64 refused = record(QStringLiteral("car</tags>b"));
    // The second record's tags may not change.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(db), QStringLiteral("Item"),
                                    QStringLiteral("ID = %1 AND Tags <> 'car</tags>b'").arg(refused),
                                    QStringLiteral("record refused")));
    const QString before = stamp();
    const Result<QList<qint64>> run =
        write(kNow, [](Database &d) { return TagRuns::renameTag(d, QStringLiteral("car"), QStringLiteral("auto"), kUS); });
    EXPECT_FALSE(run.ok());
    EXPECT_TRUE(run.error().text.contains(QStringLiteral("record refused")));
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(tagsOf(first), "car");
    EXPECT_FALSE(TestSql::inTransaction(db)) << "nothing of the run is left for a later commit";
}

TEST_F(TagArchive, SetGivesEachRecordExactlyTheTagsStampedInOneRun)
{
    const qint64 a = record(QStringLiteral("x"));
    const qint64 b = record(QString());
    const QString set = QStringLiteral("Été</tags>Café");
    EXPECT_EQ(write(kNow, [&](Database &d) { return TagRuns::setTags(d, {a, b, 999}, set, kUS); }).value(),
              (QList<qint64>{a, b}));
    EXPECT_EQ(tagsOf(a), set);
    EXPECT_EQ(tagsOf(b), set);
    EXPECT_EQ(searchOf(a).split(u'|').at(1), "ete</tags>cafe");
    EXPECT_EQ(stamp(), LastChange::stampText(kNow));
    // Unchanged records are neither written nor stamped.
    EXPECT_TRUE(write(kNow.addDays(1), [&](Database &d) { return TagRuns::setTags(d, {a, b}, set, kUS); })
                    .value()
                    .isEmpty());
    EXPECT_EQ(stamp(), LastChange::stampText(kNow));
    // The empty text removes every tag.
    EXPECT_EQ(write(kNow.addDays(2), [&](Database &d) { return TagRuns::setTags(d, {a}, QString(), kUS); }).value(),
              QList<qint64>{a});
    EXPECT_EQ(tagsOf(a), "");
    EXPECT_EQ(stamp(), LastChange::stampText(kNow.addDays(2)));
}

TEST(TagRunsWindow, AKeyIsCheckedWhenAnySelectedRecordCarriesIt)
{
    const QStringList keys = {"a", "b", "car", "sportscar"};
    // One record carries "A", another "b" and "sportscar".
    const QStringList carried = {"A", "b", "sportscar"};
    EXPECT_EQ(TagRuns::checkStates(keys, carried), (QVector<bool>{true, true, false, true}));
    EXPECT_EQ(TagRuns::checkStates(keys, {}), (QVector<bool>{false, false, false, false}));

    EXPECT_EQ(TagRuns::appliedText({"a", " new ", "B", "", "NEW", "c"}, {true, true, true, true, true, false}),
              QStringLiteral("a</tags>new</tags>B"));
    EXPECT_EQ(TagRuns::appliedText({"a"}, {false}), QString());
}

TEST_F(TagArchive, CarriedNamesReadTheSelectedRecords)
{
    const qint64 a = record(QStringLiteral("a</tags> b "));
    const qint64 b = record(QString());
    const qint64 c = record(QStringLiteral("c</tags>A"));
    const qint64 d = record(QStringLiteral("a</tags> b "));
    const Result<TagRuns::Carried> carried = TagRuns::carriedNames(db, {a, b, c, 999, d});
    ASSERT_TRUE(carried.ok()) << carried.error().text.toStdString();
    // Each spelling once, in the order of the records.
    EXPECT_EQ(carried->names, (QStringList{"a", "b", "c", "A"}));
    EXPECT_EQ(carried->loaded.size(), 4);
    EXPECT_FALSE(carried->loaded.contains(999));
}

} // namespace
