#pragma once

#include <QFont>

namespace DialogParts {

// The application's font at a pixel size (the windows' sizes are pixels):
// pixelFont(13) is the system text, pixelFont(11) the small one,
// pixelFont(18, true) a window title. Needs no widget, so pictures drawn
// off the window (the drag image) use it too.
QFont pixelFont(int pixels, bool bold = false);

} // namespace DialogParts
