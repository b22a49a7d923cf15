// kartovex-pdfview: the pages of one PDF drawn for the document view, in a
// process of its own (see pdfpages.h), so that a file made to unpack to
// gigabytes or to take hours costs only this process, which the window
// ends. Its protocol is written down in docs/childprograms.md.
//
// It waits for the document as the line "o <byte count>" and the file's
// path in UTF-8, and answers "n <page count>\n", or "e p\n" for a file
// locked by a password and "e d\n" for one the library cannot read. The
// size of each page follows in order as "s <page> <width> <height>\n" in
// points, a few at a time between the answers to the requests, so that the
// first page of a long file is drawn before the size of its last is read.
// Requests, answered one at a time:
//   "r <page> <width> <height> <top> <rows>\n" -> "p <page> <top> <width>
//       <rows>\n" and rows <top> to <top + rows> of the page drawn on white
//       at width x height pixels (the size the window computed), of 4 bytes
//       each (QImage::Format_RGB32)
//   "t <characters>\n" -> "t <byte count>\n" and the text of every page in
//       UTF-8, pages separated by a line feed, cut after that many characters
// It ends at the end of its input, and at the first request it cannot take.

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "platform/childprogram.h"
#include "platform/freshmemory.h"
#include "viewer/pdfpagesize.h"

namespace {

// Sizes sent at once, and reckoned between two looks at the input (a
// long document's take tens of microseconds each).
constexpr int kSizesAtOnce = 64;
constexpr int kSizesBetweenLooks = 8;
// The memory the program keeps from one drawing to the next: a page as
// wide as the view is high (about 6 MB), the document's own, and the
// parts of its answers.
constexpr size_t kHeldMemory = size_t(32) << 20;
// The bytes of rows put on white and written at once: the size of the
// output pipe, widened below.
constexpr qsizetype kAnswerPart = qsizetype(1) << 20;
// The longest request line taken.
constexpr qsizetype kMaxLine = 4096;

// The input, read as lines and counted bytes.
class Input
{
public:
    std::optional<QByteArray> line()
    {
        for (;;) {
            const qsizetype end = m_held.indexOf('\n');
            if (end >= 0) {
                const QByteArray text = m_held.left(end);
                m_held.remove(0, end + 1);
                return text;
            }
            if (m_held.size() > kMaxLine || !fill())
                return std::nullopt;
        }
    }

    std::optional<QByteArray> bytes(qint64 size)
    {
        while (m_held.size() < size) {
            if (!fill())
                return std::nullopt;
        }
        const QByteArray taken = m_held.left(size);
        m_held.remove(0, size);
        return taken;
    }

    // Whether a request waits (or the input ended): then line() answers
    // without waiting for more than the rest of a line.
    bool waiting() const
    {
        if (m_held.contains('\n'))
            return true;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        return ::poll(&in, 1, 0) > 0;
    }

private:
    bool fill()
    {
        char block[4096];
        ssize_t n;
        do {
            n = ::read(STDIN_FILENO, block, sizeof block);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        m_held.append(block, n);
        return true;
    }

    QByteArray m_held;
};

QByteArray number(double value) { return QByteArray::number(value, 'g', QLocale::FloatingPointShortest); }

QByteArray sizeLine(QPdfDocument &pdf, int page)
{
    const QSizeF points = pdf.pagePointSize(page);
    return "s " + QByteArray::number(page) + ' ' + number(points.width()) + ' ' + number(points.height()) + '\n';
}

// The page drawn last, kept for the next bands of it: the window asks for
// a tall page in bands, each cut from one drawing of the whole page.
struct Drawn
{
    int page = -1;
    QSize size;
    QImage image; // as the library drew it: its colours over transparent
};

// x / 255, rounded, for x up to 255 * 255.
inline quint32 div255(quint32 x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One row of the library's drawing put on white, as the view shows it,
// written at `to`, which the answer's header leaves unaligned.
void onWhite(const QRgb *from, char *to, int width)
{
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = from[x];
        const quint32 alpha = qAlpha(pixel);
        QRgb shown;
        if (alpha == 255) {
            shown = pixel;
        } else if (alpha == 0) {
            shown = 0xffffffffu;
        } else {
            const quint32 white = 255 - alpha;
            shown = qRgb(int(div255(quint32(qRed(pixel)) * alpha) + white), int(div255(quint32(qGreen(pixel)) * alpha) + white),
                         int(div255(quint32(qBlue(pixel)) * alpha) + white));
        }
        std::memcpy(to + qsizetype(x) * 4, &shown, 4);
    }
}

// Writes rows top to top + rows of the page drawn at width x height, put on
// white a part at a time into `part`, which every answer reuses: no row is
// copied twice, no memory is taken from the system for a band, and the
// window takes a part's rows while the next is put on white.
bool writeBand(QPdfDocument &pdf, Drawn &last, int page, QSize size, int top, int rows, QByteArray &part)
{
    if (last.page != page || last.size != size) {
        last.image = QImage();
        QImage image = pdf.render(page, size);
        if (image.size() != size) {
            // Nothing drawn (the library turned the page down): white.
            image = QImage(size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        } else if (image.format() != QImage::Format_ARGB32) {
            image.convertTo(QImage::Format_ARGB32);
        }
        last = {page, size, image};
    }
    const QByteArray header = "p " + QByteArray::number(page) + ' ' + QByteArray::number(top) + ' '
                              + QByteArray::number(size.width()) + ' ' + QByteArray::number(rows) + '\n';
    const qsizetype row = qsizetype(size.width()) * 4;
    const int perPart = int(std::clamp<qsizetype>(kAnswerPart / row, 1, rows));
    part.resize(0);
    part += header;
    for (int y = top; y < top + rows;) {
        const int count = std::min(perPart, top + rows - y);
        const qsizetype at = part.size();
        part.resize(at + row * count);
        for (int i = 0; i < count; ++i, ++y)
            onWhite(reinterpret_cast<const QRgb *>(last.image.constScanLine(y)), part.data() + at + i * row, size.width());
        if (!ChildProgram::writeAnswer(part))
            return false;
        part.resize(0);
    }
    return true;
}

QByteArray allText(QPdfDocument &pdf, qint64 most)
{
    QString pages;
    for (int i = 0; i < pdf.pageCount() && pages.size() < most; ++i) {
        if (i > 0)
            pages += QLatin1Char('\n');
        pages += pdf.getAllText(i).text();
    }
    pages.truncate(qsizetype(std::min<qint64>(pages.size(), most)));
    const QByteArray text = pages.toUtf8();
    return "t " + QByteArray::number(text.size()) + '\n' + text;
}

// Answers one request; false when it cannot be taken.
bool answer(QPdfDocument &pdf, Drawn &last, QByteArray &part, const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 6 && words.at(0) == "r") {
        int values[5];
        for (int i = 0; i < 5; ++i) {
            bool read = false;
            values[i] = words.at(i + 1).toInt(&read);
            if (!read)
                return false;
        }
        const auto [page, width, height, top, rows] = values;
        if (page < 0 || page >= pdf.pageCount() || width < 1 || width > PdfPageSize::MaxWidth || height < 1
            || height > PdfPageSize::MaxHeight || top < 0 || top >= height || rows < 1 || rows > height - top)
            return false;
        return writeBand(pdf, last, page, QSize(width, height), top, rows, part);
    }
    if (words.size() == 2 && words.at(0) == "t") {
        bool read = false;
        const qint64 most = words.at(1).toLongLong(&read);
        return read && most >= 0 && ChildProgram::writeAnswer(allText(pdf, most));
    }
    return false;
}

// A page of our own in Helvetica, drawn once while the program waits for
// its first file: the library is set up and its search of the system's
// fonts for the standard ones is behind it when the file comes.
QByteArray warmUpPdf()
{
    const QByteArray text = "BT /F1 12 Tf 10 10 Td (Kartovex) Tj ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 40] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray table = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int i = 0; i < objects.size(); ++i) {
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + start
           + "\n%%EOF\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // A page's drawing and its bands (megabytes each) reuse the memory the
    // ones before them freed instead of mapping fresh pages each time,
    // whose first touches cost as much as the drawing's copy.
    ::mallopt(M_MMAP_THRESHOLD, kHeldMemory);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kHeldMemory);
    QCoreApplication app(argc, argv);
    // A band of megabytes goes out in a few writes, not in hundreds of the
    // pipe's usual 64 KB; where the system refuses, the usual size does.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, int(kAnswerPart));
    Input in;
    // Started ahead of the first file, the program is ready for it; one
    // started for a file already waiting goes to it at once.
    QPdfDocument pdf;
    QBuffer warmUp;
    if (!in.waiting()) {
        warmUp.setData(warmUpPdf());
        warmUp.open(QIODevice::ReadOnly);
        pdf.load(&warmUp);
        pdf.render(0, QSize(50, 20));
        // The memory of the file's reading and of its first drawing, taken
        // from the system now and kept for them (the heap keeps what is freed
        // under M_TRIM_THRESHOLD): the first touch of each page of it would
        // cost as much as the drawing of a page of text.
        if (auto *held = static_cast<char *>(std::malloc(kHeldMemory / 2))) {
            if (!FreshMemory::prepare(held, kHeldMemory / 2)) {
                for (size_t at = 0; at < kHeldMemory / 2; at += 4096)
                    static_cast<volatile char *>(held)[at] = 0;
            }
            std::free(held);
        }
    }
    const std::optional<QByteArray> open = in.line();
    if (!open || !open->startsWith("o "))
        return 1;
    bool counted = false;
    const qint64 size = open->mid(2).toLongLong(&counted);
    if (!counted || size < 0 || size > kMaxLine)
        return 1;
    const std::optional<QByteArray> path = in.bytes(size);
    if (!path)
        return 1;

    const QPdfDocument::Error error = pdf.load(QString::fromUtf8(*path));
    if (error == QPdfDocument::Error::IncorrectPassword || error == QPdfDocument::Error::UnsupportedSecurityScheme)
        return ChildProgram::writeAnswer("e p\n") ? 0 : 1;
    if (error != QPdfDocument::Error::None)
        return ChildProgram::writeAnswer("e d\n") ? 0 : 1;
    const int count = pdf.pageCount();
    // The first page's size goes out with the count, so the window asks for
    // its first band at once; the others follow a few at a time, the input
    // looked at every few pages, while no request waits.
    int sized = 0;
    QByteArray sizes = "n " + QByteArray::number(count) + '\n';
    if (count > 0)
        sizes += sizeLine(pdf, sized++);
    if (!ChildProgram::writeAnswer(sizes))
        return 1;
    Drawn last;
    QByteArray part;
    part.reserve(kAnswerPart + kMaxLine);
    for (;;) {
        sizes.clear();
        int batch = 0;
        while (sized < count && !in.waiting()) {
            for (const int end = std::min(count, sized + kSizesBetweenLooks); sized < end; ++sized, ++batch)
                sizes += sizeLine(pdf, sized);
            if (batch >= kSizesAtOnce) {
                if (!ChildProgram::writeAnswer(sizes))
                    return 1;
                sizes.clear();
                batch = 0;
            }
        }
        if (!sizes.isEmpty() && !ChildProgram::writeAnswer(sizes))
            return 1;
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return 0;
        if (!answer(pdf, last, part, *line))
            return 1;
    }
}
