#include "common/controllerhost.h"

#include "mainwindow/canvas.h"
#include "mainwindow/anchors.h"
#include "mainwindow/controls.h"

ControllerHost::ControllerHost()
{
    window.resize(1346, 978);
    ui.Surface = new QWidget(&window);
    ui.Surface->resize(window.size());
    ui.ControlAnchors = new Anchors(&window);
    MainWindowControls::createPagePanel(ui);
    MainWindowControls::createFormControls(ui);
    MainWindowControls::createBoxControls(ui);
    MainWindowControls::createListAndToolbarControls(ui);
    MainWindowControls::createSwitchesAndPopovers(ui);
    MainWindowControls::applyTabOrder(ui);
}

ControllerHost::~ControllerHost() { session.close(); }

void ControllerHost::changePage(int page) { ui.MainPage->setValue(page); }

QRect ControllerHost::windowRect(const QWidget *control) const
{
    if (!control)
        return {};
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

bool ControllerHost::openArchive(const QString &path)
{
    session.setFile(path);
    return session.open();
}
