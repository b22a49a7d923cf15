#include "kit/controlwindow.h"

#include <QWidget>

// Goes through the control's top-level window, so a null control or a window of another kind
// yields null.
ControlWindow *ControlWindow::of(const QWidget *control)
{
    return control ? dynamic_cast<ControlWindow *>(control->window()) : nullptr;
}

bool ControlWindow::activeLookOf(const QWidget *control)
{
    const ControlWindow *window = of(control);
    return window && window->activeLook();
}
