#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/processrunner.h"

// Programs that never answer, found first on PATH while this lives (the
// real runner: no fake). Each marks that it started, then waits far longer
// than any test: only a stop, or a limit the caller gives short, ends it.
// Programs that answer at once can be added (answering()), to see whether
// they ran.
//   SilentPrograms silent({"zip"});
//   ... a cancel during the zip stops it, nothing is mailed ...
class SilentPrograms
{
public:
    explicit SilentPrograms(const QStringList &names) : m_path(qgetenv("PATH"))
    {
        for (const QString &name : names)
            write(name, "exec sleep 60\n");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        ProcessRunner::setFake({});
    }
    ~SilentPrograms() { qputenv("PATH", m_path); }
    SilentPrograms(const SilentPrograms &) = delete;
    SilentPrograms &operator=(const SilentPrograms &) = delete;

    // A program that ends at once with status 0, after the shell lines `script`.
    void answering(const QString &name, const QByteArray &script = {}) { write(name, script + "\nexit 0\n"); }
    // Whether `name` was started.
    bool started(const QString &name) const { return QFile::exists(mark(name)); }

private:
    QString mark(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".started")); }
    void write(const QString &name, const QByteArray &rest)
    {
        QFile script(m_dir.filePath(name));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n: > '" + QFile::encodeName(mark(name)) + "'\n" + rest);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

// What the runner answers for a program it stopped at the end of its limit
// (the runner's own tests see one stopped for real), for the callers whose
// limits are tens of seconds long.
inline ProcessRunner::Result stoppedAtItsLimit()
{
    ProcessRunner::Result stopped;
    stopped.started = true;
    stopped.timedOut = true;
    return stopped;
}
