#include "common/testbytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace TestBytes {

QByteArray pdf(const QStringList &pages, const PdfLayout &layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(layout.size));
        writer.setResolution(72);
        const QSizeF points = QPageSize(layout.size).size(QPageSize::Point);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), layout.fontSize));
        const int lineHeight = layout.fontSize * 6 / 5;
        for (int page = 0; page < pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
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

QByteArray picture(const PictureLook &look)
{
    QImage image(look.size, QImage::Format_RGB32);
    image.fill(look.fill);
    if (look.ruled) {
        QPainter painter(&image);
        painter.setPen(Qt::gray);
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
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestBytes
