// The main window's print command, its page setup and the temporary folders
// that printing and dragging out fill.

#include "app/cachescleanup.h"
#include "kit/menubutton.h"
#include "output/outputcontroller.h"
#include "output/winprint.h"
#include "kit/windowcontrols.h"

void OutputController::SubConnectPrintShare()
{
    connect(ui.ButtonPrint, &MenuButton::Action, this, &OutputController::ButtonPrint_Action, Qt::UniqueConnection);
    connect(ui.ButtonShare, &MenuButton::Action, this, &OutputController::ButtonShare_Action, Qt::UniqueConnection);
}

void OutputController::ButtonPrint_Action() { WinPrint::Open(*this); }

void OutputController::enablePrintShare(bool print, bool share)
{
    ui.ButtonPrint->setEnabled(print);
    ui.ButtonShare->setEnabled(share);
}

void OutputController::SubDelPrint()
{
    const QString folder = WinPrint::printFolder();
    if (!folder.isEmpty())
        CachesCleanup::emptyOrMakeFolder(folder);
}
