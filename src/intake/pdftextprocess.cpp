#include "intake/pdftextprocess.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

#include "platform/childprogram.h"

namespace {

// Files asked between two looks at the program's resident memory, and, where
// it cannot be read, files per program: what the program keeps of the pages
// without text then stays below about 60 MB (12 KB a scanned page).
constexpr int kFilesPerLook = 256;
constexpr int kFilesPerProcess = 5000;
constexpr int kEndMs = 3000;
// The program's scheduling priority, below the application's (0).
constexpr int kProgramNice = 5;

} // namespace

namespace PdfTextAnswer {

qint64 count(const QByteArray &word, qint64 cap)
{
    // Nineteen digits already pass any cap; looked at before any sum, so
    // no count overflows.
    if (word.isEmpty() || word.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= cap ? value : -1;
}

QByteArray cut(QByteArray utf8, qint64 cap)
{
    if (utf8.size() <= cap)
        return utf8;
    qsizetype end = qsizetype(std::max<qint64>(cap, 0));
    // Back to the first byte of a character.
    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return utf8;
}

std::optional<Header> header(const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    const qint64 bytes = count(words.at(0), kTextBytes);
    if (bytes < 0 || words.size() > 2 || (words.size() == 2 && words.at(1) != "unread"))
        return std::nullopt;
    return Header{bytes, words.size() == 2};
}

QByteArray headerLine(const Header &header)
{
    return QByteArray::number(header.bytes) + (header.unread ? " unread\n" : "\n");
}

} // namespace PdfTextAnswer

int PdfTextLimits::deadlineMs(qint64 bytes) const
{
    const qint64 scaled = smallFileMs + std::max<qint64>(bytes, 0) / std::max<qint64>(bytesPerSecond, 1) * 1000;
    return int(std::min<qint64>(scaled, fileMs));
}

PdfTextProcess::PdfTextProcess(const QString &program, const std::atomic<bool> *cancel, Limits limits)
    : m_program(program), m_cancel(cancel), m_limits(limits), m_run(std::make_unique<ChildProgram::Run>(cancel))
{
    m_clock.start();
    m_broken = m_program.isEmpty();
}

PdfTextProcess::~PdfTextProcess() { stop(); }

QString PdfTextProcess::program() { return ChildProgram::find(QStringLiteral("kartovex-pdftext")); }

bool PdfTextProcess::start()
{
    // The rebuild keeps every processor busy with these programs: the
    // window's thread must still get one at once when it wakes. A file
    // that unpacks to gigabytes ends the program, not the machine's memory.
    ChildProgram::Bounds bounds;
    bounds.addressSpace = m_limits.memoryBytes;
    bounds.nice = kProgramNice;
    m_files = 0;
    m_answered = 0;
    m_restartDue = false;
    if (!m_run->start(m_program, {}, bounds))
        return false;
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
    const qint64 resident = ChildProgram::residentBytes(m_run->processId());
    if (resident < 0)
        return m_files >= kFilesPerProcess;
    return resident > m_limits.residentBytes;
}

// The end of its input ends the program; one that hangs is killed.
void PdfTextProcess::stop() { m_run->end(kEndMs); }

void PdfTextProcess::kill() { m_run->kill(); }

void PdfTextProcess::fail()
{
    kill();
    m_broken = true;
    m_asked.clear();
}

void PdfTextProcess::send(Asked &asked)
{
    ++m_files;
    asked.sentMs = m_clock.elapsed();
    // Written while take() waits: the files asked together go in one write.
    m_run->write(QByteArray::number(asked.pdf.size()) + '\n');
    m_run->write(asked.pdf);
}

// A new program that answers an empty file works: a file that ended the one
// before, which had answered nothing yet, was over its bounds. Its start
// is then behind it, and the files after get their own deadlines.
bool PdfTextProcess::answersEmptyFile()
{
    if (!start())
        return false;
    Asked empty;
    send(empty);
    const QDeadlineTimer deadline(m_limits.fileMs);
    QByteArray line;
    QByteArray text;
    if (m_run->line(line, PdfTextAnswer::kLineBytes, deadline) != ChildProgram::Run::Got::Ready)
        return false;
    const std::optional<PdfTextAnswer::Header> header = PdfTextAnswer::header(line);
    if (!header || m_run->bytes(text, header->bytes, deadline) != ChildProgram::Run::Got::Ready)
        return false;
    m_answered = 1;
    return true;
}

bool PdfTextProcess::ask(const QByteArray &pdf)
{
    if (m_broken)
        return false;
    if (m_run->running() && m_asked.empty() && m_run->held() > 0) {
        // Bytes nobody asked for: out of its protocol.
        fail();
        return false;
    }
    // The program starts again only once every answer was taken.
    if (m_run->running() && (m_restartDue || outgrown())) {
        if (!m_asked.empty()) {
            m_restartDue = true;
            return false;
        }
        stop();
    }
    if (!m_run->running()) {
        if (!m_asked.empty())
            return false;
        if (!start()) {
            fail();
            return false;
        }
    }
    m_asked.push_back({pdf, 0});
    send(m_asked.back());
    return true;
}

std::optional<QString> PdfTextProcess::take()
{
    using Got = ChildProgram::Run::Got;
    if (m_asked.empty())
        return std::nullopt;
    if (m_broken) {
        fail();
        return std::nullopt;
    }
    // The program could start this file once the answer before it came.
    const qint64 startMs = std::max(m_asked.front().sentMs, m_lastTakenMs);
    // Until the program's first answer, the file's deadline holds its start.
    const qint64 fileMs = m_answered > 0 ? m_limits.deadlineMs(m_asked.front().pdf.size()) : m_limits.fileMs;
    const QDeadlineTimer deadline(std::max<qint64>(0, fileMs - (m_clock.elapsed() - startMs)));
    QByteArray line;
    Got got = m_run->line(line, PdfTextAnswer::kLineBytes, deadline);
    if (got == Got::Ready) {
        const std::optional<PdfTextAnswer::Header> header = PdfTextAnswer::header(line);
        if (!header) {
            fail();
            return std::nullopt;
        }
        QByteArray text;
        got = m_run->bytes(text, header->bytes, deadline);
        if (got == Got::Ready) {
            m_asked.pop_front();
            m_lastTakenMs = m_clock.elapsed();
            ++m_answered;
            m_skipped += header->unread ? 1 : 0;
            return QString::fromUtf8(text);
        }
    }
    if (got == Got::Cancelled) {
        drop();
        return std::nullopt;
    }
    // An end of its own, before its answer, or a line over its cap: the
    // program does not keep its protocol.
    if (got == Got::Broken || (got == Got::Ended && m_run->endedItself())) {
        fail();
        return std::nullopt;
    }
    // Late, or ended by a signal (its memory cap, a crash): this file is
    // over the bounds. It cost one deadline at most and is not asked again;
    // the files asked after it go to a new program.
    m_asked.pop_front();
    ++m_skipped;
    kill();
    m_lastTakenMs = m_clock.elapsed();
    if (!answersEmptyFile()) {
        fail();
        return std::nullopt;
    }
    for (Asked &next : m_asked)
        send(next);
    return QString();
}

std::optional<QString> PdfTextProcess::text(const QByteArray &pdf)
{
    if (!m_asked.empty() || !ask(pdf))
        return std::nullopt;
    return take();
}

void PdfTextProcess::waited() { m_lastTakenMs = m_clock.elapsed(); }

bool PdfTextProcess::finish()
{
    if (!m_asked.empty())
        drop();
    // Bytes after the last answer, however late before its end, are out of
    // its protocol.
    if (!m_broken && m_run->endQuiet(QDeadlineTimer(kEndMs)) == ChildProgram::Run::Got::Broken)
        fail();
    m_run->kill();
    return !m_broken;
}

void PdfTextProcess::drop()
{
    kill();
    m_asked.clear();
}
