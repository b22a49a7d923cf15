// Compiled alone, without the tests' shared header: a static plugin must
// see QT_STATICPLUGIN before Qt's plugin header (tests/viewer/CMakeLists.txt).
#include "heldpicture.h"

#include <QColor>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QIODevice>
#include <QVariant>
#include <QtPlugin>

#include <mutex>

namespace {

// A device whose first bytes equal these is a held picture.
const QByteArray kMagic("KVXHELD\n");
// Reported by option before reading and used again for the decoded image.
const QSize kSize(40, 60);

std::mutex &arrivalLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by setArrival and every handler's read, and guarded by arrivalLock.
std::function<void()> &arrivalFunction()
{
    static std::function<void()> arrival;
    return arrival;
}

// peek leaves the device's position alone, and a null device is never held.
bool isHeld(QIODevice *device) { return device && device->peek(kMagic.size()) == kMagic; }

class Handler : public QImageIOHandler
{
public:
    bool canRead() const override { return isHeld(device()); }
    bool read(QImage *image) override
    {
        // Copied under the lock and called outside it, so the callback can block or call
        // setArrival without deadlocking on the non-recursive mutex.
        std::function<void()> arrival;
        {
            std::lock_guard lock(arrivalLock());
            arrival = arrivalFunction();
        }
        if (arrival)
            arrival();
        // Consumes the device; the image is always 40 × 60 green RGB32, whatever follows the
        // magic.
        device()->readAll();
        *image = QImage(kSize, QImage::Format_RGB32);
        image->fill(Qt::green);
        return true;
    }
    // Size and format are answered without reading, so asking for them never runs the arrival
    // callback.
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }
    QVariant option(ImageOption option) const override
    {
        if (option == Size)
            return kSize;
        if (option == ImageFormat)
            return QVariant::fromValue(QImage::Format_RGB32);
        return {};
    }
};

} // namespace

class HeldPicturePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "heldpicture.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        // Claimed by format name, or with no name when the data starts with the magic.
        return (format == "kartovexheld" || (format.isEmpty() && isHeld(device))) ? CanRead : Capabilities();
    }
    // create does not check the data; canRead does that.
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new Handler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

Q_IMPORT_PLUGIN(HeldPicturePlugin)

namespace HeldPicture {

// read ignores everything after the magic.
QByteArray bytes() { return kMagic + QByteArray("a picture of the tests' own"); }

// An empty function stops any callback from running.
void setArrival(std::function<void()> arrival)
{
    std::lock_guard lock(arrivalLock());
    arrivalFunction() = std::move(arrival);
}

} // namespace HeldPicture

#include "heldpicture.moc"
