#pragma once

// What the other parts of the window ask of the preferences controller.
class PreferencesPort
{
public:
    // The preferences window shown and brought to the front on its settings
    // page (scanner) or its currency page, made when none is open.
    virtual void SubWinPrefsConfig() = 0;
    virtual void SubWinPrefsCurrency() = 0;
    // Only while the window is open: its database page refreshed; the window closed.
    virtual void SubWinPrefsDBInfo() = 0;
    virtual void SubCloseWinPrefs() = 0;

protected:
    ~PreferencesPort() = default;
};
