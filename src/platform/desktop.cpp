/*
 * Runs xdg-open or xdg-email through ProcessRunner with kAnswerMs as the limit and LeaveRunning at
 * it, and sends a failed result to the caller's callback or else to the single report function
 * kept here. Each open request checks its path or address first and runs nothing when the check
 * fails.
 */
#include "platform/desktop.h"

#include <QFileInfo>

#include "platform/processrunner.h"

namespace Desktop {

namespace {

Report &failureReport()
{
    static Report r;
    return r;
}

// How long the desktop's program may take to refuse a request: one still
// running then has handed it to an application (or is that application).
constexpr int kAnswerMs = 15000;

void run(const QString &program, const QStringList &arguments, const Error &failure, std::function<void()> failed)
{
    // A result that is ok ends here; otherwise a caller's `failed` takes the place of the report,
    // so a failure goes to one of the two, not both.
    ProcessRunner::start(program, arguments, kAnswerMs, ProcessRunner::AtLimit::LeaveRunning,
                         [failure, failed](const ProcessRunner::Result &result) {
        if (result.ok())
            return;
        if (failed)
            failed();
        else
            report(failure);
    });
}

} // namespace

void setFailureReport(Report r) { failureReport() = std::move(r); }

void report(const Error &failure)
{
    if (failureReport())
        failureReport()(failure);
}

bool openFile(const QString &path, std::function<void()> failed)
{
    const QFileInfo file(path);
    // An empty path, a missing one or a folder returns false with nothing run; the absolute path
    // is passed on.
    if (path.isEmpty() || !file.isFile())
        return false;
    run(QStringLiteral("xdg-open"), {file.absoluteFilePath()}, Error{path, OpenFailed}, std::move(failed));
    return true;
}

bool openFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir())
        return false;
    run(QStringLiteral("xdg-open"), {folder.absoluteFilePath()}, Error{path, OpenFailed}, {});
    return true;
}

void openAddress(const QUrl &address)
{
    // The program gets the fully encoded form as its argument, while the error carries
    // toString()'s default form for showing.
    if (address.isValid() && !address.isEmpty())
        run(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)}, Error{address.toString(), OpenFailed}, {});
}

void composeMail(const QStringList &arguments) { run(QStringLiteral("xdg-email"), arguments, Error{QString(), MailFailed}, {}); }

} // namespace Desktop
