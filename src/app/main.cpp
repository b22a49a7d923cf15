#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app.h"
#include "app/errorreport.h"
#include "kit/languages.h"
#include "mainwindow/main.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (session end) close the main window through the
// same path as Quit, so settings are written and temporary files removed.
void installQuitSignals(QObject *owner, const std::function<void()> &onQuit)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onQuit] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[1], &byte, 1);
        onQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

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
    KartovexApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("BrovikSoftware"));
    QApplication::setApplicationName(QStringLiteral("Kartovex"));
    ErrorReport::installTerminateHandler();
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

    auto *window = new Main;
    window->setAttribute(Qt::WA_DeleteOnClose);
    const auto closeMainWindow = [] {
        if (Main *m = Main::instance())
            m->close();
        else
            QApplication::quit();
    };
    installQuitSignals(&app, closeMainWindow);
#ifndef QT_NO_SESSIONMANAGER
    // The end of the desktop session quits like a signal does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [closeMainWindow](QSessionManager &) { closeMainWindow(); });
#endif
    window->Event_Open();
    window->show();
    return QApplication::exec();
}
