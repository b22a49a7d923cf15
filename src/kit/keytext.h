#pragma once

#include <QString>
#include <Qt>

// Keys as the one-character texts the controls and their hosts compare.
namespace KeyText {

// Arrows 28..31 (left, right, up, down), Enter 3, Return 13, Tab 9, Home 1,
// End 4, Page Up 11, Page Down 12, Backspace 8, Escape 27, Delete 127; Ctrl
// with a letter gives the letter; otherwise the key's text:
//   Key_Left -> "\x1c"   Ctrl+Key_A ("\x01") -> "a"   Key_E ("é") -> "é"
QString of(int key, Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace KeyText
