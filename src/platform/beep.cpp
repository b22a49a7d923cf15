/*
 * Sounds the application's beep, or calls the hook that replaces it when one is set.
 */
#include "platform/beep.h"

#include <QApplication>

namespace Beep {

namespace {

std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}

} // namespace

void sound()
{
    // An empty hook falls back to the system beep.
    if (hook())
        hook()();
    else
        QApplication::beep();
}

void setHook(std::function<void()> h) { hook() = std::move(h); }

} // namespace Beep
