#pragma once

#include <QString>

// What the record editor's share of Main keeps between its calls.
struct EditorState
{
    // Detail note and the form's scrolling (8 pixels per step of ScrollAdd).
    bool TextAreaDetailHasFocus = false;
    qint64 ScrollPos = 0;           // the form's scroll offset in pixels
    QString FieldType;              // the field that last took the focus ("Company", ...)
};
