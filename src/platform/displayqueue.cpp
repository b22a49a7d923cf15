#include "platform/displayqueue.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSize>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include <dlfcn.h>

namespace DisplayQueue {

namespace {

// The protocol library's calls, from the copy the platform plugin has
// loaded: only looked up, never loaded or linked here.
struct Xcb
{
    struct Cookie
    {
        unsigned int sequence;
    };
    int (*flush)(void *) = nullptr;
    Cookie (*getInputFocus)(void *) = nullptr;
    int (*pollForReply)(void *, unsigned int, void **, void **) = nullptr;
    void (*discardReply)(void *, unsigned int) = nullptr;
    uint32_t (*generateId)(void *) = nullptr;
    Cookie (*createPixmap)(void *, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t) = nullptr;
    Cookie (*createGc)(void *, uint32_t, uint32_t, uint32_t, const void *) = nullptr;
    Cookie (*freeGc)(void *, uint32_t) = nullptr;
    Cookie (*freePixmap)(void *, uint32_t) = nullptr;
    // What the display said of an extension when the toolkit asked at the
    // start; kept by the connection.
    const void *(*extensionData)(void *, void *) = nullptr;
    // From the shared memory extension's library.
    void *shmExtension = nullptr;
    Cookie (*shmPutImage)(void *, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                          int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t) = nullptr;

    static const Xcb &get()
    {
        static const Xcb xcb = [] {
            Xcb found;
            const auto find = [](void *lib, auto &call, const char *name) {
                call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(lib, name));
            };
            if (void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
                find(lib, found.flush, "xcb_flush");
                find(lib, found.getInputFocus, "xcb_get_input_focus");
                find(lib, found.pollForReply, "xcb_poll_for_reply");
                find(lib, found.discardReply, "xcb_discard_reply");
                find(lib, found.generateId, "xcb_generate_id");
                find(lib, found.createPixmap, "xcb_create_pixmap_checked");
                find(lib, found.createGc, "xcb_create_gc_checked");
                find(lib, found.freeGc, "xcb_free_gc_checked");
                find(lib, found.freePixmap, "xcb_free_pixmap_checked");
                find(lib, found.extensionData, "xcb_get_extension_data");
            }
            if (void *lib = dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
                find(lib, found.shmPutImage, "xcb_shm_put_image_checked");
                found.shmExtension = dlsym(lib, "xcb_shm_id");
            }
            return found;
        }();
        return xcb;
    }
    bool canAsk() const { return flush && getInputFocus && pollForReply && discardReply; }
    bool canReadAhead() const
    {
        return flush && discardReply && generateId && createPixmap && createGc && freeGc && freePixmap && shmPutImage
               && extensionData && shmExtension;
    }
    // A request of an extension the display lacks would close the
    // connection.
    bool hasSharedMemory(void *c) const
    {
        // The answer's fields: type, pad, sequence, length, then whether
        // the display has the extension.
        struct ExtensionAnswer
        {
            uint8_t type, pad;
            uint16_t sequence;
            uint32_t length;
            uint8_t present;
        };
        const auto *answer = static_cast<const ExtensionAnswer *>(extensionData(c, shmExtension));
        return answer && answer->present;
    }
};

void *connection()
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

// One question to the display, looked at for its answer every millisecond.
class Answer : public QObject
{
public:
    Answer(QObject *context, void *connection, unsigned int sequence, std::function<void()> then)
        : QObject(context), m_connection(connection), m_sequence(sequence), m_then(std::move(then))
    {
        m_clock.start();
        m_look.setInterval(1);
        QObject::connect(&m_look, &QTimer::timeout, this, [this] { look(); });
        m_look.start();
    }
    ~Answer() override
    {
        // An answer nobody will take would stay in the connection's keeping;
        // a connection already closed (the application ending) keeps nothing.
        if (!m_answered && connection() == m_connection)
            Xcb::get().discardReply(m_connection, m_sequence);
    }

private:
    void look()
    {
        void *reply = nullptr;
        void *error = nullptr;
        if (Xcb::get().pollForReply(m_connection, m_sequence, &reply, &error)) {
            m_answered = true;
            std::free(reply);
            std::free(error);
        } else if (m_clock.elapsed() < 250) {
            return;
        }
        m_look.stop();
        deleteLater();
        // `then` may take the context, and this with it, down.
        const std::function<void()> then = std::move(m_then);
        then();
    }

    void *m_connection;
    unsigned int m_sequence;
    std::function<void()> m_then;
    QTimer m_look;
    QElapsedTimer m_clock;
    bool m_answered = false;
};

} // namespace

void send()
{
    void *c = connection();
    if (c && Xcb::get().flush)
        Xcb::get().flush(c);
}

void whenCaughtUp(QObject *context, std::function<void()> then)
{
    void *c = connection();
    const Xcb &xcb = Xcb::get();
    if (!c || !xcb.canAsk()) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    const Xcb::Cookie asked = xcb.getInputFocus(c);
    xcb.flush(c);
    new Answer(context, c, asked.sequence, std::move(then));
}

unsigned int firstMadeDuring(const std::function<void()> &make)
{
    void *c = connection();
    const Xcb &xcb = Xcb::get();
    if (!c || !xcb.generateId) {
        make();
        return 0;
    }
    // Two numbers before tell the step between numbers; one after, how many
    // the toolkit took meanwhile. A connection given a new range of numbers
    // meanwhile tells nothing.
    const uint32_t before = xcb.generateId(c);
    const uint32_t last = xcb.generateId(c);
    make();
    return firstMadeBetween(before, last, xcb.generateId(c));
}

unsigned int firstMadeBetween(unsigned int before, unsigned int last, unsigned int after)
{
    const unsigned int step = last - before;
    if (last <= before || after <= last || (step & (step - 1)) != 0 || (after - last) % step != 0)
        return 0;
    const unsigned int made = (after - last) / step - 1;
    return made >= 1 && made <= 8 ? last + step : 0;
}

void readAhead(unsigned int segment, const QSize &size, quintptr window)
{
    void *c = connection();
    const Xcb &xcb = Xcb::get();
    if (!c || !segment || !window || !xcb.canReadAhead() || size.isEmpty() || size.width() > 0x7fff
        || size.height() > 0x7fff || !xcb.hasSharedMemory(c))
        return;
    // Into a picture one pixel wide, one pixel of each row from columns no
    // more than a page apart, and the last: every page is read, and only a
    // few thousand pixels are copied.
    constexpr uint8_t Depth = 24;  // four bytes a pixel in every usual format
    constexpr uint8_t ZPixmap = 2;
    constexpr uint32_t NoGraphicsExposures = 1u << 16;
    constexpr int PixelsAPage = 4096 / 4;
    std::vector<unsigned int> asked;
    const auto ask = [&](Xcb::Cookie cookie) { asked.push_back(cookie.sequence); };
    const uint32_t column = xcb.generateId(c);
    const uint32_t gc = xcb.generateId(c);
    const auto width = uint16_t(size.width());
    const auto height = uint16_t(size.height());
    ask(xcb.createPixmap(c, Depth, column, uint32_t(window), 1, height));
    const uint32_t noExposures = 0;
    ask(xcb.createGc(c, gc, column, NoGraphicsExposures, &noExposures));
    for (int x = 0;; x = std::min(x + PixelsAPage, size.width() - 1)) {
        ask(xcb.shmPutImage(c, column, gc, width, height, uint16_t(x), 0, 1, height, 0, 0, Depth, ZPixmap, 0,
                            segment, 0));
        if (x == size.width() - 1)
            break;
    }
    ask(xcb.freeGc(c, gc));
    ask(xcb.freePixmap(c, column));
    for (const unsigned int sequence : asked)
        xcb.discardReply(c, sequence);
    xcb.flush(c);
}

} // namespace DisplayQueue
