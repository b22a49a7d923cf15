#include "viewer/pdfpages.h"

#include "viewer/pdfpagesize.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <utility>

namespace {

// How often the program's resident memory is looked at while it owes an
// answer.
constexpr int kWatchMs = 100;
// The longest line of an answer: a header or a page's size.
constexpr qsizetype kMaxLine = 128;
// The most bytes of one band of a page.
constexpr qint64 kMaxBandBytes = qint64(16) << 20;
// How long after a band came the next file's program is started.
constexpr int kAheadAfterMs = 200;
// Starts of the program in a row without an answer from it, after which
// the file is given up.
constexpr int kMaxRestarts = 2;

// Signals another process sends (a person's kill, the machine's memory
// killer, a session's end): the program did not reach a bound of its own.
bool fromOutside(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT;
}

// The whole numbers of a line "<tag> <n> <n>...", nullopt unless it is
// exactly `count` of them, each within int.
std::optional<QVector<qint64>> numbers(const QList<QByteArray> &words, int count)
{
    if (words.size() != count + 1)
        return std::nullopt;
    QVector<qint64> values;
    for (int i = 1; i <= count; ++i) {
        bool read = false;
        const qint64 value = words.at(i).toLongLong(&read);
        if (!read || value < 0 || value > std::numeric_limits<int>::max())
            return std::nullopt;
        values.append(value);
    }
    return values;
}

} // namespace

QString PdfPages::program() { return ChildProgram::find(QStringLiteral("kartovex-pdfview")); }

PdfPages::PdfPages(QObject *parent, Limits limits) : QObject(parent), m_limits(std::move(limits))
{
    if (m_limits.program.isEmpty())
        m_limits.program = program();
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PdfPages::late);
    m_sizesDeadline = new QTimer(this);
    m_sizesDeadline->setSingleShot(true);
    // The sizes stopped coming.
    connect(m_sizesDeadline, &QTimer::timeout, this, [this] { fail(State::OverBound); });
    m_more = new QTimer(this);
    m_more->setSingleShot(true);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, &PdfPages::readAnswers);
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &PdfPages::watchMemory);
}

PdfPages::~PdfPages()
{
    endProcess();
    ChildProgram::release(std::exchange(m_ahead, nullptr));
}

QSizeF PdfPages::pageSize(int page) const
{
    if (page < 0 || page >= m_pageCount)
        return {};
    if (page < m_sizes.size())
        return m_sizes.at(page);
    return m_sizes.isEmpty() ? QSizeF() : m_sizes.constLast();
}

QSize PdfPages::pixels(int page, int width) const
{
    if (page < 0 || page >= m_sizes.size())
        return {};
    return PdfPageSize::pixels(m_sizes.at(page), width);
}

void PdfPages::open(const QString &path)
{
    close();
    m_path = path;
    m_state = State::Opening;
    m_restarts = 0;
    m_startedAgain = false;
    if (m_limits.program.isEmpty()) {
        fail(State::Failed, Failure::NoProgram);
        return;
    }
    start();
}

QProcess *PdfPages::makeProcess()
{
    auto *process = new QProcess(this);
    // A file that unpacks to gigabytes ends the program, not the machine's
    // memory; the resident watch covers builds where the cap cannot hold.
    ChildProgram::prepare(*process, {.addressSpace = m_limits.memoryBytes});
    return process;
}

void PdfPages::startAhead()
{
    m_aheadWanted = true;
    if (m_ahead || m_limits.program.isEmpty())
        return;
    QProcess *ahead = makeProcess();
    m_ahead = ahead;
    // Ended while it waited: nothing of it was asked, nothing is said.
    connect(ahead, &QProcess::finished, this, [this, ahead] { dropAhead(ahead); });
    connect(ahead, &QProcess::errorOccurred, this, [this, ahead](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            dropAhead(ahead);
    });
    ahead->start(m_limits.program, {});
}

bool PdfPages::aheadReady() const { return m_ahead && m_ahead->state() != QProcess::NotRunning; }

void PdfPages::dropAhead(QProcess *process)
{
    if (m_ahead != process)
        return;
    m_ahead = nullptr;
    ChildProgram::release(process);
}

// Starts the program on the file (or hands the file to the one started
// ahead): it answers the page count, then the sizes of the pages.
void PdfPages::start()
{
    QProcess *ahead = std::exchange(m_ahead, nullptr);
    const bool waiting = ahead && ahead->state() != QProcess::NotRunning;
    if (waiting) {
        ahead->disconnect(this);
        m_process = ahead;
    } else {
        ChildProgram::release(ahead);
        m_process = makeProcess();
    }
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PdfPages::readAnswers);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(State::Failed, Failure::NoProgram);
    });
    // After a crash the exit code is the signal's number.
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        processEnded(status == QProcess::CrashExit ? std::max(1, code) : 0);
    });
    m_reply.clear();
    m_sizesHeard = 0;
    if (!waiting)
        m_process->start(m_limits.program, {});
    if (!m_process)
        return;
    const QByteArray name = m_path.toUtf8();
    send("o " + QByteArray::number(name.size()) + '\n' + name, Owed::Count, m_limits.answerMs);
}

void PdfPages::close()
{
    endProcess();
    m_state = State::Closed;
    m_failure = Failure::None;
    m_path.clear();
    m_pageCount = 0;
    m_sizes = {};
    m_wanted.clear();
    m_textWanted = false;
}

void PdfPages::endProcess()
{
    m_deadline->stop();
    m_sizesDeadline->stop();
    m_watch->stop();
    m_more->stop();
    m_reply.clear();
    m_bandImage = QImage();
    m_bandRows = 0;
    m_owed = Owed::Nothing;
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    // Gone once it ended: the window never waits for the end of a process
    // that is freeing gigabytes.
    ChildProgram::release(process);
}

bool PdfPages::owesAnything() const
{
    return m_owed != Owed::Nothing || (m_process && m_sizesHeard < m_pageCount);
}

// The program ended. While it owed an answer: ended by a signal of its
// own (its memory cap aborts it, a crash in the library), the file is over
// the bounds; ended from outside, it is started again once for the same
// answer, and a second time the view says it stopped; an exit of its own
// is a refusal. While it owed nothing it is started again at the next need.
void PdfPages::processEnded(int signal)
{
    // All it sent is taken before its end is judged.
    takeAnswers(std::numeric_limits<int>::max());
    if (!m_process || (m_state != State::Opening && m_state != State::Open))
        return;
    const bool textOnly = (m_owed == Owed::TextHeader || m_owed == Owed::TextBytes) && m_sizesHeard >= m_pageCount;
    if (textOnly) {
        failText();
        return;
    }
    if (owesAnything()) {
        if (signal != 0 && fromOutside(signal) && !m_startedAgain) {
            m_startedAgain = true;
            // The band it was drawing is asked first of the new program.
            if (m_owed == Owed::PageHeader || m_owed == Owed::PageBytes)
                m_wanted.prepend(m_band);
            m_textWanted = m_textWanted || m_owed == Owed::TextHeader || m_owed == Owed::TextBytes;
            endProcess();
            start();
            return;
        }
        if (signal != 0 && !fromOutside(signal))
            fail(State::OverBound);
        else
            fail(State::Failed, Failure::Ended);
        return;
    }
    endProcess();
    sendNext();
}

// The answer owed did not come whole within its time.
void PdfPages::late()
{
    if (m_owed == Owed::TextHeader || m_owed == Owed::TextBytes)
        failText();
    else
        fail(State::OverBound);
}

void PdfPages::fail(State state, Failure failure)
{
    const bool wasOpen = m_state == State::Opening || m_state == State::Open;
    const bool textOwed = m_textWanted || m_owed == Owed::TextHeader || m_owed == Owed::TextBytes;
    endProcess();
    m_wanted.clear();
    m_textWanted = false;
    m_state = state;
    m_failure = failure;
    startAheadLater();
    if (!wasOpen)
        return;
    if (textOwed)
        emit textFailed();
    if (state == State::OverBound)
        emit overBound();
    else
        emit failed();
}

// The text went over its own bounds: the program is ended (started again
// at the next need), the copy fails, the pages stay.
void PdfPages::failText()
{
    endProcess();
    m_textWanted = false;
    emit textFailed();
    sendNext();
}

void PdfPages::want(const QVector<Band> &bands, int width)
{
    m_wanted = bands;
    m_width = width;
    sendNext();
}

void PdfPages::requestText()
{
    if (m_state != State::Open && m_state != State::Opening) {
        emit textFailed();
        return;
    }
    m_textWanted = true;
    sendNext();
}

void PdfPages::send(const QByteArray &request, Owed owed, int ms)
{
    m_owed = owed;
    m_process->write(request);
    m_deadline->start(ms);
    // While it answers a request no size comes: the request's own deadline
    // holds meanwhile.
    m_sizesDeadline->stop();
    m_watch->start();
}

void PdfPages::sendNext()
{
    if (m_state != State::Open || m_owed != Owed::Nothing)
        return;
    if (!m_process) {
        if (!m_textWanted && m_wanted.isEmpty())
            return;
        // It ended while it owed nothing: started again, unless it keeps
        // ending so.
        if (++m_restarts > kMaxRestarts) {
            fail(State::Failed, Failure::Ended);
            return;
        }
        start();
        return;
    }
    if (m_textWanted) {
        m_textWanted = false;
        send("t " + QByteArray::number(MaxTextChars) + '\n', Owed::TextHeader, m_limits.textMs);
        return;
    }
    while (!m_wanted.isEmpty()) {
        const Band band = m_wanted.takeFirst();
        const QSize size = pixels(band.page, m_width);
        if (size.isEmpty() || band.top < 0 || band.rows < 1 || band.top + band.rows > size.height()
            || qint64(size.width()) * band.rows * 4 > kMaxBandBytes)
            continue;
        m_band = band;
        m_bandWidth = m_width;
        send("r " + QByteArray::number(band.page) + ' ' + QByteArray::number(size.width()) + ' '
                 + QByteArray::number(size.height()) + ' ' + QByteArray::number(band.top) + ' '
                 + QByteArray::number(band.rows) + '\n',
             Owed::PageHeader, m_limits.answerMs);
        return;
    }
}

// The answer arrived whole: the program waits for the next request.
void PdfPages::answered()
{
    m_deadline->stop();
    m_owed = Owed::Nothing;
    m_restarts = 0;
    if (m_process && m_sizesHeard < m_pageCount)
        m_sizesDeadline->start(m_limits.answerMs);
    if (!owesAnything())
        m_watch->stop();
}

// The next file's program, started a while after a band came (or the file
// failed) unless a request was sent meanwhile: the band just taken is shown
// first, and the file's next bands are drawn without a start beside them.
// The sizes a long file still sends do not hold it back.
void PdfPages::startAheadLater()
{
    if (!m_aheadWanted || m_ahead)
        return;
    QTimer::singleShot(kAheadAfterMs, this, [this] {
        if (m_owed == Owed::Nothing && m_wanted.isEmpty() && !m_textWanted)
            startAhead();
    });
}

void PdfPages::readAnswers() { takeAnswers(SizesPerTurn); }

// Takes what arrived, at most `sizes` page sizes of it: the rest waits for
// the next turn of the event loop, so that a long document's sizes, which
// arrive far faster than they are taken on a loaded machine, never hold the
// window for more than a few of them.
void PdfPages::takeAnswers(int sizes)
{
    if (!m_process)
        return;
    m_reply.append(m_process->readAllStandardOutput());
    const int known = int(m_sizes.size());
    const int heard = m_sizesHeard;
    while (m_process && m_sizesHeard - heard < sizes && readOne()) {
    }
    if (!m_process)
        return;
    if (m_reply.held() > 0 && m_sizesHeard - heard >= sizes)
        m_more->start();
    // A deadline on the sizes' progress: a file of a million pages may send
    // them for minutes, its first pages shown meanwhile.
    if (m_sizesHeard > heard && m_sizesHeard < m_pageCount && m_owed == Owed::Nothing)
        m_sizesDeadline->start(m_limits.answerMs);
    if (int(m_sizes.size()) > known) {
        m_startedAgain = false;
        emit sized(int(m_sizes.size()));
    }
}

bool PdfPages::readSize(const QByteArray &line)
{
    // "s <page> <width> <height>", read in place: a long document sends
    // hundreds of thousands of them.
    const char *at = line.constData() + 2;
    const char *end = line.constData() + line.size();
    qint64 page = -1;
    double width = 0, height = 0;
    const auto number = [&](auto &value, bool last) {
        const std::from_chars_result read = std::from_chars(at, end, value);
        if (read.ec != std::errc() || read.ptr == at || (last ? read.ptr != end : read.ptr == end || *read.ptr != ' '))
            return false;
        at = read.ptr + 1;
        return true;
    };
    if (!line.startsWith("s ") || m_sizesHeard >= m_pageCount || !number(page, false) || page != m_sizesHeard
        || !number(width, false) || !number(height, true) || !std::isfinite(width) || !std::isfinite(height))
        return false;
    // A program started again sends the sizes already known once more.
    if (page == m_sizes.size())
        m_sizes.append(QSizeF(width, height));
    if (++m_sizesHeard == m_pageCount)
        m_sizesDeadline->stop();
    return true;
}

// Takes one step of the answers from what arrived; false when more must
// arrive first (or the program was ended).
bool PdfPages::readOne()
{
    // Anything the program sends that is not what was asked ends it.
    const auto broken = [this] {
        fail(State::Failed, Failure::Broken);
        return false;
    };
    if (m_reply.held() == 0)
        return false;
    if (!owesAnything())
        return broken();

    if (m_owed == Owed::PageBytes) {
        // The rows are taken as they arrive: a band of megabytes is never
        // held twice, nor copied whole at once on the window's thread.
        const qsizetype row = qsizetype(m_bandImage.width()) * 4;
        const int rows = int(std::min<qint64>(m_reply.held() / row, m_band.rows - m_bandRows));
        if (const char *bytes = rows > 0 ? m_reply.peek(rows * row) : nullptr) {
            for (int y = 0; y < rows; ++y)
                std::memcpy(m_bandImage.scanLine(m_bandRows + y), bytes + y * row, size_t(row));
            m_reply.skip(rows * row);
            m_bandRows += rows;
        }
        if (m_bandRows < m_band.rows)
            return false;
        const QImage image = std::exchange(m_bandImage, QImage());
        const Band band = m_band;
        answered();
        m_startedAgain = false;
        m_wanted.removeAll(band);
        startAheadLater();
        emit rendered(band.page, m_bandWidth, band.top, image);
        sendNext();
        return m_process != nullptr;
    }
    if (m_owed == Owed::TextBytes) {
        const char *bytes = m_reply.peek(m_count);
        if (!bytes)
            return false;
        const QString text = QString::fromUtf8(bytes, m_count);
        m_reply.skip(m_count);
        answered();
        m_startedAgain = false;
        emit textReady(text);
        sendNext();
        return m_process != nullptr;
    }

    QByteArray line;
    switch (m_reply.line(line, kMaxLine)) {
    case ChildProgram::Reply::Step::More: return false;
    case ChildProgram::Reply::Step::Broken: return broken();
    case ChildProgram::Reply::Step::Done: break;
    }
    if (line.startsWith("s "))
        return readSize(line) ? true : broken();
    const QList<QByteArray> words = line.split(' ');
    switch (m_owed) {
    case Owed::Count: {
        if (words.size() == 2 && words.at(0) == "e") {
            fail(State::Failed, words.at(1) == "p" ? Failure::Locked : Failure::Damaged);
            return false;
        }
        const auto count = numbers(words, 1);
        if (words.at(0) != "n" || !count)
            return broken();
        if (count->at(0) > MaxPages) {
            fail(State::OverBound);
            return false;
        }
        if (count->at(0) == 0) {
            fail(State::Failed, Failure::NoPages);
            return false;
        }
        const bool again = m_state == State::Open;
        // Started again: the same file has the same pages, and sends their
        // sizes again from the first.
        if (again && count->at(0) != m_pageCount)
            return broken();
        m_pageCount = int(count->at(0));
        // Taken at once: a vector grown by its sizes would be copied whole
        // on the window's thread each time it doubles.
        m_sizes.reserve(m_pageCount);
        answered();
        m_sizesHeard = 0;
        m_sizesDeadline->start(m_limits.answerMs);
        m_watch->start();
        if (!again) {
            m_state = State::Open;
            emit opened(m_pageCount);
        }
        sendNext();
        return m_process != nullptr;
    }
    case Owed::PageHeader: {
        const auto values = numbers(words, 4);
        const QSize size = pixels(m_band.page, m_bandWidth);
        if (words.at(0) != "p" || !values || values->at(0) != m_band.page || values->at(1) != m_band.top
            || values->at(2) != size.width() || values->at(3) != m_band.rows)
            return broken();
        m_bandImage = QImage(size.width(), m_band.rows, QImage::Format_RGB32);
        m_bandRows = 0;
        if (m_bandImage.isNull())
            return broken();
        m_owed = Owed::PageBytes;
        return true;
    }
    case Owed::TextHeader: {
        const auto values = numbers(words, 1);
        // Up to 3 bytes of UTF-8 a character.
        if (words.at(0) != "t" || !values || values->at(0) > 3 * MaxTextChars)
            return broken();
        m_count = values->at(0);
        m_owed = Owed::TextBytes;
        return true;
    }
    default: return broken();
    }
}

void PdfPages::watchMemory()
{
    if (!m_process || !owesAnything())
        return;
    if (ChildProgram::residentBytes(m_process->processId()) <= m_limits.residentBytes)
        return;
    if ((m_owed == Owed::TextHeader || m_owed == Owed::TextBytes) && m_sizesHeard >= m_pageCount)
        failText();
    else
        fail(State::OverBound);
}
