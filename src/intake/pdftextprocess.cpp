#include "intake/pdftextprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Files asked between two looks at the program's resident memory, and, where
// it cannot be read, files per program: what the program keeps of the pages
// without text then stays below about 60 MB (12 KB a scanned page).
constexpr int kFilesPerLook = 256;
constexpr int kFilesPerProcess = 5000;
// How often a wait for the answer looks at the cancel.
constexpr int kWaitStepMs = 50;
constexpr int kStartMs = 30000;
constexpr int kEndMs = 3000;
// The program's scheduling priority, below the application's (0).
constexpr int kProgramNice = 5;

} // namespace

PdfTextProcess::PdfTextProcess(const QString &program, const std::atomic<bool> *cancel, Limits limits)
    : m_program(program), m_cancel(cancel), m_limits(limits)
{
}

PdfTextProcess::~PdfTextProcess() { stop(); }

QString PdfTextProcess::program()
{
    const QString name = QStringLiteral("kartovex-pdftext");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // The tests and the benchmarks run from folders of their own.
    const QString built = QStringLiteral(KARTOVEX_PDFTEXT_BUILT);
    return QFileInfo(built).isExecutable() ? built : QString();
}

bool PdfTextProcess::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The rebuild keeps every processor busy with these programs: the
    // window's thread must still get one at once when it wakes. A file
    // that unpacks to gigabytes ends the program, not the machine's memory.
    boundTextProgram(*m_process, m_limits.memoryBytes, kProgramNice);
    m_process->start(m_program, {});
    if (!m_process->waitForStarted(kStartMs)) {
        m_process.reset();
        return false;
    }
    m_files = 0;
    m_restartDue = false;
    ++m_starts;
    return true;
}

// Whether the program should make way for a new one: its resident memory
// is over the bound, or, where that cannot be read, it read its share of
// files.
bool PdfTextProcess::outgrown()
{
    if (m_files == 0 || m_files % kFilesPerLook != 0)
        return false;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process->processId()));
    const QList<QByteArray> sizes = statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ') : QList<QByteArray>();
    bool read = false;
    const qint64 residentPages = sizes.size() > 1 ? sizes.at(1).toLongLong(&read) : 0;
    if (!read)
        return m_files >= kFilesPerProcess;
    return residentPages * qint64(::sysconf(_SC_PAGESIZE)) > m_limits.residentBytes;
}

void PdfTextProcess::stop()
{
    if (!m_process)
        return;
    // The end of its input ends the program; one that hangs is killed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(kEndMs)) {
        m_process->kill();
        m_process->waitForFinished(kEndMs);
    }
    m_process.reset();
}

void PdfTextProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(kEndMs);
    m_process.reset();
}

bool PdfTextProcess::send(const QByteArray &pdf)
{
    ++m_files;
    // Written while take() waits: the files asked together go in one write.
    m_process->write(QByteArray::number(pdf.size()) + '\n');
    m_process->write(pdf);
    return true;
}

// Waits for the answer's line (bytes < 0) or for that many bytes of text;
// the program may stay silent for the limit at most.
PdfTextProcess::Answer PdfTextProcess::waitForAnswer(qint64 bytes)
{
    const auto arrived = [&] {
        return bytes < 0 ? m_process->canReadLine() : m_process->bytesAvailable() >= bytes;
    };
    QElapsedTimer silent;
    silent.start();
    while (!arrived()) {
        if (cancelled())
            return Answer::Cancelled;
        if (silent.elapsed() >= m_limits.silenceMs)
            return Answer::Failed;
        const qint64 had = m_process->bytesAvailable();
        const int step = int(std::min<qint64>(kWaitStepMs, m_limits.silenceMs - silent.elapsed()));
        if (!m_process->waitForReadyRead(std::max(step, 1)) && m_process->state() == QProcess::NotRunning)
            return arrived() ? Answer::Text : Answer::Failed;
        if (m_process->bytesAvailable() > had)
            silent.restart();
    }
    return Answer::Text;
}

PdfTextProcess::Answer PdfTextProcess::answer(QString &text)
{
    Answer got = waitForAnswer(-1);
    if (got != Answer::Text)
        return got;
    bool counted = false;
    const qint64 bytes = m_process->readLine().trimmed().toLongLong(&counted);
    if (!counted || bytes < 0)
        return Answer::Failed;
    got = waitForAnswer(bytes);
    if (got == Answer::Text)
        text = QString::fromUtf8(m_process->read(bytes));
    return got;
}

bool PdfTextProcess::ask(const QByteArray &pdf)
{
    if (m_program.isEmpty() || m_broken)
        return false;
    // The program starts again only once every answer was taken.
    if (m_process && (m_restartDue || outgrown())) {
        if (!m_asked.empty()) {
            m_restartDue = true;
            return false;
        }
        m_restartDue = false;
        stop();
    }
    if (!m_process && (!m_asked.empty() || !start())) {
        m_broken = m_asked.empty();
        return false;
    }
    m_asked.push_back(pdf);
    return send(pdf);
}

// A file whose answer did not come, asked alone of a new program; the
// files asked after it go to that program too.
std::optional<QString> PdfTextProcess::askedAgain(const QByteArray &pdf)
{
    std::deque<QByteArray> rest;
    rest.swap(m_asked);
    kill();
    const auto resend = [&] {
        if (m_process)
            for (const QByteArray &next : rest)
                send(next);
        m_asked.swap(rest);
    };
    QString text;
    Answer got = Answer::Failed;
    if (start()) {
        send(pdf);
        got = answer(text);
    }
    if (got == Answer::Text) {
        resend();
        return text;
    }
    // A program that ended of itself (its input cut, an exit code) is not
    // there; one killed by a signal (out of memory) or stalled may have
    // met a file over its bounds.
    const bool endedItself = m_process && m_process->state() == QProcess::NotRunning
                             && m_process->exitStatus() == QProcess::NormalExit;
    kill();
    if (got == Answer::Cancelled || cancelled()) {
        m_asked.swap(rest);
        return std::nullopt;
    }
    // The program still answers an empty file: this file is over its bounds.
    QString none;
    if (!endedItself && start() && send(QByteArray()) && answer(none) == Answer::Text) {
        ++m_skipped;
        resend();
        return QString();
    }
    kill();
    m_broken = true;
    m_asked.swap(rest);
    return std::nullopt;
}

std::optional<QString> PdfTextProcess::take()
{
    if (m_asked.empty())
        return std::nullopt;
    const QByteArray pdf = m_asked.front();
    m_asked.pop_front();
    if (!m_process || m_broken)
        return std::nullopt;
    QString text;
    switch (answer(text)) {
    case Answer::Text:
        return text;
    case Answer::Cancelled:
        // The answers outstanding go with the program.
        kill();
        m_asked.clear();
        return std::nullopt;
    case Answer::Failed:
        break;
    }
    return askedAgain(pdf);
}

std::optional<QString> PdfTextProcess::text(const QByteArray &pdf)
{
    if (!m_asked.empty() || !ask(pdf))
        return std::nullopt;
    return take();
}

void boundTextProgram(QProcess &process, qint64 memoryBytes, int nice)
{
    const rlim_t memory = rlim_t(memoryBytes);
    process.setChildProcessModifier([memory, nice] {
        if (nice != 0)
            ::setpriority(PRIO_PROCESS, 0, nice);
#ifndef __SANITIZE_ADDRESS__
        // A sanitized build reserves terabytes of address space for its
        // shadow memory at start: under a cap its programs could not start.
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
#else
        (void)memory;
#endif
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
}
