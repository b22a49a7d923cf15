#include "common/testwindow.h"

#include "mainwindow/main.h"

TestWindow::TestWindow() : m_main(new Main) {}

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
SettingsValues &TestWindow::settings() { return m_main->settings(); }
WindowShell &TestWindow::shell() { return *m_main; }
QMainWindow &TestWindow::widget() { return *m_main; }
void TestWindow::setContentSize(int width, int height) { m_main->setContentSize(width, height); }
void TestWindow::setHoldOffClock(Shell::HoldOff::Clock clock) { m_main->setHoldOffClock(std::move(clock)); }
bool TestWindow::gone() const { return m_main.isNull(); }
