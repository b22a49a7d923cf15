// A parent of a child program for the tests: starts the program named by its
// arguments as every client of ours starts one (ChildProgram::Run), writes
// the child's process id on a line and waits to be killed.
//   kartovex-childparent /bin/sh -c "exec sleep 600"  ->  "12345\n", then waits
// With --open, starts it as the desktop's opener is started (the user's
// program, left to run at its limit, here 100 ms), writes "1\n" when it was
// started well, else "0\n", and quits at once.
//   kartovex-childparent --open /bin/sh -c "sleep 600"  ->  "1\n", then ends

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

#include "platform/childprogram.h"
#include "platform/processrunner.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    QString program = arguments.takeFirst();
    if (program == QStringLiteral("--open") && !arguments.isEmpty()) {
        program = arguments.takeFirst();
        ProcessRunner::start(program, arguments, 100, ProcessRunner::AtLimit::LeaveRunning,
                             [](const ProcessRunner::Result &result) {
                                 std::printf("%d\n", result.ok() ? 1 : 0);
                                 std::fflush(stdout);
                                 QCoreApplication::quit();
                             });
        return app.exec();
    }
    ChildProgram::Run run;
    if (!run.start(program, arguments, {}))
        return 1;
    std::printf("%lld\n", static_cast<long long>(run.processId()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
