#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text of a plain PDF, read without the PDF library.
//
// Most generated letters and invoices are a few lines of a standard font
// that is not embedded (Helvetica, Times, Courier), one string after the
// other, line under line. For them the PDF library spends nearly all its
// time setting up a substitute font and laying out the page, about a
// millisecond a page; reading the strings straight from the page is fifty
// times faster, and a text-index rebuild reads hundreds of thousands.
//
// The text is the one the PDF library gives, character for character
// (lines joined by "\r\n", a run of spaces kept as one, pages joined by
// "\n"). Only what that takes no glyph widths to lay out is read here:
// unencrypted files with a classic cross-reference table; Type1 standard
// fonts that are not embedded, in the WinAnsi or standard encoding, without
// a ToUnicode map; strings shown one after the other on a line, each new
// line clearly below the one before. For anything else, a damaged file
// included, the answer is nullopt and the caller asks the PDF library:
//   "BT /F1 10 Tf 40 790 Td 12 TL (Facture)Tj T* (Total)Tj ET"  ->  "Facture\r\nTotal"
//   "BT /F1 10 Tf 40 790 Td (a)Tj 100 0 Td (b)Tj ET"              ->  nullopt (a gap on the line)
//   an embedded font, an encrypted file, a cross-reference stream  ->  nullopt
namespace PdfPlainText {

std::optional<QString> text(const QByteArray &pdf);

} // namespace PdfPlainText
