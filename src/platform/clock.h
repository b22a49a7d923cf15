#pragma once

#include <QDate>
#include <QtGlobal>

#include <functional>

// The time of the world as the program reads it, in one place: the
// window's hold-offs and paces count its milliseconds, the navigation's
// date rows start from its today. Tests put a clock of their own in the
// system's place (tests/common/testclock.h; the stand-ins for the outside
// world are listed in docs/checks.md).
namespace Clock {

// Milliseconds on a clock that never goes back.
qint64 milliseconds();
// The day it is where the user is.
QDate today();

// The stand-ins: each function answers in place of the system's clock from
// now on; an empty one puts the system's back.
void setMilliseconds(std::function<qint64()> clock);
void setToday(std::function<QDate()> clock);

} // namespace Clock
