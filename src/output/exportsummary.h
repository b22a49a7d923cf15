#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include <array>

#include "doclist/docrow.h"
#include "platform/result.h"

// The two summaries that close an export: "KartovexExport.txt", a header
// line and one line of eleven tab-separated fields per exported list row,
// and "KartovexExport.html", an HTML 4.01 Strict page with the same table
// in ten columns (no folder code). Both UTF-8 without a byte-order mark.
//
// Values are written as the list shows them, except that a tab or a line
// break inside a value becomes a blank in the text file (a value never
// splits a line), and "&", "<", ">" and '"' are escaped in the HTML file (a
// value never becomes markup).
namespace ExportSummary {

inline constexpr char kTextFile[] = "KartovexExport.txt";
inline constexpr char kHtmlFile[] = "KartovexExport.html";

// The eleven header texts, in field order: folder code, company, reference,
// category, date, second date, amount, warranty end, contracts, export
// folder, file names. The HTML table leaves out the first.
using Headers = std::array<QString, 11>;

// The words of the contract column: states 1 to 4.
struct ContractWords
{
    QString ongoing;      // 1
    QString ongoingUntil; // 2, followed by " " and the contract date
    QString toCancel;     // 3, followed by " " and the contract date
    QString expired;      // 4
};

// One selected list row: its cells (the document list's, 0 to 20), the
// name of the sub-folder its files went to ("" when every file went into
// the chosen folder) and the names of the files written for it.
struct Row
{
    DocRow::Cells cells;
    QString folder;
    QString fileNames;
};

// The eleven values of a row, as the text file writes them before any
// blanking: cell 0..5, currency "  " amount, cell 7, contract text, folder,
// names.
QVector<QString> values(const Row &row, const ContractWords &words);
// The contract text: empty without a contract date (cell 8); by state
// (cell 14) "1" ongoing, "2" until + " " + date, "3" to cancel + " " + date,
// "4" expired; any other state empty.
QString contractText(const Row &row, const ContractWords &words);

QByteArray text(const Headers &headers, const QVector<Row> &rows, const ContractWords &words);
// `moment` fills the heading: the short date, " : " and the short time.
QByteArray html(const Headers &headers, const QVector<Row> &rows, const ContractWords &words,
                const QDateTime &moment, const QLocale &locale = QLocale());

// Writes both files into folder, each replacing an earlier one. A file in
// place that cannot be written to (locked) is left as it is and skipped.
// The first file that fails ends the writing; its error reads
// "<file path>: <why>".
Result<void> write(const QString &folder, const QByteArray &textBytes, const QByteArray &htmlBytes);

} // namespace ExportSummary
