#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <QString>

#include <atomic>

// The interface pictures, drawn at twice their shown size. Each accessor
// loads ":/pictures/<Name>.png" at its first use and returns that same
// picture from then on ("PicOK.png" for PicOk). A load that gives no
// picture returns a null image and is tried again at the next call.
// Pictures are shared and read-only: tinted, scaled or state variants are
// drawn into new pictures.
class QIODevice;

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

// The memory a picture from outside holds while it is read and once it is
// read, the same in the view and for the previews.
constexpr qint64 PictureBytes = qint64(160) << 20;
// The most pixels a picture from outside may have: 16,384 x 16,384, more
// than an A3 page scanned at 1,100 dpi; decoding them all takes seconds.
constexpr qint64 MaxPixels = qint64(1) << 28;

// What reading a picture from outside may take. Every field of its header
// that sizes work or memory is checked against these and against the
// file's size before anything is allocated for it; a reading that goes
// over them as it decodes stops. Either way the picture is null.
struct ReadBounds
{
    // The most memory held at any time: the rows, strips or tiles of the
    // file, the libraries' own buffers and the picture made. The picture is
    // made smaller than the box where the box would not fit.
    qint64 heldBytes = PictureBytes;
    // The most pixels its header may give.
    qint64 pixels = MaxPixels;
    // The most work in all, a unit about a nanosecond of a processor, so
    // that no reading, whatever its header says, takes much more than a
    // second: a pixel of each scan of a JPEG counts one; a pixel of a PNG
    // or a TIFF three, and each byte inflated or decoded for it three more
    // (a 16,384 x 16,384 PNG of 8-bit RGB is over it, refused before any
    // row). A reading checks what its header says against it before any
    // work where it can.
    qint64 work = 4 * MaxPixels;
    // Set, it ends the reading between two rows.
    const std::atomic<bool> *cancel = nullptr;
};

// How a reading of a picture from outside ended.
enum class ReadOutcome {
    Read,        // the picture came
    Damaged,     // the file is not what it says: cut short, its data broken, or too few bytes for its picture
    OverBounds,  // the picture takes more memory or work than the bounds allow
    Unsupported, // no reader takes the file, or not its kind of picture (floating-point samples, 12-bit JPEG, ...)
    Cancelled,
};

// What a reading found and spent: the picture's whole size as it is turned
// (empty until its header was read), its work as ReadBounds counts it, and
// how it ended.
struct ReadCount
{
    QSize whole;
    qint64 work = 0;
    ReadOutcome outcome = ReadOutcome::Read;
};

// A picture from outside (a file, or bytes an archive holds) read at no
// more than `box`, its aspect kept, never enlarged: a JPEG is decoded at
// the nearest eighth of its size above the box, a PNG row by row and a
// TIFF line by line or a band of strips or tiles at a time, each row
// averaged into the picture as it comes, so a 4,960 x 7,016 scan of 16 bits
// a channel never exists whole in memory. Any other format is decoded
// whole, when that fits the bound. The picture is turned as its
// orientation says, in premultiplied ARGB but for those other formats. A
// null picture when it cannot be read, the count saying why:
//   4960x7016 JPEG, box 380x520  -> 367x520
//   200x100 PNG, box 380x520     -> 200x100
//   a PNG header of 100000x100000, box 380x520 -> null, OverBounds
//   a PNG cut in the middle of its rows        -> null, Damaged
//   a TIFF of 32-bit floating-point samples    -> null, Unsupported
//   "a letter"                                 -> null, Unsupported
QImage readShrunk(QIODevice *device, QSize box, const ReadBounds &bounds = {}, ReadCount *count = nullptr);
// The same for bytes; `limitMB` megabytes held at most (0: PictureBytes).
QImage readShrunk(const QByteArray &bytes, const QSize &box, int limitMB = 0);

// The size a picture of `size` pixels is read at: within `box` (its aspect
// kept, never enlarged) and within `bytes` at 4 bytes a pixel:
//   4960x7016, box 2000x2000, 160 MB -> 1413x2000
//   4960x7016, box 8000x8000, 32 MB  -> 2435x3444
//   200x100, box 2000x2000           -> 200x100
QSize fitted(QSize size, QSize box, qint64 bytes);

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
