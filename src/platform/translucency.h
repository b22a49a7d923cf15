#pragma once

#include <functional>

// Whether top-level windows can show what lies behind their transparent
// pixels. On X11 that needs a running compositing manager, which owns the
// selection "_NET_WM_CM_S<screen>"; without one a translucent window shows
// black where it is transparent. Other platforms (Wayland, offscreen) compose
// windows themselves.
namespace Translucency {

bool available();

// Tests answer in place of the platform; an empty function restores it.
void setHook(std::function<bool()> hook);

} // namespace Translucency
