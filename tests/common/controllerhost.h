#pragma once

#include <QWidget>

#include "app/settings.h"
#include "archive/archivesession.h"
#include "kit/controllerports.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

// What a controller needs of the window, without the window: the controls
// made as the window makes them, on a plain widget; the window's own
// settings (each controller holds its own); an archive
// session; and the ports, which each test fills with the controllers or the
// stand-ins it wants. A page change shows the page; status texts and
// relayouts go nowhere.
class ControllerHost : public WindowShell
{
public:
    ControllerHost();
    ~ControllerHost();

    ShellSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    QWidget *dialogParent() override { return &window; }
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
};
