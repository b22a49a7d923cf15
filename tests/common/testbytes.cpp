/*
 * Builds test input bytes in memory: PDF files written by hand or through QPdfWriter, and pictures
 * through QImage. pdfOfObjects is the common end of the hand-written PDFs: it numbers the given
 * object bodies from 1, records each one's byte offset and appends a cross-reference table and a
 * trailer naming object 1 as the root, so each caller puts its catalogue first. HandWritten
 * gathers bodies in that order, and its next() lets a page name the number of an object it is
 * about to add. writeFile saves any result to disk.
 */
#include "common/testbytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace TestBytes {

QByteArray pdfOfObjects(const QList<QByteArray> &objects, const QByteArray &trailer)
{
    QByteArray bytes = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's "N 0
        // obj" line, as the table needs.
        offsets << bytes.size();
        bytes += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = bytes.size();
    // The table counts one more than the objects for the free entry 0; with two objects, /Size is
    // 3 and the rows are the free entry then the two offsets.
    const QByteArray count = QByteArray::number(objects.size() + 1);
    bytes += "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // A non-empty `trailer` goes into the trailer dictionary after /Root, with a space before it.
    bytes += "trailer\n<< /Size " + count + " /Root 1 0 R" + (trailer.isEmpty() ? QByteArray() : ' ' + trailer)
             + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return bytes;
}

QByteArray pdf(const QStringList &pages, const PdfLayout &layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(layout.size));
        // At 72 dots per inch one device unit is one point, so the coordinates drawn below are in
        // the same units as `points`.
        writer.setResolution(72);
        const QSizeF points = QPageSize(layout.size).size(QPageSize::Point);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), layout.fontSize));
        // Line spacing is 1.2 times the font size in integer arithmetic: a size of 10 gives 12, a
        // size of 11 gives 13.
        const int lineHeight = layout.fontSize * 6 / 5;
        for (int page = 0; page < pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            // Only pages that have an entry in layout.fills get a background; the others stay
            // blank.
            if (page < layout.fills.size())
                painter.fillRect(QRectF(QPointF(0, 0), points), layout.fills.at(page));
            const QStringList lines = pages.at(page).split(QLatin1Char('\n'));
            for (int line = 0; line < lines.size(); ++line)
                if (!lines.at(line).isEmpty())
                    painter.drawText(QPoint(40, 40 + layout.fontSize + line * lineHeight), lines.at(line));
        }
    }
    return bytes;
}

namespace {

// A PDF file of numbered objects, its cross-reference table written at the end.
class HandWritten
{
public:
    // Objects are numbered from 1 in the order added, so next() is the number the following
    // object() call will get.
    int next() const { return int(m_objects.size()) + 1; }
    void object(const QByteArray &body) { m_objects << body; }
    void stream(const QByteArray &dictionary, const QByteArray &data)
    {
        // /Length counts the data alone, not the newlines around it.
        object("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
               + "\nendstream");
    }
    QByteArray finish() const { return pdfOfObjects(m_objects); }

private:
    QList<QByteArray> m_objects;
};

// Makes a PDF literal string: parentheses and backslash get a backslash, printable ASCII is kept,
// codes 160 to 255 become octal escapes (é, 233, becomes \351), and everything else becomes '?'.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '(' || u == ')' || u == '\\')
            out += '\\';
        if (u >= 32 && u < 127)
            out += char(u);
        else if (u >= 160 && u < 256)
            out += '\\' + QByteArray::number(u, 8);
        else
            out += '?';
    }
    return out + ')';
}

} // namespace

QByteArray pdfStandardFont(const QStringList &pages)
{
    HandWritten pdf;
    const int count = int(pages.size());
    QByteArray kids;
    for (int page = 0; page < count; ++page)
        kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    pdf.object("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    pdf.object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int page = 0; page < count; ++page) {
        pdf.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents " + QByteArray::number(pdf.next() + 1) + " 0 R >>");
        // Each line is shown with the ' operator, which first moves down by the 12-point leading
        // set with TL.
        QByteArray content = "BT /F1 10 Tf 40 790 Td 12 TL\n";
        for (const QString &line : pages.at(page).split(u'\n'))
            content += pdfString(line) + " '\n";
        pdf.stream({}, content + "ET");
    }
    return pdf.finish();
}

// Each form draws the next one ten times, so `levels` forms nest to 10^levels copies of the last
// form's 100 rectangles: 3 levels give 1,000 copies, 100,000 fills, from a file of a few hundred
// bytes.
QByteArray pdfBomb(int levels)
{
    HandWritten pdf;
    pdf.object("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /X 5 0 R >> >> "
               "/Contents 4 0 R >>");
    pdf.stream({}, "/X Do");
    const QByteArray tenTimes = QByteArray("/X Do\n").repeated(10);
    // Form i is object 5 + i and points its /X at the object after its own, pdf.next() + 1.
    for (int level = 0; level < levels; ++level)
        pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /X "
                       + QByteArray::number(pdf.next() + 1) + " 0 R >> >>",
                   tenTimes);
    // The last form ends the chain: no /X resource, only 100 unit squares.
    pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]", QByteArray("0 0 1 1 re f\n").repeated(100));
    return pdf.finish();
}

QByteArray pdfOfSegments(int segments)
{
    // A fixed run of pseudo-random numbers, so every run draws the same page.
    quint32 state = 2024;
    // A linear congruential step; the result uses the state's upper bits, taken modulo `range`, so
    // it lies in 0 to range - 1.
    const auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(range));
    };
    QByteArray content = "0.2 w\n";
    content.reserve(qsizetype(segments) * 36 + 8);
    char line[96];
    for (int i = 0; i < segments; ++i) {
        // Hundredths of a point, within the page's margins.
        const int x = 2000 + next(55500), y = 2000 + next(80200);
        const int x2 = x + next(6000) - 3000, y2 = y + next(6000) - 3000;
        // snprintf answers the length it wrote, so append copies just those bytes.
        const int n = std::snprintf(line, sizeof line, "%d.%02d %d.%02d m %d.%02d %d.%02d l S\n", x / 100, x % 100, y / 100,
                                    y % 100, x2 / 100, x2 % 100, y2 / 100, y2 % 100);
        content.append(line, n);
    }
    // qCompress puts the length before zlib's stream, which is what Flate is.
    const QByteArray packed = qCompress(content).mid(4);
    HandWritten pdf;
    pdf.object("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    // The packed data, without qCompress's four-byte length, is the zlib stream that /FlateDecode
    // reads.
    pdf.stream("/Filter /FlateDecode", packed);
    return pdf.finish();
}

QByteArray picture(const PictureLook &look)
{
    // Grey pictures use an 8-bit grey format, others 32-bit RGB.
    QImage image(look.size, look.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(look.fill);
    if (look.ruled) {
        QPainter painter(&image);
        painter.setPen(Qt::gray);
        // Rules start 10 pixels down, every 6 pixels, inside margins of a twelfth of the width: a
        // 600-pixel-wide picture gets lines from x 50 to 549.
        const int margin = look.size.width() / 12;
        for (int y = 10; y < look.size.height() - 10; y += 6)
            painter.drawLine(margin, y, look.size.width() - 1 - margin, y);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, look.format, look.quality);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestBytes
