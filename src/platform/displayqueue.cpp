#include "platform/displayqueue.h"

#include <QGuiApplication>

#include <dlfcn.h>

namespace DisplayQueue {

void send()
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // The protocol library is the one the platform plugin has loaded: only
    // looked up, never loaded or linked here.
    using Flush = int (*)(void *);
    static const Flush flush = [] {
        void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return lib ? reinterpret_cast<Flush>(dlsym(lib, "xcb_flush")) : nullptr;
    }();
    if (flush)
        flush(x11->connection());
#endif
}

} // namespace DisplayQueue
