/*
 * Routes quit signals into the event loop: install opens a connected Unix socket pair and watches
 * one end with a QSocketNotifier, whose slot drains one byte and calls onQuit. It then stores both
 * ends globally, so the signal handler can write to the other end.
 */
#include "app/quitsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

// Socket pair ends shared with the handler, -1 until install runs; element 0 is written, element 1
// is read.
int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

bool install(QObject *owner, std::function<void()> onQuit)
{
    int pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(pipe[1], QSocketNotifier::Read, owner);
    const int readEnd = pipe[1];
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [readEnd, onQuit = std::move(onQuit)] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(readEnd, &byte, 1);
        onQuit();
    });
    g_signalPipe[0] = pipe[0];
    g_signalPipe[1] = pipe[1];
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    return true;
}

} // namespace QuitSignals
