#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPageSize>
#include <QSize>
#include <QString>
#include <QStringList>

// Real document bytes for tests and benchmarks, made by Qt's own writers so
// that the PDF library and the picture readers take them as they would a
// user's file.
namespace TestBytes {

// How pdf() lays out its pages (72 dpi, so positions are in points).
struct PdfLayout
{
    QPageSize::PageSizeId size = QPageSize::A4;
    int fontSize = 12;   // points, DejaVu Sans; lines are 1.2 of it apart
    QList<QColor> fills{}; // page i is filled with fills[i] where given
};

// A PDF with one page per entry of `pages`, each showing its lines (split at
// "\n") from the top left, so its text reads back as the same words.
//   pdf({"Première page", "Second sheet"})  -> two pages
//   pdf({"Facture 1\nMontant 12.50"})        -> one page of two lines
//   pdf({""})                                -> one blank page, no font
QByteArray pdf(const QStringList &pages = {QStringLiteral("Page")}, const PdfLayout &layout = {});

// A PDF written by hand, one page per entry, each showing its lines in
// Helvetica, a standard font that is not embedded (as many generated
// invoices are): the PDF library looks for a system font for it. Latin-1
// text; other characters become '?'.
//   pdfStandardFont({"Facture 12\nSociété Café"}) -> one page, about 400 bytes
QByteArray pdfStandardFont(const QStringList &pages);

// A PDF file of `objects`, numbered from 1 (the first is the catalog), with a
// classic cross-reference table; `trailer` adds entries to its trailer.
//   pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", ...})
QByteArray pdfOfObjects(const QList<QByteArray> &objects, const QByteArray &trailer = {});

// A PDF of a few kilobytes whose one page draws a form that draws the next
// ten times, `levels` deep, the last drawing 100 rectangles: drawing or
// reading the page costs the time and memory of 100 * 10^levels
// rectangles (4: seconds and 300 MB; 7: hours and tens of gigabytes).
QByteArray pdfBomb(int levels);

// A one-page A4 PDF drawing `segments` short line segments scattered over
// the page, each stroked by itself, its contents Flate-packed: a map or a
// plan. Always the same bytes for the same count.
//   pdfOfSegments(200000) -> about 2.6 MB, which pdftoppm draws in about a second
QByteArray pdfOfSegments(int segments);

// How picture() draws.
struct PictureLook
{
    QSize size{38, 52};
    QColor fill = Qt::darkCyan;
    bool ruled = false;      // grey rules every 6 pixels, as a page of text looks
    const char *format = "JPG";
    int quality = -1;        // the writer's default
    // One byte a pixel, so that a page scanned at 600 dpi (4,960 x 7,016)
    // fits the toolkit's picture limit while it is made.
    bool grey = false;
};

// An RGB picture encoded as `look.format`.
//   picture()                                     -> a 38x52 dark cyan JPEG
//   picture({.fill = Qt::red, .format = "PNG"})   -> a red PNG
QByteArray picture(const PictureLook &look = {});

// A JPEG of `size` filled with `fill`.
inline QByteArray jpeg(const QSize &size = {38, 52}, const QColor &fill = Qt::darkCyan)
{
    return picture({.size = size, .fill = fill});
}

// Writes `bytes` to `path` (made or replaced); false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace TestBytes
