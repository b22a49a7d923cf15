/*
 * Checks KeyText::of, which turns a key press into a one-character text. Navigation and editing
 * keys become fixed control characters, and Enter and Return give different ones (3 and 13). Ctrl
 * with a letter gives the plain letter instead of the control character in the event text. An
 * ordinary key keeps its own text, accented letters included.
 */
#include "kit/keytext.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

TEST(KeyText, KeysBecomeOneCharacterTexts)
{
    struct Case { int key; Qt::KeyboardModifiers mods; QString text; QString expected; };
    const std::vector<Case> cases = {
        {Qt::Key_Left, {}, "", QString(QChar(28))},      {Qt::Key_Down, {}, "", QString(QChar(31))},
        {Qt::Key_Enter, {}, "\r", QString(QChar(3))},    {Qt::Key_Return, {}, "\r", QString(QChar(13))},
        {Qt::Key_Home, {}, "", QString(QChar(1))},       {Qt::Key_PageDown, {}, "", QString(QChar(12))},
        {Qt::Key_Escape, {}, "\x1b", QString(QChar(27))}, {Qt::Key_Delete, {}, "", QString(QChar(127))},
        {Qt::Key_A, Qt::ControlModifier, "\x01", "a"},   {Qt::Key_D, Qt::ControlModifier, "\x04", "d"},
        {Qt::Key_E, {}, QString::fromUtf8("é"), QString::fromUtf8("é")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyText::of(c.key, c.mods, c.text), c.expected) << c.key;
}
