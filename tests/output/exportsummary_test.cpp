/*
 * Checks the export summary against fixed inputs: the contract text and amount cell built from a
 * row's cells, the tab-separated text and the HTML page compared byte for byte with golden files,
 * the empty and single-folder cases, and the writing of both files into a folder. Rows are built
 * by the local row() helper from cells keyed by column number, and every check uses the same
 * eleven headers and contract words.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "exportfixture.h"
#include "output/exportsummary.h"

using namespace ExportSummary;

namespace {

QByteArray golden(const char *name)
{
    // KARTOVEX_TESTS_DIR is pasted as a string literal before the suffix, so the golden folder is
    // fixed when the test is built.
    const QString path = QDir(QStringLiteral(KARTOVEX_TESTS_DIR "/output/golden")).filePath(QString::fromLatin1(name));
    const QByteArray bytes = ExportFixture::readFile(path);
    // A missing or empty golden file fails here with its path, rather than only as an unequal
    // comparison later.
    EXPECT_FALSE(bytes.isEmpty()) << qPrintable(path);
    return bytes;
}

// Eleven headers, one per field of a text line; a test further down checks that a row gives
// exactly this many tab-separated fields.
const Headers kHeaders = {"Type de documents", "Fournisseur", "Libellé",  "Catégorie",
                          "Date",              "Date 2",      "Montant",  "Fin de garantie",
                          "Contrats",          "Dossier d'exportation", "Nom du fichier exporté"};
// In the cases below, state 1 gives the first word alone, states 2 and 3 give the second or third
// word followed by a blank and the date, and state 4 gives the fourth word.
const ContractWords kWords = {"En cours", "En cours jusqu'au", "À résilier avant le", "Expiré"};

Row row(std::initializer_list<std::pair<int, const char *>> cells, const char *folder, const char *names)
{
    Row r;
    // Cells are keyed by column number, so a row sets only the columns a check needs; columns 8
    // and 14 carry the contract date and state, and columns 6 and 12 carry the amount and
    // currency.
    for (const auto &[column, text] : cells)
        r.cells[column] = QString::fromUtf8(text);
    r.folder = QString::fromUtf8(folder);
    r.fileNames = QString::fromUtf8(names);
    return r;
}

// Rows 0 and 2 of a list of three, the second without files, under the
// sub-folder option; with hostile text in the company and the reference.
QVector<Row> goldenRows()
{
    return {row({{0, "IN"}, {1, "Garage & Fils"}, {2, "F<12>"}, {3, "Voiture"}, {4, "05/03/2023"},
                 {6, "1 234,50"}, {7, "05/03/2025"}, {8, "01/01/2026"}, {12, "EUR"}, {14, "2"}, {20, "1"}},
                "Factures", "Garage & Fils_00001.pdf, Garage & Fils_00002.pdf"),
            row({{0, "07"}, {1, "Tab\there"}, {2, "Line\nbreak \"q\""}, {4, "06/03/2023"}, {5, "07/03/2023"},
                 {6, ",00"}, {8, " "}, {14, "3"}, {20, "3"}},
                "Nouveau dossier 07", "")};
}

} // namespace

TEST(ExportSummary, ContractTexts)
{
    const struct
    {
        const char *state;
        const char *date;
        const char *text;
    } cases[] = {
        {"0", "", ""},
        {"1", "01/01/2026", "En cours"},
        {"2", "01/01/2026", "En cours jusqu'au 01/01/2026"},
        {"3", "01/01/2026", "À résilier avant le 01/01/2026"},
        {"3", " ", "À résilier avant le  "},  // a stored date of another length
        {"4", "01/01/2026", "Expiré"},
        {"2", "", ""},                          // no contract date cell: no text
        {"9", "01/01/2026", ""},
    };
    // Each case builds a row with only the date in column 8 and the state in column 14; an empty
    // date gives no text whatever the state, and a state outside 1 to 4 gives none either.
    for (const auto &c : cases)
        EXPECT_EQ(contractText(row({{8, c.date}, {14, c.state}}, "", ""), kWords), QString::fromUtf8(c.text))
            << c.state << c.date;
}

TEST(ExportSummary, AmountIsCurrencyTwoBlanksAndTheListAmount)
{
    // Column 6 of the values is the currency from column 12, two blanks, then the amount: EUR and
    // 12.50 give "EUR  12.50"; with no currency the two blanks still lead.
    EXPECT_EQ(values(row({{6, "12.50"}, {12, "EUR"}}, "", ""), kWords).at(6), "EUR  12.50");
    EXPECT_EQ(values(row({{6, "12.50"}}, "", ""), kWords).at(6), "  12.50");
}

TEST(ExportSummary, TextFileMatchesTheGoldenFile)
{
    EXPECT_EQ(text(kHeaders, goldenRows(), kWords), golden("KartovexExport.txt"));
}

TEST(ExportSummary, HtmlFileMatchesTheGoldenFile)
{
    // A fixed moment and a French locale keep the page's date stable, so the page can equal the
    // golden bytes.
    const QDateTime moment(QDate(2024, 7, 9), QTime(14, 5));
    EXPECT_EQ(html(kHeaders, goldenRows(), kWords, moment, QLocale(QLocale::French, QLocale::France)),
              golden("KartovexExport.html"));
}

TEST(ExportSummary, NoRowsGiveTheHeaderAloneAndAnEmptyBody)
{
    const QByteArray t = text(kHeaders, {}, kWords);
    // With no rows the text is the header line alone, ended by its one newline.
    EXPECT_EQ(t.count('\n'), 1);
    EXPECT_TRUE(t.startsWith("Type de documents\tFournisseur\t"));
    const QByteArray h = html(kHeaders, {}, kWords, QDateTime(QDate(2024, 7, 9), QTime(14, 5)));
    EXPECT_TRUE(h.endsWith("<tbody>\n    </tr>\n  </tbody>\n</table>\n</body>\n</html>\n"));
}

TEST(ExportSummary, AllInOneFolderLeavesTheFolderFieldEmptyAndWritesASlash)
{
    const QVector<Row> rows = {row({{0, "IN"}, {1, "Garage"}}, "", "Garage_00001.pdf")};
    const QList<QByteArray> line = text(kHeaders, rows, kWords).split('\n').at(1).split('\t');
    ASSERT_EQ(line.size(), 11);
    EXPECT_EQ(line.at(9), "");
    EXPECT_EQ(line.at(10), "Garage_00001.pdf");
    // The HTML shows a slash in the folder cell where the text leaves the field empty.
    EXPECT_TRUE(html(kHeaders, rows, kWords, QDateTime::currentDateTime()).contains("      <td>/</td>\n"));
}

TEST(ExportSummary, WritesBothFilesReplacingOldOnes)
{
    QTemporaryDir dir;
    // The old text is longer than the new one, so a write that did not truncate would leave its
    // tail behind.
    ExportFixture::writeFile(QDir(dir.path()).filePath("KartovexExport.txt"), "old text, much longer than the new");
    const Result<void> w = write(dir.path(), "new text", "new html");
    EXPECT_TRUE(w.ok()) << w.error().text.toStdString();
    // filesUnder maps each file name to its bytes; the map must hold exactly the two new files.
    EXPECT_EQ(ExportFixture::filesUnder(dir.path()),
              (QMap<QString, QByteArray>{{"KartovexExport.html", "new html"}, {"KartovexExport.txt", "new text"}}));
}

TEST(ExportSummary, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    // A folder where the text file should go: no write can succeed, even as root.
    ASSERT_TRUE(QDir(dir.path()).mkdir("KartovexExport.txt"));
    const Result<void> w = write(dir.path(), "text", "html");
    EXPECT_FALSE(w.ok());
    // The error names the file with native separators, then a colon and a blank, then the file's
    // own error text.
    const QString named = QDir::toNativeSeparators(QDir(dir.path()).filePath("KartovexExport.txt")) + ": ";
    EXPECT_TRUE(w.error().text.startsWith(named)) << w.error().text.toStdString();
    EXPECT_GT(w.error().text.size(), named.size()) << "the file's error follows its path";
    // The text file fails first, and the HTML file is not written after it.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("KartovexExport.html")));
}
