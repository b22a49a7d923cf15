#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "editor/editorcontroller.h"
#include "editor/editorstate.h"

// The editor controller's own files (editorcontroller*.cpp) change its
// private state through this from their helpers; nothing else includes it.
struct EditorSteps
{
    static EditorState &state(EditorController &m) { return *m.m_editorState; }
    // The date fields' held dates, as members.
    static constexpr QDate EditorController::*invoiceDateMember = &EditorController::m_InvoiceDate;
    static constexpr QDate EditorController::*invoiceDate2Member = &EditorController::m_InvoiceDate2;
    static constexpr QDate EditorController::*contractDateMember = &EditorController::m_ContractDate;
    static bool &tagsReadSelects(EditorController &m) { return m.m_TagsReadSelects; }
    // The field type of the tag field, while it serves the suggestions.
    static inline const QString tagsField = QStringLiteral("Tags");
    // A field taking the focus ends the tag field's editing (and drops its
    // typed text) when that one served the suggestions.
    static void leaveTagField(EditorController &m);
};
