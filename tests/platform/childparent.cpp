// A parent of a child program for the tests: starts the program named by its
// arguments as every client of ours starts one (ChildProgram::Run), writes
// the child's process id on a line and waits to be killed.
//   kartovex-childparent /bin/sh -c "exec sleep 600"  ->  "12345\n", then waits

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

#include "platform/childprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    ChildProgram::Run run;
    if (!run.start(program, arguments, {}))
        return 1;
    std::printf("%lld\n", static_cast<long long>(run.processId()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
