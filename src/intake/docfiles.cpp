#include "intake/docfiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

#include <cerrno>

#include "platform/fileops.h"

namespace {

bool isPdfPath(const QString &path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

bool startsLikePdf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

QImage onWhite(const QImage &picture, const QSize &size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), picture.size() == size
                                        ? picture
                                        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

QImage pdfFirstPage(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None || doc.pageCount() < 1)
        return {};
    const QSizeF points = doc.pagePointSize(0);
    const QSize fitted = DocFiles::fittedPreviewSize(QSize(qRound(points.width()), qRound(points.height())));
    if (fitted.isEmpty())
        return {};
    const QImage page = doc.render(0, fitted);
    return page.isNull() ? QImage() : onWhite(page, fitted);
}

QImage pictureFile(const QString &path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    const QSize fitted = DocFiles::fittedPreviewSize(picture.size());
    return fitted.isEmpty() ? QImage() : onWhite(picture, fitted);
}

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray drawPlaceholder()
{
    QImage image(DocFiles::PreviewWidth, DocFiles::PreviewHeight, QImage::Format_ARGB32);
    image.fill(QColor(245, 245, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(120, 120, 118);
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    // A sheet whose top right corner is folded down.
    QPainterPath sheet;
    sheet.moveTo(106, 139);
    sheet.lineTo(245, 139);
    sheet.lineTo(285, 179);
    sheet.lineTo(285, 382);
    sheet.lineTo(106, 382);
    sheet.closeSubpath();
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(245, 139);
    fold.lineTo(245, 179);
    fold.lineTo(285, 179);
    p.drawPath(fold);

    // A closed padlock in the middle of the sheet.
    p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(177, 232, 36, 44), 0, 180 * 16);
    p.drawLine(QPointF(177, 254), QPointF(177, 266));
    p.drawLine(QPointF(213, 254), QPointF(213, 266));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(167, 264, 56, 44), 5, 5);
    p.setBrush(QColor(245, 245, 245));
    p.drawEllipse(QPointF(195, 281), 5, 5);
    p.drawRect(QRectF(193, 283, 4, 12));
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The letter folding of the search text, kept here because this folding
// must leave a combining diaeresis in place where the search one drops it.
const std::pair<const char16_t *, const char16_t *> kFoldPairs[] = {
    {u"ae", u"a"}, {u"oe", u"o"}, {u"ue", u"u"}, {u"æ", u"a"}, {u"œ", u"o"},
    {u"à", u"a"},  {u"â", u"a"},  {u"å", u"a"},  {u"ä", u"a"}, {u"ç", u"c"},
    {u"é", u"e"},  {u"è", u"e"},  {u"ê", u"e"},  {u"ë", u"e"}, {u"î", u"i"},
    {u"ï", u"i"},  {u"ì", u"i"},  {u"ñ", u"n"},  {u"ö", u"o"}, {u"ô", u"o"},
    {u"õ", u"o"},  {u"ü", u"u"},  {u"û", u"u"},  {u"ù", u"u"}, {u"ÿ", u"y"},
};

} // namespace

namespace DocFiles {

FileRead readWholeFile(const QString &path)
{
    FileRead result;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return result;

    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        // Qt refuses a folder itself, after errno was last set.
        result.status = FileRead::OpenFailed;
        result.errorCode = FileOps::codeFromErrno(info.isDir() ? EISDIR : errno ? errno : EIO);
        return result;
    }
    errno = 0;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || result.bytes.size() != file.size()) {
        result.status = FileRead::ReadFailed;
        result.errorCode = FileOps::codeFromErrno(errno ? errno : EIO);
        result.bytes.clear();
        return result;
    }
    result.status = FileRead::Ok;
    return result;
}

QSize fittedPreviewSize(const QSize &source)
{
    const double w = source.width();
    const double h = source.height();
    if (w < 1 || h < 1)
        return {0, 0};
    const double s = std::min({double(PreviewWidth) / w, double(PreviewHeight) / h, 1.0});
    return {int(w * s), int(h * s)};
}

QByteArray makePreview(const QString &path, bool *placeholder)
{
    QImage preview;
    if (QFileInfo(path).isFile())
        preview = isPdfPath(path) || startsLikePdf(path) ? pdfFirstPage(path) : pictureFile(path);
    const QByteArray jpeg = preview.isNull() ? QByteArray() : encodeJpeg(preview);
    if (placeholder)
        *placeholder = jpeg.isEmpty();
    return jpeg.isEmpty() ? placeholderPng() : jpeg;
}

QImage rowPreview(QByteArray &cache, const QString &path)
{
    if (cache.isEmpty())
        cache = makePreview(path);
    return QImage::fromData(cache);
}

QByteArray placeholderPng()
{
    static const QByteArray png = drawPlaceholder();
    return png;
}

QString pdfText(const QString &path)
{
    if (!isPdfPath(path))
        return {};
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int page = 0; page < doc.pageCount(); ++page)
        pages << doc.getAllText(page).text();
    return pages.join(u'\n');
}

QString clearOCR(const QString &text)
{
    QString folded = text.toLower();
    for (const auto &[from, to] : kFoldPairs)
        folded.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    folded.remove(u'\'');
    folded.remove(u'"');
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        folded.remove(QChar(digit));
    folded.remove(QStringLiteral("kmditemversion"));
    return folded.trimmed();
}

} // namespace DocFiles
