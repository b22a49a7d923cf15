/*
 * Checks every window's and module's table of interface texts against each other, against the
 * English translations and against the guide. kTables lists each table with the name used in
 * failure messages, and where() joins that name to an entry's key so each failure points at one
 * text. Each test walks every entry of every table: keys must be unique across all tables, French
 * defaults must be well formed with an English line carrying the same placeholders, lookups must
 * fall back to French, and the guide's bold names must each match a French default.
 */
#include "app/singlecopy.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/maintenance.h"
#include "archive/notapplied.h"
#include "archive/usercommand.h"
#include "archive/bvupdate.h"
#include "archive/fileerrors.h"
#include "archive/indexpending.h"
#include "archive/quickcheck.h"
#include "archive/tagdictionary.h"
#include "archive/winadddb.h"
#include "archive/windbpath.h"
#include "archive/windbpatherror.h"
#include "archive/writerun.h"
#include "editor/bvcalender.h"
#include "editor/fieldrules.h"
#include "editor/formtexts.h"
#include "editor/savequestions.h"
#include "intake/docfiles.h"
#include "intake/indexworker.h"
#include "intake/pickedfiles.h"
#include "intake/scanfolder.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "mainwindow/winabout.h"
#include "output/copyto.h"
#include "output/winexport.h"
#include "output/printsystem.h"
#include "output/sharefiles.h"
#include "output/winprint.h"
#include "preferences/winprefs.h"
#include "search/bvsearchfield.h"
#include "sync/winsync.h"
#include "viewer/docview.h"
#include "viewer/viewstore.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <span>

namespace {

// One table as the tests walk it: `owner` only labels failures, and `texts` is a view over the
// table's static array.
struct Table
{
    const char *owner;
    std::span<const Languages::Text> texts;
};

// Every window's and module's table of texts.
const Table kTables[] = {
    {"Languages", Languages::Texts},       {"WinPrefs", WinPrefs::Texts},
    {"WinPrint", WinPrint::Texts},         {"PageSetupDialog", PageSetupDialog::Texts},
    {"WinExport", WinExport::Texts},       {"WinSync", WinSync::Texts},
    {"WinDBPath", WinDBPath::Texts},       {"WinDBpathError", WinDBpathError::Texts},
    {"WinAddDB", WinAddDB::Texts},         {"WinAbout", WinAbout::Texts},
    {"FileErrors", FileErrors::Texts},
    {"BVUpdate", BVUpdate::Texts},         {"BVCalender", BVCalender::Texts},
    {"BVSearchField", BVSearchField::Texts}, {"SingleCopy", SingleCopy::Texts},
    {"ArchiveCheck", ArchiveCheck::Texts}, {"QuickCheck", QuickCheck::Texts},
    {"IndexPending", IndexPending::Texts}, {"FormTexts", FormTexts::Texts},
    {"BVMsg", BVMsg::Texts},               {"Backup", Backup::Texts},
    {"SaveQuestions", SaveQuestions::Texts}, {"FieldRules", FieldRules::Texts},
    {"DocFiles", DocFiles::Texts},         {"DocView", DocView::Texts},
    {"WriteFailure", WriteFailure::Texts}, {"PickedFiles", PickedFiles::Texts},
    {"PrintSystem", PrintSystem::Texts},   {"ShareFiles", ShareFiles::Texts},
    {"Maintenance", Maintenance::Texts},   {"IndexRebuild", IndexRebuild::Texts},
    {"ArchiveNames", ArchiveNames::Texts},
    {"CopyTo", CopyTo::Texts},             {"ScanFolder", ScanFolder::Texts},
    {"ViewStore", ViewStore::Texts},       {"NotApplied", NotApplied::Texts},
    {"UserCommand", UserCommand::Texts}, {"Tags", Tags::Texts},
};

// Builds the failure label, for example an owner "Backup" and its key give "Backup: " followed by
// the key.
std::string where(const Table &table, const Languages::Text &entry)
{
    return std::string(table.owner) + ": " + entry.key.toString().toStdString();
}

} // namespace

// Two texts under one key would both show the translation of one of them.
TEST(TextTables, EveryKeyBelongsToOneTextOnly)
{
    // Maps each key to the owner that first listed it, so a repeat is reported with both places.
    QHash<QString, QString> owners;
    int count = 0;
    for (const Table &table : kTables) {
        // An empty span would let a table pass every loop below without being checked.
        EXPECT_FALSE(table.texts.empty()) << table.owner;
        for (const Languages::Text &entry : table.texts) {
            const QString key = entry.key.toString();
            EXPECT_FALSE(owners.contains(key)) << where(table, entry) << " also in " << owners.value(key).toStdString();
            // Inserting after the check keeps the first owner named when the same key appears a
            // third time.
            owners.insert(key, QString::fromLatin1(table.owner));
            ++count;
        }
    }
    // A repeated key overwrites its slot instead of adding one, so three entries with two distinct
    // keys give a size of 2 against a count of 3.
    EXPECT_EQ(owners.size(), count);
}

// The English interface shows no French text, and every placeholder the
// code fills is in both languages.
TEST(TextTables, EveryTextHasAnEnglishLineWithTheSamePlaceholders)
{
    const QString en = QStringLiteral("en");
    for (const Table &table : kTables) {
        for (const Languages::Text &entry : table.texts) {
            const QString french = entry.french.toString();
            EXPECT_FALSE(french.isEmpty()) << where(table, entry);
            // Each text must stay on one line: no tab or line break.
            EXPECT_FALSE(french.contains(QLatin1Char('\t')) || french.contains(QLatin1Char('\n'))) << where(table, entry);
            // The text must already be in composed form, since an "é" made of two code points
            // would fail the exact string matches used for lookups and for the guide.
            EXPECT_EQ(french.normalized(QString::NormalizationForm_C), french) << where(table, entry);
            // Looks the key up in English; an empty result means no English line exists for it.
            const QString english = Languages::text(entry.key.toString(), QString(), en);
            ASSERT_FALSE(english.isEmpty()) << where(table, entry);
            // Each mark is counted separately, so a French line with two "$$" needs an English
            // line with two "$$" as well.
            for (const char *mark : {"$$", "##", "%%"})
                EXPECT_EQ(english.count(QLatin1String(mark)), french.count(QLatin1String(mark))) << where(table, entry);
        }
    }
}

// Looked up by its entry, each text is its English line in English and its
// French default in French and in a language without a table.
TEST(TextTables, LookupByEntryGivesTheTranslationOrTheFrenchDefault)
{
    for (const Table &table : kTables) {
        for (const Languages::Text &entry : table.texts) {
            const QString french = entry.french.toString();
            EXPECT_EQ(Languages::text(entry, QStringLiteral("en")),
                      Languages::text(entry.key.toString(), QString(), QStringLiteral("en")))
                << where(table, entry);
            // In French, and in German (which has no table), the lookup must give the entry's own
            // default.
            EXPECT_EQ(Languages::text(entry, QStringLiteral("fr")), french) << where(table, entry);
            EXPECT_EQ(Languages::text(entry, QStringLiteral("de")), french) << where(table, entry);
        }
    }
    EXPECT_EQ(Languages::text(WinSync::Cons_Sync, QStringLiteral("en")), QStringLiteral("Synchronise"));
    // Index 7 of the month table is the eighth month, so its English and French lines are fixed
    // here as a spot check.
    EXPECT_EQ(Languages::text(BVCalender::Cons_M[7], QStringLiteral("en")), QStringLiteral("August"));
    EXPECT_EQ(Languages::text(BVCalender::Cons_M[7], QStringLiteral("fr")), QString::fromUtf8("Août"));
}

// The guide sets in bold the names of what the user clicks or reads in the
// windows: each is one interface text, exactly as it is shown (the guide is
// French, as the texts' defaults).
TEST(TextTables, TheGuideNamesEveryCommandAsTheInterfaceShowsIt)
{
    // The guide's path comes from a build-time macro; the test stops if the file cannot be read.
    QFile guide(QStringLiteral(KARTOVEX_GUIDE_SOURCE));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    QSet<QString> shown;
    for (const Table &table : kTables)
        for (const Languages::Text &entry : table.texts)
            shown.insert(entry.french.toString());
    // Non-greedy, so two bold names on one line stay separate, and dot matches line breaks so a
    // name wrapped across lines is still caught.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineBreak(QStringLiteral(" *\n *"));
    int names = 0;
    for (auto it = bold.globalMatch(text); it.hasNext();) {
        // Collapses a wrapped name's break and its surrounding spaces into one space, so "Vider
        // la\n  corbeille" becomes "Vider la corbeille".
        const QString name = it.next().captured(1).replace(lineBreak, QStringLiteral(" "));
        EXPECT_TRUE(shown.contains(name)) << name.toStdString();
        ++names;
    }
    // A floor on the names found, so a guide whose bold marks stopped matching cannot pass with
    // nothing checked.
    EXPECT_GE(names, 20);
}
