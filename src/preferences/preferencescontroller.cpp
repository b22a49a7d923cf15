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

WinPrefs *PreferencesController::openedWindow()
{
    if (!m_window) {
        m_window = new WinPrefs(*this);
        m_window->Event_Open();
        m_window->show();
    }
    return m_window;
}

void PreferencesController::SubOpenWinPrefs() { bringForward(openedWindow()); }

void PreferencesController::SubWinPrefsConfig()
{
    WinPrefs *window = openedWindow();
    if (!window)
        return;
    window->SubConfig();
    bringForward(window);
}

void PreferencesController::SubWinPrefsCurrency()
{
    WinPrefs *window = openedWindow();
    if (!window)
        return;
    window->SubCurrency();
    bringForward(window);
}

void PreferencesController::SubWinPrefsDBInfo()
{
    if (m_window)
        m_window->SubDBInfo();
}

void PreferencesController::SubCloseWinPrefs()
{
    if (!m_window)
        return;
    // The window stays while its maintenance run rewrites the archive file.
    m_window->waitForMaintenance();
    m_window->close();
}

PreferencesController::PreferencesController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports)
    : WindowController(shell, session, ports)
{
}

PreferencesController::~PreferencesController() = default;
