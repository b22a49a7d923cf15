/*
 * Builds the export window, calls its Event_Open, then runs exec.
 */
#include "output/outputcontroller.h"

#include "output/winexport.h"

void OutputController::SubExport(bool withinMain)
{
    WinExport window(*this, withinMain);
    window.Event_Open();
    window.exec();
}
