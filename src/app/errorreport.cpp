/*
 * Builds and offers the e-mail report of an error no other code caught. installTerminateHandler
 * stores a callback and installs onTerminate as the terminate handler. onTerminate collects the
 * exception's type and stack through currentError, hands them to the callback, then aborts. offer
 * gathers the Facts, builds a mailto link from subject and body, asks the question and opens the
 * link on Yes. setScript replaces the message box and the link opening with test functions; these
 * are kept in file-level state, as is the report callback.
 */
#include "app/errorreport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSysInfo>
#include <QThread>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

#include "app/forms.h"
#include "platform/desktop.h"

namespace ErrorReport {

namespace {

// Empty until setScript or installTerminateHandler sets them; an empty g_ask or g_open falls back
// to the real box or opener.
std::function<bool(const QString &)> g_ask;
std::function<void(const QUrl &)> g_open;
std::function<void(const UnhandledError &)> g_report;

QString demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd text, released here by free. When the status is not 0, the
    // raw mangled name is reported instead.
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && text ? QString::fromLocal8Bit(text.get()) : QString::fromLocal8Bit(name);
}

QStringList callStack()
{
    // At most 64 frames are kept; deeper callers are left out.
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    QStringList stack;
    // backtrace_symbols returns one malloc'd block holding the array and its texts, so one free
    // releases all of them. When it returns null, the stack is empty.
    std::unique_ptr<char *, void (*)(void *)> symbols(::backtrace_symbols(frames, count), std::free);
    if (!symbols)
        return stack;
    for (int i = 0; i < count; ++i)
        stack << QString::fromLocal8Bit(symbols.get()[i]);
    return stack;
}

[[noreturn]] void onTerminate()
{
    // The static flag lets only the first call report. A second terminate, for example from inside
    // the report callback, goes straight to abort.
    static bool reporting = false;
    // Only the main thread may show the question; a second failure while
    // reporting ends at once.
    if (!reporting && std::current_exception() && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The flag is set before the callback runs, so a failure inside the callback cannot report
        // again.
        reporting = true;
        if (g_report)
            g_report(currentError());
    }
    // The process ends whether or not the report ran; a terminate handler must not return.
    std::abort();
}

} // namespace

QString subject()
{
    return QStringLiteral("Brovik Kartovex Debug report");
}

QString question()
{
    return QStringLiteral("An error occurred during the last operation!\n\n"
                          "Do you want to send the report to Brovik support?");
}

QString cleanStack(const QStringList &stack, const QStringList &hiddenNames)
{
    // With hidden name "/x/app", the entry "/x/app 0x1f" becomes "App 0x1f".
    QString text = stack.join(QLatin1Char('\n'));
    for (const QString &name : hiddenNames) {
        // An empty name is skipped, since replacing it would insert "App" at every position.
        if (!name.isEmpty())
            text.replace(name, QStringLiteral("App"));
    }
    // The "%" replacement runs after the names, so a name that holds "%" is still matched.
    text.replace(QLatin1Char('%'), QLatin1Char(' '));
    return text;
}

QString body(const Facts &f)
{
    QString text = QStringLiteral("Please comment on this error and tell us what you did as operations "
                                  "before the error occurs.");
    text += QStringLiteral("\n\n\n\n\n");
    // The rule under the request is a line of 53 underscores.
    text += QString(53, QLatin1Char('_'));
    text += QLatin1Char('\n');
    text += QStringLiteral("Auto report from ") + f.executable + QStringLiteral(" Version") + f.fullVersion
            + QStringLiteral(" :");
    text += QStringLiteral("\n\n");
    text += QStringLiteral("Kartovex up time: ") + QString::number(f.upSeconds) + QStringLiteral(" sec.");
    text += QLatin1Char('\n');
    text += QStringLiteral("System version: ") + f.systemVersion;
    text += QLatin1Char('\n');
    text += QStringLiteral("System up time: ") + f.systemUptime;
    text += QStringLiteral("\n\n");
    text += f.typeName;
    text += QLatin1Char('\n');
    if (!f.stack.isEmpty()) {
        text += f.stack;
        text += QLatin1Char('\n');
    }
    return text;
}

QUrl mailto(const QString &address, const QString &subjectText, const QString &bodyText)
{
    auto encoded = [](QString text) {
        // CRLF is first reduced to LF so it does not become CR CR LF: "a\r\nb\nc" gives
        // "a\r\nb\r\nc".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return QUrl::toPercentEncoding(text);
    };
    // Only "@" stays unencoded in the address.
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
                            + encoded(subjectText) + "&body=" + encoded(bodyText);
    // In strict mode, a link whose encoding Qt rejects gives an invalid QUrl.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QString systemUptime(const QString &procUptimeFile)
{
    QFile file(procUptimeFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first field of /proc/uptime is the seconds since boot.
    const QString first = QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const double seconds = first.toDouble(&ok);
    // The seconds are truncated toward zero: "12345.67" gives "12345 sec.".
    return ok ? QString::number(static_cast<qint64>(seconds)) + QStringLiteral(" sec.") : QString();
}

UnhandledError currentError()
{
    UnhandledError error;
    // When no exception is in flight the type is null and the name is "unknown".
    const std::type_info *type = abi::__cxa_current_exception_type();
    error.typeName = type ? demangled(type->name()) : QStringLiteral("unknown");
    // The stack is taken here, so it also holds the frames of the reporting code itself.
    error.stack = callStack();
    return error;
}

void installTerminateHandler(std::function<void(const UnhandledError &)> report)
{
    g_report = std::move(report);
    // g_report is set first, so the callback is in place before onTerminate can run. set_terminate
    // replaces any handler installed before.
    std::set_terminate(onTerminate);
}

void setScript(std::function<bool(const QString &)> ask, std::function<void(const QUrl &)> open)
{
    g_ask = std::move(ask);
    g_open = std::move(open);
}

bool askToSend()
{
    // With a scripted answer, no message box appears.
    if (g_ask)
        return g_ask(question());
    // The box has no title, and Yes is the default button, so Enter sends.
    QMessageBox box(QMessageBox::Critical, QString(), question(), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void openLink(const QUrl &link)
{
    if (g_open) {
        g_open(link);
        return;
    }
    Desktop::openAddress(link);
}

bool offer(const UnhandledError *error, const QString &fullVersion, double startTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A null error offers nothing and returns true; every offered report returns false, whatever
    // the answer.
    if (!error)
        return true;
    // The milliseconds give now a fraction of a second. With a start of 100.5 and a now of 160.2,
    // upSeconds is truncated to 59.
    const double nowSeconds = static_cast<double>(Forms::secondsSince1904(now)) + now.time().msec() / 1000.0;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    ErrorReport::Facts facts;
    facts.executable = executable;
    facts.fullVersion = fullVersion;
    facts.upSeconds = static_cast<qint64>(nowSeconds - startTime);
    facts.systemVersion = QSysInfo::prettyProductName();
    facts.systemUptime = ErrorReport::systemUptime();
    facts.typeName = error->typeName;
    // The executable's full path is replaced by "App" in the stack.
    facts.stack = ErrorReport::cleanStack(error->stack, {QCoreApplication::applicationFilePath()});

    const QUrl link = ErrorReport::mailto(QStringLiteral(KARTOVEX_SUPPORT_EMAIL), ErrorReport::subject(),
                                          ErrorReport::body(facts));
    // The link is built before the question; answering No leaves it unused.
    if (ErrorReport::askToSend())
        ErrorReport::openLink(link);
    return false;
}

} // namespace ErrorReport
