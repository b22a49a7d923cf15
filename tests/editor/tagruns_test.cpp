/*
 * Checks the tag runs: renaming, deleting or changing tags stored in the Item table's Tags column
 * as one text joined with "</tags>", plus the tag window's check-box logic. The TagArchive fixture
 * opens an ArchiveSession on a temporary archive with schema and config. Its record inserts a row
 * whose search text is "stale", so any rewrite can be seen, and its write runs the steps through
 * SessionWrites::writeFound as the window does. Each run returns the ids it wrote, and tests read
 * back Tags, the ten-field "|" search text and the DBLastChange stamp. The pure TagRuns functions
 * are tested without a database.
 */
#include <atomic>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "archive/archivesession.h"
#include "archive/laststamp.h"
#include "app/bvmodule.h"
#include "archive/schema.h"
#include "archive/tagdictionary.h"
#include "common/sessionwrites.h"
#include "common/testsql.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"
#include "common/printers.h"
#include "common/locales.h"

namespace {

// A fixed time makes the expected stamp, LastChange::stampText(kNow), the same on every run.
const QDateTime kNow(QDate(2024, 6, 1), QTime(9, 30));

// A temporary archive with the archive's own schema, open in a session that
// runs the tag changes as the window does.
class TagArchive : public ::testing::Test
{
protected:
    // writeNewConfig fills the Config table that stamp() reads, so a run's stamp can be compared
    // with the one before it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TestSql::setFile(db, dir.filePath(QStringLiteral("tags.kartovexdb")));
        ASSERT_TRUE(TestSql::create(db));
        ASSERT_TRUE(ArchiveSchema::createTables(db));
        ASSERT_TRUE(ArchiveSchema::writeNewConfig(db, QDateTime(QDate(2024, 1, 1), QTime(8, 0))));
        ASSERT_TRUE(TestSql::commit(db));
    }

    // Category "Auto" and Name "Garage" are fixed, so a rebuilt search text starts with "auto" in
    // field 0 and has "garage" in field 2. The default search text "stale" marks rows that no run
    // has rewritten.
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

    // Returns "none" when the query fails or finds no row, so a missing record compares unequal to
    // any expected value rather than failing the test.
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
        // The Records and Tags flags and now are passed on to the session. The run's result is the
        // list of record ids it wrote, and the stamp is set only when that list is not empty.
        return SessionWrites::writeFound(session, ArchiveSession::Records | ArchiveSession::Tags, now, steps);
    }

    // The declaration order matters: members are built in this order, so the temporary directory
    // exists before the session, and db binds to the connection of a session that is already
    // built.
    QTemporaryDir dir;
    ArchiveSession session;
    Database &db = session.connection();
};

// renamed trims the new name and matches whole tags with case ignored, so "Car" and "CAR" change
// but "carpet" does not. In a rewritten text the surviving tags are trimmed. without drops only
// the matching piece, and an empty piece such as the one in "a</tags></tags>car" stays.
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
    // At the start of the text, renaming to an empty name leaves just "y", while in the middle it
    // leaves an empty piece.
    EXPECT_EQ(TagRuns::renamed(QStringLiteral("car</tags>y"), QStringLiteral("car"), QString()), QStringLiteral("y"));
    // Case is folded beyond A to Z: "éTÉ" matches the stored "Été".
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

    // The run counts its records before it writes, for the words of a
    // close that would stop it.
    std::atomic<qint64> found{-1};
    // found starts at -1, so reading 4 later proves the run counted its records itself. The count
    // is taken before any write.
    const Result<QList<qint64>> run = write(kNow, [&found](Database &d) {
        return TagRuns::renameTag(d, QStringLiteral("car"), QStringLiteral(" auto "), kUS, &found);
    });
    ASSERT_TRUE(run.ok()) << run.error().text.toStdString();
    // The trashed record is renamed too. Only records carrying the tag come back, in id order;
    // "carpet" and "Été" are left out.
    EXPECT_EQ(run.value(), (QList<qint64>{plain, middle, capital, trashed}));
    EXPECT_EQ(found.load(), 4);
    // The stamp is set inside the same run, not by a later step.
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
                  // The matching is done outside LIKE, which folds only ASCII letters, so the
                  // accented tag is still found and renamed.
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
    std::atomic<qint64> found{-1};
    const Result<QList<qint64>> run =
        write(kNow, [&found](Database &d) { return TagRuns::deleteTag(d, QStringLiteral("l'été"), kUS, &found); });
    ASSERT_TRUE(run.ok());
    // "L'ÉTÉ" matches l'été with case ignored, but "l'étés" is a different tag and is kept.
    EXPECT_EQ(run.value(), (QList<qint64>{a, b}));
    EXPECT_EQ(found.load(), 2);
    EXPECT_EQ(tagsOf(a), "a</tags>c");
    EXPECT_EQ(tagsOf(b), "");
    // Field 1 of the rebuilt search text is empty once the record has no tags left.
    EXPECT_EQ(searchOf(b).split(u'|').at(1), "");
    EXPECT_EQ(tagsOf(c), "l'étés");
    // A tag no record carries changes nothing, the stamp neither.
    const QString before = stamp();
    // A day is added to the time, so a stamp written by this run would differ from the one saved
    // before.
    EXPECT_TRUE(write(kNow.addDays(1), [&found](Database &d) {
                    return TagRuns::deleteTag(d, QStringLiteral("none"), kUS, &found);
                }).value().isEmpty());
    EXPECT_EQ(found.load(), 0);
    EXPECT_EQ(stamp(), before);
}

// refuseRows makes the file reject any Tags change to the second record, so the run fails after
// the first record has already been rewritten.
TEST_F(TagArchive, AFailedRunRollsEveryRecordBack)
{
    const qint64 first = record(QStringLiteral("car"));
    const qint64 refused = record(QStringLiteral("car</tags>b"));
    // The second record's tags may not change.
    ASSERT_TRUE(TestSql::refuseRows(TestSql::file(db), QStringLiteral("Item"),
                                    QStringLiteral("ID = %1 AND Tags <> 'car</tags>b'").arg(refused),
                                    QStringLiteral("record refused")));
    const QString before = stamp();
    // The run writes first before it reaches refused; the checks below show that the whole run is
    // undone.
    const Result<QList<qint64>> run =
        write(kNow, [](Database &d) { return TagRuns::renameTag(d, QStringLiteral("car"), QStringLiteral("auto"), kUS); });
    // The refusal's message is passed on in the run's error text.
    EXPECT_FALSE(run.ok());
    EXPECT_TRUE(run.error().text.contains(QStringLiteral("record refused")));
    // Neither the stamp nor the first record's tags changed, and no transaction stays open for a
    // later commit to pick up.
    EXPECT_EQ(stamp(), before);
    EXPECT_EQ(tagsOf(first), "car");
    EXPECT_FALSE(TestSql::inTransaction(db)) << "nothing of the run is left for a later commit";
}

// The tag window's change: the named tags added to or removed from each
// chosen record, every other tag of a record kept in its place, and only
// the records whose tags change written.
TEST_F(TagArchive, ChangeAddsAndRemovesOnlyTheNamedTagsAndWritesOnlyThoseRecords)
{
    const qint64 both = record(QStringLiteral("x</tags> y "));
    const qint64 onlyY = record(QStringLiteral("y"));
    const qint64 capital = record(QStringLiteral("B</tags>X</tags>c"));
    const qint64 untouched = record(QStringLiteral("Été</tags>b"));
    const qint64 notChosen = record(QStringLiteral("x"));
    // A search text of the ten-field form keeps its other fields as stored.
    const QString tenFields = QStringLiteral("kept|x</tags>y|kept|kept|||.00|||kept");
    // Only this record gets a search text in the ten-field form. The others keep "stale", which
    // counts as an older form.
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("UPDATE Item SET Search=? WHERE ID=?"), {tenFields, both}));
    ASSERT_TRUE(TestSql::commit(db));

    // The change adds "Été" and "b" and removes "x".
    const TagRuns::Change change{{QStringLiteral("Été"), QStringLiteral("b")}, {QStringLiteral("x")}};
    // The id 999 belongs to no record and is skipped. untouched already has both added tags and no
    // "x", so it is not written.
    const Result<QList<qint64>> run =
        write(kNow, [&](Database &d) { return TagRuns::changeTags(d, {both, onlyY, capital, untouched, 999}, change, kUS); });
    ASSERT_TRUE(run.ok()) << run.error().text.toStdString();
    EXPECT_EQ(run.value(), (QList<qint64>{both, onlyY, capital}));
    // The existing "y" is trimmed and stays first, then the new tags follow in the order the
    // change gives them.
    EXPECT_EQ(tagsOf(both), "y</tags>Été</tags>b");
    EXPECT_EQ(tagsOf(onlyY), "y</tags>Été</tags>b");
    EXPECT_EQ(tagsOf(capital), "B</tags>c</tags>Été") << "b held as B is kept in its place and spelling";
    EXPECT_EQ(tagsOf(untouched), "Été</tags>b");
    EXPECT_EQ(tagsOf(notChosen), "x");
    // With a ten-field search text only field 1 is replaced, by the tags lower-cased with accents
    // removed. Every other field stays as stored.
    EXPECT_EQ(searchOf(both), "kept|y</tags>ete</tags>b|kept|kept|||.00|||kept");
    // A search text of an older form is built anew from the row.
    const QStringList fields = searchOf(capital).split(u'|');
    // The "stale" text is not in the ten-field form, so the whole search text is rebuilt from the
    // row.
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields.at(0), "auto");
    EXPECT_EQ(fields.at(1), "b</tags>c</tags>ete");
    EXPECT_EQ(fields.at(2), "garage");
    EXPECT_EQ(searchOf(untouched), "stale");
    // A written record's search text would be made anew from the row.
    EXPECT_EQ(searchOf(notChosen), "stale") << "records the change asks nothing of are not written";
    EXPECT_EQ(stamp(), LastChange::stampText(kNow));

    // Asked again, it finds nothing to do: nothing written, no stamp.
    EXPECT_TRUE(write(kNow.addDays(1), [&](Database &d) {
                    // Because the first run already applied the change, nothing is written this
                    // time, and the stamp keeps kNow even though the run is given a later time.
                    return TagRuns::changeTags(d, {both, onlyY, capital, untouched}, change, kUS);
                }).value().isEmpty());
    EXPECT_EQ(stamp(), LastChange::stampText(kNow));
}

// Another copy of the program saved a chosen record after the tag window
// read it: the change reads the record inside its run, so that save stays
// and only the named tag changes.
TEST_F(TagArchive, AChangeKeepsWhatAnotherCopySavedMeanwhile)
{
    // A second connection to the same file stands in for another copy of the program. It commits a
    // new tag "z" and a new name before the run starts.
    const qint64 a = record(QStringLiteral("x</tags>y"));
    TestSql::Connection elsewhere(TestSql::file(db));
    ASSERT_TRUE(TestSql::connect(elsewhere));
    ASSERT_TRUE(TestSql::exec(elsewhere, QStringLiteral("UPDATE Item SET Tags='x</tags>y</tags>z', Name='Autre' "
                                                        "WHERE ID=?"), {a}));
    ASSERT_TRUE(TestSql::commit(elsewhere));
    ASSERT_TRUE(write(kNow, [&](Database &d) {
                    return TagRuns::changeTags(d, {a}, {{}, {QStringLiteral("y")}}, kUS);
                }).ok());
    // The run reads the row as committed by the other connection, so "z" and the new name stay and
    // only "y" goes.
    EXPECT_EQ(tagsOf(a), "x</tags>z");
    EXPECT_EQ(text(QStringLiteral("SELECT Name FROM Item WHERE ID=?"), {a}), "Autre");
    // The rebuilt search text takes its tags and name from the row as just read.
    EXPECT_EQ(searchOf(a).split(u'|').mid(1, 2), (QStringList{"x</tags>z", "autre"}));
}

// Names reach the archive as bound values inside the slice's JSON text:
// quotes, backslashes, control characters, SQL and letters beyond Latin
// are stored as given.
TEST_F(TagArchive, AChangeStoresAnyNameAsGiven)
{
    // Each name has something that would break naive quoting or JSON: double quotes, a backslash,
    // control characters, SQL text, non-Latin letters and a JSON array.
    const QStringList names = {QStringLiteral("a\"b"), QStringLiteral("c\\d"), QStringLiteral("e\tf\u0001g"),
                               QStringLiteral("'); DROP TABLE Item;--"), QStringLiteral("Ünï \U0001F600"),
                               QStringLiteral("[1,\"x\"]")};
    // Both records use the ten-field search form, so only field 1 is replaced.
    const qint64 a = record(QStringLiteral("x"), QStringLiteral("|x|||||.00|||"));
    const qint64 b = record(QString(), QStringLiteral("||||||.00|||"));
    ASSERT_TRUE(write(kNow, [&](Database &d) { return TagRuns::changeTags(d, {a, b}, {names, {}}, kUS); }).ok());
    // Joining with Tags::separator() gives the Tags text expected for a record that had no tags
    // before.
    const QString joined = names.join(Tags::separator());
    EXPECT_EQ(tagsOf(a), QStringLiteral("x</tags>") + joined);
    EXPECT_EQ(tagsOf(b), joined);
    // Field 1 holds the joined names as BVModule::SubStringReplace folds them. The other fields
    // are kept exactly as stored.
    EXPECT_EQ(searchOf(b), QStringLiteral("|") + BVModule::SubStringReplace(joined) + QStringLiteral("|||||.00|||"));
}

// When nothing changes, the stored text comes back byte for byte, spaces and empty pieces
// included. Once a tag is added or removed, the pieces are rewritten trimmed and without empty
// ones. Added names are trimmed and merged with case ignored. A name both added and removed ends
// up removed.
TEST(TagRunsText, AChangeTouchesOnlyTheNamedTags)
{
    const struct
    {
        const char *stored;
        QStringList added;
        QStringList removed;
        const char *after;
    } cases[] = {
        {"x</tags>y", {"z"}, {}, "x</tags>y</tags>z"},
        {"x</tags>y", {}, {"X"}, "y"},
        {"x</tags>y", {"Y"}, {}, "x</tags>y"},          // carried already: as stored
        {" x </tags></tags>y", {}, {"q"}, " x </tags></tags>y"}, // asked nothing: as stored
        {" x </tags></tags>y", {"q"}, {}, "x</tags>y</tags>q"},  // changed: the names as read
        {"", {" neu ", "NEU"}, {}, "neu"},
        {"a</tags>b</tags>c", {"d"}, {"b"}, "a</tags>c</tags>d"},
        {"Été", {}, {"éTÉ"}, ""},
        {"a", {"b"}, {"b"}, "a"},                       // asked both: removed wins
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TagRuns::changed(QString::fromUtf8(c.stored), {c.added, c.removed}), QString::fromUtf8(c.after))
            << c.stored << " +" << c.added.join(u',').toStdString() << " -" << c.removed.join(u',').toStdString();
    }
}

// A key is On when every counted record carries it, Mixed when only some do, and Off when none
// does. Matching is on whole, trimmed tags with case ignored, including accented letters.
TEST(TagRunsWindow, ARowIsCheckedWhenAllCarryItMixedWhenSomeDo)
{
    using TagRuns::Check;
    const QStringList keys = {"a", "b", "car", "sportscar", "été"};
    const struct
    {
        const char *what;
        QStringList records;
        QVector<Check> states;
    } cases[] = {
        {"some and all", {"A</tags>b", "b</tags>sportscar"},
         {Check::Mixed, Check::On, Check::Off, Check::Mixed, Check::Off}},
        {"one record: no mixed row", {"Car</tags> ÉTÉ "}, {Check::Off, Check::Off, Check::On, Check::Off, Check::On}},
        {"a tag held twice counts once", {"a</tags>A", ""}, {Check::Mixed, Check::Off, Check::Off, Check::Off, Check::Off}},
        {"the same text on many records", {"b", "b", "b</tags>a"},
         {Check::Mixed, Check::On, Check::Off, Check::Off, Check::Off}},
        {"no record", {}, {Check::Off, Check::Off, Check::Off, Check::Off, Check::Off}},
    };
    for (const auto &c : cases) {
        // Each stored Tags text adds one record to the count, even an empty one. In the "held
        // twice" case "a" is carried by 1 of 2 records, so its row is Mixed.
        TagRuns::CarriedCount carried;
        for (const QString &stored : c.records)
            carried.add(stored);
        EXPECT_EQ(TagRuns::checkStates(keys, carried), c.states) << c.what;
    }
}

TEST(TagRunsWindow, AClickTurnsARowAsAThreeStateBoxDoes)
{
    using TagRuns::Check;
    // Applies n clicks, starting from first, and records the state after each click.
    const auto clicks = [](Check first, int n) {
        QVector<Check> seen;
        Check now = first;
        for (int i = 0; i < n; ++i)
            seen.append(now = TagRuns::nextCheck(now, first));
        return seen;
    };
    // Mixed comes back in the cycle only when the row started as Mixed. Rows that started On or
    // Off just toggle between On and Off.
    EXPECT_EQ(clicks(Check::Mixed, 4), (QVector<Check>{Check::On, Check::Off, Check::Mixed, Check::On}));
    EXPECT_EQ(clicks(Check::On, 3), (QVector<Check>{Check::Off, Check::On, Check::Off}));
    EXPECT_EQ(clicks(Check::Off, 3), (QVector<Check>{Check::On, Check::Off, Check::On}));
    for (const Check check : {Check::Off, Check::On, Check::Mixed})
        EXPECT_EQ(TagRuns::fromCell(TagRuns::cellText(check)), check);
    // Each state survives the round trip through its cell text, and Mixed is stored as "2".
    EXPECT_EQ(TagRuns::cellText(Check::Mixed), "2");
}

// Only rows whose state moved count. A row that became On is added, and one that became Off is
// removed.
TEST(TagRunsWindow, ApplyAsksOnlyForTheRowsTheUserChanged)
{
    using TagRuns::Check;
    const QStringList names = {"a", "b", "c", "d", " n ", "N", "", "e"};
    const QVector<Check> first = {Check::On, Check::Mixed, Check::Mixed, Check::Off,
                                  Check::Off, Check::Off, Check::Off, Check::Mixed};
    const QVector<Check> now = {Check::Off, Check::On, Check::Mixed, Check::Off,
                                Check::On, Check::On, Check::On, Check::Off};
    // Here "b" (Mixed to On) and " n " (Off to On, trimmed to "n") are added. "N" is dropped as a
    // case-insensitive duplicate of "n", and the empty name is dropped too. "a" and "e" are
    // removed, while "c" (Mixed to Mixed) and "d" (Off to Off) ask nothing.
    const TagRuns::Change change = TagRuns::appliedChange(names, first, now);
    EXPECT_EQ(change.added, (QStringList{"b", "n"}));
    EXPECT_EQ(change.removed, (QStringList{"a", "e"}));
    EXPECT_TRUE(TagRuns::appliedChange(names, first, first).isEmpty());
}

TEST_F(TagArchive, CarriedCountReadsTheSelectedRecords)
{
    const qint64 a = record(QStringLiteral("a</tags> b "));
    const qint64 b = record(QString());
    const qint64 c = record(QStringLiteral("c</tags>A"));
    const qint64 d = record(QStringLiteral("a</tags> b "));
    // The id 999 belongs to no record. The record with empty Tags still counts, which makes four
    // records.
    const Result<TagRuns::CarriedCount> carried = TagRuns::carriedCount(db, {a, b, c, 999, d});
    ASSERT_TRUE(carried.ok()) << carried.error().text.toStdString();
    EXPECT_EQ(carried->records(), 4) << "a gone record is not counted";
    // Lookups ignore case and surrounding blanks: "A" is carried by a, c and d, " b " by a and d,
    // and " C " matches c.
    EXPECT_EQ(carried->carrying(QStringLiteral("A")), 3);
    EXPECT_EQ(carried->carrying(QStringLiteral("b")), 2);
    EXPECT_EQ(carried->carrying(QStringLiteral(" C ")), 1);
    EXPECT_EQ(carried->carrying(QStringLiteral("x")), 0);
}

} // namespace
