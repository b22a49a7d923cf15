#include "navigation/fichieritems.h"

#include "mainwindow/main.h"

FichierTypeItem::FichierTypeItem(const QString &folderName, const QString &folderCode, QObject *parent)
    : QAction(folderName, parent)
{
    setData(folderCode);
    connect(this, &QAction::triggered, this, &FichierTypeItem::Event_Action);
}

bool FichierTypeItem::Event_Action()
{
    if (Main *m = Main::instance())
        m->SubUpdateTypeAll(data().toString());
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
    Main *m = Main::instance();
    const QString tag = data().toString();
    if (m && tag == QLatin1String("CAT"))
        m->SubUpdateCategory(text());
    else if (m && tag == QLatin1String("DELCAT"))
        m->SubUpdateCategory(QString());
    return true;
}
