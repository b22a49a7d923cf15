#pragma once

#include <functional>

// The system beep that refuses a key or a name. Tests replace it to count
// beeps; an empty function gives the system's back.
namespace Beep {

void sound();
void setHook(std::function<void()> hook);

} // namespace Beep
