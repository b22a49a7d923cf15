#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "editor/editorcontroller.h"
#include "editor/editorstate.h"
#include "editor/recordform.h"

// The editor controller's own files (editorcontroller*.cpp) and its save
// (formsave.cpp, the FormSave it owns) change its private state through
// this from their helpers; nothing else includes it.
struct EditorSteps
{
    static EditorState &state(EditorController &m) { return *m.m_editorState; }
    static bool &tagsReadSelects(EditorController &m) { return m.m_TagsReadSelects; }
    // The field type of the tag field, while it serves the suggestions.
    static inline const QString tagsField = QStringLiteral("Tags");
    // A field taking the focus ends the tag field's editing (and drops its
    // typed text) when that one served the suggestions.
    static void leaveTagField(EditorController &m);
    // The form's fields as a save reads them.
    static RecordForm readForm(const EditorController &m);
    // The handlers the helpers of the controller's files pass on to.
    static void searchField(EditorController &m, bool keepShown) { m.SubSearchField(keepShown); }
    static void autoCompleteCategory(EditorController &m) { m.SubAutoCompleteCategory(); }
    static void folderChosen(EditorController &m) { m.PopupType_Change(); }
    static void cancelPressed(EditorController &m) { m.ButtonCancel_MouseDown(); }
    static bool ending(const EditorController &m) { return m.ending(); }
};
