#pragma once

#include <QPointer>

#include "app/settings.h"
#include "kit/windowcontroller.h"
#include "preferences/preferencesport.h"

// The preferences window as the rest of the window reaches it: shown on a
// page, refreshed, closed, and whether it is open.
class WinPrefs;

class PreferencesController : public WindowController, public PreferencesPort
{
    Q_OBJECT

public:
    PreferencesController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports);
    ~PreferencesController() override;

    // The preferences window shown and brought to the front (Preferences
    // command, Window menu item), made when none is open.
    void SubOpenWinPrefs();
    // The same, on its settings page (scanner) or its currency page.
    void SubWinPrefsConfig() override;
    void SubWinPrefsCurrency() override;
    // Only while the window is open: its database page refreshed; the window closed.
    void SubWinPrefsDBInfo() override;
    void SubCloseWinPrefs() override;
    PreferencesSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }

signals:
    // The preferences window `window` opened, titled `title`: the Window
    // menu lists it until it is destroyed.
    void windowOpened(QWidget *window, const QString &title);

private:
    // The preferences window writes the choices it shows.
    friend class WinPrefs;
    // The open window, or a new one, opened and shown.
    WinPrefs *openedWindow();
    PreferencesSettings m_settings = Settings::beforeReading();
    // The window while it is open.
    QPointer<WinPrefs> m_window;
};
