#pragma once

#include <QString>

struct SearchSettings;
struct SettingsValues;

// What the other parts of the window ask of the search controller.
class SearchPort
{
public:
    // The search field's text, as typed.
    virtual QString searchText() const = 0;
    virtual void SubFocusSearch() = 0;
    // Type-to-search from another control: the field takes the focus and
    // `key` joins its text.
    virtual void SubAddSearchText(const QString &key) = 0;
    // The magnifier shows the full-text search (SearchAll).
    virtual void SubUseFullTextIcon() = 0;
    // The search's settings (SearchSettings: metadata or full-text search),
    // and its part of the settings file's values once they are read.
    virtual SearchSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;

protected:
    ~SearchPort() = default;
};
