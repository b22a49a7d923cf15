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

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "platform/childprogram.h"
#include "viewer/pdfpagesize.h"

namespace {

// Sizes sent between two looks at the input.
constexpr int kSizesAtOnce = 64;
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

// The page drawn last, kept for the next bands of it: the window asks for
// a tall page in bands, each cut from one drawing of the whole page.
struct Drawn
{
    int page = -1;
    QSize size;
    QImage image;
};

// Rows top to top + rows of the page drawn at width x height.
QByteArray drawn(QPdfDocument &pdf, Drawn &last, int page, QSize size, int top, int rows)
{
    if (last.page != page || last.size != size) {
        last.image = QImage();
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            const QImage drawnPage = pdf.render(page, size);
            QPainter painter(&image);
            painter.drawImage(0, 0, drawnPage);
        }
        last = {page, size, image};
    }
    QByteArray answer = "p " + QByteArray::number(page) + ' ' + QByteArray::number(top) + ' '
                        + QByteArray::number(size.width()) + ' ' + QByteArray::number(rows) + '\n';
    const qsizetype row = qsizetype(size.width()) * 4;
    answer.reserve(answer.size() + row * rows);
    for (int y = top; y < top + rows; ++y)
        answer.append(reinterpret_cast<const char *>(last.image.constScanLine(y)), row);
    return answer;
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
bool answer(QPdfDocument &pdf, Drawn &last, const QByteArray &line)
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
        return ChildProgram::writeAnswer(drawn(pdf, last, page, QSize(width, height), top, rows));
    }
    if (words.size() == 2 && words.at(0) == "t") {
        bool read = false;
        const qint64 most = words.at(1).toLongLong(&read);
        return read && most >= 0 && ChildProgram::writeAnswer(allText(pdf, most));
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Input in;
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

    QPdfDocument pdf;
    const QPdfDocument::Error error = pdf.load(QString::fromUtf8(*path));
    if (error == QPdfDocument::Error::IncorrectPassword || error == QPdfDocument::Error::UnsupportedSecurityScheme)
        return ChildProgram::writeAnswer("e p\n") ? 0 : 1;
    if (error != QPdfDocument::Error::None)
        return ChildProgram::writeAnswer("e d\n") ? 0 : 1;
    const int count = pdf.pageCount();
    if (!ChildProgram::writeAnswer("n " + QByteArray::number(count) + '\n'))
        return 1;

    // The sizes go out a few at a time while no request waits.
    int sized = 0;
    Drawn last;
    for (;;) {
        while (sized < count && !in.waiting()) {
            QByteArray sizes;
            for (const int end = std::min(count, sized + kSizesAtOnce); sized < end; ++sized) {
                const QSizeF points = pdf.pagePointSize(sized);
                sizes += "s " + QByteArray::number(sized) + ' ' + number(points.width()) + ' ' + number(points.height())
                         + '\n';
            }
            if (!ChildProgram::writeAnswer(sizes))
                return 1;
        }
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return 0;
        if (!answer(pdf, last, *line))
            return 1;
    }
}
