#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// External programs, always a program and its argument list, never a shell:
// a path or a name holding blanks, quotes, "$" or "`" is one argument and
// reaches the program unchanged. Tests replace the runner (setFake) to see
// what would run and to answer with an exit code and an output text.
namespace ProcessRunner {

struct Result
{
    bool started = false;      // the program could be started at all
    int exitCode = -1;         // its exit status when it ended
    bool stillRunning = false; // run(): it outlived the wait and goes on by itself
    QString output;            // standard output and error merged; the reason when it did not start

    // Started, and ended with status 0 or goes on running.
    bool ok() const { return started && (stillRunning || exitCode == 0); }
    // The output for a message; without output, the program and how it ended:
    //   "zip: exit code 12"   "xdg-email: could not be started"
    QString message(const QString &program) const;
};

// Runs a program and waits for it to end. With waitMs >= 0 a program still
// running after that many milliseconds is left to run on its own (a mail
// program that stays open with its new message) and counts as started well.
Result run(const QString &program, const QStringList &arguments, int waitMs = -1);

// Starts a program that lives on by itself; the result tells only whether it
// could be started (exit code 0 when it could).
Result launch(const QString &program, const QStringList &arguments);

// Starts a program without waiting for it; `ended` runs later on this
// thread, once, with the result when the program ended or could not be
// started (never while it runs, however long that is).
void start(const QString &program, const QStringList &arguments, std::function<void(const Result &)> ended);

// One call as a fake sees it: detached is true for launch(). The fake's
// answer to start() reaches `ended` from the event loop.
struct Call
{
    QString program;
    QStringList arguments;
    bool detached = false;
};
using Fake = std::function<Result(const Call &call)>;
// Replaces the real runner; an empty function puts it back.
void setFake(Fake fake);

} // namespace ProcessRunner
