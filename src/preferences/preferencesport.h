#pragma once

struct PreferencesSettings;
struct SettingsValues;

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
    // The choices the preferences window makes (PreferencesSettings: the
    // sorts, the double click, the suggestions, the first weekday, the
    // scanning, the mail program), and its part of the settings file's
    // values once they are read.
    virtual PreferencesSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;

protected:
    ~PreferencesPort() = default;
};
