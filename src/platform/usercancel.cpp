/*
 * Counts Escape with any modifiers, and "." whenever Ctrl is among the held modifiers.
 */
#include "platform/usercancel.h"

bool UserCancel::isCancelKey(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_Escape || (key == Qt::Key_Period && (modifiers & Qt::ControlModifier));
}
