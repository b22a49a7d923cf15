#include "intake/pdftextprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace {

// What the program keeps of the pages without text stays below about 60 MB
// (12 KB a scanned page); each start costs about a tenth of a second.
constexpr int kFilesPerProcess = 5000;
constexpr int kFailuresToGiveUp = 2;
// How often a wait for the answer looks at the cancel.
constexpr int kWaitStepMs = 100;
constexpr int kStartMs = 30000;
constexpr int kEndMs = 3000;
// The program's scheduling priority, below the application's (0).
constexpr int kProgramNice = 5;

} // namespace

PdfTextProcess::PdfTextProcess(const QString &program, const std::atomic<bool> *cancel)
    : m_program(program), m_cancel(cancel)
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
    // window's thread must still get one at once when it wakes.
    m_process->setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, kProgramNice); });
    m_process->start(m_program, {});
    if (!m_process->waitForStarted(kStartMs)) {
        m_process.reset();
        return false;
    }
    m_files = 0;
    return true;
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
    m_outstanding = 0;
}

// Waits for the answer's line (bytes < 0) or for that many bytes of text.
bool PdfTextProcess::waitForAnswer(qint64 bytes)
{
    const auto arrived = [&] {
        return bytes < 0 ? m_process->canReadLine() : m_process->bytesAvailable() >= bytes;
    };
    while (!arrived()) {
        if (m_cancel && m_cancel->load())
            return false;
        if (!m_process->waitForReadyRead(kWaitStepMs) && m_process->state() == QProcess::NotRunning)
            return arrived();
    }
    return true;
}

bool PdfTextProcess::ask(const QByteArray &pdf)
{
    if (m_program.isEmpty() || m_failures >= kFailuresToGiveUp)
        return false;
    // The program starts again only once every answer was taken.
    if (m_process && m_files >= kFilesPerProcess) {
        if (m_outstanding > 0)
            return false;
        stop();
    }
    if (!m_process && !start()) {
        m_failures = kFailuresToGiveUp;
        return false;
    }
    ++m_files;
    ++m_outstanding;
    // Written while take() waits: the files asked together go in one write.
    m_process->write(QByteArray::number(pdf.size()) + '\n');
    m_process->write(pdf);
    return true;
}

std::optional<QString> PdfTextProcess::take()
{
    if (m_outstanding == 0 || !m_process)
        return std::nullopt;
    --m_outstanding;
    bool answered = waitForAnswer(-1);
    qint64 bytes = -1;
    if (answered) {
        bytes = m_process->readLine().trimmed().toLongLong(&answered);
        answered = answered && bytes >= 0 && waitForAnswer(bytes);
    }
    if (!answered) {
        // The answers still outstanding go with the program.
        stop();
        ++m_failures;
        return std::nullopt;
    }
    m_failures = 0;
    return QString::fromUtf8(m_process->read(bytes));
}

std::optional<QString> PdfTextProcess::text(const QByteArray &pdf)
{
    if (m_outstanding > 0 || !ask(pdf))
        return std::nullopt;
    return take();
}
