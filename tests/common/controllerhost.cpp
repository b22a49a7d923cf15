#include "common/controllerhost.h"

#include <QSlider>

#include "kit/canvas.h"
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

int ControllerHost::currentPage() const { return int(ui.MainPage->Value()); }

QRect ControllerHost::pageRect() const { return windowRect(ui.MainPage); }

void ControllerHost::showSizeSlider(int mode)
{
    ui.SliderSizeM1->setVisible(mode == 1);
    ui.SliderSizeM2->setVisible(mode == 2);
}

void ControllerHost::applyHeldSettings()
{
    ui.SliderSizeM1->setValue(m_settings.SliderSizeM1);
    ui.SliderSizeM2->setValue(m_settings.SliderSizeM2);
}

void ControllerHost::takeHeldSettings()
{
    m_settings.SliderSizeM1 = ui.SliderSizeM1->value();
    m_settings.SliderSizeM2 = ui.SliderSizeM2->value();
}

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
