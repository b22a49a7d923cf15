#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>

// The e-mail report offered after an error that no other code caught.
namespace ErrorReport {

// "Brovik Kartovex Debug report"
QString subject();

// The question of the standard message box before anything is sent.
QString question();

// The stack as it goes into the report: entries joined by line breaks, each
// of the `hiddenNames` (the executable's path) replaced by "App", then every
// "%" by a blank.
QString cleanStack(const QStringList &stack, const QStringList &hiddenNames);

// The body: the request for a comment, the rule, the program's name and
// version, its up-time, the system's version and up-time, the error's type
// and, when there is one, the cleaned stack. Lines end with "\n".
struct Facts
{
    QString executable;
    QString fullVersion;
    qint64 upSeconds = 0;
    QString systemVersion;
    QString systemUptime;
    QString typeName;
    QString stack;      // already cleaned; empty when there is none
};
QString body(const Facts &facts);

// A mailto link (RFC 6068): subject and body percent-encoded, line breaks
// sent as CRLF. An empty address leaves the recipient to the user.
QUrl mailto(const QString &address, const QString &subject, const QString &body);

// The system's up-time from /proc/uptime, as "<seconds> sec."; empty when
// it cannot be read.
QString systemUptime(const QString &procUptimeFile = QStringLiteral("/proc/uptime"));

// An error that no other code caught (App::UnhandledError).
struct UnhandledError
{
    QString typeName;
    QStringList stack;
};

// The exception being handled (call inside a catch block or a terminate
// handler): its demangled type name and the current call stack.
UnhandledError currentError();

// Calls `report` (App::Event_UnhandledException) for an exception that
// reaches std::terminate, then lets the program end.
void installTerminateHandler(std::function<void(const UnhandledError &error)> report);

// Offers the e-mail report of an error, with the program's full version and
// its start (seconds since 1904): App::Event_UnhandledException.
bool offer(const UnhandledError *error, const QString &fullVersion, double startTime);

// Tests answer the question and see the link instead of a screen and a mail
// client: `ask` returns true for Yes; `open` receives the link.
void setScript(std::function<bool(const QString &question)> ask,
               std::function<void(const QUrl &link)> open);

// Used by offer().
bool askToSend();
void openLink(const QUrl &link);

} // namespace ErrorReport
