#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

#include "kit/dialogowner.h"

class QMimeData;
class QObject;
class QWidget;
struct SettingsValues;
struct ShellSettings;

// What the controllers may ask of the window itself: each thing a
// controller does to the window is a call of its own here; no member hands
// out the window (tests/mainwindow/ownership_test.cpp).
class WindowShell
{
public:
    // The window's own settings (its frame, divider, sliders, captions):
    // what it holds, and its part of the settings file's values once read.
    virtual ShellSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;
    // What the dialogs, messages and menus a controller opens are made over.
    virtual DialogOwner dialogOwner() = 0;
    // The window's title.
    virtual void setTitle(const QString &title) = 0;
    // Asks the window to close, as its close button does: false when its
    // close was refused (a save, a file's copy or writes in line end first).
    virtual bool askToClose() = 0;
    // The session asks the program to end (a quit signal, the desktop's
    // logout): every dialog, menu and pop-over's loop open ends as cancelled
    // and none opens from now on; `then` runs once, back in the window's own
    // event loop. A second request keeps the first.
    virtual void closeForSession(std::function<void()> then) = 0;
    // Whether the session asked the program to end.
    virtual bool sessionClosing() const = 0;
    // Whether the window shows; its rectangle on the screen without and
    // with its frame (what a window opened over it is placed by).
    virtual bool windowShown() const = 0;
    virtual QRect windowGeometry() const = 0;
    virtual QRect windowFrame() const = 0;
    // Zoomed (maximized) or shown full screen; zoomed from now on.
    virtual bool windowZoomed() const = 0;
    virtual bool windowFullScreen() const = 0;
    virtual void zoomWindow() = 0;
    // The window takes drops from now on (watchDrops says what it does with them).
    virtual void takeDrops() = 0;
    // The busy pointer over the whole window, or its own pointers again.
    virtual void showBusy(bool busy) = 0;
    // While the program waits for work of its own: `shape` (the wait
    // pointer, or the busy one where the window still takes input) over the
    // window, its controls and the program's other windows, until the
    // matching endWaitPointer(); the calls nest.
    virtual void showWaitPointer(Qt::CursorShape shape) = 0;
    virtual void endWaitPointer() = 0;
    // While held, input to the window is dropped, but for the quit command
    // (its shortcut, or the menu bar's Quit item, whose menus open and whose
    // other items do nothing); the window keeps its look and goes on drawing.
    virtual void holdInput(bool held) = 0;
    // The keyboard focus goes to the window itself; the window drawn again.
    virtual void focusWindow() = 0;
    // Whether `control` is the window's focus widget (the one that has the
    // focus whenever the window is active).
    virtual bool holdsFocus(const QWidget *control) const = 0;
    // Whether the keyboard focus of the whole program (a pop-up's too, which
    // the window's own focus widget does not follow) is on `control` or on
    // one of its children.
    virtual bool focusWithin(const QWidget *control) const = 0;
    virtual void repaintWindow() = 0;
    // What a controller watches of the input that reaches the window's
    // controls, whatever control it reaches; each watch lasts as long as
    // `subscriber`.
    // - A press (not an auto-repeat) of one of `keys` that reaches a
    //   control of the window, before that control sees it: `used` says
    //   whether it used the press, which then goes no further.
    virtual void watchKeys(QObject *subscriber, QList<int> keys, std::function<bool(int key)> used) = 0;
    // - Ctrl+. pressed in any window of the program: `cancel` says whether it
    //   cancelled a run, and the press then goes no further.
    virtual void watchCancelKey(QObject *subscriber, std::function<bool()> cancel) = 0;
    // - A drag entering or moving over any control of the window, at its
    //   point in window coordinates; only looked at, it goes on as if unseen.
    virtual void watchDrags(QObject *subscriber, std::function<void(QPoint at, const QMimeData *data)> over) = 0;
    // - A drag or a drop that reaches the window itself (the controls that
    //   take drops of their own keep theirs): a drag whose data `takes`
    //   accepts is accepted, and its drop handed to `dropped`.
    virtual void watchDrops(QObject *subscriber, std::function<bool(const QMimeData *data)> takes,
                            std::function<void(const QMimeData *data)> dropped) = 0;
    // Whether keys may act on the window as a whole: it is the active
    // window, no menu, pop-over or dialog is open over it, and no text field
    // of it holds the focus.
    virtual bool windowHasKeys() const = 0;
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
