#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class QSize;

// The requests the toolkit has queued for the X server wait in the
// connection's buffer until its next round trip or picture. On X11 they
// can be sent at once; elsewhere there is no such queue and nothing happens.
namespace DisplayQueue {

void send();

// Runs `then` on this thread once the display has handled every request
// sent before this call, without waiting for it: the display is asked for
// an answer and the answer is looked for between events. Where there is no
// such display `then` runs at the next turn of the event loop; a display
// that does not answer within a quarter of a second is not waited for
// longer. Nothing runs once `context` is gone.
void whenCaughtUp(QObject *context, std::function<void()> then);

// The first resource the toolkit makes on the display while `make` runs: 0
// where there is no such display, or when it made none. The display numbers
// a connection's resources in the order they are made, and nothing but the
// window's thread makes any on the toolkit's connection.
unsigned int firstMadeDuring(const std::function<void()> &make);
// The same from numbers the connection gave out: two just before, one just
// after. 0 when they tell nothing sure (none made, many, a new range).
unsigned int firstMadeBetween(unsigned int before, unsigned int last, unsigned int after);

// A window's picture lives in memory the program shares with the display,
// and the display pays for each page of it the first time it reads one (on
// a virtual machine several microseconds a page: milliseconds for a
// window). Asks the display to read every page of `segment`, that memory
// for a picture of `size` with four bytes a pixel and no gap between rows,
// through a scrap picture made on the screen of `window`, without waiting
// for it: the display then reads the pages while the window
// paints, not after. Whatever the display says to it is dropped: a wrong
// segment only leaves the pages to the picture's own first read.
void readAhead(unsigned int segment, const QSize &size, quintptr window);

} // namespace DisplayQueue
