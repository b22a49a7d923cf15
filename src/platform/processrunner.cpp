#include "platform/processrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace ProcessRunner {

namespace {

// How often run() looks at its cancel flag and its clock.
constexpr int kStepMs = 50;
// How long a stopped program gets to be gone.
constexpr int kStopWaitMs = 2000;

Fake &fake()
{
    static Fake f;
    return f;
}

std::atomic<int> g_limitCap{0};

void prepare(QProcess &process)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(kStopWaitMs);
}

} // namespace

QString Result::message(const QString &program) const
{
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

void setLimitCap(int ms) { g_limitCap.store(ms > 0 ? ms : 0); }

int effectiveLimit(int limitMs)
{
    const int cap = g_limitCap.load();
    return cap > 0 && limitMs > cap ? cap : limitMs;
}

Result run(const QString &program, const QStringList &arguments, int limitMs, AtLimit atLimit,
           const std::atomic<bool> *cancel)
{
    if (fake())
        return fake()(Call{program, arguments, false});
    const int limit = effectiveLimit(limitMs);
    Result result;
    auto process = std::make_unique<QProcess>();
    prepare(*process);
    QElapsedTimer clock;
    clock.start();
    process->start(program, arguments, QIODevice::ReadOnly);
    if (!process->waitForStarted(std::max(limit, kStepMs))) {
        result.output = program + QStringLiteral(": ") + process->errorString();
        if (process->state() != QProcess::NotRunning)
            stop(*process);
        return result;
    }
    result.started = true;
    QByteArray output;
    while (!process->waitForFinished(kStepMs) && process->state() != QProcess::NotRunning) {
        output += process->readAll();
        if (cancel && cancel->load()) {
            result.cancelled = true;
            stop(*process);
            return result;
        }
        if (clock.elapsed() < limit)
            continue;
        if (atLimit == AtLimit::Stop) {
            result.timedOut = true;
            stop(*process);
            result.output = QString::fromLocal8Bit(output + process->readAll());
            return result;
        }
        // It goes on by itself. The object lives until the program ends (a
        // destroyed QProcess would kill it) and keeps its pipe drained; it
        // belongs to no thread's loop but the application's.
        result.stillRunning = true;
        result.output = QString::fromLocal8Bit(output + process->readAll());
        QProcess *running = process.release();
        running->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(running, &QProcess::readyRead, running, [running] { running->readAll(); });
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return result;
    }
    result.output = QString::fromLocal8Bit(output + process->readAll());
    if (process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    else if (result.output.trimmed().isEmpty())
        result.output = program + QStringLiteral(": ") + process->errorString();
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
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached()) {
        result.started = true;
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [ended, result] { if (ended) ended(result); }, Qt::QueuedConnection);
        return;
    }
    // The object lives until the program ends: a destroyed QProcess would kill it.
    auto *process = new QProcess;
    prepare(*process);
    struct State
    {
        QByteArray output;
        bool answered = false; // `ended` ran
        bool timedOut = false; // stopped at its limit
    };
    auto state = std::make_shared<State>();
    const auto answer = [state, ended](const Result &result) {
        if (state->answered)
            return;
        state->answered = true;
        if (ended)
            ended(result);
    };
    QObject::connect(process, &QProcess::readyRead, process, [process, state] { state->output.append(process->readAll()); });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, program, answer](QProcess::ProcessError error) {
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
                         state->output.append(process->readAll());
                         result.output = QString::fromLocal8Bit(state->output);
                         if (status == QProcess::NormalExit && !state->timedOut)
                             result.exitCode = exitCode;
                         else if (result.output.trimmed().isEmpty() && !state->timedOut)
                             result.output = program + QStringLiteral(": ") + process->errorString();
                         process->deleteLater();
                         answer(result);
                     });
    QTimer::singleShot(effectiveLimit(limitMs), process, [process, state, atLimit, answer] {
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
        result.output = QString::fromLocal8Bit(state->output);
        answer(result);
    });
    process->start(program, arguments, QIODevice::ReadOnly);
}

} // namespace ProcessRunner
