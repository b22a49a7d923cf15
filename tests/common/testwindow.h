#pragma once

#include <QPointer>

#include "app/settings.h"
#include "mainwindow/pagechange.h"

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
    SettingsValues &settings();
    // What the controllers see of the window: layout, places, the dialog parent.
    WindowShell &shell();
    // The window as a widget: shown, resized, sent events.
    QMainWindow &widget();
    // The content area's size, as the window sets it.
    void setContentSize(int width, int height);
    // Space and Escape wait after a page change; tests set its clock.
    void setHoldOffClock(Shell::HoldOff::Clock clock);
    // The window was closed with WA_DeleteOnClose set and deleted itself.
    bool gone() const;

private:
    QPointer<Main> m_main;
};
