// The preferences controller: how other parts of the window reach the
// preferences window, and whether it is open.

#include "preferences/preferencescontroller.h"
#include "preferences/winprefs.h"

namespace {

void bringForward(WinPrefs *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void PreferencesController::SubOpenWinPrefs() { bringForward(WinPrefs::instance(*this)); }

void PreferencesController::SubWinPrefsConfig()
{
    WinPrefs *window = WinPrefs::instance(*this);
    if (!window)
        return;
    window->SubConfig();
    bringForward(window);
}

void PreferencesController::SubWinPrefsCurrency()
{
    WinPrefs *window = WinPrefs::instance(*this);
    if (!window)
        return;
    window->SubCurrency();
    bringForward(window);
}

void PreferencesController::SubWinPrefsDBInfo()
{
    if (WinPrefs *window = WinPrefs::openWindow())
        window->SubDBInfo();
}

void PreferencesController::SubCloseWinPrefs()
{
    WinPrefs *window = WinPrefs::openWindow();
    if (!window)
        return;
    // The window stays while its maintenance run rewrites the archive file.
    window->waitForMaintenance();
    window->close();
}

PreferencesController::PreferencesController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports)
    : WindowController(shell, session, ports)
{
}

PreferencesController::~PreferencesController() = default;
