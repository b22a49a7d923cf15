// kartovex-pdftext: the text of PDF files for the rebuild of the text
// index, in a process of its own (see pdftextprocess.h). Reads each file as
// its byte count, a new line and its bytes; answers each with the byte
// count of the folded text in UTF-8, a new line and the text. Ends at the
// end of its input.
//
// The answers go out together once no more files wait in the input: each
// write wakes the asker, and a wake-up per file cost more than the file.

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "app/bvmodule.h"
#include "intake/docfiles.h"

namespace {

// Answers not yet written above this size go out at once.
constexpr qsizetype kAnswersHeld = 64 * 1024;
constexpr int kReadBlock = 64 * 1024;

class Answers
{
public:
    void add(const QByteArray &text)
    {
        m_held += QByteArray::number(text.size()) + '\n' + text;
    }
    bool full() const { return m_held.size() >= kAnswersHeld; }
    bool write()
    {
        qsizetype at = 0;
        while (at < m_held.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, m_held.constData() + at, size_t(m_held.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
        }
        m_held.clear();
        return true;
    }

private:
    QByteArray m_held;
};

// The input, read in large blocks; the answers held are written before a
// read that would wait.
class Input
{
public:
    explicit Input(Answers &answers) : m_answers(answers) {}

    // A line without its new line; nullopt at the end of the input.
    std::optional<QByteArray> line()
    {
        for (;;) {
            const qsizetype end = m_held.indexOf('\n', m_at);
            if (end >= 0) {
                const QByteArray text = m_held.mid(m_at, end - m_at);
                m_at = end + 1;
                return text;
            }
            if (!fill())
                return std::nullopt;
        }
    }

    // `size` bytes; fewer only at the end of the input.
    QByteArray bytes(qint64 size)
    {
        while (m_held.size() - m_at < size && fill()) {
        }
        const QByteArray taken = m_held.mid(m_at, size);
        m_at += taken.size();
        return taken;
    }

private:
    bool fill()
    {
        m_held.remove(0, m_at);
        m_at = 0;
        // Unless the input has something at once, the asker may be waiting
        // for the answers held before it sends more.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) != 1 && !m_answers.write())
            return false;
        const qsizetype had = m_held.size();
        m_held.resize(had + kReadBlock);
        ssize_t n;
        do {
            n = ::read(STDIN_FILENO, m_held.data() + had, kReadBlock);
        } while (n < 0 && errno == EINTR);
        m_held.resize(had + std::max<ssize_t>(n, 0));
        return n > 0;
    }

    Answers &m_answers;
    QByteArray m_held;
    qsizetype m_at = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Answers answers;
    Input in(answers);
    for (;;) {
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return answers.write() ? 0 : 1;
        bool counted = false;
        const qint64 size = line->trimmed().toLongLong(&counted);
        if (!counted || size < 0)
            return 1;
        const QByteArray pdf = in.bytes(size);
        if (pdf.size() != size) {
            answers.write();
            return 1;
        }
        answers.add(BVModule::SubStringReplace(DocFiles::pdfTextOf(pdf)).toUtf8());
        if (answers.full() && !answers.write())
            return 1;
    }
}
