/*
 * Builds the export window, calls its Event_Open, then runs it modally.
 */
#include "mainwindow/main.h"

#include "output/winexport.h"

void Main::SubExport(bool withinMain)
{
    WinExport window(*this, withinMain);
    window.Event_Open();
    window.exec();
}
