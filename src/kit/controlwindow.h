#pragma once

class QWidget;

// What the drawn controls ask of, and tell, the window they lie in (the main
// window): whether to draw their active look, and that the pointer is over
// one of them, where a drag on the window's background does not move the
// window. A control in another window, or in none, draws its inactive look
// and tells nothing.
class ControlWindow
{
public:
    // The window `control` lies in, when it is one; null otherwise.
    static ControlWindow *of(const QWidget *control);
    // Whether `control` draws its active look: its window says so.
    static bool activeLookOf(const QWidget *control);

    // The application is frontmost and no window dims the main one.
    virtual bool activeLook() const = 0;
    // The pointer came over a control the background does not move under
    // (a toolbar button, the search field), or left it.
    virtual void pointerOverControl(bool over) = 0;

protected:
    ~ControlWindow() = default;
};
