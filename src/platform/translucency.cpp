/*
 * Tells whether translucent windows will show through. A hook set by tests answers first.
 * Otherwise, on xcb, it asks the X server whether the compositing selection of the display's
 * screen has an owner, and any other platform gets true. The X query calls functions that dlsym
 * finds in the libxcb the platform plugin already loaded, and reads replies through structs laid
 * out like the start of the library's own. When the connection, the library or a function cannot
 * be had, the answer is true.
 */
#include "platform/translucency.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// While non-empty, it answers available() alone and the platform is never asked.
std::function<bool()> g_hook;

// The few calls of the X protocol library needed to ask for a selection's
// owner. The library is the one the platform plugin has already loaded, so it
// is only looked up, never loaded or linked here.
struct Cookie
{
    unsigned int sequence;
};
// Only `atom` and `owner` are read, at the offsets the fields before them give.
struct AtomReply
{
    std::uint8_t responseType, pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t atom;
};
struct OwnerReply
{
    std::uint8_t responseType, pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t owner;
};
using InternAtom = Cookie (*)(void *, std::uint8_t, std::uint16_t, const char *);
using InternAtomReply = AtomReply *(*)(void *, Cookie, void **);
using GetSelectionOwner = Cookie (*)(void *, std::uint32_t);
using GetSelectionOwnerReply = OwnerReply *(*)(void *, Cookie, void **);

// The screen number of the display name (":84.1" -> 1); 0 when none is given.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // Covers a dot that is missing or lies in the host part: "host.lan:0" gives dot 4 and colon 6,
    // so 0, and an empty DISPLAY gives -1 for both, so 0.
    if (dot <= colon)
        return 0;
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok ? n : 0;
}

bool x11CompositorRuns()
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // With no X connection to ask, translucency is assumed to work.
    if (!x11 || !x11->connection())
        return true;
    // RTLD_NOLOAD returns a handle only if the library is already loaded, and it adds a reference
    // that the dlclose below drops.
    void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return true;
    const auto internAtom = reinterpret_cast<InternAtom>(dlsym(lib, "xcb_intern_atom"));
    const auto internAtomReply = reinterpret_cast<InternAtomReply>(dlsym(lib, "xcb_intern_atom_reply"));
    const auto getOwner = reinterpret_cast<GetSelectionOwner>(dlsym(lib, "xcb_get_selection_owner"));
    const auto getOwnerReply = reinterpret_cast<GetSelectionOwnerReply>(dlsym(lib, "xcb_get_selection_owner_reply"));
    bool runs = true;
    if (internAtom && internAtomReply && getOwner && getOwnerReply) {
        void *c = x11->connection();
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber());
        AtomReply *atom = internAtomReply(c, internAtom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        if (atom) {
            OwnerReply *owner = getOwnerReply(c, getOwner(c, atom->atom), nullptr);
            // No reply, or owner window 0, means no compositor holds the selection.
            runs = owner && owner->owner != 0;
            // The library allocates its replies with malloc, so they are released with free.
            std::free(owner);
            std::free(atom);
        }
    }
    dlclose(lib);
    return runs;
#else
    return true;
#endif
}

} // namespace

namespace Translucency {

bool available()
{
    if (g_hook)
        return g_hook();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11CompositorRuns();
    return true;
}

void setHook(std::function<bool()> hook) { g_hook = std::move(hook); }

} // namespace Translucency
