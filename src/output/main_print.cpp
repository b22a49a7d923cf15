// The main window's print command, its page setup and the temporary folders
// that printing and dragging out fill.

#include <QDir>

#include "app/app.h"
#include "doclist/bvlistbox.h"
#include "kit/menubutton.h"
#include "mainwindow/main.h"
#include "output/winprint.h"

void Main::SubConnectPrintShare()
{
    connect(ButtonPrint, &MenuButton::Action, this, &Main::ButtonPrint_Action, Qt::UniqueConnection);
    connect(ButtonShare, &MenuButton::Action, this, &Main::ButtonShare_Action, Qt::UniqueConnection);
    connect(BVListItems, &BVListBox::DragDocument, this, &Main::BVListItems_DragDocument, Qt::UniqueConnection);
}

void Main::ButtonPrint_Action() { WinPrint::Open(); }

void Main::SubDelPrint()
{
    if (!App::CachesPath.isEmpty())
        SubDelFolder(QDir(App::CachesPath).filePath(QStringLiteral("Print")));
}

void Main::SubDelFolder(const QString &folder) { CachesCleanup::emptyOrMakeFolder(folder); }
