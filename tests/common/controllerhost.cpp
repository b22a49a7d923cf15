/*
 * Builds a WindowShell on a plain QWidget for controller tests. The constructor makes the main
 * window's controls on that widget through the same MainWindowControls steps. Each override then
 * either acts on the widget, keeps a value for later reads, or installs an event filter on the
 * application or the widget. Held settings move between m_settings and the two size sliders only
 * when applyHeldSettings or takeHeldSettings is called.
 */
#include "common/controllerhost.h"

#include <QApplication>
#include <QSlider>

#include <utility>

#include "kit/canvas.h"
#include "kit/windowinput.h"
#include "mainwindow/anchors.h"
#include "mainwindow/controls.h"

ControllerHost::ControllerHost()
{
    window.resize(1346, 978);
    // Surface and ControlAnchors are made before the create steps below use them; applyTabOrder
    // runs last, once every control it orders exists.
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

// Closes the session before the window and controls are destroyed.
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
    // Maps the control's top-left corner into window coordinates; a null control gives an empty
    // rect.
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

void ControllerHost::closeForSession(std::function<void()> then)
{
    // Only the first call stores its request; nothing here sets m_sessionClosing back, so later
    // calls are ignored.
    if (std::exchange(m_sessionClosing, true))
        return;
    m_closeRequest = std::make_unique<CloseRequest>(std::move(then));
}

void ControllerHost::showBusy(bool busy)
{
    if (busy)
        window.setCursor(Qt::BusyCursor);
    else
        window.unsetCursor();
}

void ControllerHost::holdInput(bool held)
{
    if (!held) {
        // m_inputHold is a QPointer, so deleting it nulls it and a second release deletes nothing;
        // destroying the filter also ends its filtering.
        delete m_inputHold;
        return;
    }
    // Repeated holds keep a single filter installed.
    if (!m_inputHold) {
        m_inputHold = new InputHold(&window, &window);
        qApp->installEventFilter(m_inputHold);
    }
}

void ControllerHost::watchKeys(QObject *subscriber, QList<int> keys, std::function<bool(int key)> used)
{
    qApp->installEventFilter(new KeyWatch(subscriber, &window, std::move(keys), std::move(used)));
}

void ControllerHost::watchCancelKey(QObject *subscriber, std::function<bool()> cancel)
{
    qApp->installEventFilter(new CancelKeyWatch(subscriber, std::move(cancel)));
}

void ControllerHost::watchDrags(QObject *subscriber, std::function<void(QPoint at, const QMimeData *data)> over)
{
    // Drag positions arrive in global coordinates and are mapped into window coordinates before
    // `over` sees them.
    qApp->installEventFilter(new DragWatch(subscriber, &window, [this, over = std::move(over)](QPoint global, const QMimeData *data) {
        over(windowPoint(global), data);
    }));
}

void ControllerHost::watchDrops(QObject *subscriber, std::function<bool(const QMimeData *data)> takes,
                                std::function<void(const QMimeData *data)> dropped)
{
    // Unlike the other watches, drops are filtered on the window only, not application-wide.
    window.installEventFilter(new DropWatch(subscriber, std::move(takes), std::move(dropped)));
}

bool ControllerHost::windowHasKeys() const { return KeyWatch::windowHasKeys(&window); }

bool ControllerHost::openArchive(const QString &path)
{
    session.setFile(path);
    return session.open();
}
