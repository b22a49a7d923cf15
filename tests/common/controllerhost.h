#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "kit/closerequest.h"
#include "kit/controllerports.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

// What a controller needs of the window, without the window: the controls
// made as the window makes them, on a plain widget; the window's own
// settings (each controller holds its own); an archive
// session; and the ports, which each test fills with the controllers or the
// stand-ins it wants. A page change shows the page; status texts and
// relayouts go nowhere; what a controller does to the window, and the
// watches of its input, act on the plain widget as on the window.
class ControllerHost : public WindowShell
{
public:
    ControllerHost();
    ~ControllerHost();

    ShellSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    DialogOwner dialogOwner() override { return DialogOwner(&window); }
    void setTitle(const QString &title) override { window.setWindowTitle(title); }
    bool askToClose() override { return window.close(); }
    void closeForSession(std::function<void()> then) override;
    bool sessionClosing() const override { return m_sessionClosing; }
    bool windowShown() const override { return window.isVisible(); }
    QRect windowGeometry() const override { return window.geometry(); }
    QRect windowFrame() const override { return window.frameGeometry(); }
    bool windowZoomed() const override { return window.isMaximized(); }
    bool windowFullScreen() const override { return window.isFullScreen(); }
    void zoomWindow() override { window.setWindowState(window.windowState() | Qt::WindowMaximized); }
    void takeDrops() override { window.setAcceptDrops(true); }
    void showBusy(bool busy) override;
    void showWaitPointer(Qt::CursorShape shape) override { QApplication::setOverrideCursor(shape); }
    void endWaitPointer() override { QApplication::restoreOverrideCursor(); }
    void holdInput(bool held) override;
    void focusWindow() override { window.setFocus(); }
    bool holdsFocus(const QWidget *control) const override { return window.focusWidget() == control; }
    bool focusWithin(const QWidget *control) const override
    {
        const QWidget *now = QApplication::focusWidget();
        return now && (now == control || control->isAncestorOf(now));
    }
    void repaintWindow() override { window.update(); }
    void watchKeys(QObject *subscriber, QList<int> keys, std::function<bool(int key)> used) override;
    void watchCancelKey(QObject *subscriber, std::function<bool()> cancel) override;
    void watchDrags(QObject *subscriber, std::function<void(QPoint at, const QMimeData *data)> over) override;
    void watchDrops(QObject *subscriber, std::function<bool(const QMimeData *data)> takes,
                    std::function<void(const QMimeData *data)> dropped) override;
    bool windowHasKeys() const override;
    void changePage(int page) override;
    int currentPage() const override;
    QRect pageRect() const override;
    QPoint globalPoint(QPoint windowPoint) const override { return window.mapToGlobal(windowPoint); }
    QPoint windowPoint(QPoint globalPoint) const override { return window.mapFromGlobal(globalPoint); }
    void showStatus(const QString &) override {}
    QRect windowRect(const QWidget *control) const override;
    void MoveByBackground(bool) override {}
    void showActive(bool active) override { m_active = active; }
    bool activeLook() const override { return m_active; }
    bool SpaceKeyUsed() const override { return false; }
    void SubResize() override {}
    void SubIconAndText() override {}
    void SubResizeToMemo() override {}
    void SubWinReadFrame() override {}
    bool waitForFirstPicture(std::function<void()>) override { return false; }
    void SliderSizeM1_ValueChanged() override {}
    void SliderSizeM2_ValueChanged() override {}
    void showSizeSlider(int mode) override;
    void placeSidebarDivider(int) override {}
    void applyHeldSettings() override;
    void takeHeldSettings() override;

    // Opens the archive file `path` as the session's archive.
    bool openArchive(const QString &path);

    QWidget window;
    WindowControls ui;
    ArchiveSession session;
    ControllerPorts ports;

private:
    ShellSettings m_settings = Settings::beforeReading();
    bool m_active = false;
    QPointer<QObject> m_inputHold;
    bool m_sessionClosing = false;
    std::unique_ptr<CloseRequest> m_closeRequest;
};
