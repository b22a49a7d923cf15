// kartovex-pdftext: the text of PDF files for the rebuild of the text
// index, in a process of its own (see pdftextprocess.h and
// docs/childprograms.md). Reads each file as its byte count, a new line and
// its bytes; answers each with the byte count of the folded text in UTF-8
// (then " unread" when it could not read the text whole), a new line and the
// text. Ends at the end of its input.
//
// A plain document is read here without the PDF library (PdfPlainText,
// within a budget that grows with its size): most generated letters and
// invoices, fifty times faster than the library. Any other goes to the
// library; a plain one over its budget keeps the text read so far and is
// not handed to the library, which has no budget.
//
// The answers go out together once no more files wait in the input: each
// write wakes the asker, and a wake-up per file costs more than a plain
// file. They also go out once held half a second, and before a file goes to
// the library: the asker counts each file's deadline from the answer before
// it, and when a file ends this program (its address-space cap, a crash or
// a loop in the library) every answer before that file was sent, so the
// asker knows which file it was. The plain reader is our own code, within
// its budget: a file over it ends quickly, and one over this program's
// memory sends the answers before it first too.
//
// The program keeps the PDF library set up from its start to its end
// (DocFiles::PdfLibraryHold): a font that is not embedded is then looked
// for among the system's fonts once, not once per file.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "app/bvmodule.h"
#include "intake/docfiles.h"
#include "intake/pdfplaintext.h"
#include "intake/pdftextprocess.h"
#include "platform/childprogram.h"

namespace {

// Answers not yet written above this size go out at once.
constexpr qsizetype kAnswersHeld = 64 * 1024;
constexpr int kReadBlock = 64 * 1024;
// Answers held longer than this go out at once.
constexpr qint64 kHeldMs = 500;
// The longest path of a picked file.
constexpr qint64 kPathBytes = 64 * 1024;

class Answers
{
public:
    void add(const QByteArray &text, bool unread)
    {
        if (m_held.isEmpty())
            m_since.start();
        m_held += PdfTextAnswer::headerLine({text.size(), unread}) + text;
    }
    bool full() const
    {
        return m_held.size() >= kAnswersHeld || (!m_held.isEmpty() && m_since.elapsed() >= kHeldMs);
    }
    bool write()
    {
        const bool written = ChildProgram::writeAnswer(m_held);
        m_held.clear();
        return written;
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

QByteArray folded(const QString &text)
{
    return PdfTextAnswer::cut(BVModule::SubStringReplace(text).toUtf8(), PdfTextAnswer::kTextBytes);
}

// Answers the folded text of a file of the rebuild: read here when it is
// plain, else by the library; unread when it could not be read whole.
void answerOf(const QByteArray &pdf, Answers &answers)
{
    const PdfPlainText::Reading reading = PdfPlainText::read(pdf);
    if (reading.outcome == PdfPlainText::Reading::Plain || reading.outcome == PdfPlainText::Reading::OverBudget)
        return answers.add(folded(reading.text), reading.outcome == PdfPlainText::Reading::OverBudget);
    // The library may end this program or loop until the asker ends it.
    answers.write();
    bool opened = false;
    const QByteArray text = folded(DocFiles::libraryTextOf(pdf, nullptr, &opened));
    // Nothing to read is no text unread.
    answers.add(text, !opened && !pdf.isEmpty());
}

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
        const QByteArray what = words.value(0);
        const qint64 size = words.size() == 2 ? PdfTextAnswer::count(words.at(1), kPathBytes) : -1;
        if (size < 0 || (what != "p" && what != "t" && what != "pt"))
            return 1;
        const QByteArray path = in.bytes(size);
        if (path.size() != size)
            return 1;
        const QString file = QString::fromUtf8(path);
        bool placeholder = false;
        QByteArray preview = what.contains('p') ? DocFiles::makePreview(file, &placeholder) : QByteArray();
        if (preview.size() > PdfTextAnswer::kPreviewBytes) {
            placeholder = true;
            preview = DocFiles::placeholderPng();
        }
        const QByteArray text = what.contains('t') ? folded(DocFiles::pdfText(file)) : QByteArray();
        if (!ChildProgram::writeAnswer(QByteArray(placeholder ? "1 " : "0 ") + QByteArray::number(preview.size()) + ' '
                      + QByteArray::number(text.size()) + '\n' + preview + text))
            return 1;
    }
}

int readIndexFiles(Input &in, Answers &answers)
{
    for (;;) {
        const std::optional<QByteArray> line = in.line();
        if (!line)
            return answers.write() ? 0 : 1;
        const qint64 size = PdfTextAnswer::count(*line, std::numeric_limits<qint64>::max());
        if (size < 0)
            return 1;
        const QByteArray pdf = in.bytes(size);
        if (pdf.size() != size) {
            answers.write();
            return 1;
        }
        answerOf(pdf, answers);
        if (answers.full() && !answers.write())
            return 1;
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
    try {
        return files ? readFiles(in) : readIndexFiles(in, answers);
    } catch (const std::bad_alloc &) {
        // Over its address space: the answers before this file go out, and
        // the end by a signal tells the asker this file was over the bounds.
        answers.write();
        std::abort();
    }
}
