/*
 * Checks ExportNames' pure naming rules, each test a table of inputs and expected results looped
 * with the input streamed as the failure message. subFileName and folderName clean text into
 * single path parts, fileName fits a base, a serial and an extension into MaxNameBytes UTF-8 bytes
 * without splitting a character, expandPattern replaces #-tokens, baseName picks the text for each
 * naming option, serialPart pads the counter, and example builds the preview line and its
 * exportable flag.
 */
#include <gtest/gtest.h>

#include "output/exportnames.h"

using namespace ExportNames;

TEST(ExportNames, SubFileNameReplacesOnlyQuotesSlashesBackslashesAndColons)
{
    EXPECT_EQ(subFileName("A/B:C"), "A_B_C");
    EXPECT_EQ(subFileName("a\"b\\c"), "a_b_c");
    EXPECT_EQ(subFileName("a|b*c?<>"), "a|b*c?<>");
    EXPECT_EQ(subFileName("../../etc"), ".._.._etc");
}

// After replacement, a name that is empty, "." or ".." becomes "_", and any other leading dot
// becomes "_": "../x" gives ".._x" then "_._x".
TEST(ExportNames, FolderNamesNeverLeaveTheChosenFolder)
{
    const struct
    {
        const char *name;
        const char *folder;
    } cases[] = {
        {"Factures", "Factures"}, {"A/B", "A_B"}, {"../x", "_._x"}, {"..", "_"},
        {".", "_"},               {"", "_"},      {"/", "_"},       {"..\\..", "_._.."},
        {".Archives", "_Archives"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folderName(QString::fromUtf8(c.name)), QString::fromUtf8(c.folder)) << c.name;
    // Folder names are cut to at most 255 UTF-8 bytes at a whole character: 127 "é" take 254
    // bytes, 128 would take 256.
    EXPECT_EQ(folderName(QString(300, u'é')), QString(127, u'é'));
}

// Every exported name fits the file system and shows: the base name is cut
// at a whole character, the serial part and the extension stay whole, and
// no name begins with a dot.
TEST(ExportNames, FileNamesFitAndAreNeverHidden)
{
    // Two code points, three UTF-8 bytes.
    const QString decomposed = QString::fromUtf8("e\xcc\x81"); // "é" as "e" and a combining accent
    const struct
    {
        QString base;
        QString serial;
        QString name;
    } cases[] = {
        {"Garage", "_00001", "Garage_00001.pdf"},
        {QString::fromUtf8("Société Générale"), "_00001", QString::fromUtf8("Société Générale_00001.pdf")},
        {".", "_00002", "__00002.pdf"},
        {"..", "_00002", "_._00002.pdf"},
        {subFileName("/"), "_00003", "__00003.pdf"},
        {"", "_00004", "_00004.pdf"},
        {".x-", "00005", "_x-00005.pdf"},                                     // a pattern's name
        {QString(300, u'a'), "_00001", QString(245, u'a') + "_00001.pdf"},   // 255 bytes
        {QString(300, u'é'), "_00001", QString(122, u'é') + "_00001.pdf"},   // 254: no half "é"
        {QString(100, u'€'), "_123456", QString(81, u'€') + "_123456.pdf"},  // 254
        {QString::fromUtf8("\xf0\x9f\x93\x84").repeated(70), "_00001",
         QString::fromUtf8("\xf0\x9f\x93\x84").repeated(61) + "_00001.pdf"}, // 254
        {decomposed.repeated(100), "_00001", decomposed.repeated(81) + "_00001.pdf"},  // 253
    };
    // Traces: 245 "a" plus "_00001" and ".pdf" make 255 bytes; 122 "é" make 244 + 10 = 254 because
    // 123 would need 256; 81 decomposed "é" make 243 + 10 = 253, so the cut never leaves a lone
    // "e" without its accent; a leading dot of the joined name becomes "_".
    for (const auto &c : cases) {
        const QString name = fileName(c.base, c.serial, ".pdf");
        EXPECT_EQ(name, c.name) << c.base.left(20).toStdString();
        EXPECT_LE(name.toUtf8().size(), MaxNameBytes);
    }
    // The fourth argument is the byte limit: "_1.pdf" takes 6 of 10, leaving 4 for the base.
    EXPECT_EQ(fileName("abcdef", "_1", ".pdf", 10), "abcd_1.pdf");
}

// #YYYY is matched before #YY, so "#YYY" gives "23Y"; without a date only the "#" goes and the
// letters stay; lowercase and "#"-less text are left alone.
TEST(ExportNames, PatternTokens)
{
    const QDate march5(2023, 3, 5);
    const struct
    {
        const char *pattern;
        bool dated;
        const char *expanded;
    } cases[] = {
        {"myExport-#SU-#RF-", true, "myExport-Garage-F12-"},
        {"#YYYY#MM#DD-#YY", true, "20230305-23"},       // the four-digit year first
        {"#YYY", true, "23Y"},
        {"#YYYY#MM#DD-#YY", false, "YYYYMMDD-YY"},      // no date: the letters stay
        {"#FO-#FN", true, "IN-facture.pdf"},            // the folder code, not its name
        {"#SU#SU SU", true, "GarageGarage SU"},         // every occurrence; no "#", no token
        {"#su", true, "#su"},                           // tokens are capitals
        {"", true, ""},
    };
    // Fields in order: company (#SU), reference (#RF), stored file name (#FN), folder code (#FO),
    // then the optional date.
    const PatternValues dated{"Garage", "F12", "facture.pdf", "IN", march5};
    PatternValues undated = dated;
    undated.date.reset();
    for (const auto &c : cases)
        EXPECT_EQ(expandPattern(QString::fromUtf8(c.pattern), c.dated ? dated : undated), QString::fromUtf8(c.expanded))
            << c.pattern;
    // A year below 1000 keeps four digits, and its last two.
    EXPECT_EQ(expandPattern("#YYYY/#YY", {"", "", "", "", QDate(987, 1, 2)}), "0987/87");
}

// Company and reference go through subFileName, the folder option through folderName, and a
// pattern's whole expansion through subFileName, so a slash written in the pattern is replaced
// too.
TEST(ExportNames, BaseNamePerOption)
{
    PageValues page;
    page.folderCode = "IN";
    page.company = "A/B";
    page.reference = "F:12";
    page.date = QDate(2023, 3, 5);
    page.storedFileName = "facture.pdf";
    EXPECT_EQ(baseName(ByCompany, page, "Factures", ""), "A_B");
    EXPECT_EQ(baseName(ByReference, page, "Factures", ""), "F_12");
    EXPECT_EQ(baseName(ByStoredName, page, "Factures", ""), "facture.pdf");
    EXPECT_EQ(baseName(ByFolderName, page, "Factures", ""), "Factures");
    EXPECT_EQ(baseName(ByFolderName, page, "..", ""), "_");
    // The pattern's result goes through subFileName as a whole.
    EXPECT_EQ(baseName(ByPattern, page, "Factures", "../#SU-#FO-#RF-"), ".._A_B-IN-F_12-");
    // A blank stored name falls back to "Export", both for its own option and for #FN.
    page.storedFileName = "   ";
    EXPECT_EQ(baseName(ByStoredName, page, "", ""), "Export");
    EXPECT_EQ(baseName(ByPattern, page, "", "#FN-"), "Export-");
    // An empty company gives an empty base; no fallback applies.
    page.company.clear();
    EXPECT_EQ(baseName(ByCompany, page, "", ""), "");
}

// Five digits zero-padded, longer numbers kept whole; the underscore is dropped when the second
// argument is true, as after a pattern.
TEST(ExportNames, SerialPart)
{
    EXPECT_EQ(serialPart(1, false), "_00001");
    EXPECT_EQ(serialPart(1, true), "00001");
    EXPECT_EQ(serialPart(99999, false), "_99999");
    EXPECT_EQ(serialPart(123456, false), "_123456");
}

// The preview puts the caption words in place of the tokens and uses today's date; a blank pattern
// yields the underscore serial and is not exportable, while spaces inside a usable pattern are
// kept.
TEST(ExportNames, ExampleOfThePattern)
{
    const QDate today(2024, 7, 9);
    const struct
    {
        const char *pattern;
        const char *text;
        bool exportable;
    } cases[] = {
        {"myExport-#SU-#RF-", "(myExport-Fournisseur-Libellé-00001.pdf)", true},
        {"#YYYY#MM#DD", "(2024070900001.pdf)", true},
        {"#YY", "(2400001.pdf)", true},
        {"#YYY", "(24Y00001.pdf)", true},
        {"#FO-#FN", "(Dossier-Fichier00001.pdf)", true},
        {" a ", "( a 00001.pdf)", true},
        {"", "(_00001.pdf)", false},
        {"   ", "(_00001.pdf)", false},
    };
    for (const auto &c : cases) {
        const Example e = example(QString::fromUtf8(c.pattern), "Fournisseur", "Libellé", "Fichier", "Dossier", today);
        EXPECT_EQ(e.text, QString::fromUtf8(c.text)) << c.pattern;
        EXPECT_EQ(e.exportable, c.exportable) << c.pattern;
    }
    // A caption that expands to blanks only is not exportable either.
    EXPECT_FALSE(example("#SU", " ", "", "", "", today).exportable);
}
