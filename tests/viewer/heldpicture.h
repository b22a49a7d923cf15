#pragma once

#include <QByteArray>

#include <functional>

// A picture format of the tests' own, read by a plugin of Qt's image
// readers (for a file or bytes of no format the program reads itself):
// its bytes read as a green 40 x 60 picture once `arrival` ran on the
// reading thread, so a test holds a decoding there (HeldStep::arrival)
// and sees which thread decodes.
namespace HeldPicture {

QByteArray bytes();
// Set and cleared while no picture of the format is read; empty: none.
void setArrival(std::function<void()> arrival);

} // namespace HeldPicture
