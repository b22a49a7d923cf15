#include "search/otherarchives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kit/bvmsg.h"
#include "search/searchfixtures.h"

namespace {

class OtherArchivesFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SearchFixtures::makeSearchFolder(dir.path());
        open = dir.filePath("Open.kartovexdb");
        // Any message shown by a search is a fault: none is expected.
        BVMsg::setScript([this](const BVMsg::Shown &shown) {
            messages << shown.text;
            return QString();
        });
    }
    void TearDown() override { BVMsg::setScript({}); }

    // The searched files holding the folded text, in folder order.
    QStringList holding(const QString &folded, bool fullText)
    {
        QStringList found;
        for (const QString &entry : OtherArchives::searchedEntries(dir.path(), "Open.kartovexdb", open))
            if (OtherArchives::holdsMatch(dir.filePath(entry), folded, fullText))
                found << entry;
        return found;
    }

    QTemporaryDir dir;
    QString open;
    QStringList messages;
};

} // namespace

TEST(OtherArchives, EntriesSearchedByNameTable)
{
    struct Case { const char *entry; const char *open; bool searched; };
    const Case cases[] = {
        {"Beta.kartovexdb", "Alpha.kartovexdb", true},
        {"Beta.KARTOVEXDB", "Alpha.kartovexdb", true},
        {"alpha.KartovexDB", "Alpha.kartovexdb", true},    // another file, where names keep their case
        {"Alpha.kartovexdb", "Alpha.kartovexdb", false},
        {"Beta.kartovexdb.kvtmp-a1B2c3", "Alpha.kartovexdb", false},   // a backup being written
        {".Alpha.kartovexdb.restore", "Alpha.kartovexdb", false},      // a restore's incoming copy
        {".Hidden.kartovexdb", "Alpha.kartovexdb", false},
        {"Beta.kartovexdb.old", "Alpha.kartovexdb", false},
        {"Beta.old", "Alpha.kartovexdb", false},
        {"kartovexdb", "Alpha.kartovexdb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OtherArchives::isSearched(c.entry, c.open), c.searched) << c.entry;
}

TEST(OtherArchives, CaptionIsTheNameBeforeTheExtension)
{
    EXPECT_EQ(OtherArchives::caption("Beta.kartovexdb"), "Beta");
    EXPECT_EQ(OtherArchives::caption("Beta.KARTOVEXDB"), "Beta");
    EXPECT_EQ(OtherArchives::caption("Mes papiers 2024.kartovexdb"), "Mes papiers 2024");
}

TEST_F(OtherArchivesFolder, SearchedEntriesLeaveOutTheOpenArchiveAndFilesBeingReplaced)
{
    const QStringList others{"Alpha.kartovexdb", "Beta.KARTOVEXDB", "Damaged.kartovexdb", "Delta.kartovexdb",
                             "Foreign.kartovexdb", "Gamma.kartovexdb", "Old.kartovexdb"};
    // Only files are archives: a pipe would hold the search up for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("Pipe.kartovexdb")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.kartovexdb"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("Dangling.kartovexdb")));
    // An archive whose journal's name the folder cannot hold cannot be opened.
    ASSERT_TRUE(QFile::copy(dir.filePath("Alpha.kartovexdb"), dir.filePath(QString(244, u'N') + ".kartovexdb")));
    EXPECT_EQ(OtherArchives::searchedEntries(dir.path(), "Open.kartovexdb", open), others);
    EXPECT_EQ(OtherArchives::searchedEntries(dir.path(), "OPEN.KartovexDB", open), others);
    // A link to the open archive under another name is the open archive too.
    ASSERT_TRUE(QFile::link(open, dir.filePath("Link.kartovexdb")));
    EXPECT_EQ(OtherArchives::searchedEntries(dir.path(), "Open.kartovexdb", open), others);
    EXPECT_TRUE(OtherArchives::searchedEntries(dir.filePath("gone"), "Open.kartovexdb", open).isEmpty());
    EXPECT_TRUE(OtherArchives::searchedEntries(QString(), "Open.kartovexdb", open).isEmpty());
}

TEST_F(OtherArchivesFolder, MatchesByModeAndPatternTable)
{
    struct Case { const char *folded; bool fullText; QStringList expected; };
    const Case cases[] = {
        // Beta matches only through a record in its trash; Delta only in page text.
        {"garage", false, {"Alpha.kartovexdb", "Beta.KARTOVEXDB"}},
        {"garage", true, {"Alpha.kartovexdb", "Beta.KARTOVEXDB", "Delta.kartovexdb"}},
        {"gar_ge", false, {"Alpha.kartovexdb", "Beta.KARTOVEXDB"}},   // "_" is one-character wildcard
        {" dupont", false, {"Alpha.kartovexdb"}},                     // a blank is part of the pattern
        {" garage", false, {}},                                        // the company follows a "|"
        {"%", false, {"Alpha.kartovexdb", "Beta.KARTOVEXDB", "Delta.kartovexdb", "Gamma.kartovexdb"}},
        {"central", false, {}},
        {"central", true, {"Delta.kartovexdb"}},
        {"nothing here", true, {}},
        // Quotes and SQL around the text reach the query as one bound value.
        {"x\") or 1=1 --", false, {}},
        {"x' or '1'='1", true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(holding(c.folded, c.fullText), c.expected) << c.folded << " full text " << c.fullText;
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

TEST_F(OtherArchivesFolder, SearchingWritesNothingAnywhere)
{
    const auto before = SearchFixtures::snapshot(dir.path());
    for (const bool fullText : {false, true})
        holding("garage", fullText);
    // No file created, changed or left behind (journals included).
    EXPECT_EQ(SearchFixtures::snapshot(dir.path()), before);
    const QString missing = dir.filePath("Missing.kartovexdb");
    EXPECT_FALSE(OtherArchives::holdsMatch(missing, "garage", false));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(OtherArchivesFolder, ForeignDamagedAndOldFilesHoldNoMatch)
{
    for (const char *name : {"Foreign.kartovexdb", "Damaged.kartovexdb", "Old.kartovexdb"}) {
        for (const bool fullText : {false, true})
            EXPECT_FALSE(OtherArchives::holdsMatch(dir.filePath(name), "garage", fullText)) << name;
    }
    EXPECT_TRUE(OtherArchives::holdsMatch(dir.filePath("Alpha.kartovexdb"), "garage", false));
    EXPECT_TRUE(messages.isEmpty());
}
