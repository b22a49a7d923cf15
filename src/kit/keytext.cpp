/*
 * Turns a key press into the one-character text the controls compare. Named keys map to fixed
 * control codes, and Ctrl with a letter maps to that letter in lowercase. Every other key keeps
 * the text its event carried.
 */
#include "kit/keytext.h"

namespace KeyText {

QString of(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Named keys are matched before any modifier is looked at, so Ctrl+Left still gives 28. The
    // keypad Enter and Return stay distinct, as 3 and 13.
    switch (key) {
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Tab:
        return QString(QChar(9));
    case Qt::Key_Home:
        return QString(QChar(1));
    case Qt::Key_End:
        return QString(QChar(4));
    case Qt::Key_PageUp:
        return QString(QChar(11));
    case Qt::Key_PageDown:
        return QString(QChar(12));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Delete:
        return QString(QChar(127));
    default:
        break;
    }
    // With Ctrl held the text is a control character; the letter is meant.
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar('a' + (key - Qt::Key_A)));
    // Any other key, and Ctrl with a non-letter, passes the event's text through unchanged, even
    // when it is empty.
    return text;
}

} // namespace KeyText
