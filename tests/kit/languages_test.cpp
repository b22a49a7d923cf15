/*
 * Checks the Languages text tables, their lookups and the helpers that fill in messages. Texts
 * holds the French default of each key; an English table is looked up by key, language and
 * default, falling back to the default when no line or table exists. Other tests fix exact French
 * strings, placeholder counts, totals captions, file-size wording and Qt's own dialog texts. One
 * test scans the real source tree with regular expressions so that every key the code asks for has
 * an English line.
 */
#include "kit/languages.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Restores the application's locale after a test that changes it.
struct LocaleGuard
{
    // Captures the default locale when the guard is constructed; the destructor puts it back.
    QLocale saved;
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

// The text keys the sources ask for, by the way each is written:
//   literal:    QStringLiteral("WinSync.Cons_Sync"), {"...", "BVMsg.Cons_FileInUse", "..."}
//   stringized: "WinPrefs.Cons_" #name in a macro, with Name(Settings, "...") entries in the file
//   prefixed:   "WinExport." + a "Cons_Export" name handed to a helper of the same file
//   numbered:   "BVCalender.Cons_D%1"
struct SourceKeys
{
    // One set per way a key is written in source, as listed above; only literal is expected to be
    // non-empty.
    QSet<QString> literal, stringized, prefixed, numbered;
};

SourceKeys keysInSources(const QString &root)
{
    // A quoted string that starts with a capital, runs through dotted parts and ends in .Cons_
    // plus a name, with an optional %1. Capture 2 marks the numbered form.
    static const QRegularExpression literalKey(QStringLiteral(R"re("([A-Z]\w*(?:\.\w+)*\.Cons_\w+(%1)?)")re"));
    // A quoted prefix ending in .Cons_ followed by the # stringizing operator and a name.
    static const QRegularExpression stringizedPrefix(QStringLiteral(R"re("([A-Z]\w*(?:\.\w+)*\.Cons_)"\s*#\s*\w+)re"));
    // A line that starts with an identifier call whose first argument is a bare name followed by a
    // string. MultilineOption lets ^ match at each line.
    static const QRegularExpression macroEntry(QStringLiteral(R"re(^\s*\w+\(\s*(\w+)\s*,\s*")re"),
                                               QRegularExpression::MultilineOption);
    // keyPrefix matches a quoted dotted name ending in a dot; consName matches a quoted Cons_ name
    // on its own.
    static const QRegularExpression keyPrefix(QStringLiteral(R"re("([A-Z]\w*(?:\.\w+)*\.)")re"));
    static const QRegularExpression consName(QStringLiteral(R"re("(Cons_\w+)")re"));
    SourceKeys keys;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped without failing the test.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Lines that are wholly comments are dropped, so keys quoted in comments are not counted;
        // comments after code on the same line stay.
        lines.removeIf([](const QString &line) { return line.trimmed().startsWith(QLatin1String("//")); });
        const QString code = lines.join(QLatin1Char('\n'));
        for (const auto &m : literalKey.globalMatch(code))
            (m.hasCaptured(2) ? keys.numbered : keys.literal).insert(m.captured(1));
        // Every stringizing prefix in a file is joined with every macro entry of that file, a
        // cross product rather than a matched pair.
        for (const auto &prefix : stringizedPrefix.globalMatch(code))
            for (const auto &entry : macroEntry.globalMatch(code))
                keys.stringized.insert(prefix.captured(1) + entry.captured(1));
        // Likewise, every dotted prefix is joined with every quoted Cons_ name found anywhere in
        // the same file.
        for (const auto &prefix : keyPrefix.globalMatch(code))
            for (const auto &name : consName.globalMatch(code))
                keys.prefixed.insert(prefix.captured(1) + name.captured(1));
    }
    return keys;
}

} // namespace

TEST(Languages, TrickyFrenchDefaultsComeBackExact)
{
    const QString fr = QStringLiteral("fr");
    struct Case { QString got; QString want; };
    // The expected French texts keep their exact characters: typographic apostrophes, the single
    // ellipsis character, non-breaking spaces and precomposed accented capitals.
    const Case cases[] = {
        {Languages::text(Languages::Cons_Founds, fr), QString::fromUtf8("Trouvé $$ entrées pour un total de")},
        {Languages::text(Languages::Cons_Backup, fr), QString::fromUtf8("Sauvegarder la base de données...")},
        {Languages::text(Languages::Cons_Restore, fr), QString::fromUtf8("Restaurer la base de données...")},
        {Languages::text(Languages::Cons_HelpItem, fr), QString::fromUtf8("Guide de l\u2019utilisateur")},
        {Languages::text(Languages::Cons_Export, fr), QString::fromUtf8("Exporter\u2026")},
        {Languages::text(Languages::Cons_BackupError, fr),
         QStringLiteral("Une erreur s'est produite lors de la sauvegarde!")},
        {Languages::text(Languages::Cons_RestoreError1, fr),
         QString::fromUtf8(
             "le fichier sélectionné ne correspond pas à une base de données 'Brovik Kartovex "
             "4.0\u2019. Veuillez sélectionner un fichier créé à partir de la commande 'Sauvegarder la base "
             "de données'.")},
        {Languages::text(Languages::Cons_VersError, fr),
         QString::fromUtf8(
             "Version error: Veuillez ouvrir la base de données de déstination afin de la mettre à jour.")},
        {Languages::text(Languages::Cons_EditM, fr), QString::fromUtf8("\u00c9dition")},
        {Languages::text(Languages::Cons_ToCancel, fr), QString::fromUtf8("\u00c0 résilier avant le")},
        {Languages::text(Languages::Cons_Lang, fr), QStringLiteral("FR")},
        {Languages::text(Languages::Cons_Preferences, fr), QString::fromUtf8("Préférences...")},
        {Languages::text(Languages::Cons_DelTag, fr), QStringLiteral("Supprimer ce TAG...")},
        {Languages::text(Languages::Cons_SearchAlsoFindIn, fr), QString::fromUtf8("Egalement trouvé dans")},
        {Languages::text(Languages::Cons_About, fr), QString::fromUtf8("A propos de Brovik Kartovex")},
        {Languages::text(Languages::Cons_ConfirmDelTAG, fr),
         QString::fromUtf8("Voulez-vous réellement supprimer le tag «\u00a0$$\u00a0»\u00a0?")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Languages, EveryTextIsPlainAndComplete)
{
    EXPECT_EQ(std::size(Languages::Texts), 198u);
    int carriageReturns = 0;
    for (const Languages::Text &entry : Languages::Texts) {
        const QString key = entry.key.toString();
        const QString french = entry.french.toString();
        EXPECT_TRUE(key.startsWith(QLatin1String("Languages.Cons_"))) << key.toStdString();
        EXPECT_FALSE(french.isEmpty()) << key.toStdString();
        // No tab or newline in a French text, and each is already in Unicode normal form C.
        EXPECT_FALSE(french.contains(QLatin1Char('\t')) || french.contains(QLatin1Char('\n'))) << key.toStdString();
        EXPECT_EQ(french.normalized(QString::NormalizationForm_C), french) << key.toStdString();
        carriageReturns += int(french.count(QLatin1Char('\r')));
    }
    // None breaks its line: the backup's error title no longer carries a
    // second sentence about write permission (the cause goes into the text).
    EXPECT_EQ(carriageReturns, 0);
}

TEST(Languages, EnglishTableCoversEveryTextWithTheSamePlaceholders)
{
    for (const Languages::Text &entry : Languages::Texts) {
        const QString key = entry.key.toString();
        // An empty default is passed, so a non-empty result can only come from an English line.
        const QString english = Languages::text(key, QString(), QStringLiteral("en"));
        ASSERT_FALSE(english.isEmpty()) << key.toStdString();
        // The $$ and ## placeholders and the literal USD must occur as often in the English text
        // as in the French.
        for (const char *mark : {"$$", "##", "USD"})
            EXPECT_EQ(english.count(QLatin1String(mark)), entry.french.toString().count(QLatin1String(mark)))
                << key.toStdString();
    }
    EXPECT_EQ(Languages::text(Languages::Cons_BackupError, QStringLiteral("en")),
              QStringLiteral("An error occurred during the backup!"));
}

// Every key the sources ask for has an English text, so no window of the
// English interface falls back to French.
TEST(Languages, EnglishTableHasEveryKeyTheSourcesAskFor)
{
    // KARTOVEX_SOURCE_DIR comes from the build, so this test reads the real source files.
    const SourceKeys keys = keysInSources(QStringLiteral(KARTOVEX_SOURCE_DIR));
    // Every key is written out whole in a text table, so the scan below sees
    // each one; a key put together from pieces would escape it.
    ASSERT_FALSE(keys.literal.isEmpty());
    // Any stringized, prefixed or numbered key fails here, and the message lists them separated by
    // spaces.
    EXPECT_TRUE(keys.stringized.isEmpty()) << keys.stringized.values().join(u' ').toStdString();
    EXPECT_TRUE(keys.prefixed.isEmpty()) << keys.prefixed.values().join(u' ').toStdString();
    EXPECT_TRUE(keys.numbered.isEmpty()) << keys.numbered.values().join(u' ').toStdString();
    // Each table entry must be asked for literally somewhere in the sources.
    for (const Languages::Text &entry : Languages::Texts)
        EXPECT_TRUE(keys.literal.contains(entry.key.toString())) << entry.key.toString().toStdString();

    const QString en = QStringLiteral("en");
    // Numbered patterns are left out of this check because they still hold %1.
    for (const QString &key : keys.literal + keys.stringized + keys.prefixed)
        EXPECT_FALSE(Languages::text(key, QString(), en).isEmpty()) << key.toStdString();
    // A numbered key has an unbroken run of English entries from 0 or 1 on.
    for (const QString &pattern : keys.numbered) {
        QList<int> present;
        // This loop only has work when the numbered set was not empty, which the earlier
        // expectation already reports. It tries 0 to 99; for example, entries 1, 2 and 3 pass,
        // since 3 minus 1 plus 1 equals the count of 3.
        for (int n = 0; n < 100; ++n)
            if (!Languages::text(pattern.arg(n), QString(), en).isEmpty())
                present.append(n);
        ASSERT_FALSE(present.isEmpty()) << pattern.toStdString();
        EXPECT_LE(present.first(), 1) << pattern.toStdString();
        EXPECT_EQ(present.last() - present.first() + 1, present.size()) << pattern.toStdString();
    }
}

TEST(Languages, CurrentLanguageFollowsTheLocale)
{
    LocaleGuard guard;
    // Without a language argument the default locale decides. US English gives English, and
    // German, which has no table, falls back to the French text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Languages::text(Languages::Cons_Yes), QStringLiteral("Yes"));
    EXPECT_EQ(Languages::text(Languages::Cons_Lang), QStringLiteral("EN"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Languages::text(Languages::Cons_Yes), QStringLiteral("Oui"));
    EXPECT_EQ(Languages::text(Languages::Cons_Lang), QStringLiteral("FR"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(Languages::text(Languages::Cons_NO), QStringLiteral("Non"));
}

TEST(Languages, TranslationAndControlScopedKeysWinOverTheDefault)
{
    const QString en = QStringLiteral("en");
    // A key scoped to a control, with three dotted parts, is found in the English table.
    EXPECT_EQ(Languages::text(QStringLiteral("WinExport.RadioFolder.Cons_FolderType"),
                              QString::fromUtf8("Sous-dossier par type de document"), en),
              QStringLiteral("Sub-folder per document type"));
    // The result equals the default passed, Sun.
    EXPECT_EQ(Languages::text(QStringLiteral("BVCalender.LabelDay.Cons_D0"), QStringLiteral("Sun"), en),
              QStringLiteral("Sun"));
    // A key the table lacks, and a language without a table, give the default.
    EXPECT_EQ(Languages::text(QStringLiteral("WinNone.Cons_Nothing"), QStringLiteral("défaut"), en),
              QStringLiteral("défaut"));
    EXPECT_EQ(Languages::text(QStringLiteral("Languages.Cons_Yes"), QStringLiteral("Oui"), QStringLiteral("de")),
              QStringLiteral("Oui"));
    // The expectations treat the language case-insensitively and ignore the region: EN and en_GB
    // both give English.
    EXPECT_EQ(Languages::text(Languages::Cons_Cancel, QStringLiteral("EN")), QStringLiteral("Cancel"));
    EXPECT_EQ(Languages::text(Languages::Cons_Cancel, QStringLiteral("en_GB")), QStringLiteral("Cancel"));
}

// The lookup by entry: the language's line for the key, else the entry's
// French text (no line for the key, no table for the language).
TEST(Languages, LookupByEntryFindsTheTranslationOrFallsBackToFrench)
{
    // An entry made up for the test, absent from Texts and from the English table.
    static constexpr Languages::Text missing{u"WinNone.Cons_Nothing", u"Rien ici"};
    const struct
    {
        const Languages::Text &entry;
        const char *lang;
        const char *want;
    } cases[] = {
        {Languages::Cons_Cancel, "en", "Cancel"},
        {Languages::Cons_Cancel, "en_GB", "Cancel"},
        {Languages::Cons_Cancel, "fr", "Annuler"},
        {Languages::Cons_Cancel, "de", "Annuler"},
        {Languages::Cons_ConfirmDelTAG, "en", "Do you really want to delete the tag \u201c$$\u201d?"},
        {missing, "en", "Rien ici"},
        {missing, "fr", "Rien ici"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Languages::text(c.entry, QString::fromLatin1(c.lang)), QString::fromUtf8(c.want))
            << c.entry.key.toString().toStdString() << " " << c.lang;
    // The entry and its key written out give the same text.
    for (const Languages::Text &entry : Languages::Texts)
        EXPECT_EQ(Languages::text(entry, QStringLiteral("en")),
                  Languages::text(entry.key.toString(), entry.french.toString(), QStringLiteral("en")))
            << entry.key.toString().toStdString();
}

TEST(Languages, EveryKeyOfTheTableIsItsOwn)
{
    QSet<QString> seen;
    // Each key may occur only once in Texts.
    for (const Languages::Text &entry : Languages::Texts) {
        const QString key = entry.key.toString();
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
    }
}

TEST(Languages, FillsFirstOrEveryOccurrence)
{
    struct Case { QString got; QString want; };
    const QString fr = QStringLiteral("fr");
    const Case cases[] = {
        {Languages::fillFirst(QStringLiteral("a $$ b $$"), u"$$", QStringLiteral("1")), QStringLiteral("a 1 b $$")},
        {Languages::fillEvery(QStringLiteral("a $$ b $$"), u"$$", QStringLiteral("1")), QStringLiteral("a 1 b 1")},
        {Languages::fillFirst(QStringLiteral("none"), u"$$", QStringLiteral("1")), QStringLiteral("none")},
        // A caption that holds "$$" itself is put in unchanged.
        {Languages::fillFirst(Languages::text(Languages::Cons_HideColumn, fr), u"$$", QStringLiteral("Cat $$")),
         QStringLiteral("Masquer la colonne Cat $$")},
        {Languages::fillFirst(Languages::text(Languages::Cons_ConfirmDelAll, fr), u"$$", QStringLiteral("12")),
         QString::fromUtf8("Voulez-vous réellement supprimer les 12 enregistrements sélectionnés ?")},
        {Languages::totalLine(QStringLiteral("EUR"), fr), QStringLiteral("Total en EUR :")},
        {Languages::totalLine(QStringLiteral("USD"), fr), QStringLiteral("Total en USD :")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Languages, DataAnalysisFillsDollarsBeforeHashes)
{
    // The company caption holds its own ## and is put in with the category. Afterwards no $$ or ##
    // may remain anywhere in the message.
    const QString msg = Languages::dataAnalysisMsg(QStringLiteral("Co##"), QStringLiteral("Cat"), QStringLiteral("fr"));
    EXPECT_FALSE(msg.contains(QLatin1String("$$")));
    EXPECT_FALSE(msg.contains(QLatin1String("##")));
    // Four company captions, each with its "##" turned into the category, plus the text's own "##".
    EXPECT_EQ(msg.count(QLatin1String("CoCat")), 4);
    // The text's own field list receives both the category and the filled company caption.
    EXPECT_TRUE(msg.contains(QLatin1String("les champs Type, Cat et CoCat")));
}

TEST(Languages, TotalsCaptionChoosesByCount)
{
    const QString fr = QStringLiteral("fr");
    struct Case { qint64 selected, rows; const char *want; };
    // With nothing selected, the caption counts the rows found; otherwise it counts the selection.
    // The noun is singular for 0 and 1 and plural from 2 on.
    const Case cases[] = {
        {0, 0, "Trouvé 0 entrée pour un total de"},
        {0, 1, "Trouvé 1 entrée pour un total de"},
        {0, 2, "Trouvé 2 entrées pour un total de"},
        {1, 5, "Sélectionné 1 entrée pour un total de"},
        {3, 5, "Sélectionné 3 entrées pour un total de"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Languages::totalsCaption(c.selected, c.rows, fr), QString::fromUtf8(c.want));
}

// The archive sizes of the preferences and the synchronisation window.
TEST(Languages, FileSizesInDecimalUnitsOfTheInterfaceLanguage)
{
    // Units step by 1000 with one decimal, and whole bytes below 1000. 999999 bytes gives 1000.0
    // Ko, because megabytes start only at 1000000. The locale picks the decimal separator, while
    // the language picks the unit names.
    const QLocale c(QLocale::C);
    const QLocale france(QLocale::French, QLocale::France);
    const struct
    {
        qint64 bytes;
        QLocale locale;
        const char *fr;
        const char *en;
    } cases[] = {
        {0, c, "0 octets", "0 Bytes"},
        {999, c, "999 octets", "999 Bytes"},
        {1000, c, "1.0 Ko", "1.0 KB"},
        {1500, c, "1.5 Ko", "1.5 KB"},
        {999999, c, "1000.0 Ko", "1000.0 KB"},
        {1000000, c, "1.0 Mo", "1.0 MB"},
        {1536000, c, "1.5 Mo", "1.5 MB"},
        {2500000000LL, c, "2.5 Go", "2.5 GB"},
        {123456789012LL, c, "123.5 Go", "123.5 GB"},
        {1000, france, "1,0 Ko", "1,0 KB"},
        {1500000, france, "1,5 Mo", "1,5 MB"},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(Languages::fileSize(k.bytes, k.locale, QStringLiteral("fr")), QString::fromUtf8(k.fr)) << k.bytes;
        EXPECT_EQ(Languages::fileSize(k.bytes, k.locale, QStringLiteral("en")), QString::fromUtf8(k.en)) << k.bytes;
    }
}

// The user guide names the controls by the captions they show.
TEST(Languages, TheUserGuideNamesControlsByTheirCaptions)
{
    // The guide is read from the resources folder beside the source directory.
    QFile file(QStringLiteral(KARTOVEX_SOURCE_DIR "/../resources/UserGuide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    const QString fr = QStringLiteral("fr");
    // Each caption must appear in bold in the guide, as the button shows it.
    for (const QString &caption :
         {Languages::text(Languages::Cons_Save, fr), Languages::text(Languages::Cons_SearchAlsoFindIn, fr)})
        EXPECT_TRUE(guide.contains(QStringLiteral("**") + caption + QStringLiteral("**"))) << caption.toStdString();
    EXPECT_FALSE(guide.contains(QStringLiteral("**Enregistrer**"))) << "no button reads so";
}

TEST(Languages, LineBreaksTurnCarriageReturnsIntoNewlines)
{
    // Each carriage return becomes a newline, and the other characters stay.
    EXPECT_EQ(Languages::lineBreaks(QStringLiteral("a\rb\rc")), QStringLiteral("a\nb\nc"));
}

TEST(Languages, ToolkitTextsFollowTheInterfaceLanguage)
{
    // Texts from Qt's own dialogs and theme, looked up through the installed translator.
    auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    {
        QTranslator english;
        // Installing for English reports success and leaves Cancel in English.
        EXPECT_TRUE(Languages::installToolkitTranslation(english, QStringLiteral("en")));
        EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    }
    {
        QTranslator french;
        // With French installed, both the theme and the file dialog texts change.
        ASSERT_TRUE(Languages::installToolkitTranslation(french, QStringLiteral("fr")));
        EXPECT_EQ(cancel(), QStringLiteral("Annuler"));
        EXPECT_NE(lookIn(), QStringLiteral("Look in:"));
    }
    // The translator removes itself when it goes.
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}
