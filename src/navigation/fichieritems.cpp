/*
 * Defines two menu actions that each keep the editor port by reference and their tag as QAction
 * data. On triggered, Event_Action reads the tag back and asks the editor for the change.
 */
#include "navigation/fichieritems.h"

#include "editor/editorport.h"

FichierTypeItem::FichierTypeItem(const QString &folderName, const QString &folderCode, EditorPort &editor,
                                 QObject *parent)
    : QAction(folderName, parent), m_editor(editor)
{
    setData(folderCode);
    connect(this, &QAction::triggered, this, &FichierTypeItem::Event_Action);
}

bool FichierTypeItem::Event_Action()
{
    m_editor.SubUpdateTypeAll(data().toString());
    return true;
}

FichierCategoryItem::FichierCategoryItem(const QString &text, const QString &tag, EditorPort &editor, QObject *parent)
    : QAction(text, parent), m_editor(editor)
{
    setData(tag);
    setSeparator(text == QLatin1String("-"));
    connect(this, &QAction::triggered, this, &FichierCategoryItem::Event_Action);
}

bool FichierCategoryItem::Event_Action()
{
    const QString tag = data().toString();
    // Any other tag falls through without a call, and the result is true either way.
    if (tag == QLatin1String("CAT"))
        m_editor.SubUpdateCategory(text());
    else if (tag == QLatin1String("DELCAT"))
        m_editor.SubUpdateCategory(QString());
    return true;
}
