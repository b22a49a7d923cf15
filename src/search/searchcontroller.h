#pragma once

#include "app/settings.h"
#include "kit/windowcontroller.h"
#include "search/searchport.h"

class BVSearchField;

// The search field: its text reloads the list, its clear button, and the
// magnifier's menu of search modes and other archive files with matches.
class SearchController : public FolderController<SearchControls>, public SearchPort
{
    Q_OBJECT

public:
    SearchController(WindowShell &shell, SearchControls &ui, ArchiveSession &session, ControllerPorts &ports);

    // Connects the search field's events to their handlers; once, after
    // the controls are made (a second call does nothing).
    void SubConnectSearch();

    QString searchText() const override;
    void SubFocusSearch() override;
    void SubAddSearchText(const QString &key) override;
    void SubUseFullTextIcon() override;
    SearchSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }

private:
    // Every change of the search text reloads the list.
    void BVSearchField1_Search();
    // The clear button: no selection, no heading sort, and a reload when the
    // text is empty.
    void BVSearchField1_Delete();
    // The magnifier's menu: metadata or full-text search (SearchAll), and the
    // other archive files of the archive folder that also hold matches. It
    // opens at once; the other files, searched off the window's thread
    // (OtherArchives::matchingEntries), come into it when the search ends.
    void BVSearchField1_Menu(BVSearchField *field);
    SearchSettings m_settings = Settings::beforeReading();
};
