// kartovex-pdfview: the pages of one PDF drawn for the document view, in a
// process of its own (see pdfpages.h), so that a file made to unpack to
// gigabytes or to take hours costs only this process, which the window
// ends.
//
// It waits for the document as the line "o <byte count>" and the file's
// path in UTF-8, and answers "<page count>\n" then one line "<width>
// <height>" of each page in points; "-1\n" when the library cannot open the
// file. Then, one at a time:
//   "r <page> <pixel width>\n" -> "<page> <width> <height>\n" and the page
//       drawn on white, width x height pixels of 4 bytes (QImage::Format_RGB32)
//   "t <characters>\n"         -> "<byte count>\n" and the text of every
//       page in UTF-8, pages separated by a line feed, cut after that many
//       characters
// It ends at the end of its input.

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

#include "viewer/pdfpagesize.h"

namespace {

bool writeAll(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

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
            if (!fill())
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

QByteArray drawn(QPdfDocument &pdf, int page, int width)
{
    const QSize size = PdfPageSize::pixels(pdf.pagePointSize(page), width);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!size.isEmpty()) {
        const QImage page_ = pdf.render(page, size);
        QPainter painter(&image);
        painter.drawImage(0, 0, page_);
    }
    QByteArray answer = QByteArray::number(page) + ' ' + QByteArray::number(size.width()) + ' '
                        + QByteArray::number(size.height()) + '\n';
    for (int y = 0; y < image.height(); ++y)
        answer.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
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
    return QByteArray::number(text.size()) + '\n' + text;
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
    if (!counted || size < 0)
        return 1;
    const std::optional<QByteArray> path = in.bytes(size);
    if (!path)
        return 1;

    QPdfDocument pdf;
    if (pdf.load(QString::fromUtf8(*path)) != QPdfDocument::Error::None)
        return writeAll("-1\n") ? 0 : 1;
    QByteArray sizes = QByteArray::number(pdf.pageCount()) + '\n';
    for (int i = 0; i < pdf.pageCount(); ++i) {
        const QSizeF points = pdf.pagePointSize(i);
        sizes += QByteArray::number(points.width(), 'f', 2) + ' ' + QByteArray::number(points.height(), 'f', 2) + '\n';
    }
    if (!writeAll(sizes))
        return 1;

    for (;;) {
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return 0;
        const QList<QByteArray> words = line->split(' ');
        if (words.size() == 3 && words.at(0) == "r") {
            bool pageRead = false, widthRead = false;
            const int page = words.at(1).toInt(&pageRead);
            const int width = words.at(2).toInt(&widthRead);
            if (!pageRead || !widthRead || page < 0 || page >= pdf.pageCount() || width <= 0)
                return 1;
            if (!writeAll(drawn(pdf, page, width)))
                return 1;
        } else if (words.size() == 2 && words.at(0) == "t") {
            bool mostRead = false;
            const qint64 most = words.at(1).toLongLong(&mostRead);
            if (!mostRead || most < 0)
                return 1;
            if (!writeAll(allText(pdf, most)))
                return 1;
        } else {
            return 1;
        }
    }
}
