/*
 * Runs external programs in three ways. run blocks on a ChildProgram::Run until the program ends,
 * is cancelled or passes its deadline. launch starts a detached QProcess. start drives a heap
 * QProcess through its signals and a single-shot timer and reports through `ended`. A fake set by
 * setFake short-circuits all three, and output from run and start passes through Said, which keeps
 * the first and last halves of OutputBytes.
 */
#include "platform/processrunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/childprogram.h"

namespace ProcessRunner {

namespace {

Fake &fake()
{
    static Fake f;
    return f;
}

// A tool of ours to end when this program ends; the user's program, left
// to run at its limit, is the user's.
ChildProgram::Bounds bounds(AtLimit atLimit)
{
    ChildProgram::Bounds b;
    b.addressSpace = 0;
    b.kind = atLimit == AtLimit::LeaveRunning ? ChildProgram::Kind::Users : ChildProgram::Kind::Words;
    return b;
}

// What a program said, within OutputBytes: its start and its end, where a
// complaint stands; the middle of a flood is read and dropped.
//   "a" x 10 MB, then "zip error: disk full"  ->  512 KB of "a", "\n…\n", the last 512 KB
class Said
{
public:
    void append(const QByteArray &bytes)
    {
        const qsizetype half = OutputBytes / 2;
        // Once the head holds its half this is 0, and every later byte goes to the tail.
        const qsizetype toHead = std::min(half - m_head.size(), bytes.size());
        m_head.append(bytes.constData(), toHead);
        const QByteArrayView rest = QByteArrayView(bytes).sliced(toHead);
        if (rest.size() >= half) {
            // The chunk alone fills the tail, so older tail bytes and the chunk's bytes before its
            // last half are dropped. For example, with the head full, a 600 KiB chunk keeps its
            // last 512 KiB and sets m_cut.
            m_cut = m_cut || !m_tail.isEmpty() || rest.size() > half;
            m_tail = rest.last(half).toByteArray();
            return;
        }
        m_tail.append(rest);
        // Only the oldest tail bytes are dropped, which keeps the tail at exactly half.
        if (m_tail.size() > half) {
            m_tail.remove(0, m_tail.size() - half);
            m_cut = true;
        }
    }
    QString text() const
    {
        // The marker appears only where bytes were dropped, so a short output reads unchanged.
        return QString::fromLocal8Bit(m_cut ? m_head + QByteArray("\n\u2026\n") + m_tail : m_head + m_tail);
    }

private:
    QByteArray m_head;
    QByteArray m_tail;
    bool m_cut = false;
};

} // namespace

QString Result::message(const QString &program) const
{
    // A timeout is reported first, with any output after it. Otherwise any output stands for the
    // whole message, ahead of a start failure or an exit code.
    const QString text = output.trimmed();
    if (timedOut)
        return program + QStringLiteral(": no answer within its time limit") + (text.isEmpty() ? QString() : u'\n' + text);
    if (!text.isEmpty())
        return text;
    if (!started)
        return program + QStringLiteral(": could not be started");
    return program + QStringLiteral(": exit code ") + QString::number(exitCode);
}

void setFake(Fake f) { fake() = std::move(f); }

Result run(const QString &program, const QStringList &arguments, int limitMs, AtLimit atLimit,
           const std::atomic<bool> *cancel)
{
    if (fake())
        return fake()(Call{program, arguments, false});
    // The deadline starts before the child does, so the start's own time counts against limitMs.
    const QDeadlineTimer deadline(limitMs);
    Result result;
    ChildProgram::Run child(cancel);
    if (!child.start(program, arguments, bounds(atLimit), limitMs)) {
        result.output = program + QStringLiteral(": ") + child.failure();
        return result;
    }
    result.started = true;
    Said said;
    const auto heard = [&said](const QByteArray &bytes) {
        said.append(bytes);
        return true;
    };
    switch (child.rest(heard, deadline)) {
    // A cancel returns without the output gathered so far.
    case ChildProgram::Run::Got::Cancelled:
        result.cancelled = true;
        return result;
    case ChildProgram::Run::Got::Late:
        if (atLimit == AtLimit::Stop) {
            result.timedOut = true;
            child.kill();
        } else {
            // It goes on by itself; nothing more is read of it.
            result.stillRunning = true;
            child.leave();
        }
        break;
    default:
        // exitCode stays -1 unless the program ended by itself.
        if (child.endedItself())
            result.exitCode = child.exitCode();
        break;
    }
    result.output = said.text();
    // A program that gave no exit code and said nothing gets a crash text, so message() has
    // something to show.
    if (result.exitCode < 0 && !result.timedOut && !result.stillRunning && result.output.trimmed().isEmpty())
        result.output = program + QStringLiteral(": Process crashed");
    return result;
}

Result launch(const QString &program, const QStringList &arguments)
{
    if (fake())
        return fake()(Call{program, arguments, true});
    Result result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    ChildProgram::prepare(process, bounds(AtLimit::LeaveRunning));
    if (process.startDetached()) {
        result.started = true;
        // exitCode 0 makes ok() true for a detached start.
        result.exitCode = 0;
    } else {
        const QString reason = process.errorString();
        result.output = program + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("could not be started") : reason);
    }
    return result;
}

void start(const QString &program, const QStringList &arguments, int limitMs, AtLimit atLimit,
           std::function<void(const Result &)> ended)
{
    if (fake()) {
        const Result result = fake()(Call{program, arguments, false});
        // The call is queued on the application object, so `ended` runs after start returns, as it
        // does for a real program. This needs a QCoreApplication to exist.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [ended, result] { if (ended) ended(result); }, Qt::QueuedConnection);
        return;
    }
    // The object lives until the program ends: a destroyed QProcess would kill it.
    auto *process = new QProcess;
    ChildProgram::prepare(*process, bounds(atLimit));
    struct State
    {
        Said said;
        bool answered = false; // `ended` ran
        bool timedOut = false; // stopped at its limit
    };
    auto state = std::make_shared<State>();
    // FailedToStart, finished and the timer may each reach here. The flag lets only the first
    // through, so a LeaveRunning program that ends later causes no second call.
    const auto answer = [state, ended](const Result &result) {
        if (state->answered)
            return;
        state->answered = true;
        if (ended)
            ended(result);
    };
    QObject::connect(process, &QProcess::readyRead, process, [process, state] { state->said.append(process->readAll()); });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, program, answer](QProcess::ProcessError error) {
        // Other errors are left to the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        Result result;
        result.output = program + QStringLiteral(": ") + process->errorString();
        process->deleteLater();
        answer(result);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, state, answer](int exitCode, QProcess::ExitStatus status) {
                         Result result;
                         result.started = true;
                         result.timedOut = state->timedOut;
                         state->said.append(process->readAll());
                         result.output = state->said.text();
                         // A kill at the limit or a crash leaves exitCode at -1. The process's
                         // error text fills the output only when the program said nothing and was
                         // not stopped at the limit.
                         if (status == QProcess::NormalExit && !state->timedOut)
                             result.exitCode = exitCode;
                         else if (result.output.trimmed().isEmpty() && !state->timedOut)
                             result.output = program + QStringLiteral(": ") + process->errorString();
                         process->deleteLater();
                         answer(result);
                     });
    // The timer is a child of process, so it is destroyed with it and cannot fire after
    // deleteLater.
    QTimer::singleShot(limitMs, process, [process, state, atLimit, answer] {
        if (state->answered || process->state() == QProcess::NotRunning)
            return;
        if (atLimit == AtLimit::Stop) {
            // Its end follows as `finished`, told as a stop at the limit.
            state->timedOut = true;
            process->kill();
            return;
        }
        Result result;
        result.started = true;
        result.stillRunning = true;
        result.output = state->said.text();
        // The user's program: nothing more is read of it, nothing waits for it.
        ChildProgram::leave(process);
        answer(result);
    });
    // The handlers are connected before the start, so even an immediate start failure reaches
    // answer.
    process->start(program, arguments, QIODevice::ReadOnly);
}

} // namespace ProcessRunner
