#include "platform/displayqueue.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>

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

    static const Xcb &get()
    {
        static const Xcb xcb = [] {
            Xcb found;
            if (void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
                found.flush = reinterpret_cast<decltype(found.flush)>(dlsym(lib, "xcb_flush"));
                found.getInputFocus = reinterpret_cast<decltype(found.getInputFocus)>(dlsym(lib, "xcb_get_input_focus"));
                found.pollForReply = reinterpret_cast<decltype(found.pollForReply)>(dlsym(lib, "xcb_poll_for_reply"));
                found.discardReply = reinterpret_cast<decltype(found.discardReply)>(dlsym(lib, "xcb_discard_reply"));
            }
            return found;
        }();
        return xcb;
    }
    bool canAsk() const { return flush && getInputFocus && pollForReply && discardReply; }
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

} // namespace DisplayQueue
