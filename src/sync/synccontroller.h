#pragma once

#include "kit/windowcontroller.h"

class QWidget;

// Synchronisation with another archive file: the File menu's command.
class SyncController : public WindowController
{
    Q_OBJECT

public:
    SyncController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~SyncController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static SyncController *current();
    static QWidget *dialogWindow();

    // Picks the partner file and opens WinSync on it; refused (a beep) while
    // the text index is rebuilt or a merge waits to be saved.
    void SubDBSync();
};
