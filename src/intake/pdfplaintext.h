#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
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
//
// A document is read within a budget that grows with its size (Budget::of):
// every byte looked at, copied or unpacked, every entry read and the memory
// held are charged before they are spent, so a file made to unpack one
// stream for each of thousands of pages, to scan megabytes of comments on
// each, or to hold millions of items stops at the budget and keeps the text
// read so far. The PDF library has no such budget, so such a document is
// not handed to it.
namespace PdfPlainText {

// What a document may cost, and what it did.
struct Stats
{
    qint64 unpackedBytes = 0; // bytes of streams unpacked (or taken as they are)
    qint64 contentBytes = 0;  // bytes of page contents read, a shared one once a page
    qint64 objects = 0;       // objects read, in the file and in page contents
    qint64 entries = 0;       // items of arrays and entries of dictionaries among them
    qint64 textChars = 0;     // characters of text
    qint64 keyProbes = 0;     // keys compared to find a dictionary's key given twice
    qint64 scannedBytes = 0;  // bytes the parser looked at, of the file and of page contents
    qint64 heldBytes = 0;     // the most memory held at once: objects kept, fonts, streams unpacked
};
struct Budget : Stats
{
    // About 1 MB and 32 times the file's size of bytes (64 MB at most),
    // objects and entries in proportion, 8 times the size of text (8 M
    // characters at most); bytes scanned: the contents' budget and four
    // times the file; memory: 1 MB, 24 times the file and room for two
    // unpacked streams (16 MB each at most).
    static Budget of(qsizetype fileBytes);
};

struct Reading
{
    enum Outcome {
        Plain,      // the whole text
        NotPlain,   // left to the library, no text
        OverBudget, // the text read until the budget was spent (maybe "")
        Cancelled,  // no text
    };
    Outcome outcome = NotPlain;
    QString text;
    Stats stats;
};

// A set `cancel` ends the reading within a few thousand objects.
Reading read(const QByteArray &pdf, const std::atomic<bool> *cancel = nullptr, std::optional<Budget> budget = {});

// The text of a plain document, or of one over its budget; nullopt when it
// is left to the library or the reading was cancelled.
std::optional<QString> text(const QByteArray &pdf, const std::atomic<bool> *cancel = nullptr);

} // namespace PdfPlainText
