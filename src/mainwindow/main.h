#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <memory>

#include "app/settings.h"
#include "kit/controllerports.h"
#include "kit/controlwindow.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"
#include "mainwindow/pagechange.h"

class ArchiveSession;
class CloseRequest;
class QPainter;
class AppController;
class ArchiveController;
class DocListController;
class EditorController;
class IntakeController;
class MainMenu;
class NavigationController;
class OutputController;
class PreferencesController;
class SearchController;
class SyncController;
class ViewerController;
class WinAbout;

// The main window: the shell that makes the controls, lays them out, switches
// pages and owns the menu bar and one controller per part of the window.
class Main : public QMainWindow, public WindowShell, public ControlWindow
{
    Q_OBJECT

public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // Starts what the window's making will wait for and what needs no
    // application object yet (the font configuration), to be called before
    // that object is made. The job is held by the returned object, which
    // outlives the window.
    static std::unique_ptr<QObject> startBeforeApplication();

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
    // The window's menu bar; the other parts of the window never reach it.
    MainMenu &menu();

    // The content area's size; the window grows by the menu bar's height.
    int contentWidth() const;
    int contentHeight() const;
    void setContentSize(int width, int height);
    // The window's own events on its background, for the surface and tests.
    void Event_MouseMove(int x, int y);
    // contextual: the secondary button. Returns false (the press goes on).
    bool Event_MouseDown(int x, int y, bool contextual);
    // Every key no control took is swallowed: returns true.
    bool Event_KeyDown(const QString &key);
    // Before a menu opens or a menu shortcut is used: enables the items by
    // the page, the selection and the toolbar, and rebuilds the folder and
    // category submenus of the File menu.
    void Event_EnableMenuItems();
    // The background moves the window while this is true.
    bool movableBackground() const { return MovableBackground; }

    ShellSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    DialogOwner dialogOwner() override;
    void setTitle(const QString &title) override;
    bool askToClose() override;
    void closeForSession(std::function<void()> then) override;
    bool sessionClosing() const override { return m_sessionClosing; }
    bool windowShown() const override;
    QRect windowGeometry() const override;
    QRect windowFrame() const override;
    bool windowZoomed() const override;
    bool windowFullScreen() const override;
    void zoomWindow() override;
    void takeDrops() override;
    void showBusy(bool busy) override;
    void showWaitPointer(Qt::CursorShape shape) override;
    void endWaitPointer() override;
    void holdInput(bool held) override;
    void focusWindow() override;
    bool holdsFocus(const QWidget *control) const override { return focusWidget() == control; }
    bool focusWithin(const QWidget *control) const override;
    void repaintWindow() override;
    void watchKeys(QObject *subscriber, QList<int> keys, std::function<bool(int key)> used) override;
    void watchCancelKey(QObject *subscriber, std::function<bool()> cancel) override;
    void watchDrags(QObject *subscriber, std::function<void(QPoint at, const QMimeData *data)> over) override;
    void watchDrops(QObject *subscriber, std::function<bool(const QMimeData *data)> takes,
                    std::function<void(const QMimeData *data)> dropped) override;
    bool windowHasKeys() const override;
    void changePage(int page) override;
    int currentPage() const override;
    QRect pageRect() const override;
    QPoint globalPoint(QPoint windowPoint) const override;
    QPoint windowPoint(QPoint globalPoint) const override;
    void showStatus(const QString &text) override;
    // A control's rectangle in window coordinates.
    QRect windowRect(const QWidget *control) const override;
    // The background moves the window while this is true.
    void MoveByBackground(bool movable) override;
    void showActive(bool active) override;
    // The look of its controls; the pointer over a toolbar button or the
    // search field (no move by the background meanwhile).
    bool activeLook() const override { return m_activeLook; }
    void pointerOverControl(bool over) override { m_pointerOverControl = over; }
    // Space and Escape do not leave the document view for 200 ms after each
    // page change and after the window is built (clock injectable in tests).
    bool SpaceKeyUsed() const override;
    // Layout, dividers, sliders, caption mode and frame memory.
    void SubResize() override;
    void SubIconAndText() override;
    void SubResizeToMemo() override;
    void SubWinReadFrame() override;
    bool waitForFirstPicture(std::function<void()> then) override;
    void SliderSizeM1_ValueChanged() override;
    void SliderSizeM2_ValueChanged() override;
    void showSizeSlider(int mode) override;
    void placeSidebarDivider(int left) override;
    void applyHeldSettings() override;
    void takeHeldSettings() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class MainSurface;
    friend class MainMenu;

    // The window's own events on its background (Surface).
    void Event_Paint(QPainter &g);
    // Every change of the content area's size, live while the user drags.
    void Event_Resizing();
    bool MovableBackground = true;
    bool m_activeLook = false;
    bool m_pointerOverControl = false;
    void MainPage_Change();
    Shell::HoldOff SpaceHoldOff;
    // The input held while a save writes (holdInput).
    QPointer<QObject> m_inputHold;
    // The title band scaled to the content area, and the picture it was made from.
    QPixmap TitleBand;
    qint64 TitleBandKey = 0;
    void SepListV_Open();
    void SepListV_Moved();
    void SepListV_Finisch();
    void Splitter1_Open();
    void Splitter1_Moved();
    void Splitter1_Finisch();
    void SliderSizeM2_Open();
    // Menu bar and its commands (main_menu.cpp). Binds each item name to
    // its _<Item>_Action handler and the enabling pass; once, at creation.
    void AddMenuHandlers();
    bool _EditPrefs_Action();
    bool _FichierAdd_Action();
    bool _FichierDisplay_Action();
    bool _FichierEdit_Action();
    bool _FichierPrint_Action();
    bool _FichierRemove_Action();
    bool _FileQuit_Action();
    bool _HelpAbout_Action();
    bool _FichierBackup_Action();
    bool _FichierExport_Action();
    bool _FichierRestore_Action();
    bool _HelpOnWeb_Action();
    bool _HelpUserGuide_Action();
    bool _FichierEmptyTrash_Action();
    bool _WindowZoom_Action();
    bool _WindowPrefs_Action();
    bool _WindowMain_Action();
    bool _WindowDock_Action();
    bool _FichierSync_Action();
    bool _WindowFullScreen_Action();
    bool _HelpResetMSG_Action();
    bool _FichierGroup_Action();
    bool _FichierTags_Action();

    void makeControllers();
    void connectShellControls();

    WindowControls ui;
    ShellSettings m_settings = Settings::beforeReading();
    std::unique_ptr<ArchiveSession> m_session;
    ControllerPorts m_ports;
    std::unique_ptr<MainMenu> m_menu;
    // The About window while it is open.
    QPointer<WinAbout> m_about;
    // The session's request to end, from its first on: told before the
    // request ends the dialogs, which ask whether the session ends.
    bool m_sessionClosing = false;
    std::unique_ptr<CloseRequest> m_closeRequest;
    std::unique_ptr<AppController> m_app;
    std::unique_ptr<ArchiveController> m_archive;
    std::unique_ptr<DocListController> m_docList;
    std::unique_ptr<EditorController> m_editor;
    std::unique_ptr<IntakeController> m_intake;
    std::unique_ptr<NavigationController> m_navigation;
    std::unique_ptr<OutputController> m_output;
    std::unique_ptr<PreferencesController> m_preferences;
    std::unique_ptr<SearchController> m_search;
    std::unique_ptr<SyncController> m_sync;
    std::unique_ptr<ViewerController> m_viewer;
};
