/*
 * Checks SaveDates against a real archive. read returns the stored save date of each requested
 * record that exists. changedSince compares such a snapshot with the file as it is now and lists
 * the IDs whose record was saved again, deleted or had its date cleared through another
 * connection. It reports a failure when the file cannot be read.
 */
#include <gtest/gtest.h>

#include "archive/savedates.h"
#include "common/temparchive.h"
#include "common/testsql.h"

namespace {

// Three records; a second connection stands for another copy of the program.
class SaveDatesCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSql::isConnected(archive.db));
        // The first two records share one date, so the results below can tell them apart only by
        // ID.
        for (const char *saved : {"2024-03-16 10:00:00", "2024-03-16 10:00:00", "2024-03-17 09:30:00"}) {
            ArchiveRecord r;
            r.saveDate = QString::fromLatin1(saved);
            ids.append(archive.add(r));
        }
        ASSERT_TRUE(TestSql::connect(other));
    }

    TempArchive archive;
    // Declared after archive, so archive.path is already set when this connection is built.
    TestSql::Connection other{archive.path};
    QVector<qint64> ids;
};

TEST_F(SaveDatesCheck, ReadGivesTheStoredDateOfEachRecordThatExists)
{
    // ID 999 matches no record, so it is left out of the result rather than reported.
    const SaveDates::Loaded loaded = SaveDates::read(archive.db, {ids[2], 999, ids[0]});
    EXPECT_EQ(loaded, (SaveDates::Loaded{{ids[0], "2024-03-16 10:00:00"}, {ids[2], "2024-03-17 09:30:00"}}));
    EXPECT_TRUE(SaveDates::read(archive.db, {}).isEmpty());
}

TEST_F(SaveDatesCheck, ARecordSavedOrDeletedElsewhereCountsAsChanged)
{
    // Read once, before the loop, so every case is compared with this first snapshot while the
    // other connection's commits pile up.
    const SaveDates::Loaded loaded = SaveDates::read(archive.db, ids);
    ASSERT_EQ(loaded.size(), 3);
    struct Case
    {
        const char *name;
        const char *elsewhere; // run on the other connection for record `at`, "" for none
        int at;
        QVector<int> changed;  // positions in ids, the cases before included
    };
    const Case cases[] = {
        {"nothing happened", "", 0, {}},
        {"saved later", "UPDATE Item SET SaveDate='2024-03-16 10:00:01' WHERE ID=?", 0, {0}},
        {"deleted", "DELETE FROM Item WHERE ID=?", 1, {0, 1}},
        {"date cleared", "UPDATE Item SET SaveDate=NULL WHERE ID=?", 2, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        if (*c.elsewhere) {
            ASSERT_TRUE(TestSql::exec(other, QString::fromLatin1(c.elsewhere), {ids[c.at]}));
            ASSERT_TRUE(TestSql::commit(other));
        }
        QVector<qint64> expected;
        for (const int at : c.changed)
            expected.append(ids[at]);
        const Result<QVector<qint64>> changed = SaveDates::changedSince(archive.db, loaded);
        ASSERT_TRUE(changed.ok()) << c.name;
        EXPECT_EQ(changed.value(), expected) << c.name;
    }
    // Records not loaded are not checked.
    const Result<QVector<qint64>> none = SaveDates::changedSince(archive.db, {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isEmpty());
}

TEST_F(SaveDatesCheck, AFailedReadIsReported)
{
    // This connection is never opened and its file does not exist, so changedSince has nothing it
    // can read.
    TestSql::Connection closed(archive.dir.filePath(QStringLiteral("missing.kartovexdb")));
    const Result<QVector<qint64>> changed = SaveDates::changedSince(closed, {{ids[0], "2024-03-16 10:00:00"}});
    EXPECT_FALSE(changed.ok());
    EXPECT_FALSE(changed.error().text.isEmpty());
}

} // namespace
