#include "viewer/pdfpages.h"

#include "intake/pdftextprocess.h"
#include "viewer/pdfpagesize.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

namespace {

// Pages of a document whose sizes are taken; a file claiming more is
// over the bounds.
constexpr qint64 kMaxPages = 1000 * 1000;
// How often the program's resident memory is looked at while it works.
constexpr int kWatchMs = 100;

std::optional<PdfPagesLimits> &givenLimits()
{
    static std::optional<PdfPagesLimits> limits;
    return limits;
}

} // namespace

PdfPages::Limits PdfPages::defaultLimits() { return givenLimits().value_or(Limits()); }

void PdfPages::setDefaultLimits(std::optional<Limits> limits) { givenLimits() = std::move(limits); }

PdfPages::PdfPages(QObject *parent, std::optional<Limits> limits)
    : QObject(parent), m_limits(limits ? std::move(*limits) : defaultLimits())
{
    if (m_limits.program.isEmpty())
        m_limits.program = program();
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { fail(State::OverBound); });
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &PdfPages::watchMemory);
}

PdfPages::~PdfPages() { endProcess(); }

QString PdfPages::program()
{
    const QString name = QStringLiteral("kartovex-pdfview");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // The tests and the benchmarks run from folders of their own.
    const QString built = QStringLiteral(KARTOVEX_PDFVIEW_BUILT);
    return QFileInfo(built).isExecutable() ? built : QString();
}

void PdfPages::open(const QString &path)
{
    close();
    if (m_limits.program.isEmpty()) {
        fail(State::Failed);
        return;
    }
    m_state = State::Opening;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A file that unpacks to gigabytes ends the program, not the machine's
    // memory; the resident watch covers builds where the cap cannot hold.
    boundTextProgram(*m_process, m_limits.memoryBytes);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PdfPages::readAnswers);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(State::Failed);
    });
    connect(m_process, &QProcess::finished, this, [this](int, QProcess::ExitStatus status) {
        // Killed by a signal (its memory cap, a crash in the library) while
        // it owed an answer: the file is over the bounds. An exit of its own
        // is a refusal of what it was asked.
        readAnswers();
        if (m_process && m_state != State::Closed)
            fail(status == QProcess::CrashExit ? State::OverBound : State::Failed);
    });
    m_process->start(m_limits.program, {});
    const QByteArray name = path.toUtf8();
    send("o " + QByteArray::number(name.size()) + '\n' + name, Expect::Count);
}

void PdfPages::close()
{
    endProcess();
    m_state = State::Closed;
    m_sizes.clear();
    m_wanted.clear();
    m_textWanted = false;
}

void PdfPages::endProcess()
{
    m_deadline->stop();
    m_watch->stop();
    m_held.clear();
    m_at = 0;
    m_expect = Expect::Nothing;
    m_page = -1;
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Gone once it ended: the window never waits for the end of a process
    // that is freeing gigabytes.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void PdfPages::fail(State state)
{
    const bool wasOpen = m_state == State::Opening || m_state == State::Open;
    endProcess();
    m_wanted.clear();
    m_textWanted = false;
    m_state = state;
    if (!wasOpen)
        return;
    if (state == State::OverBound)
        emit overBound();
    else
        emit failed();
}

void PdfPages::want(const QVector<int> &pages, int width)
{
    m_wanted = pages;
    m_width = width;
    sendNext();
}

void PdfPages::requestText()
{
    m_textWanted = true;
    sendNext();
}

void PdfPages::send(const QByteArray &request, Expect expect)
{
    m_expect = expect;
    m_process->write(request);
    m_deadline->start(m_limits.answerMs);
    m_watch->start();
}

void PdfPages::sendNext()
{
    if (m_state != State::Open || m_expect != Expect::Nothing)
        return;
    if (m_textWanted) {
        m_textWanted = false;
        send("t " + QByteArray::number(MaxTextChars) + '\n', Expect::TextHeader);
        return;
    }
    while (!m_wanted.isEmpty()) {
        const int page = m_wanted.takeFirst();
        if (page < 0 || page >= m_sizes.size())
            continue;
        m_pixels = PdfPageSize::pixels(m_sizes.at(page), m_width);
        if (m_pixels.isEmpty())
            continue;
        m_page = page;
        send("r " + QByteArray::number(page) + ' ' + QByteArray::number(m_width) + '\n', Expect::PageHeader);
        return;
    }
}

// The answer arrived whole: the program waits for the next request.
void PdfPages::answered()
{
    m_deadline->stop();
    m_watch->stop();
    m_expect = Expect::Nothing;
}

void PdfPages::readAnswers()
{
    if (!m_process)
        return;
    m_held += m_process->readAllStandardOutput();
    while (m_process && readOne()) {
    }
    // What was taken goes once per arrival, not once per line: the sizes of
    // twenty thousand pages come as as many lines.
    m_held.remove(0, m_at);
    m_at = 0;
}

// Takes one step of the answer expected from what arrived; false when more
// must arrive first (or the program was ended).
bool PdfPages::readOne()
{
    const auto line = [this](QByteArray &text) {
        const qsizetype end = m_held.indexOf('\n', m_at);
        if (end < 0)
            return false;
        text = m_held.mid(m_at, end - m_at);
        m_at = end + 1;
        return true;
    };
    const qint64 arrived = m_held.size() - m_at;
    // Anything the program sends that is not what was asked ends it.
    const auto broken = [this] {
        fail(State::Failed);
        return false;
    };
    QByteArray text;
    switch (m_expect) {
    case Expect::Nothing:
        return arrived == 0 ? false : broken();
    case Expect::Count: {
        if (!line(text))
            return false;
        bool read = false;
        m_count = text.toLongLong(&read);
        if (!read)
            return broken();
        if (m_count < 0)
            return broken();
        if (m_count > kMaxPages) {
            fail(State::OverBound);
            return false;
        }
        m_sizes.clear();
        m_sizes.reserve(int(m_count));
        m_expect = Expect::Sizes;
        return true;
    }
    case Expect::Sizes: {
        if (m_count == 0) {
            answered();
            m_state = State::Open;
            emit opened(int(m_sizes.size()));
            sendNext();
            return m_process != nullptr;
        }
        if (!line(text))
            return false;
        const QList<QByteArray> words = text.split(' ');
        bool w = false, h = false;
        const double width = words.size() == 2 ? words.at(0).toDouble(&w) : 0;
        const double height = words.size() == 2 ? words.at(1).toDouble(&h) : 0;
        if (!w || !h)
            return broken();
        m_sizes.append(QSizeF(width, height));
        --m_count;
        return true;
    }
    case Expect::PageHeader: {
        if (!line(text))
            return false;
        const QList<QByteArray> words = text.split(' ');
        if (words.size() != 3 || words.at(0).toInt() != m_page || words.at(1).toInt() != m_pixels.width()
            || words.at(2).toInt() != m_pixels.height())
            return broken();
        m_count = qint64(m_pixels.width()) * m_pixels.height() * 4;
        m_expect = Expect::PageBytes;
        return true;
    }
    case Expect::PageBytes: {
        if (arrived < m_count)
            return false;
        QImage image(m_pixels, QImage::Format_RGB32);
        const qsizetype row = qsizetype(m_pixels.width()) * 4;
        for (int y = 0; y < m_pixels.height(); ++y)
            memcpy(image.scanLine(y), m_held.constData() + m_at + y * row, size_t(row));
        m_at += m_count;
        const int page = m_page;
        m_page = -1;
        answered();
        m_wanted.removeAll(page);
        emit rendered(page, m_width, image);
        sendNext();
        return m_process != nullptr;
    }
    case Expect::TextHeader: {
        if (!line(text))
            return false;
        bool read = false;
        m_count = text.toLongLong(&read);
        // Up to 3 bytes of UTF-8 a character.
        if (!read || m_count < 0 || m_count > 3 * MaxTextChars)
            return broken();
        m_expect = Expect::TextBytes;
        return true;
    }
    case Expect::TextBytes: {
        if (arrived < m_count)
            return false;
        const QString pages = QString::fromUtf8(m_held.constData() + m_at, m_count);
        m_at += m_count;
        answered();
        emit textReady(pages);
        sendNext();
        return m_process != nullptr;
    }
    }
    return false;
}

void PdfPages::watchMemory()
{
    if (!m_process)
        return;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process->processId()));
    if (!statm.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> sizes = statm.readAll().split(' ');
    bool read = false;
    const qint64 resident = sizes.size() > 1 ? sizes.at(1).toLongLong(&read) : 0;
    if (read && resident * qint64(::sysconf(_SC_PAGESIZE)) > m_limits.residentBytes)
        fail(State::OverBound);
}
