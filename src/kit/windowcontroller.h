#pragma once

#include <QObject>

#include "kit/controllerports.h"
#include "kit/windowshell.h"

class ArchiveSession;
struct SettingsValues;
struct WindowControls;

// What every controller of the main window holds: the window, its controls,
// the open archive, the other controllers' ports and the settings.
class WindowController : public QObject
{
public:
    WindowController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports)
        : shell(shell), ui(ui), session(&session), ports(ports), settings(shell.settings())
    {
    }

    WindowShell &shell;
    WindowControls &ui;
    ArchiveSession *session;
    ControllerPorts &ports;
    SettingsValues &settings;
};
