#pragma once

#include <Qt>

// The user's request to stop a long run: Escape, or Ctrl with ".".
namespace UserCancel {

// Whether a key press asks for a cancel.
bool isCancelKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace UserCancel
