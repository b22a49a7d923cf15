#include "search/otherarchives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/bvmsg.h"
#include "search/searchfixtures.h"

namespace {

QStringList captions(const QVector<OtherArchives::Match> &matches)
{
    QStringList list;
    for (const auto &m : matches)
        list << m.caption;
    return list;
}

class OtherArchivesFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SearchFixtures::makeSearchFolder(dir.path());
        open = QDir(dir.path()).filePath(QStringLiteral("Open.kartovexdb"));
        // Any message shown by a search is a fault: none is expected.
        BVMsg::setScript([this](const BVMsg::Shown &shown) {
            messages << shown.text;
            return QString();
        });
    }
    void TearDown() override { BVMsg::setScript({}); }

    QVector<OtherArchives::Match> search(const QString &text, bool fullText, const QString &openName = "Open.kartovexdb")
    {
        return OtherArchives::matchingArchives(dir.path(), openName, open, text, fullText);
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
        {"alpha.KartovexDB", "Alpha.kartovexdb", false},   // the open archive, in other letters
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

TEST_F(OtherArchivesFolder, MetadataSearchListsTheMatchingArchivesOnly)
{
    const auto before = SearchFixtures::snapshot(dir.path());
    const auto matches = search("Garage", false);
    // Beta matches only through a record in its trash; Delta only in page text.
    EXPECT_EQ(captions(matches), QStringList({"Alpha", "Beta"}));
    ASSERT_EQ(matches.size(), 2);
    // The exact name is kept for opening: Linux names are case-sensitive.
    EXPECT_EQ(matches[1].fileName, "Beta.KARTOVEXDB");
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    // Read-only: no file created, changed or left behind (journals included).
    EXPECT_EQ(SearchFixtures::snapshot(dir.path()), before);
}

TEST_F(OtherArchivesFolder, FullTextSearchAlsoFindsPageText)
{
    const auto before = SearchFixtures::snapshot(dir.path());
    EXPECT_EQ(captions(search("garage", true)), QStringList({"Alpha", "Beta", "Delta"}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(SearchFixtures::snapshot(dir.path()), before);
}

TEST_F(OtherArchivesFolder, TextsAndPatternsTable)
{
    struct Case { const char *text; bool fullText; QStringList expected; };
    const Case cases[] = {
        {"", false, {}},
        {"   ", true, {}},
        {"gar_ge", false, {"Alpha", "Beta"}},          // "_" stays one-character wildcard
        {"GARAGE DÜPONT", false, {"Alpha"}},           // folded like the stored text
        {" dupont", false, {"Alpha"}},                  // blanks stay part of the pattern
        {" garage", false, {}},                         // the company follows a "|"
        {"%", false, {"Alpha", "Beta", "Delta", "Gamma"}},
        {"pharmacie", false, {"Gamma"}},
        {"central", false, {}},
        {"central", true, {"Delta"}},
        {"nothing here", true, {}},
        // Quotes and SQL around the text reach the query as one bound value.
        {"x\") or 1=1 --", false, {}},
        {"x' or 1=1 --", true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captions(search(c.text, c.fullText)), c.expected) << c.text << " full text " << c.fullText;
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OtherArchivesFolder, TheOpenArchiveIsNeverOfferedWhateverItsLetters)
{
    EXPECT_EQ(captions(search("garage open", false, "OPEN.kartovexdb")), QStringList());
    // A link to the open archive under another name is the open archive too.
    ASSERT_TRUE(QFile::link(open, QDir(dir.path()).filePath("Link.kartovexdb")));
    EXPECT_EQ(captions(search("garage open", false)), QStringList());
    // Seen from another open archive, the file itself does match.
    EXPECT_EQ(captions(OtherArchives::matchingArchives(dir.path(), "Alpha.kartovexdb",
                                                       QDir(dir.path()).filePath("Alpha.kartovexdb"), "garage open",
                                                       false)),
              QStringList({"Link", "Open"}));
}

TEST_F(OtherArchivesFolder, MissingFolderOrFileHoldsNoMatchAndNothingIsCreated)
{
    EXPECT_TRUE(OtherArchives::matchingArchives(dir.filePath("gone"), "Open.kartovexdb", open, "garage", false).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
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
