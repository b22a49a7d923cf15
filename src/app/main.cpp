#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTranslator>

#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "app/errorreport.h"
#include "app/quitsignals.h"
#include "app/singlecopy.h"
#include "kit/bvmsg.h"
#include "kit/closerequest.h"
#include "kit/languages.h"
#include "app/appcontroller.h"
#include "archive/worker.h"
#include "mainwindow/main.h"

namespace {

// An exception that leaves an event handler ends here: the user is offered
// the e-mail report, then the program ends as for any uncaught error.
class KartovexApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            const App::UnhandledError error = ErrorReport::currentError();
            App::Event_UnhandledException(&error);
            std::abort();
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QObject> ahead = Main::startBeforeApplication();
    KartovexApplication app(argc, argv);
    // A quit signal ends the open dialogs first, then closes the window
    // through the same path as Quit (settings written, caches emptied). It
    // is taken from the start: one that comes before the window is there
    // waits in the event loop for it, unless a question of the start takes
    // it first, which ends that question and the program.
    QPointer<Main> window;
    std::unique_ptr<CloseRequest> beforeWindow;
    const auto closeMainWindow = [&window, &beforeWindow] {
        if (window)
            window->app().requestSessionClose();
        else if (!beforeWindow)
            beforeWindow = std::make_unique<CloseRequest>([] { QApplication::quit(); });
    };
    QuitSignals::install(&app, closeMainWindow);
    QApplication::setOrganizationName(QStringLiteral("BrovikSoftware"));
    QApplication::setApplicationName(QStringLiteral("Kartovex"));
    ErrorReport::installTerminateHandler(
        [](const ErrorReport::UnhandledError &error) { App::Event_UnhandledException(&error); });
    // Qt's own dialogs and menus speak the interface's language.
    QTranslator toolkitTexts;
    Languages::installToolkitTranslation(toolkitTexts);

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app,
                     [active = false](Qt::ApplicationState state) mutable {
                         const bool nowActive = state == Qt::ApplicationActive;
                         if (nowActive == active)
                             return;
                         active = nowActive;
                         if (active)
                             App::Event_Activate();
                         else
                             App::Event_Deactivate();
                     });

    if (!App::Event_Open())
        return 0;
    // A second start on the same data folder hands over and touches nothing.
    // No window is made yet: its messages are windows of their own.
    SingleCopy single(App::AppPath);
    switch (single.start()) {
    case SingleCopy::Start::HandedOver:
        return 0;
    case SingleCopy::Start::AlreadyRunning:
        BVMsg::Info(QStringLiteral("Brovik Kartovex"), Languages::text(SingleCopy::Cons_AlreadyRunning), DialogOwner());
        return 0;
    case SingleCopy::Start::NotSure:
        BVMsg::Error(QStringLiteral("Brovik Kartovex"),
                     SingleCopy::folderText(SingleCopy::Cons_LockNotSure, App::AppPath), DialogOwner());
        return 1;
    case SingleCopy::Start::Unlocked:
        BVMsg::Warning(QStringLiteral("Brovik Kartovex"),
                       SingleCopy::folderText(SingleCopy::Cons_LockNotMade, App::AppPath), DialogOwner());
        break;
    case SingleCopy::Start::First:
        break;
    }

    window = new Main;
    window->setAttribute(Qt::WA_DeleteOnClose);
#ifndef QT_NO_SESSIONMANAGER
    // The end of the desktop session quits like a signal does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [closeMainWindow](QSessionManager &) { closeMainWindow(); });
#endif
    QObject::connect(&single, &SingleCopy::showRequested, &app, [&window] {
        if (window) {
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        }
    });
    window->app().Event_Open();
    window->show();
    const int code = QApplication::exec();
    // The readers' connections the window let go of close on other threads:
    // they end before anything the program's end takes away.
    Worker::waitForReleases();
    return code;
}
