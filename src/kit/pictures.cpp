/*
 * Loads the interface pictures from the resources and draws pictures derived from them: tinted
 * shapes, folder colours, colour swatches and the rectangles of the preview's placeholder and page
 * curl. The table below is expanded into one accessor per picture, each holding its own static
 * Slot, so a file is read only when its accessor is first called and kept from then on. The
 * drawing functions read PicColorMask and the other pictures only through those accessors and
 * return new images, leaving the shared ones as they are.
 */
#include "kit/pictures.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Each entry pairs an accessor's name with its file under ":/pictures/"; the list is expanded
// once, at the end, into the accessor functions.
#define KARTOVEX_PICTURES(X) \
    X(IcBookmark, "IcBookmark.png") \
    X(IcCal, "IcCal.png") \
    X(IcCalAll, "IcCalAll.png") \
    X(IcCheck, "IcCheck.png") \
    X(IcContract, "IcContract.png") \
    X(IcDB, "IcDB.png") \
    X(IcDel, "IcDel.png") \
    X(IcDown, "IcDown.png") \
    X(IcDropList, "IcDropList.png") \
    X(IcEdit, "IcEdit.png") \
    X(IcEditOver, "IcEditOver.png") \
    X(IcFile, "IcFile.png") \
    X(IcFileM, "IcFileM.png") \
    X(IcFolder, "IcFolder.png") \
    X(IcFolderM, "IcFolderM.png") \
    X(IcHistory, "IcHistory.png") \
    X(IcInfo, "IcInfo.png") \
    X(IcMenu, "IcMenu.png") \
    X(IcMenuRight, "IcMenuRight.png") \
    X(IcOk, "IcOk.png") \
    X(IcTag, "IcTag.png") \
    X(IcTagMixed, "IcTagMixed.png") \
    X(IcTagOFF, "IcTagOFF.png") \
    X(IcTagON, "IcTagON.png") \
    X(IcTrash, "IcTrash.png") \
    X(IcTrashFull, "IcTrashFull.png") \
    X(IcUp, "IcUp.png") \
    X(IcWarning, "IcWarning.png") \
    X(PicButAdd, "PicButAdd.png") \
    X(PicButDB, "PicButDB.png") \
    X(PicButDel, "PicButDel.png") \
    X(PicButEdit, "PicButEdit.png") \
    X(PicButGrid, "PicButGrid.png") \
    X(PicButLeft, "PicButLeft.png") \
    X(PicButList, "PicButList.png") \
    X(PicButPrint, "PicButPrint.png") \
    X(PicButRight, "PicButRight.png") \
    X(PicButShare, "PicButShare.png") \
    X(PicButTable, "PicButTable.png") \
    X(PicButView, "PicButView.png") \
    X(PicClose, "PicClose.png") \
    X(PicClosePressed, "PicClosePressed.png") \
    X(PicColorMask, "PicColorMask.png") \
    X(PicConfig, "PicConfig.png") \
    X(PicCurl, "PicCurl.png") \
    X(PicDB, "PicDB.png") \
    X(PicDBFolder, "PicDBFolder.png") \
    X(PicDBPrefs, "PicDBPrefs.png") \
    X(PicDollar, "PicDollar.png") \
    X(PicDragDoc, "PicDragDoc.png") \
    X(PicFolder, "PicFolder.png") \
    X(PicFolderExport, "PicFolderExport.png") \
    X(PicImport, "PicImport.png") \
    X(PicInfo, "PicInfo.png") \
    X(PicKartovex, "PicKartovex.png") \
    X(PicListMask, "PicListMask.png") \
    X(PicLogo, "PicLogo.png") \
    X(PicNoDoc, "PicNoDoc.png") \
    X(PicOk, "PicOK.png") \
    X(PicPLeft, "PicPLeft.png") \
    X(PicPRight, "PicPRight.png") \
    X(PicPrinter, "PicPrinter.png") \
    X(PicSave, "PicSave.png") \
    X(PicSaveInfo, "PicSaveInfo.png") \
    X(PicSaveWarning, "PicSaveWarning.png") \
    X(PicScrollBack, "PicScrollBack.png") \
    X(PicSetting, "PicSetting.png") \
    X(PicShaBot, "PicShaBot.png") \
    X(PicShaTop, "PicShaTop.png") \
    X(PicSplitter, "PicSplitter.png") \
    X(PicSyncError, "PicSyncError.png") \
    X(PicSyncLeft, "PicSyncLeft.png") \
    X(PicSyncOK, "PicSyncOK.png") \
    X(PicSyncRight, "PicSyncRight.png")

namespace Pictures {
namespace {

// A hue in percent as a fraction of the circle; 100 is 0 again.
float hue(int percent) { return float(std::fmod(std::clamp(percent, 0, 100) / 100.0, 1.0)); }

} // namespace

QImage Slot::get()
{
    // Holding the lock across the check and the load makes them one step, so threads asking at the
    // same time load the file once and all get that picture.
    const QMutexLocker locked(&m_lock);
    // A failed read leaves the image null, so the next call reads the file again.
    if (m_image.isNull()) {
        // Every picture is a PNG: told so, the reader asks no image plug-in
        // about it, and none is loaded for it.
        QImageReader reader(m_path, "png");
        reader.setAutoDetectImageFormat(false);
        m_image = reader.read();
    }
    return m_image;
}

QImage tinted(const QImage &shape, const QColor &colour, const QImage &shading, bool stretchShading)
{
    if (shape.isNull())
        return {};
    const QSize size = shape.size();
    // The mask: the shape over white, so its darkness and its own opacity count.
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.drawImage(0, 0, shape);
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(colour);
    QPainter p(&result);
    // The shading is painted over the colour before the mask is applied, so it is cut to the shape
    // along with the colour.
    if (!shading.isNull()) {
        if (stretchShading)
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), shading,
                        QRectF(0, 0, std::min(32, shading.width()), std::min(32, shading.height())));
        else
            p.drawImage(0, 0, shading);
    }
    // Painting must end before the pixels are changed directly below.
    p.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const auto *m = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A black opaque pixel of the shape gives 255, a white or transparent one 0, a grey of
            // 128 gives 127.
            const int opacity = 255 - qGray(m[x]);
            const QRgb c = line[x];
            // All four channels are scaled by the same opacity, so the result stays valid
            // premultiplied ARGB.
            line[x] = qRgba(qRed(c) * opacity / 255, qGreen(c) * opacity / 255, qBlue(c) * opacity / 255,
                            qAlpha(c) * opacity / 255);
        }
    }
    return result;
}

QColor folderColor(int code)
{
    // For example, code 50 gives hue 0.5 and a negative code is clamped to hue 0; code 127 is
    // black, 227 white, and any code over 227 is white as well.
    if (code < 127)
        return QColor::fromHsvF(hue(code), 1.0, 0.85);
    const double v = std::clamp(code - 127, 0, 100) / 100.0;
    return QColor::fromRgbF(v, v, v);
}

QColor paleFolderColor(int code)
{
    if (code < 127)
        return QColor::fromHsvF(hue(code), 0.1, 1.0);
    return QColor(Qt::white);
}

QImage colorSwatch(const QColor &colour, const QSize &size)
{
    QImage swatch(size, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(colour);
    const QImage &mask = PicColorMask();
    if (!mask.isNull()) {
        QPainter p(&swatch);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), mask,
                    QRectF(0, 0, std::min(32, mask.width()), std::min(32, mask.height())));
    }
    return swatch;
}

QRectF placeholderRect(const QSize &canvas, const QSize &pictureSize)
{
    const int halfW = pictureSize.width() / 2;
    const int halfH = pictureSize.height() / 2;
    // A picture under 2 pixels on either side has no placeholder.
    if (halfW <= 0 || halfH <= 0)
        return {};
    // For example, a 100 x 100 canvas and a 400 x 200 picture: halves 200 x 100, f = min(1, 0.5,
    // 1) = 0.5, giving 100 x 50 at (0, 25).
    const double f = std::min({1.0, double(canvas.width()) / halfW, double(canvas.height()) / halfH});
    const double w = halfW * f;
    const double h = halfH * f;
    return {(canvas.width() - w) / 2, (canvas.height() - h) / 2, w, h};
}

QRectF curlRect(const QRectF &preview, int curlPixelWidth, double scale)
{
    // For example, width 40 at scale 1.5 gives a side of 60; at 0.99 the side is 39.
    const double side = std::trunc(curlPixelWidth * scale);
    return {preview.right() - side, preview.bottom() - side, side, side};
}

// The static Slot is built on the accessor's first call, once even when threads call together, and
// lives for the rest of the program.
#define KARTOVEX_PICTURE_FUNCTION(name, file) \
    QImage name() \
    { \
        static Slot slot(QStringLiteral(":/pictures/" file)); \
        return slot.get(); \
    }
KARTOVEX_PICTURES(KARTOVEX_PICTURE_FUNCTION)
#undef KARTOVEX_PICTURE_FUNCTION

} // namespace Pictures
