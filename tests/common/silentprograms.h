#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/processrunner.h"

// Programs that never answer, found first on PATH while this lives (the
// real runner: no fake). Each marks that it started, then waits far longer
// than any test; the runner's limits are cut to `limitMs`. Programs that
// answer at once can be added (answering()), to see whether they ran.
//   SilentPrograms silent({"lpstat", "lpoptions"});
//   ... the dialog's lists arrive with the server's silence told ...
class SilentPrograms
{
public:
    explicit SilentPrograms(const QStringList &names, int limitMs = 300) : m_path(qgetenv("PATH"))
    {
        for (const QString &name : names)
            write(name, "exec sleep 60\n");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        ProcessRunner::setFake({});
        ProcessRunner::setLimitCap(limitMs);
    }
    ~SilentPrograms()
    {
        qputenv("PATH", m_path);
        ProcessRunner::setLimitCap(0);
    }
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
