#include "mainwindow/main.h"

#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "archive/maintenancerun.h"
#include "archive/readworker.h"
#include "archive/worker.h"
#include "doclist/docliststate.h"
#include "editor/editorstate.h"
#include "intake/indexworker.h"
#include "intake/intakestate.h"
#include "mainwindow/anchors.h"
#include "mainwindow/canvas.h"
#include "mainwindow/controls.h"
#include "mainwindow/layout.h"
#include "mainwindow/mainmenu.h"
#include "mainwindow/mainsurface.h"
#include "kit/desktopfailure.h"
#include "kit/menubutton.h"
#include "kit/windowkeys.h"
#include "navigation/navigationstate.h"
#include "viewer/viewerstate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {
Main *g_main = nullptr;

// Every worker of the window stops, and its thread is waited for, before
// anything its result would go to is taken down; after this no result
// arrives. A save under way is not cut short: it ends first.
void stopWorkers(Main &m)
{
    if (m.intakeState->IndexRun)
        m.intakeState->IndexRun->stop();
    if (m.MaintenancePass)
        m.MaintenancePass->stop();
    for (const std::shared_ptr<ReadWorker> &reads :
         {m.ListReads, m.CountReads, m.TagReads, m.docListState->BatchReads}) {
        if (reads)
            reads->stop();
    }
    m.editorState->saver.stop();
    // The window's own, and those of its menus, panels and windows.
    for (Worker *worker : m.findChildren<Worker *>())
        worker->stop();
}
}

Main::Main(QWidget *parent)
    : QMainWindow(parent), session(std::make_unique<ArchiveSession>()), docListState(std::make_unique<DocListState>()),
      navigationState(std::make_unique<NavigationState>()), editorState(std::make_unique<EditorState>()),
      intakeState(std::make_unique<IntakeState>()), viewerState(std::make_unique<ViewerState>())
{
    g_main = this;
    // The designed window; the settings' frame replaces its size and place
    // when the window opens.
    setWindowTitle(QStringLiteral("Brovik Kartovex"));
    setMenuBar(MainMenu::instance().menuBarFor(this));
    // Ctrl+W closes the dialogs this window opens; what no application of
    // the desktop could open is told over it.
    WindowKeys::install();
    DesktopFailure::install();
    Surface = new MainSurface(this);
    setCentralWidget(Surface);
    Surface->setMinimumSize(int(Shell::MinWidth), int(Shell::MinHeight));
    Surface->setMaximumSize(32000, 32000);
    Surface->resize(int(Shell::DesignWidth), int(Shell::DesignHeight));
    setContentSize(int(Shell::DesignWidth), int(Shell::DesignHeight));
    ControlAnchors = new Anchors(this);

    // The controls, in the designed order: a control made later lies above
    // the ones made before it.
    MainWindowControls::createPagePanel(*this);
    MainWindowControls::createFormControls(*this);
    MainWindowControls::createBoxControls(*this);
    MainWindowControls::createListAndToolbarControls(*this);
    MainWindowControls::createSwitchesAndPopovers(*this);
    MainWindowControls::applyTabOrder(*this);
    SuggestReads = new Worker(this);
    CompanyReads = new Worker(this);
    CategoryMenuRead = new Worker(this);
    // The handlers of other subsystems that wire their own controls.
    SubConnectDocList();
    SubConnectEditor();
    SubConnectSearch();
    SubConnectIntake();
    SubConnectViewer();
    SubConnectPrintShare();
    connect(ButtonDBOption, &MenuButton::Action, this, [this] { ButtonDBOption_Action(ButtonDBOption); });
    connect(ButtonDelete, &MenuButton::Action, this, &Main::ButtonDelete_Action);
    AddMenuHandlers();
    connect(session.get(), &ArchiveSession::recordsChanged, this, &Main::SubRecordsChanged);
    connect(session.get(), &ArchiveSession::tagsChanged, this, &Main::SubDBReadTags);
    connect(session.get(), &ArchiveSession::foldersChanged, this, [this] {
        SubDBReadBook();
        SubPopupType();
    });
    // As after a page change: Space and Escape wait a moment at first.
    SpaceHoldOff.start();
}

Main::~Main()
{
    stopWorkers(*this);
    if (g_main == this)
        g_main = nullptr;
}

Main *Main::instance() { return g_main; }

int Main::contentWidth() const { return Surface->width(); }

int Main::contentHeight() const { return Surface->height(); }

void Main::setContentSize(int width, int height)
{
    // The content area lies under the menu bar when the window has one.
    const QWidget *menu = menuWidget();
    const int menuHeight = menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
    resize(width, height + menuHeight);
    Surface->resize(width, height);
}

QRect Main::windowRect(const QWidget *control) const
{
    if (!control)
        return {};
    if (control == Surface)
        return Surface->rect();
    return QRect(control->mapTo(Surface, QPoint(0, 0)), control->size());
}

void Main::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    Event_Close();
    event->accept();
}

void Main::keyPressEvent(QKeyEvent *event)
{
    // The add page's Save is the window's default button and Cancel its
    // cancel button: Return or Enter and Escape reach them before the
    // window swallows the key.
    if (MainPage->Value() == 2) {
        const int key = event->key();
        QPushButton *target = nullptr;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            target = ButtonSave;
        else if (key == Qt::Key_Escape)
            target = ButtonCancel;
        if (target && target->isVisible() && target->isEnabled()) {
            target->click();
            event->accept();
            return;
        }
    }
    if (Event_KeyDown(event->text()))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}
