#pragma once

#include "kit/windowcontroller.h"

class QWidget;

// Synchronisation with another archive file: the File menu's command.
class SyncController : public WindowController, public LiveController<SyncController>
{
    Q_OBJECT

public:
    SyncController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~SyncController() override;


    // Picks the partner file and opens WinSync on it; refused (a beep) while
    // the text index is rebuilt or a merge waits to be saved.
    void SubDBSync();
};
