#include "app/bvmodule.h"

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace BVModule {

QString SubStringReplace(const QString &text)
{
    // The order is part of the contract: the two-letter pairs run before the
    // accented letters, so "Noël" keeps its "e" while "Noel" loses it.
    static const struct { const char16_t *from; const char16_t *to; } pairs[] = {
        {u"ae", u"a"}, {u"oe", u"o"}, {u"ue", u"u"},
        {u"\u00E6", u"a"}, {u"\u0153", u"o"},
        {u"\u00E0", u"a"}, {u"\u00E2", u"a"}, {u"\u00E5", u"a"}, {u"\u00E4", u"a"},
        {u"\u00E7", u"c"},
        {u"\u00E9", u"e"}, {u"\u00E8", u"e"}, {u"\u00EA", u"e"}, {u"\u00EB", u"e"},
        {u"\u00EE", u"i"}, {u"\u00EF", u"i"}, {u"\u00EC", u"i"},
        {u"\u00F1", u"n"},
        {u"\u00F6", u"o"}, {u"\u00F4", u"o"}, {u"\u00F5", u"o"},
        {u"\u00FC", u"u"}, {u"\u00FB", u"u"}, {u"\u00F9", u"u"},
        {u"\u00FF", u"y"},
    };
    QString result = text.toLower();
    for (const auto &pair : pairs)
    {
        const QStringView from(pair.from), to(pair.to);
        result.replace(from.data(), from.size(), to.data(), to.size());
    }
    result.remove(QChar(u'\''));
    // U+0308 is one UTF-16 unit, the same character as the UTF-8 bytes CC 88.
    result.remove(QChar(u'\u0308'));
    return result;
}

QString SubFileType(const QByteArray &firstBytes)
{
    static const struct { const char *letters; const char *type; } groups[] = {
        {"png", "image/png"}, {"gif", "image/gif"}, {"tif", "image/tiff"},
        {"pic", "image/pict"}, {"pdf", "application/pdf"}, {"bm", "image/x-bmp"},
    };
    const QByteArray lower = firstBytes.toLower();
    for (const auto &group : groups) {
        if (lower.contains(group.letters))
            return QString::fromLatin1(group.type);
    }
    // A TIFF header holds none of the letters; naming it a JPEG would make
    // its page unreadable wherever the type picks the reader.
    if (firstBytes.startsWith(QByteArray("II*\0", 4)) || firstBytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("image/tiff");
    return QStringLiteral("image/jpeg");
}

QString GetDateSep(const QLocale &locale)
{
    // Day, month and year are equal, so the order of the fields does not
    // matter; the format is applied directly since QDate refuses no year.
    const QString text = locale.toString(QDate(12, 12, 12), QLocale::ShortFormat);
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return QString(c);
    }
    return QString();
}

void SHdelete(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
}

void DrawRetina(QPainter &painter, const QImage &picture, int x, int y)
{
    const QRectF target(x, y, picture.width() / 2.0, picture.height() / 2.0);
    painter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
}

void DrawRetina(QPainter &painter, const QPixmap &picture, int x, int y)
{
    const QRectF target(x, y, picture.width() / 2.0, picture.height() / 2.0);
    painter.drawPixmap(target, picture, QRectF(0, 0, picture.width(), picture.height()));
}

QImage DrawRetinaPic(const QImage &picture)
{
    QImage half(picture.width() / 2, picture.height() / 2, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    if (half.isNull())
        return half;
    QPainter painter(&half);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, half.width(), half.height()), picture,
                      QRectF(0, 0, picture.width(), picture.height()));
    return half;
}

QPixmap DrawRetinaPic(const QPixmap &picture)
{
    return QPixmap::fromImage(DrawRetinaPic(picture.toImage()));
}

bool IsZoomed(const QWidget *window)
{
    return window && window->window()->isMaximized();
}

} // namespace BVModule
