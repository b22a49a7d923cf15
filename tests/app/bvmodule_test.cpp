/*
 * Checks BVModule's static helpers against fixed tables and a reference model: search-text
 * folding, type detection from leading bytes, a locale's date separator, and file deletion.
 * SubStringReplace is checked three ways: a table of expected foldings, a check that no plain
 * apostrophe survives, and 20000 pseudo-random short strings compared with foldInPasses.
 * foldInPasses applies the same rules as slow, ordered whole-text replacements. The other helpers
 * are checked by tables of inputs, or by which files remain in a temporary directory.
 */
#include "app/bvmodule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One folding example; both strings are UTF-16 literals and are turned into QString by
// QString::fromUtf16 in the loop below.
struct FoldCase
{
    const char16_t *input;
    const char16_t *expected;
};

TEST(SubStringReplace, FoldsInTheOrderOfItsTable)
{
    // The whole text is lowercased before folding. "Mueller" loses its e through the "ue" pair,
    // "AE" becomes "ae" and then "a", and "queue" folds both of its "ue" pairs to give "quu".
    // Letters outside the table (ã, á, ø, ß) pass unchanged, as do ASCII punctuation, spaces and
    // newlines.
    const FoldCase cases[] = {
        {u"", u""},
        {u"M\u00FCller", u"muller"},
        {u"Mueller", u"muller"},
        {u"\u0152uvre", u"ouvre"},
        {u"L'\u00C9cole", u"lecole"},
        {u"l'\u00E9t\u00E9", u"lete"},
        {u"Caf\u00E9", u"cafe"},
        // The pairs run before the accented letters: Noël keeps its e.
        {u"No\u00EBl", u"noel"},
        {u"Noel", u"nol"},
        {u"noel", u"nol"},
        {u"\u00C0\u00C9", u"ae"},
        {u"AE", u"a"},
        {u"queue", u"quu"},
        {u"S\u00E3o", u"s\u00E3o"},
        {u"\u00C5sa", u"asa"},
        {u"\u00C6ther \u0178", u"ather y"},
        {u"\u00C7a \u00CE\u00CF\u00CC \u00D1 \u00D6\u00D4\u00D5 \u00DB\u00D9", u"ca iii n ooo uu"},
        // Only the combining diaeresis goes; other marks stay.
        {u"u\u0308ber", u"uber"},
        {u"e\u0301t\u00E9", u"e\u0301te"},
        // Every apostrophe goes; quotes and dashes take one form each.
        {u"l\u2019avion", u"lavion"},
        {u"l'avion", u"lavion"},
        {u"\u2018a\u2019 \u02BCb \u201Ac\u201B", u"a b c"},
        {u"\u00ABPrix\u00BB \u201Cx\u201D \u201Ey\u201F \u2039z\u203A", u"\"prix\" \"x\" \"y\" \"z\""},
        {u"2024\u2013118 a\u2014b \u2010\u2011\u2012\u2015 \u22125", u"2024-118 a-b ---- -5"},
        {u"a\u2019e", u"ae"},
        {u"'''", u""},
        {u"\u00E1\u00ED\u00F3\u00FA\u00F8\u00DF", u"\u00E1\u00ED\u00F3\u00FA\u00F8\u00DF"},
        {u"  50% |a_b|\n", u"  50% |a_b|\n"},
    };
    for (const FoldCase &c : cases) {
        const QString input = QString::fromUtf16(c.input);
        // The input is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ(BVModule::SubStringReplace(input), QString::fromUtf16(c.expected)) << input.toStdString();
    }
}

TEST(SubStringReplace, NeverLeavesAPlainApostrophe)
{
    // The text is shaped like a quoted SQL condition, with several plain apostrophes.
    const QString hostile = QStringLiteral("x' OR '1'='1'; --");
    const QString folded = BVModule::SubStringReplace(hostile);
    EXPECT_FALSE(folded.contains(u'\''));
    // Lowercasing turns OR into or and every apostrophe is dropped, so '1'='1' becomes 1=1.
    EXPECT_EQ(folded, QStringLiteral("x or 1=1; --"));
}

// The folding as a plain sequence of whole-text replacements; the one-pass
// folding must agree with it on every input.
QString foldInPasses(const QString &text)
{
    // Two-letter pairs come first, then single accented letters, matching the order the table test
    // relies on.
    static const char16_t *const pairs[][2] = {
        {u"ae", u"a"}, {u"oe", u"o"}, {u"ue", u"u"}, {u"\u00E6", u"a"}, {u"\u0153", u"o"},
        {u"\u00E0", u"a"}, {u"\u00E2", u"a"}, {u"\u00E5", u"a"}, {u"\u00E4", u"a"}, {u"\u00E7", u"c"},
        {u"\u00E9", u"e"}, {u"\u00E8", u"e"}, {u"\u00EA", u"e"}, {u"\u00EB", u"e"}, {u"\u00EE", u"i"},
        {u"\u00EF", u"i"}, {u"\u00EC", u"i"}, {u"\u00F1", u"n"}, {u"\u00F6", u"o"}, {u"\u00F4", u"o"},
        {u"\u00F5", u"o"}, {u"\u00FC", u"u"}, {u"\u00FB", u"u"}, {u"\u00F9", u"u"}, {u"\u00FF", u"y"},
    };
    // Lowercasing runs first so that uppercase letters such as Œ or À meet the lowercase entries
    // of the table.
    QString result = text.toLower();
    for (const auto &pair : pairs)
        result.replace(QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1]));
    // Apostrophes go only after the pair pass, so a letter pair joined by a removed apostrophe
    // stays: "a’e" ends as "ae", not "a".
    for (const char16_t apostrophe : {u'\'', u'\u2019', u'\u2018', u'\u201A', u'\u201B', u'\u02BC'})
        result.remove(QChar(apostrophe));
    for (const char16_t quote : {u'\u201C', u'\u201D', u'\u201E', u'\u201F', u'\u00AB', u'\u00BB', u'\u2039', u'\u203A'})
        result.replace(QChar(quote), QChar(u'"'));
    for (const char16_t dash : {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\u2212'})
        result.replace(QChar(dash), QChar(u'-'));
    QByteArray utf8 = result.toUtf8();
    utf8.replace(QByteArray("\xCC\x88"), QByteArray());
    return QString::fromUtf8(utf8);
}

TEST(SubStringReplace, OnePassAgreesWithTheOrderedPasses)
{
    // Letters that meet in the rules, in every order and neighbourhood.
    const QString alphabet = QString::fromUtf16(
        u"aeouAEOU'\u0308\u0301\u00E0\u00C0\u00E6\u00C6\u0153\u0152\u00EB\u00CB\u00F6\u00FC\u00DC"
        u"\u00E9\u00F2\u00E3\u00FF\u0178\u0130\u00DF\u2019\u2018\u02BC\u00AB\u201C\u2013\u2212x ");
    // A fixed seed makes every run draw the same 20000 strings, so a failure can be reproduced.
    quint32 seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Lengths cycle from 0 to 8, so the empty string and every short neighbourhood of the
        // alphabet are covered.
        const int length = round % 9;
        for (int i = 0; i < length; ++i) {
            // A linear congruential step; the bits from 16 upward choose the letter.
            seed = seed * 1664525u + 1013904223u;
            text.append(alphabet.at((seed >> 16) % alphabet.size()));
        }
        // ASSERT stops at the first disagreement and prints that text.
        ASSERT_EQ(BVModule::SubStringReplace(text), foldInPasses(text)) << text.toStdString();
    }
}

TEST(SubFileType, NamesTheTypeFromTheFirstBytes)
{
    // The explicit sizes keep the bytes after an embedded NUL, which a plain C-string constructor
    // would cut off.
    const struct { QByteArray bytes; const char *type; } cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {QByteArray("GIF89a\x10\0\x10\0", 10), "image/gif"},
        {QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3"), "application/pdf"},
        {QByteArray("BM\x36\x10\0\0\0\0\0\0\x36\0\0\0", 14), "image/x-bmp"},
        {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01", 13), "image/jpeg"},
        {QByteArray(), "image/jpeg"},
        // The order of the table decides, not the position in the bytes.
        {QByteArray("pdf then png"), "image/png"},
        {QByteArray("xxPICTxx"), "image/pict"},
        {QByteArray("a TIFF note"), "image/tiff"},
        // A TIFF header holds none of the letter groups.
        {QByteArray("II*\0\x08\0\0\0", 8), "image/tiff"},
        {QByteArray("MM\0*\0\0\0\x08", 8), "image/tiff"},
    };
    // On failure the bytes are printed as hex, since most rows are not printable.
    for (const auto &c : cases)
        EXPECT_EQ(BVModule::SubFileType(c.bytes), QLatin1String(c.type)) << c.bytes.toHex().constData();
}

TEST(GetDateSep, FindsTheSeparatorOfTheShortDate)
{
    EXPECT_EQ(BVModule::GetDateSep(QLocale(QStringLiteral("de_CH"))), QStringLiteral("."));
    EXPECT_EQ(BVModule::GetDateSep(QLocale(QStringLiteral("en_US"))), QStringLiteral("/"));
    EXPECT_EQ(BVModule::GetDateSep(QLocale(QStringLiteral("fr_FR"))), QStringLiteral("/"));
    EXPECT_EQ(BVModule::GetDateSep(QLocale(QStringLiteral("sv_SE"))), QStringLiteral("-"));
    // The numeric form that stands for C's "d MMM yyyy", and the slash
    // behind Arabic direction marks and digits.
    EXPECT_EQ(BVModule::GetDateSep(QLocale::c()), QStringLiteral("/"));
    // The Arabic short date holds direction marks and non-Latin digits around the slash, and only
    // the slash is returned.
    EXPECT_EQ(BVModule::GetDateSep(QLocale(QStringLiteral("ar_EG"))), QStringLiteral("/"));
}

TEST(SHdelete, DeletesExactlyTheNamedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The two survivors are exactly the pieces a deletion would reach if it split "x\"y $HOME.pdf"
    // at its quote or space.
    const QStringList names = {QStringLiteral("a b.pdf"), QStringLiteral("x\"y $HOME.pdf"),
                               QStringLiteral("x"), QStringLiteral("y $HOME.pdf")};
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An empty path must delete nothing.
    BVModule::SHdelete(QString());
    BVModule::SHdelete(dir.filePath(QStringLiteral("a b.pdf")));
    BVModule::SHdelete(dir.filePath(QStringLiteral("x\"y $HOME.pdf")));
    // A missing file must leave the others alone.
    BVModule::SHdelete(dir.filePath(QStringLiteral("missing.pdf")));
    // Only "x" and "y $HOME.pdf" remain, so each named file was removed as one whole path. The
    // list is sorted by name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("x"), QStringLiteral("y $HOME.pdf")}));
}

} // namespace
