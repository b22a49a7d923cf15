#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QWidget;
struct SettingsValues;
struct ShellSettings;

// What the controllers may ask of the window itself.
class WindowShell
{
public:
    // The window's own settings (its frame, divider, sliders, captions):
    // what it holds, and its part of the settings file's values once read.
    virtual ShellSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;
    // The parent of the dialogs and messages a controller opens.
    virtual QWidget *dialogParent() = 0;
    // Shows page 0 (the document list), 1 (a document) or 2 (the add/edit form).
    virtual void changePage(int page) = 0;
    // The page shown, and the pages' rectangle in window coordinates.
    virtual int currentPage() const = 0;
    virtual QRect pageRect() const = 0;
    // A point of the window's content area on the screen, and back.
    virtual QPoint globalPoint(QPoint windowPoint) const = 0;
    virtual QPoint windowPoint(QPoint globalPoint) const = 0;
    // The status line under the list.
    virtual void showStatus(const QString &text) = 0;
    // A control's rectangle in window coordinates.
    virtual QRect windowRect(const QWidget *control) const = 0;
    // The background moves the window while this is true.
    virtual void MoveByBackground(bool movable) = 0;
    // The window's controls draw their active look (the application is
    // frontmost and no window dims the main one) or their inactive one.
    virtual void showActive(bool active) = 0;
    virtual bool activeLook() const = 0;
    // Space and Escape do not leave the document view for 200 ms after each
    // page change and after the window is built (clock injectable in tests).
    virtual bool SpaceKeyUsed() const = 0;
    // Layout, dividers, sliders, caption mode and frame memory.
    virtual void SubResize() = 0;
    // Calls `then` once the display has taken in the shown window's first
    // picture (a quarter second at most) and answers true; false, with
    // `then` never called, when there is nothing to wait for.
    virtual bool waitForFirstPicture(std::function<void()> then) = 0;
    virtual void SubIconAndText() = 0;
    virtual void SubResizeToMemo() = 0;
    virtual void SubWinReadFrame() = 0;
    virtual void SliderSizeM1_ValueChanged() = 0;
    virtual void SliderSizeM2_ValueChanged() = 0;
    // The row-size slider of display mode `mode` (1 table, 2 grid) shows,
    // the other hides; any other mode hides both.
    virtual void showSizeSlider(int mode) = 0;
    // The sidebar's divider at `left`, its splitter beside it.
    virtual void placeSidebarDivider(int left) = 0;
    // The settings held by the shell's own controls (the sidebar's divider,
    // the size sliders) and the window's state (zoomed): into the controls
    // after the settings file is read, and back before it is written.
    virtual void applyHeldSettings() = 0;
    virtual void takeHeldSettings() = 0;

protected:
    ~WindowShell() = default;
};
