#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "platform/result.h"

// The desktop's handling of documents, folders, addresses and new e-mail
// messages: xdg-open and xdg-email, run through ProcessRunner without
// waiting for them. Their answer comes back later, on the thread that
// asked: when no application could take the request (the program is
// missing, or it ended with a failure, as xdg-open does for a type no
// application handles), the request's `failed` runs, or the failure report
// when the caller gave none. A program still running after a while has
// taken the request and is left to run.
namespace Desktop {

// A request no application took, as an error: its code tells which kind
// of request, its text the path or the address opened ("" for a message).
enum FailureCode { OpenFailed = 1, MailFailed = 2 };
using Report = std::function<void(const Error &failure)>;
// Where failures go that their caller left to it (the main window shows
// them); without a report they are dropped.
void setFailureReport(Report report);
// Hands a failure to the report: a caller's own answer to it fell through.
void report(const Error &failure);

// A local file in its default application; false at once, with nothing
// run, when the path names no file.
bool openFile(const QString &path, std::function<void()> failed = {});
// A local folder in the file manager; false at once when it names no folder.
bool openFolder(const QString &path);
// A web or e-mail address.
void openAddress(const QUrl &address);
// A new message in the mail program: xdg-email with these arguments
// (--subject, --body, --attach, ...).
void composeMail(const QStringList &arguments);

} // namespace Desktop
