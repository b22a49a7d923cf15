#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// External programs, always a program and its argument list, never a shell:
// a path or a name holding blanks, quotes, "$" or "`" is one argument and
// reaches the program unchanged. Tests replace the runner (setFake) to see
// what would run and to answer with an exit code and an output text.
//
// Every program runs within a time limit fitting its job, given by the
// caller. run() waits and belongs on a worker's thread; start() waits for
// nothing and is the window's.
//
// The rules of the child programs hold here too (ChildProgram::prepare,
// docs/childprograms.md): a tool stopped at its limit (AtLimit::Stop: lp,
// lpstat, zip) is ours, ends when this program ends, and what it says is
// kept within OutputBytes; a program left to run (AtLimit::LeaveRunning:
// the opener, the mail program, and launch()) is the user's: nothing of it
// is read, nothing waits for it, and this program's end does not end it.
namespace ProcessRunner {

// The most kept of a program's output: its first and its last half.
constexpr qsizetype OutputBytes = qsizetype(1) << 20;

struct Result
{
    bool started = false;      // the program could be started at all
    int exitCode = -1;         // its exit status when it ended
    bool stillRunning = false; // AtLimit::LeaveRunning: it outlived its limit and goes on by itself
    QString output;            // standard output and error merged, within OutputBytes (none of the
                               // user's program); the reason when it did not start
    bool timedOut = false;     // AtLimit::Stop: it outlived its limit and was stopped
    bool cancelled = false;    // run(): stopped at the caller's cancel

    // Started, and ended with status 0 or goes on running.
    bool ok() const { return started && (stillRunning || exitCode == 0); }
    // The output for a message; without output, the program and how it ended:
    //   "zip: exit code 12"   "xdg-email: could not be started"   "lpstat: no answer within 10 s"
    QString message(const QString &program) const;
};

// What becomes of a program still running at the end of its limit: stopped
// (a print query, a zip: it failed), or left to run on its own and counted
// as started well (a mail program that stays open with its new message).
enum class AtLimit { Stop, LeaveRunning };

// Runs a program and waits for it to end, `limitMs` at most. With `cancel`,
// a set flag stops the program within a few dozen milliseconds. For a
// worker's job, never the window's thread.
Result run(const QString &program, const QStringList &arguments, int limitMs, AtLimit atLimit = AtLimit::Stop,
           const std::atomic<bool> *cancel = nullptr);

// Starts a program that lives on by itself; the result tells only whether it
// could be started (exit code 0 when it could).
Result launch(const QString &program, const QStringList &arguments);

// Starts a program without waiting for it; `ended` runs later on this
// thread, once: with the result when the program ended or could not be
// started, or at the end of `limitMs` as `atLimit` says.
void start(const QString &program, const QStringList &arguments, int limitMs, AtLimit atLimit,
           std::function<void(const Result &)> ended);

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
