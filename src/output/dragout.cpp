/*
 * Writes the pages of chosen records as files into one folder and draws the pictures a drag shows.
 * writeRecords gets each record's pages from PageStore, names each page with fileName, lets
 * DocNames pick the final path, and stops at the first file that cannot be written. filesPicture
 * and messagePicture draw on their own and share no state with the writing. The only shared state
 * is the function-local Starter, set by setStarter and read by starter.
 */
#include "output/dragout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

#include "archive/database.h"
#include "kit/pixelfont.h"
#include "output/pagestore.h"
#include "output/printcopies.h"
#include "platform/fileops.h"
#include "intake/docnames.h"

namespace DragOut {

QString folderName() { return QStringLiteral("Brovik Export"); }

namespace {

Starter &theStarter()
{
    // A function-local static is built on first use, so setStarter and starter reach the same
    // object whichever of them runs first.
    static Starter s;
    return s;
}

} // namespace

void setStarter(Starter s) { theStarter() = std::move(s); }

const Starter &starter() { return theStarter(); }

QString fileName(const QString &storedName, const QString &idCell, qint64 page, const QString &typeName,
                 const QByteArray &image)
{
    // The stored name is used only when both it and its safeBaseName result have a non-blank
    // character; otherwise the counter name is built.
    if (!storedName.trimmed().isEmpty()) {
        const QString base = FileOps::safeBaseName(storedName);
        if (!base.trimmed().isEmpty())
            return base;
    }
    // A non-numeric idCell reads as 0, since toLongLong returns 0 when parsing fails.
    return QStringLiteral("File_") + PrintCopies::counterText(idCell.trimmed().toLongLong()) + QLatin1Char('-')
           + QString::number(page) + DocNames::pageExtension(typeName, image);
}

Written writeRecords(Database &db, const QStringList &idCells, const QString &folder,
                     const std::function<void()> &record)
{
    Written written;
    for (const QString &id : idCells) {
        const auto pages = PageStore::recordPages(db, id);
        // A record with unreadable or no pages neither sets haveRecord nor calls `record`.
        if (!pages || pages->isEmpty())
            continue;
        written.haveRecord = true;
        if (record)
            record();
        qint64 page = 0;
        for (const PageStore::Page &p : pages.value()) {
            // The number goes up before the name check, so a page whose path is rejected still
            // uses up its number.
            ++page;
            const QString extension = DocNames::pageExtension(p.typ, p.image);
            const QString target = DocNames::checkFileName(folder, fileName(p.fileName, id, page, p.typ, p.image));
            // An empty path from checkFileName drops that page without recording any error.
            if (target.isEmpty())
                continue;
            const int code = FileOps::writeFile(target, p.image);
            if (code != FileOps::NoError) {
                written.failedFile = target;
                written.errorCode = code;
                // Files already written stay listed, and later records are not written.
                return written;
            }
            written.files.append(target);
            // Overwritten on each page, so it holds the extension of the last page written.
            written.extension = extension;
        }
    }
    return written;
}

// For example, a text 30 wide gives 1.5 × 30 = 45, which is above 24, so the result is 47.
int badgeWidth(int textWidth) { return int(std::max(24.0, 1.5 * textWidth)) + 2; }

QImage filesPicture(const QImage &documentIcon, const QImage &thumbnail, int count, const QString &extension)
{
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(QRect(0, 0, 64, 64), documentIcon);
    if (!thumbnail.isNull()) {
        g.drawImage(QRect(14, 7, 36, 50), thumbnail);
        // The icon's folded corner stays on top of the thumbnail.
        g.drawImage(QRect(41, 0, 23, 14), documentIcon, QRect(82, 0, 46, 28));
    }
    const QFont font = DialogParts::pixelFont(11, true);
    g.setFont(font);
    if (count == 1) {
        QString type = extension;
        // Only the first dot is removed: ".pdf" shows as "PDF".
        const qsizetype dot = type.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            type.remove(dot, 1);
        g.setPen(Qt::black);
        g.drawText(QPoint(10, 60), type.toUpper());
    }
    const QString countText = QString::number(count);
    const int w = QFontMetrics(font).horizontalAdvance(countText);
    const int bw = badgeWidth(w);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(192, 12, 12));
    // The darker outer shape is one pixel larger on each side of the inner one, and its right edge
    // sits at 61. With bw 26 it spans 33 to 61, and the inner one spans 34 to 60.
    g.drawRoundedRect(QRectF(59 - bw, 39, bw + 2, 16), 7, 8);
    g.setBrush(QColor(200, 50, 50));
    g.drawRoundedRect(QRectF(60 - bw, 40, bw, 14), 7, 8);
    g.setPen(QColor(255, 255, 255));
    // The count is centred in the inner shape: with bw 26 and w 7 it starts at 34 + int(1 + 9.5) =
    // 44.
    g.drawText(QPoint(60 - bw + int(1 + (bw - w) / 2.0), 51), countText);
    return picture;
}

QImage messagePicture(const QImage &infoIcon, const QString &title, const QString &text)
{
    QImage picture(320, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor ink(16, 16, 16);
    g.setBrush(Qt::white);
    g.setPen(ink);
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the border stays sharp.
    g.drawRoundedRect(QRectF(0.5, 0.5, 319, 99), 6, 6);
    g.drawImage(QRect(10, 15, 64, 64), infoIcon);

    const QFont bold = DialogParts::pixelFont(13, true);
    g.setFont(bold);
    // The title starts at x 90 and is cut to 230 pixels, so it ends at the picture's right edge.
    g.drawText(QPoint(90, 30), QFontMetrics(bold).elidedText(title, Qt::ElideRight, 230));

    // The message wraps at 220 pixels, its first baseline at y = 50.
    const QFont small = DialogParts::pixelFont(11);
    QTextLayout layout(text, small);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(220);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Lines are laid out from y 0, so moving the layout up by the ascent puts the first baseline
    // at 50. Lines below 100 fall outside the image.
    layout.draw(&g, QPointF(90, 50 - QFontMetricsF(small).ascent()));
    return picture;
}

} // namespace DragOut
