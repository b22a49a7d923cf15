// kartovex-pdftext: the text of PDF files for the rebuild of the text
// index, in a process of its own (see pdftextprocess.h). Reads each file as
// its byte count, a new line and its bytes; answers each with the byte
// count of the folded text in UTF-8, a new line and the text. Ends at the
// end of its input.
//
// The answers go out together once no more files wait in the input: each
// write wakes the asker, and a wake-up per file cost more than the file.
// They also go out once held half a second, so the asker, which takes a
// long silence for a program that hangs, hears from a busy one.
//
// The program keeps the PDF library set up from its start to its end
// (DocFiles::PdfLibraryHold): a font that is not embedded is then looked
// for among the system's fonts once, not once per file.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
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
// Answers held longer than this go out at once.
constexpr qint64 kHeldMs = 500;

class Answers
{
public:
    void add(const QByteArray &text)
    {
        if (m_held.isEmpty())
            m_since.start();
        m_held += QByteArray::number(text.size()) + '\n' + text;
    }
    bool full() const { return m_held.size() >= kAnswersHeld || (!m_held.isEmpty() && m_since.elapsed() >= kHeldMs); }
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
    QElapsedTimer m_since;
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

// With the argument --files: for the files a user picked, each asked as a
// line "p|t|pt <byte count>" and the file's path in UTF-8; answered at once
// with the line "<1 for the placeholder, else 0> <preview bytes> <text
// bytes>" and those bytes: the preview (makePreview) when "p" was asked,
// the folded text of the PDF when "t" was.
//   "pt 14\n/tmp/lettre.pdf"  ->  "0 20514 13\n<jpeg>garage dupont"
int readFiles(Input &in)
{
    for (;;) {
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return 0;
        const QList<QByteArray> words = line->split(' ');
        bool counted = false;
        const qint64 size = words.size() == 2 ? words.at(1).toLongLong(&counted) : -1;
        if (!counted || size < 0)
            return 1;
        const QByteArray path = in.bytes(size);
        if (path.size() != size)
            return 1;
        const QString file = QString::fromUtf8(path);
        bool placeholder = false;
        const QByteArray preview = words.at(0).contains('p') ? DocFiles::makePreview(file, &placeholder) : QByteArray();
        const QByteArray text =
            words.at(0).contains('t') ? BVModule::SubStringReplace(DocFiles::pdfText(file)).toUtf8() : QByteArray();
        const QByteArray answer = QByteArray(placeholder ? "1 " : "0 ") + QByteArray::number(preview.size()) + ' '
                                  + QByteArray::number(text.size()) + '\n' + preview + text;
        for (qsizetype at = 0; at < answer.size();) {
            const ssize_t n = ::write(STDOUT_FILENO, answer.constData() + at, size_t(answer.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 1;
            at += n;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The previews are drawn as the window would, without showing one.
    const bool files = argc == 2 && qstrcmp(argv[1], "--files") == 0;
    if (files)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        files ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    const DocFiles::PdfLibraryHold library;
    Answers answers;
    Input in(answers);
    if (files)
        return readFiles(in);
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
