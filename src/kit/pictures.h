#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <QString>

// The interface pictures, drawn at twice their shown size. Each accessor
// loads ":/pictures/<Name>.png" at its first use and returns that same
// picture from then on ("PicOK.png" for PicOk). A load that gives no
// picture returns a null image and is tried again at the next call.
// Pictures are shared and read-only: tinted, scaled or state variants are
// drawn into new pictures.
class QImageReader;

namespace Pictures {

// One lazily loaded picture file. Any thread may ask: a job reads the
// first window's pictures ahead of it.
class Slot
{
public:
    explicit Slot(QString path) : m_path(std::move(path)) {}
    // The held picture, loading the file while none is held.
    QImage get();

private:
    QMutex m_lock;
    QString m_path;
    QImage m_image;
};

// A shape in a colour: the shape's darkness (and its own opacity) gives the
// colour's opacity, with the shading laid over the colour first. The
// shading is stretched over the whole picture when stretchShading is set
// (its top-left 32 x 32 pixels, as PicColorMask), else drawn at its own size.
//   tinted(PicFolder(), colour, PicColorMask(), true)
//   tinted(IcFolder(), colour, IcFolderM(), false)
QImage tinted(const QImage &shape, const QColor &colour, const QImage &shading, bool stretchShading);

// The colour of a folder colour code: below 127 a hue in percent (saturation
// 1, brightness 0.85), from 127 up a grey of brightness (code - 127) percent.
QColor folderColor(int code);
// Its pale form: the hue at saturation 0.1 and brightness 1; white for a grey.
QColor paleFolderColor(int code);
// A colour menu's 32 x 18 swatch: the colour with PicColorMask stretched over it.
QImage colorSwatch(const QColor &colour, const QSize &size = QSize(32, 18));

// A picture from outside (a file, or bytes an archive holds) read at no
// more than `box`, its aspect kept, never enlarged: the reader scales while
// it decodes where the format can (JPEG), so a 4,960 x 7,016 scan never
// exists whole in memory. A format that decodes whole before it scales is
// held to `limitMB` megabytes of decoded picture (0: the toolkit's own
// limit, 128). The picture is turned as its orientation says. A null
// picture when it cannot be read (damaged, unknown, over the limit):
//   4960x7016 JPEG, box 380x520  -> 367x520
//   200x100 PNG, box 380x520     -> 200x100
//   a PNG header of 100000x100000, box 380x520 -> null
QImage readShrunk(QImageReader &reader, QSize box, int limitMB = 0);
QImage readShrunk(const QByteArray &bytes, const QSize &box, int limitMB = 0);

// Where the preview panel's placeholder is drawn: half its pixel size,
// shrunk (never enlarged) to fit the canvas with its aspect kept, centred.
QRectF placeholderRect(const QSize &canvas, const QSize &pictureSize);
// The page curl over a preview drawn scaled by s: a square of side
// trunc(curl width x s) whose bottom-right corner is the preview's.
QRectF curlRect(const QRectF &preview, int curlPixelWidth, double scale);

QImage IcBookmark();
QImage IcCal();
QImage IcCalAll();
QImage IcCheck();
QImage IcContract();
QImage IcDB();
QImage IcDel();
QImage IcDown();
QImage IcDropList();
QImage IcEdit();
QImage IcEditOver();
QImage IcFile();
QImage IcFileM();
QImage IcFolder();
QImage IcFolderM();
QImage IcHistory();
QImage IcInfo();
QImage IcMenu();
QImage IcMenuRight();
QImage IcOk();
QImage IcTag();
QImage IcTagMixed();
QImage IcTagOFF();
QImage IcTagON();
QImage IcTrash();
QImage IcTrashFull();
QImage IcUp();
QImage IcWarning();
QImage PicButAdd();
QImage PicButDB();
QImage PicButDel();
QImage PicButEdit();
QImage PicButGrid();
QImage PicButLeft();
QImage PicButList();
QImage PicButPrint();
QImage PicButRight();
QImage PicButShare();
QImage PicButTable();
QImage PicButView();
QImage PicClose();
QImage PicClosePressed();
QImage PicColorMask();
QImage PicConfig();
QImage PicCurl();
QImage PicDB();
QImage PicDBFolder();
QImage PicDBPrefs();
QImage PicDollar();
QImage PicDragDoc();
QImage PicFolder();
QImage PicFolderExport();
QImage PicImport();
QImage PicInfo();
QImage PicKartovex();
QImage PicListMask();
QImage PicLogo();
QImage PicNoDoc();
QImage PicOk();
QImage PicPLeft();
QImage PicPRight();
QImage PicPrinter();
QImage PicSave();
QImage PicSaveInfo();
QImage PicSaveWarning();
QImage PicScrollBack();
QImage PicSetting();
QImage PicShaBot();
QImage PicShaTop();
QImage PicSplitter();
QImage PicSyncError();
QImage PicSyncLeft();
QImage PicSyncOK();
QImage PicSyncRight();

} // namespace Pictures
