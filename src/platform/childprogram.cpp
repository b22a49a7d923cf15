#include "platform/childprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ChildProgram {

namespace {

// How often a wait looks at the cancel.
constexpr int kWaitStepMs = 50;
constexpr int kEndMs = 3000;

QString &givenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString find(const QString &name)
{
    for (const QString &folder : {QCoreApplication::applicationDirPath(), givenFolder()}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

void setFolder(const QString &folder) { givenFolder() = folder; }

void prepare(QProcess &process, const Bounds &bounds)
{
    if (bounds.kind == Kind::Users) {
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return;
    }
    if (bounds.kind == Kind::Words) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // A child's error output is outside input too: a flood of it would
        // fill the program's log or its memory.
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    const pid_t parent = ::getpid();
    const rlim_t space = rlim_t(bounds.addressSpace);
    const int nice = bounds.nice;
    process.setChildProcessModifier([parent, space, nice] {
        // Only async-signal-safe calls between the fork and the program.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent ended between the fork and the line above: nothing
        // would end this child any more.
        if (::getppid() != parent)
            ::_exit(127);
        if (nice != 0)
            ::setpriority(PRIO_PROCESS, 0, nice);
#ifndef __SANITIZE_ADDRESS__
        // A sanitized build reserves terabytes of address space for its
        // shadow memory at start: under a cap its programs could not start.
        if (space > 0) {
            const rlimit limit{space, space};
            ::setrlimit(RLIMIT_AS, &limit);
        }
#else
        (void)space;
#endif
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
}

qint64 residentBytes(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> sizes = statm.read(256).split(' ');
    bool read = false;
    const qint64 pages = sizes.size() > 1 ? sizes.at(1).toLongLong(&read) : 0;
    return read ? pages * qint64(::sysconf(_SC_PAGESIZE)) : -1;
}

void release(QProcess *process)
{
    if (!process)
        return;
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void leave(QProcess *process)
{
    if (!process)
        return;
    process->disconnect();
    process->setParent(nullptr);
    // What it still writes to a pipe of ours is dropped, never held.
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeReadChannel(QProcess::StandardError);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A job's thread has no event loop to see its end.
    if (QCoreApplication *app = QCoreApplication::instance(); app && process->thread() != app->thread())
        process->moveToThread(app->thread());
}

bool writeAnswer(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

void Reply::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    compact();
    m_bytes += bytes;
}

void Reply::clear()
{
    m_bytes.clear();
    m_at = 0;
    m_scanned = 0;
}

// What was taken goes once it is most of what is held, so a run of small
// lines costs no more than one copy of what arrived.
void Reply::compact()
{
    if (m_at == 0 || m_at < m_bytes.size() / 2)
        return;
    m_bytes.remove(0, m_at);
    m_scanned = std::max<qsizetype>(0, m_scanned - m_at);
    m_at = 0;
}

Reply::Step Reply::line(QByteArray &line, qsizetype maxBytes)
{
    const qsizetype from = std::max(m_at, m_scanned);
    const qsizetype until = std::min(m_bytes.size(), m_at + maxBytes + 1);
    const qsizetype end = from < until ? m_bytes.indexOf('\n', from) : -1;
    if (end < 0 || end >= until) {
        m_scanned = until;
        return held() > maxBytes ? Step::Broken : Step::More;
    }
    line = m_bytes.mid(m_at, end - m_at);
    m_at = end + 1;
    m_scanned = m_at;
    return Step::Done;
}

Reply::Step Reply::bytes(QByteArray &bytes, qint64 count)
{
    if (count < 0)
        return Step::Broken;
    if (held() < count)
        return Step::More;
    bytes = m_bytes.mid(m_at, qsizetype(count));
    skip(count);
    return Step::Done;
}

const char *Reply::peek(qint64 count) const
{
    return count >= 0 && held() >= count ? m_bytes.constData() + m_at : nullptr;
}

void Reply::skip(qint64 count)
{
    m_at += qsizetype(std::clamp<qint64>(count, 0, held()));
    m_scanned = std::max(m_scanned, m_at);
}

Run::Run(const std::atomic<bool> *cancel) : m_cancel(cancel) {}

Run::~Run() { kill(); }

bool Run::start(const QString &program, const QStringList &arguments, const Bounds &bounds, int startMs)
{
    kill();
    m_endedItself = false;
    m_failure.clear();
    m_kind = bounds.kind;
    if (program.isEmpty())
        return false;
    m_process = std::make_unique<QProcess>();
    prepare(*m_process, bounds);
    m_process->start(program, arguments);
    if (m_process->waitForStarted(std::max(startMs, kWaitStepMs)))
        return true;
    m_failure = m_process->errorString();
    kill();
    return false;
}

bool Run::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

qint64 Run::processId() const { return m_process ? m_process->processId() : 0; }

void Run::write(const QByteArray &bytes)
{
    if (running())
        m_process->write(bytes);
}

qint64 Run::held() const { return m_process ? m_process->bytesAvailable() : 0; }

Run::Got Run::waitFor(qint64 bytes, qsizetype maxLine, const QDeadlineTimer &deadline)
{
    if (!m_process)
        return Got::Ended;
    // A line: an end of line within the cap, looked for in the first
    // maxLine + 1 bytes only, whatever else arrived.
    const auto arrived = [&]() -> int {
        if (bytes >= 0)
            return m_process->bytesAvailable() >= bytes ? 1 : 0;
        if (m_process->peek(maxLine + 1).contains('\n'))
            return 1;
        return m_process->bytesAvailable() > maxLine ? -1 : 0;
    };
    for (;;) {
        const int got = arrived();
        if (got > 0)
            return Got::Ready;
        if (got < 0)
            return Got::Broken;
        if (m_cancel && m_cancel->load()) {
            kill();
            return Got::Cancelled;
        }
        if (deadline.hasExpired())
            return Got::Late;
        if (m_process->state() == QProcess::NotRunning) {
            m_endedItself = m_process->exitStatus() == QProcess::NormalExit;
            return Got::Ended;
        }
        const int step = int(std::clamp<qint64>(deadline.remainingTime(), 1, kWaitStepMs));
        if (!m_process->waitForReadyRead(step) && m_process->state() == QProcess::NotRunning) {
            // What it wrote before its end still counts.
            if (arrived() > 0)
                return Got::Ready;
            m_endedItself = m_process->exitStatus() == QProcess::NormalExit;
            return Got::Ended;
        }
    }
}

Run::Got Run::line(QByteArray &line, qsizetype maxBytes, const QDeadlineTimer &deadline)
{
    const Got got = waitFor(-1, maxBytes, deadline);
    if (got != Got::Ready)
        return got;
    const qsizetype end = m_process->peek(maxBytes + 1).indexOf('\n');
    line = m_process->read(end + 1);
    line.chop(1);
    return Got::Ready;
}

Run::Got Run::bytes(QByteArray &bytes, qint64 count, const QDeadlineTimer &deadline)
{
    if (count < 0)
        return Got::Broken;
    const Got got = waitFor(count, 0, deadline);
    if (got == Got::Ready)
        bytes = m_process->read(count);
    return got;
}

Run::Got Run::rest(const std::function<bool(const QByteArray &bytes)> &arrived, const QDeadlineTimer &deadline)
{
    if (!m_process)
        return Got::Ended;
    for (;;) {
        if (m_process->bytesAvailable() > 0 && !arrived(m_process->readAll())) {
            kill();
            return Got::Broken;
        }
        if (m_process->state() == QProcess::NotRunning) {
            m_endedItself = m_process->exitStatus() == QProcess::NormalExit;
            return Got::Ended;
        }
        if (m_cancel && m_cancel->load()) {
            kill();
            return Got::Cancelled;
        }
        if (deadline.hasExpired())
            return Got::Late;
        const int step = int(std::clamp<qint64>(deadline.remainingTime(), 1, kWaitStepMs));
        // A wait for output reads one arrival at most, so what is handed on
        // stays small; the user's program writes nothing of ours to read.
        if (m_kind == Kind::Users)
            m_process->waitForFinished(step);
        else
            m_process->waitForReadyRead(step);
    }
}

int Run::exitCode() const { return m_process ? m_process->exitCode() : -1; }

bool Run::endedItself() const { return m_endedItself; }

void Run::end(int graceMs)
{
    if (!m_process)
        return;
    // What it still writes is read and dropped, never held: a child that
    // floods its output while it is given time to end costs no memory.
    m_process->closeReadChannel(QProcess::StandardOutput);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(std::max(graceMs, 1)))
        m_process->kill();
    m_process->waitForFinished(kEndMs);
    m_process.reset();
}

Run::Got Run::endQuiet(const QDeadlineTimer &deadline)
{
    if (!m_process)
        return Got::Ended;
    if (held() > 0) {
        kill();
        return Got::Broken;
    }
    m_process->closeWriteChannel();
    const Got got = rest([](const QByteArray &) { return false; }, deadline);
    if (got == Got::Late)
        kill();
    return got;
}

void Run::leave() { ChildProgram::leave(m_process.release()); }

void Run::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeReadChannel(QProcess::StandardOutput);
        m_process->kill();
        m_process->waitForFinished(kEndMs);
    }
    m_process.reset();
}

} // namespace ChildProgram
