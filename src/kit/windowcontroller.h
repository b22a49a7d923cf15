#pragma once

#include <QObject>

#include "kit/controllerports.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

class ArchiveSession;

// What every controller of the main window holds: the window, the open
// archive and the other controllers' ports. A controller's settings are its
// own part of the settings file (app/settings.h); it reads another's
// through that one's port.
class WindowController : public QObject
{
public:
    WindowController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports)
        : shell(shell), session(&session), ports(ports)
    {
    }

    WindowShell &shell;
    ArchiveSession *session;
    ControllerPorts &ports;
};

// A controller with controls: `ui` holds those of its own folder only
// (kit/windowcontrols.h). Another folder's controls are that folder's to
// change: a controller asks their owner's port, or the shell.
template <class Controls>
class FolderController : public WindowController
{
public:
    FolderController(WindowShell &shell, Controls &ui, ArchiveSession &session, ControllerPorts &ports)
        : WindowController(shell, session, ports), ui(ui)
    {
    }

    Controls &ui;
};

// The live controller of a class, for code that no window makes and so none
// can hand a reference: App's activation events, which come from the
// application, before the window and after it. Null before it is made and
// after it is gone. Windows and helpers are handed the controller they serve.
template <class C>
class LiveController
{
public:
    // The cast waits for the call: while the base is being made or undone the
    // object is not yet, or no longer, a C.
    static C *current() { return s_live ? static_cast<C *>(s_live) : nullptr; }

protected:
    LiveController() { s_live = this; }
    ~LiveController()
    {
        if (s_live == this)
            s_live = nullptr;
    }

private:
    static inline LiveController *s_live = nullptr;
};
