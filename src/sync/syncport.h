#pragma once

struct SettingsValues;
struct SyncSettings;

// What the other parts of the window ask of the synchronisation controller:
// its settings only (the app's controller reads and writes the file).
class SyncPort
{
public:
    // The folder of the last partner (SyncSettings), and its part of the
    // settings file's values once they are read.
    virtual SyncSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;

protected:
    ~SyncPort() = default;
};
