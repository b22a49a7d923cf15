/*
 * Implements the test window as a thin owner of one Main, handing out its controllers, controls,
 * session, menu and shell so tests drive the window only through those parts. Settings make a
 * round trip: settings() gathers each part of a SettingsValues from its owner, setSettings hands
 * the whole value to every owner's settingsRead, and changeSettings chains the two. The Main is
 * held by a QPointer, so gone() notices when the window deleted itself and the destructor then
 * deletes nothing.
 */
#include "common/testwindow.h"

#include <QTimer>

#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "mainwindow/main.h"
#include "output/outputcontroller.h"
#include "preferences/preferencescontroller.h"
#include "search/searchcontroller.h"
#include "sync/synccontroller.h"
#include "viewer/viewercontroller.h"

// Main is created with no arguments; from here on only m_main refers to it, and it ends either in
// the destructor or by deleting itself on close.
TestWindow::TestWindow() : m_main(new Main) {}

// data() is null once Main has destroyed itself, and delete on a null pointer does nothing, so a
// closed window is never deleted twice.
TestWindow::~TestWindow() { delete m_main.data(); }

AppController &TestWindow::app() { return m_main->app(); }
ArchiveController &TestWindow::archive() { return m_main->archive(); }
DocListController &TestWindow::docList() { return m_main->docList(); }
EditorController &TestWindow::editor() { return m_main->editor(); }
IntakeController &TestWindow::intake() { return m_main->intake(); }
NavigationController &TestWindow::navigation() { return m_main->navigation(); }
OutputController &TestWindow::output() { return m_main->output(); }
PreferencesController &TestWindow::preferences() { return m_main->preferences(); }
SearchController &TestWindow::search() { return m_main->search(); }
SyncController &TestWindow::sync() { return m_main->sync(); }
ViewerController &TestWindow::viewer() { return m_main->viewer(); }
WindowControls &TestWindow::controls() { return m_main->controls(); }
ArchiveSession &TestWindow::session() { return m_main->session(); }
MainMenu &TestWindow::menu() { return m_main->menu(); }
// Each part from its owner, as the settings file's writer gathers them.
const SettingsValues TestWindow::settings()
{
    SettingsValues values;
    // Each cast assigns only that base part of SettingsValues, so the parts fill in side by side
    // without overwriting one another; anything outside these nine bases keeps its default.
    static_cast<ShellSettings &>(values) = m_main->settings();
    static_cast<ArchiveSettings &>(values) = m_main->archive().settings();
    static_cast<DocListSettings &>(values) = m_main->docList().settings();
    static_cast<EditorSettings &>(values) = m_main->editor().settings();
    static_cast<ViewerSettings &>(values) = m_main->viewer().settings();
    static_cast<SearchSettings &>(values) = m_main->search().settings();
    static_cast<OutputSettings &>(values) = m_main->output().settings();
    static_cast<SyncSettings &>(values) = m_main->sync().settings();
    static_cast<PreferencesSettings &>(values) = m_main->preferences().settings();
    return values;
}

void TestWindow::setSettings(const SettingsValues &values)
{
    // Every owner gets the whole value and reads its own part; the owners are called in the same
    // order settings() gathers them, shell first.
    m_main->settingsRead(values);
    m_main->archive().settingsRead(values);
    m_main->docList().settingsRead(values);
    m_main->editor().settingsRead(values);
    m_main->viewer().settingsRead(values);
    m_main->search().settingsRead(values);
    m_main->output().settingsRead(values);
    m_main->sync().settingsRead(values);
    m_main->preferences().settingsRead(values);
}

void TestWindow::changeSettings(const std::function<void(SettingsValues &)> &change)
{
    // Starting from the current values means a change to one field writes every other part back
    // unchanged.
    SettingsValues values = settings();
    change(values);
    setSettings(values);
}
WindowShell &TestWindow::shell() { return *m_main; }
QMainWindow &TestWindow::widget() { return *m_main; }
void TestWindow::setContentSize(int width, int height) { m_main->setContentSize(width, height); }
// True once the QPointer has lost its Main, that is after the Main object was destroyed.
bool TestWindow::gone() const { return m_main.isNull(); }

void runDeferredStart(TestWindow &m)
{
    // Finds the app controller's child QTimer by its object name and invokes its timeout signal
    // directly, so whatever is connected to it runs now, inside this call, instead of waiting for
    // the timer; the timer itself is neither started nor stopped.
    QMetaObject::invokeMethod(m.app().findChild<QTimer *>(QStringLiteral("TimerOpen")), "timeout",
                              Qt::DirectConnection);
}

void changeShellSettings(Main &window, const std::function<void(SettingsValues &)> &change)
{
    SettingsValues values;
    // Only the ShellSettings part is filled from the window; the other parts of values stay
    // default, and only Main's own settingsRead takes the result back, so no controller sees them.
    static_cast<ShellSettings &>(values) = window.settings();
    change(values);
    window.settingsRead(values);
}
