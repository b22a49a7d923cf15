/*
 * Checks the helpers that build print commands and read print settings, with no printer involved.
 * PrintJob turns a page setup (printer, paper, orientation, scale text) and a fit flag into lp
 * options, then into a full argument list with the file path last. It also writes a setup as text,
 * reads it back by key, and makes printer names readable. PrintSystem pulls the printer list, the
 * default destination and the paper sizes out of the print system's command output. Each case
 * table is checked row by row, and the row's own expectation is the failure label.
 */
#include <gtest/gtest.h>

#include "output/printjob.h"
#include "output/printsystem.h"

namespace {

// Joining with "|" lets a whole argument list be compared as one string, and prints it readably on
// failure; an element that holds blanks still shows as one element.
std::string joined(const QStringList &list) { return list.join(u'|').toStdString(); }

} // namespace

TEST(PrintJob, LpArgumentsOneOptionPerElement)
{
    const QString path = QStringLiteral("/tmp/Print/File_000001.pdf");
    // Each row gives the setup as printer, paper, orientation and scale text, then whether fitplot
    // is asked for, then the expected options without the path.
    const struct
    {
        PrintJob::PageSetup setup;
        bool fit;
        const char *expected;
    } cases[] = {
        {{"Office_Laser", "A4", "2", "1"}, true,
         "-d|Office_Laser|-o|media=A4|-o|orientation-requested=4|-o|fitplot"},
        {{"Office_Laser", "A4", "1", "1"}, false, "-d|Office_Laser|-o|media=A4|-o|orientation-requested=3"},
        // An empty paper name leaves the media option out.
        {{"P", "", "1", "1"}, false, "-d|P|-o|orientation-requested=3"},
        // No printer: lp's default destination; orientation 3 and "" add nothing.
        {{"", "Letter", "3", "1"}, false, "-o|media=Letter"},
        {{"P", "A4", "", "1"}, false, "-d|P|-o|media=A4"},
        // The scale: its text against "1", then the percent.
        {{"P", "A4", "2", "1.0"}, false, "-d|P|-o|media=A4|-o|orientation-requested=4|-o|scaling=100"},
        {{"P", "A4", "2", "0.9"}, true,
         "-d|P|-o|media=A4|-o|orientation-requested=4|-o|scaling=90|-o|fitplot"},
        {{"P", "A4", "1", "1.25"}, false, "-d|P|-o|media=A4|-o|orientation-requested=3|-o|scaling=125"},
        {{"P", "A4", "1", ""}, false, "-d|P|-o|media=A4|-o|orientation-requested=3"},
        {{"P", "A4", "1", "abc"}, false, "-d|P|-o|media=A4|-o|orientation-requested=3"},
    };
    for (const auto &c : cases) {
        // lpOptions builds only the options; lpArguments appends the path as one last element,
        // which is why the expected text gets "|" and the path added.
        const QStringList args = PrintJob::lpArguments(PrintJob::lpOptions(c.setup, c.fit), path);
        EXPECT_EQ(joined(args), std::string(c.expected) + "|" + path.toStdString()) << c.expected;
    }
}

TEST(PrintJob, APathWithBlanksQuotesOrDollarIsOneArgument)
{
    // The expected index 3 is the element after "-d", the printer and "-o", so the paper name,
    // embedded option included, stays one element and no separate "-o x=y" appears.
    const QStringList options = PrintJob::lpOptions({"Office_Laser", "A4 -o x=y", "2", "1"}, false);
    // Whatever the paper name holds, it stays inside its one element.
    EXPECT_EQ(options.indexOf("media=A4 -o x=y"), 3);
    // These paths hold blanks, single and double quotes, a dollar, backquotes and a backslash; the
    // arguments are a list, so each path must add exactly one element and come back unchanged as
    // the last one.
    for (const QString &path : {QStringLiteral("/home/a b/Mes docs/File_000001.pdf"),
                               QStringLiteral("/tmp/it's \"quoted\".pdf"), QStringLiteral("/tmp/$HOME`id`\\x.pdf")}) {
        const QStringList args = PrintJob::lpArguments(options, path);
        ASSERT_EQ(args.size(), options.size() + 1);
        EXPECT_EQ(args.last(), path);
    }
}

TEST(PrintJob, SubReadXMLKeyFindsTheFirstKeyLineWithAValue)
{
    const QString K = QStringLiteral("com.apple.print.PageFormat.FormattingPrinter");
    // The rows show that a value is taken only from the line right after a key line. A blank line
    // between them, a value before the key, a longer key name or an empty text all give an empty
    // result.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string>Office_Laser</string>\n", "Office_Laser"},
        // The first key line stands before a dict; a later one has the value.
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<dict>\n"
         "<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string>Office_Laser</string>\n</dict>\n",
         "Office_Laser"},
        // Indentation, letter case and CRLF line ends do not matter.
        {"\t  <KEY>COM.apple.print.pageformat.formattingprinter</KEY>\r\n\t\t<String>Lab</String>\r\n", "Lab"},
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n  <integer> 2 </integer>\n", "2"},
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<real>0.9</real>", "0.9"},
        // A value line without a closing tag runs to the second ">" or the end.
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string>Open", "Open"},
        // Entities stay as written.
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string>A&amp;B</string>\n", "A&amp;B"},
        // The short empty form is no value line: the next key line decides.
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string/>\n", ""},
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string/>\n"
         "<key>com.apple.print.PageFormat.FormattingPrinter</key>\n<string>Second</string>",
         "Second"},
        {"<key>com.apple.print.PageFormat.FormattingPrinter</key>\n\n<string>Late</string>\n", ""},
        {"<string>x</string>\n<key>com.apple.print.PageFormat.FormattingPrinter</key>", ""},
        {"<key>com.apple.print.PageFormat.FormattingPrinter.Other</key>\n<string>No</string>\n", ""},
        {"", ""},
    };
    // A result is empty when no key line is followed by a value line.
    for (const auto &c : cases)
        EXPECT_EQ(PrintJob::SubReadXMLKey(QString::fromUtf8(c.text), K).toStdString(), c.expected) << c.text;
}

TEST(PrintJob, StoredPageSetupReadsBackUnchanged)
{
    // scalingFactor(90) gives the text "0.9". Stored and read back, it is the same scale that
    // lpOptions turns into scaling=90.
    const PrintJob::PageSetup setup{"Office_Laser", "Custom.210x297mm", "2", PrintJob::scalingFactor(90)};
    const PrintJob::PageSetup back = PrintJob::readPageSetup(PrintJob::pageSetupText(setup));
    EXPECT_EQ(back.printer, "Office_Laser");
    EXPECT_EQ(back.paper, "Custom.210x297mm");
    EXPECT_EQ(back.orientation, "2");
    EXPECT_EQ(back.scaling, "0.9");
    EXPECT_EQ(PrintJob::scalingFactor(100), "1");
    EXPECT_EQ(PrintJob::scalingFactor(125), "1.25");
    // printerCaption shows underscores as blanks: Office_Laser_2 becomes "Office Laser 2".
    EXPECT_EQ(PrintJob::printerCaption("Office_Laser_2"), "Office Laser 2");
}

TEST(PrintSystem, PrintersDefaultAndPapersFromTheCommandsOutput)
{
    // The blank line and the second "PDF" are dropped, and the first-seen order is kept.
    const QStringList printers = PrintSystem::parsePrinters("Office_Laser\nPDF\n\nPDF\n");
    EXPECT_EQ(joined(printers), "Office_Laser|PDF");
    // In both wordings the name after the colon is taken; a line without one gives an empty
    // default.
    EXPECT_EQ(PrintSystem::parseDefault("system default destination: PDF\n", printers), "PDF");
    EXPECT_EQ(PrintSystem::parseDefault("destination système par défaut : PDF", printers), "PDF");
    EXPECT_EQ(PrintSystem::parseDefault("no system default destination", printers), "");

    // Only the PageSize line counts. The entry marked with "*" is the standard paper, and
    // Custom.WIDTHxHEIGHT is left out of the names.
    const PrintSystem::Papers papers = PrintSystem::parsePapers(
        "Resolution/Output Resolution: *300dpi\nPageSize/Media Size: Letter *A4 Legal Custom.WIDTHxHEIGHT\n");
    EXPECT_EQ(joined(papers.names), "Letter|A4|Legal");
    EXPECT_EQ(papers.standard, "A4");
    // Empty output gives no paper names.
    EXPECT_TRUE(PrintSystem::parsePapers("").names.isEmpty());
}
