#include "platform/processrunner.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

namespace ProcessRunner {

namespace {

Fake &fake()
{
    static Fake f;
    return f;
}

} // namespace

QString Result::message(const QString &program) const
{
    const QString text = output.trimmed();
    if (!text.isEmpty())
        return text;
    if (!started)
        return program + QStringLiteral(": could not be started");
    return program + QStringLiteral(": exit code ") + QString::number(exitCode);
}

void setFake(Fake f) { fake() = std::move(f); }

Result run(const QString &program, const QStringList &arguments, int waitMs)
{
    if (fake())
        return fake()(Call{program, arguments, false});
    Result result;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
    if (!process->waitForStarted(-1)) {
        result.output = program + QStringLiteral(": ") + process->errorString();
        return result;
    }
    result.started = true;
    if (!process->waitForFinished(waitMs < 0 ? -1 : waitMs) && process->state() != QProcess::NotRunning) {
        // It goes on by itself. The object lives until the program ends (a
        // destroyed QProcess would kill it) and keeps its pipe drained.
        result.stillRunning = true;
        result.output = QString::fromLocal8Bit(process->readAll());
        QProcess *running = process.release();
        QObject::connect(running, &QProcess::readyRead, running, [running] { running->readAll(); });
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return result;
    }
    result.output = QString::fromLocal8Bit(process->readAll());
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

void start(const QString &program, const QStringList &arguments, std::function<void(const Result &)> ended)
{
    if (fake()) {
        const Result result = fake()(Call{program, arguments, false});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [ended, result] { if (ended) ended(result); }, Qt::QueuedConnection);
        return;
    }
    // The object lives until the program ends: a destroyed QProcess would kill it.
    auto *process = new QProcess;
    auto output = std::make_shared<QByteArray>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyRead, process, [process, output] { output->append(process->readAll()); });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, program, ended](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Result result;
        result.output = program + QStringLiteral(": ") + process->errorString();
        process->deleteLater();
        if (ended)
            ended(result);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, output, ended](int exitCode, QProcess::ExitStatus status) {
                         Result result;
                         result.started = true;
                         output->append(process->readAll());
                         result.output = QString::fromLocal8Bit(*output);
                         if (status == QProcess::NormalExit)
                             result.exitCode = exitCode;
                         else if (result.output.trimmed().isEmpty())
                             result.output = program + QStringLiteral(": ") + process->errorString();
                         process->deleteLater();
                         if (ended)
                             ended(result);
                     });
    process->start(program, arguments, QIODevice::ReadOnly);
}

} // namespace ProcessRunner
