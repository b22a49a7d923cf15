#pragma once

#include <QPointer>

#include <functional>

#include "app/settings.h"

class AppController;
class ArchiveController;
class ArchiveSession;
class DocListController;
class EditorController;
class IntakeController;
class Main;
class MainMenu;
class NavigationController;
class OutputController;
class PreferencesController;
class QMainWindow;
class SearchController;
class SyncController;
class ViewerController;
class WindowShell;
struct WindowControls;

// The whole main window as the tests drive it: through its controllers, its
// controls, its open archive and the shell's interface, never through the
// window class itself.
class TestWindow
{
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    AppController &app();
    ArchiveController &archive();
    DocListController &docList();
    EditorController &editor();
    IntakeController &intake();
    NavigationController &navigation();
    OutputController &output();
    PreferencesController &preferences();
    SearchController &search();
    SyncController &sync();
    ViewerController &viewer();

    WindowControls &controls();
    ArchiveSession &session();
    // The window's menu bar, as the user chooses its items.
    MainMenu &menu();
    // The settings as the window's folders hold them, each part from its
    // owner: a copy, changed through setSettings or changeSettings.
    const SettingsValues settings();
    // Every folder keeps its part of `values`, as after a read of the
    // settings file (their controls do not take them: applyHeldSettings).
    void setSettings(const SettingsValues &values);
    // setSettings with `change` made to settings().
    void changeSettings(const std::function<void(SettingsValues &)> &change);
    // What the controllers see of the window: layout, places, the dialog parent.
    WindowShell &shell();
    // The window as a widget: shown, resized, sent events.
    QMainWindow &widget();
    // The content area's size, as the window sets it.
    void setContentSize(int width, int height);
    // The window was closed with WA_DeleteOnClose set and deleted itself.
    bool gone() const;

private:
    QPointer<Main> m_main;
};

// The start's deferred step, as the app's one-shot timer runs it once the
// window shows: the archive the settings name is opened.
void runDeferredStart(TestWindow &m);

// A window made without the test window keeps `change` made to its own
// settings (ShellSettings), as after a read of the settings file.
void changeShellSettings(Main &window, const std::function<void(SettingsValues &)> &change);
