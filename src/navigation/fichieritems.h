#pragma once

#include <QAction>

class EditorPort;

// The entries of the File menu's folder and category submenus. Each acts on
// the records selected in the document list when it is chosen: a folder
// entry (tag: the folder code) moves them into that folder; a category entry
// (tag "CAT") gives them its text as category, the clearing entry (tag
// "DELCAT") empties their category; an entry with another tag does nothing.
// The change is the editor's, asked through its port; the shared menu's
// entries are made children of the editor, so none outlives it.
class FichierTypeItem : public QAction
{
    Q_OBJECT

public:
    FichierTypeItem(const QString &folderName, const QString &folderCode, EditorPort &editor, QObject *parent = nullptr);
    bool Event_Action();

private:
    EditorPort &m_editor;
};

class FichierCategoryItem : public QAction
{
    Q_OBJECT

public:
    // The text "-" makes the entry a separator.
    FichierCategoryItem(const QString &text, const QString &tag, EditorPort &editor, QObject *parent = nullptr);
    bool Event_Action();

private:
    EditorPort &m_editor;
};
