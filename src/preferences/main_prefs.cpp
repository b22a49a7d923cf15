// The main window's share of the preferences window: how other parts of the
// window reach it, and whether it is open.

#include "mainwindow/main.h"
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

void Main::SubOpenWinPrefs() { bringForward(WinPrefs::instance()); }

void Main::SubWinPrefsConfig()
{
    WinPrefs *window = WinPrefs::instance();
    if (!window)
        return;
    window->SubConfig();
    bringForward(window);
}

void Main::SubWinPrefsCurrency()
{
    WinPrefs *window = WinPrefs::instance();
    if (!window)
        return;
    window->SubCurrency();
    bringForward(window);
}

void Main::SubWinPrefsDBInfo()
{
    if (WinPrefs *window = WinPrefs::openWindow())
        window->SubDBInfo();
}

void Main::SubCloseWinPrefs()
{
    WinPrefs *window = WinPrefs::openWindow();
    if (!window)
        return;
    // The window stays while its maintenance run rewrites the archive file.
    window->waitForMaintenance();
    window->close();
}

bool Main::WinPrefsOpen() const { return WinPrefs::openWindow() != nullptr; }
