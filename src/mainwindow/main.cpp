#include "mainwindow/main.h"

#include "app/bvmodule.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "mainwindow/anchors.h"
#include "kit/canvas.h"
#include "kit/closerequest.h"
#include "mainwindow/controls.h"
#include "mainwindow/layout.h"
#include "mainwindow/mainmenu.h"
#include "mainwindow/mainsurface.h"
#include "mainwindow/winabout.h"
#include "kit/desktopfailure.h"
#include "kit/menubutton.h"
#include "kit/pictures.h"
#include "kit/splitter.h"
#include "kit/bvmodule_draw.h"
#include "kit/windowinput.h"
#include "kit/windowkeys.h"
#include "navigation/navigationstate.h"
#include "platform/fontconfiguration.h"
#include "platform/sessionbus.h"
#include "viewer/viewerstate.h"
#include "app/appcontroller.h"
#include "archive/archivecontroller.h"
#include "doclist/doclistcontroller.h"
#include "editor/editorcontroller.h"
#include "intake/intakecontroller.h"
#include "kit/windowcontrols.h"
#include "sync/synccontroller.h"
#include "preferences/preferencescontroller.h"
#include "navigation/navigationcontroller.h"
#include "output/outputcontroller.h"
#include "search/searchcontroller.h"
#include "viewer/viewercontroller.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

// The pictures the window draws as it first opens, in the order it asks
// for them.
constexpr QImage (*FirstPictures[])() = {
    &Pictures::IcOk, &Pictures::PicSave, &Pictures::PicPLeft, &Pictures::PicPRight, &Pictures::PicSplitter,
    &Pictures::PicButAdd, &Pictures::PicButDB, &Pictures::PicButDel, &Pictures::PicButEdit, &Pictures::PicButPrint,
    &Pictures::PicButView, &Pictures::PicButList, &Pictures::PicButTable, &Pictures::PicButGrid,
    &Pictures::PicButLeft, &Pictures::PicButRight, &Pictures::IcDropList, &Pictures::PicButShare, &Pictures::IcInfo,
    &Pictures::PicSaveWarning, &Pictures::PicShaBot, &Pictures::PicShaTop, &Pictures::PicKartovex,
    &Pictures::IcFolderM, &Pictures::IcFolder, &Pictures::IcFileM, &Pictures::IcFile, &Pictures::IcDB,
    &Pictures::IcBookmark, &Pictures::IcTag, &Pictures::IcContract, &Pictures::IcTrash, &Pictures::IcCheck,
    &Pictures::IcDel, &Pictures::IcHistory, &Pictures::IcWarning};

// The first window of a process would wait, in the middle of its making,
// for the font configuration to be read and the interface's font matched,
// for the session's message bus (the accessibility bridge asks for it at
// the first label) and for its pictures to be decoded. Jobs do all three
// beside the making; the window finds them done, or waits only for the rest.
void startFirstUseAside(QObject *owner)
{
    // Each job's thread goes once its job has ended.
    const auto start = [owner](auto job) {
        auto *worker = new Worker(owner);
        worker->start(std::move(job), [worker](bool) { worker->deleteLater(); });
    };
    // The pictures after the fonts, on the same thread: the window waits
    // for the fonts first, and asks for a picture it needs sooner itself.
    start([font = QApplication::font()](const Worker::Cancel &cancel) {
        // Read ahead since before the application was made (startBeforeApplication).
        FontConfiguration::load();
        QFontDatabase::families();
        const bool matched = QFontMetrics(font).height() > 0;
        for (QImage (*picture)() : FirstPictures) {
            if (cancel)
                break;
            picture();
        }
        return matched;
    });
    start([](const Worker::Cancel &) { return QDBusConnection::sessionBus().isConnected(); });
}

// Every worker of the window stops, and its thread is waited for, before
// anything its result would go to is taken down; after this no result
// arrives. A save under way is not cut short: it ends first.
void stopWorkers(Main &m, const QList<QObject *> &controllers)
{
    m.intake().stopRebuild();
    m.archive().stopWorkers();
    m.docList().stopWorkers();
    m.navigation().stopWorkers();
    m.editor().stopWorkers();
    // The window's own, and those of its controllers, menus, panels and windows.
    for (Worker *worker : m.findChildren<Worker *>())
        worker->stop();
    for (const QObject *controller : controllers) {
        for (Worker *worker : controller->findChildren<Worker *>())
            worker->stop();
    }
}
}

Main::Main(QWidget *parent)
    : QMainWindow(parent), m_session(std::make_unique<ArchiveSession>())
{
    SessionBus::settleMissing();
    startFirstUseAside(this);
    // The designed window; the settings' frame replaces its size and place
    // when the window opens.
    setWindowTitle(QStringLiteral("Brovik Kartovex"));
    m_menu = std::make_unique<MainMenu>();
    setMenuBar(m_menu->menuBarFor(this));
    // Without an address of the maker's site there is nothing to open.
    if (QAction *web = m_menu->item(QStringLiteral("HelpOnWeb")))
        web->setVisible(!WinAbout::webHost().isEmpty());
    // Ctrl+W closes the dialogs this window opens; what no application of
    // the desktop could open is told over it.
    WindowKeys::install();
    DesktopFailure::install(this, dialogOwner());
    ui.Surface = new MainSurface(this);
    setCentralWidget(ui.Surface);
    ui.Surface->setMinimumSize(int(Shell::MinWidth), int(Shell::MinHeight));
    ui.Surface->setMaximumSize(32000, 32000);
    ui.Surface->resize(int(Shell::DesignWidth), int(Shell::DesignHeight));
    // The first text is measured next. Should the configuration still be
    // read on the early thread, wait for it there: the toolkit would
    // otherwise read it again beside it, and both readings take longer.
    FontConfiguration::load();
    setContentSize(int(Shell::DesignWidth), int(Shell::DesignHeight));
    ui.ControlAnchors = new Anchors(this);

    makeControllers();

    // The controls, in the designed order: a control made later lies above
    // the ones made before it.
    MainWindowControls::createPagePanel(ui);
    MainWindowControls::createFormControls(ui);
    MainWindowControls::createBoxControls(ui);
    MainWindowControls::createListAndToolbarControls(ui);
    MainWindowControls::createSwitchesAndPopovers(ui);
    MainWindowControls::applyTabOrder(ui);
    connectShellControls();
    // The handlers of other subsystems that wire their own controls.
    docList().SubConnectDocList();
    editor().SubConnectEditor();
    search().SubConnectSearch();
    intake().SubConnectIntake();
    viewer().SubConnectViewer();
    output().SubConnectPrintShare();
    archive().SubConnectArchive();
    AddMenuHandlers();
    connect(m_session.get(), &ArchiveSession::categoriesChanged, m_navigation.get(),
            &NavigationController::SubCategoriesChanged);
    connect(m_session.get(), &ArchiveSession::foldersChanged, this, [this] {
        navigation().SubFoldersChanged();
        editor().SubPopupType();
    });
    // As after a page change: Space and Escape wait a moment at first.
    SpaceHoldOff.start();
}

Main::~Main()
{
    stopWorkers(*this, {m_app.get(), m_archive.get(), m_docList.get(), m_editor.get(), m_intake.get(), m_navigation.get(),
                        m_output.get(), m_preferences.get(), m_search.get(), m_sync.get(), m_viewer.get()});
}

std::unique_ptr<QObject> Main::startBeforeApplication()
{
    // Read while the application is made, and the toolkit's font database
    // (startFirstUseAside) finds it read.
    auto holder = std::make_unique<QObject>();
    auto *fonts = new Worker(holder.get());
    fonts->start([](const Worker::Cancel &) { return FontConfiguration::load(); }, [](bool) {});
    return holder;
}

AppController &Main::app() { return *m_app; }
ArchiveController &Main::archive() { return *m_archive; }
MainMenu &Main::menu() { return *m_menu; }
DocListController &Main::docList() { return *m_docList; }
EditorController &Main::editor() { return *m_editor; }
IntakeController &Main::intake() { return *m_intake; }
NavigationController &Main::navigation() { return *m_navigation; }
OutputController &Main::output() { return *m_output; }
PreferencesController &Main::preferences() { return *m_preferences; }
SearchController &Main::search() { return *m_search; }
SyncController &Main::sync() { return *m_sync; }
ViewerController &Main::viewer() { return *m_viewer; }
WindowControls &Main::controls() { return ui; }
ArchiveSession &Main::session() { return *m_session; }
DialogOwner Main::dialogOwner() { return DialogOwner(this); }
void Main::setTitle(const QString &title) { setWindowTitle(title); }
bool Main::askToClose() { return close(); }
bool Main::windowShown() const { return isVisible(); }
QRect Main::windowGeometry() const { return geometry(); }
QRect Main::windowFrame() const { return frameGeometry(); }
bool Main::windowZoomed() const { return BVModule::IsZoomed(this); }
bool Main::windowFullScreen() const { return isFullScreen(); }
void Main::zoomWindow() { setWindowState(windowState() | Qt::WindowMaximized); }
void Main::takeDrops() { setAcceptDrops(true); }

void Main::showBusy(bool busy)
{
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void Main::closeForSession(std::function<void()> then)
{
    if (std::exchange(m_sessionClosing, true))
        return;
    m_closeRequest = std::make_unique<CloseRequest>(std::move(then));
}

void Main::showWaitPointer(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }

void Main::endWaitPointer() { QApplication::restoreOverrideCursor(); }

void Main::holdInput(bool held)
{
    if (!held) {
        delete m_inputHold;
        return;
    }
    if (!m_inputHold) {
        m_inputHold = new InputHold(this, this);
        qApp->installEventFilter(m_inputHold);
    }
}

void Main::focusWindow() { setFocus(); }

bool Main::focusWithin(const QWidget *control) const
{
    const QWidget *now = QApplication::focusWidget();
    return now && (now == control || control->isAncestorOf(now));
}
void Main::repaintWindow() { update(); }

void Main::watchKeys(QObject *subscriber, QList<int> keys, std::function<bool(int key)> used)
{
    qApp->installEventFilter(new KeyWatch(subscriber, this, std::move(keys), std::move(used)));
}

void Main::watchCancelKey(QObject *subscriber, std::function<bool()> cancel)
{
    qApp->installEventFilter(new CancelKeyWatch(subscriber, std::move(cancel)));
}

void Main::watchDrags(QObject *subscriber, std::function<void(QPoint at, const QMimeData *data)> over)
{
    qApp->installEventFilter(new DragWatch(subscriber, this, [this, over = std::move(over)](QPoint global, const QMimeData *data) {
        over(windowPoint(global), data);
    }));
}

void Main::watchDrops(QObject *subscriber, std::function<bool(const QMimeData *data)> takes,
                      std::function<void(const QMimeData *data)> dropped)
{
    installEventFilter(new DropWatch(subscriber, std::move(takes), std::move(dropped)));
}

bool Main::windowHasKeys() const { return KeyWatch::windowHasKeys(this); }

void Main::changePage(int page)
{
    // The list page gives the focus to the list: a field of the page left is
    // let go of first, or hiding it would hand the focus along the chain to
    // the navigation list, repainting it twice for nothing.
    if (page == 0 && ui.MainPage->Value() != 0) {
        QWidget *focused = QApplication::focusWidget();
        if (focused && ui.MainPage->isAncestorOf(focused))
            focused->clearFocus();
    }
    ui.MainPage->setValue(page);
}
int Main::currentPage() const { return int(ui.MainPage->Value()); }
QRect Main::pageRect() const { return windowRect(ui.MainPage); }
QPoint Main::globalPoint(QPoint windowPoint) const { return ui.Surface->mapToGlobal(windowPoint); }
QPoint Main::windowPoint(QPoint globalPoint) const { return ui.Surface->mapFromGlobal(globalPoint); }
void Main::showStatus(const QString &text) { ui.LabelInfo->setText(text); }

// The window's own handlers of the page panel, the dividers and the size
// sliders.
void Main::connectShellControls()
{
    connect(ui.MainPage, &PagePanel::Change, this, &Main::MainPage_Change);
    Splitter1_Open();
    connect(ui.Splitter1, &Splitter::Moved, this, &Main::Splitter1_Moved);
    connect(ui.Splitter1, &Splitter::Finisch, this, &Main::Splitter1_Finisch);
    connect(ui.SliderSizeM1, &QSlider::valueChanged, this, &Main::SliderSizeM1_ValueChanged);
    SepListV_Open();
    connect(ui.SepListV, &VSplit::Moved, this, &Main::SepListV_Moved);
    connect(ui.SepListV, &VSplit::Finisch, this, &Main::SepListV_Finisch);
    SliderSizeM2_Open();
    connect(ui.SliderSizeM2, &QSlider::valueChanged, this, &Main::SliderSizeM2_ValueChanged);
}

// Every controller is made before any is wired: each reaches the others only
// through the ports filled here.
void Main::makeControllers()
{
    m_app = std::make_unique<AppController>(*this, *m_session, m_ports);
    m_archive = std::make_unique<ArchiveController>(*this, ui, *m_session, m_ports);
    m_docList = std::make_unique<DocListController>(*this, ui, *m_session, m_ports);
    m_editor = std::make_unique<EditorController>(*this, ui, *m_session, m_ports);
    m_intake = std::make_unique<IntakeController>(*this, ui, *m_session, m_ports);
    m_navigation = std::make_unique<NavigationController>(*this, ui, *m_session, m_ports);
    m_output = std::make_unique<OutputController>(*this, ui, *m_session, m_ports);
    m_preferences = std::make_unique<PreferencesController>(*this, *m_session, m_ports);
    m_search = std::make_unique<SearchController>(*this, ui, *m_session, m_ports);
    m_sync = std::make_unique<SyncController>(*this, *m_session, m_ports);
    m_viewer = std::make_unique<ViewerController>(*this, ui, *m_session, m_ports);
    m_ports.app = m_app.get();
    m_ports.archive = m_archive.get();
    m_ports.docList = m_docList.get();
    m_ports.editor = m_editor.get();
    m_ports.intake = m_intake.get();
    m_ports.navigation = m_navigation.get();
    m_ports.output = m_output.get();
    m_ports.preferences = m_preferences.get();
    m_ports.search = m_search.get();
    m_ports.sync = m_sync.get();
    m_ports.viewer = m_viewer.get();
}

int Main::contentWidth() const { return ui.Surface->width(); }

int Main::contentHeight() const { return ui.Surface->height(); }

void Main::setContentSize(int width, int height)
{
    // The content area lies under the menu bar when the window has one.
    const QWidget *menu = menuWidget();
    const int menuHeight = menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
    resize(width, height + menuHeight);
    ui.Surface->resize(width, height);
}

QRect Main::windowRect(const QWidget *control) const
{
    if (!control)
        return {};
    if (control == ui.Surface)
        return ui.Surface->rect();
    return QRect(control->mapTo(ui.Surface, QPoint(0, 0)), control->size());
}

void Main::closeEvent(QCloseEvent *event)
{
    if (app().Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    app().Event_Close();
    event->accept();
}

void Main::keyPressEvent(QKeyEvent *event)
{
    // The add page's Save is the window's default button and Cancel its
    // cancel button: Return or Enter and Escape reach them before the
    // window swallows the key.
    if (ui.MainPage->Value() == 2) {
        const int key = event->key();
        QPushButton *target = nullptr;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            target = ui.ButtonSave;
        else if (key == Qt::Key_Escape)
            target = ui.ButtonCancel;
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
