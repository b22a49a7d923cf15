#include "navigation/fichieritems.h"

#include "navigation/navigationcontroller.h"
#include "editor/editorport.h"

FichierTypeItem::FichierTypeItem(const QString &folderName, const QString &folderCode, QObject *parent)
    : QAction(folderName, parent)
{
    setData(folderCode);
    connect(this, &QAction::triggered, this, &FichierTypeItem::Event_Action);
}

bool FichierTypeItem::Event_Action()
{
    if (NavigationController *m = NavigationController::current())
        m->ports.editor->SubUpdateTypeAll(data().toString());
    return true;
}

FichierCategoryItem::FichierCategoryItem(const QString &text, const QString &tag, QObject *parent)
    : QAction(text, parent)
{
    setData(tag);
    setSeparator(text == QLatin1String("-"));
    connect(this, &QAction::triggered, this, &FichierCategoryItem::Event_Action);
}

bool FichierCategoryItem::Event_Action()
{
    NavigationController *m = NavigationController::current();
    const QString tag = data().toString();
    if (m && tag == QLatin1String("CAT"))
        m->ports.editor->SubUpdateCategory(text());
    else if (m && tag == QLatin1String("DELCAT"))
        m->ports.editor->SubUpdateCategory(QString());
    return true;
}
