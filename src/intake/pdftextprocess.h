#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

class QProcess;

namespace ChildProgram {
class Run;
}

// What kartovex-pdftext may answer, in both its ways (docs/childprograms.md):
// the program cuts what it sends to these caps, and its clients refuse a
// header line or a byte count over them before any memory is given.
namespace PdfTextAnswer {
// A header line, without its end of line.
inline constexpr qsizetype kLineBytes = 64;
// The folded text of one file, in UTF-8.
inline constexpr qint64 kTextBytes = qint64(16) << 20;
// The preview of one picked file (a JPEG of at most 380 x 520).
inline constexpr qint64 kPreviewBytes = qint64(8) << 20;

// A byte count as the program writes it: decimal digits only, at most `cap`;
// -1 for anything else (a sign, a space, a number over the cap, however long).
//   "13" -> 13    "" "-1" "+5" "1e3" -> -1    "1000000000000" (cap 16 M) -> -1
qint64 count(const QByteArray &word, qint64 cap);

// `utf8` cut to at most `cap` bytes, at the start of a character.
QByteArray cut(QByteArray utf8, qint64 cap);

// The line before an answer's text in the index's way: the text's byte
// count, then " unread" when the program could not read the file's text
// whole (the PDF library turned the file down, damaged or locked, or a
// plain one went over its budget): what it read, maybe nothing, follows.
//   "13" -> 13 bytes    "0 unread" -> 0 bytes, unread    "13 x" "unread" "" -> nullopt
struct Header
{
    qint64 bytes = 0;
    bool unread = false;
};
std::optional<Header> header(const QByteArray &line);
QByteArray headerLine(const Header &header);
} // namespace PdfTextAnswer

// The text of PDF files taken by the program kartovex-pdftext, in a process
// of its own: no byte of a PDF from outside is parsed in this process. The
// program reads a plain document itself (PdfPlainText, within its budget)
// and hands any other to the PDF library. The library keeps a few kilobytes
// for every page without text that it reads (scans, blank pages) and never
// gives them back; in the rebuild of the text index of a large archive that
// would grow without bound. The end of the program's process gives them
// back: it is started on first use and again once its resident memory passes
// a bound (looked at every few hundred files), or, where that cannot be
// read, after every few thousand files. A start costs about a tenth of a
// second (the library looks at the system's fonts), so one program reads
// many files.
//
// For each file its byte count, a new line and its bytes go to the
// program through its input (no file is written), and it answers, in the
// order asked, with the byte count of the folded text in UTF-8, a new line
// and the text (the text of ScanFiles::SubExtractPdfText):
//   "1158\n%PDF-1.4…"  ->  "13\ngarage dupont"      "0\n"  ->  "0\n"
//
// A file has a deadline of its own, counted from when the program could
// start it (the answer before it taken), and scaled to its size once the
// program answered once. A file whose answer does not come by then, or that
// ends the program (its address-space cap, a crash in the library), is over
// the bounds: it gets "" and is not asked again; the files asked after it go
// to a new program, which first answers an empty file. Those files and the
// ones the program says it could not read whole are counted by skipped().
// A program that
// is missing, ends of itself or answers out of its protocol is broken: no
// text is taken any more, and the caller says so.
struct PdfTextLimits
{
    // The longest one file may take, from when the program could start it.
    int fileMs = 30000;
    // Once the program answered (its start is behind it), a small file gets
    // less: smallFileMs, and a second more for every bytesPerSecond of the
    // file, up to fileMs. A few small pages that loop in the library then
    // hold a rebuild seconds each, not the longest deadline each.
    //   0 or 339 bytes -> 4 s    160 KB -> 14 s    1 MB, 9 MB -> 30 s
    int smallFileMs = 4000;
    qint64 bytesPerSecond = qint64(16) << 10;
    // The deadline of a file of `bytes` asked of a program that answered.
    int deadlineMs(qint64 bytes) const;
    // The program's address space (RLIMIT_AS).
    qint64 memoryBytes = qint64(2) << 30;
    // The program's resident memory over which it is started anew, once
    // every answer it owes was taken.
    qint64 residentBytes = qint64(80) << 20;
};

class PdfTextProcess
{
public:
    using Limits = PdfTextLimits;

    // `program` empty: broken from the start. `cancel` (may be null) ends a
    // wait for the program's answer at once, and the program with it.
    PdfTextProcess(const QString &program, const std::atomic<bool> *cancel, Limits limits = {});
    // Ends the program.
    ~PdfTextProcess();
    PdfTextProcess(const PdfTextProcess &) = delete;
    PdfTextProcess &operator=(const PdfTextProcess &) = delete;

    // Asks for the folded text of a PDF file's bytes; the answers are taken
    // by take(), in the order asked, so the caller can make the next file
    // ready while the program reads this one. False when the program does
    // not take it: with answers outstanding, take them and ask again; with
    // none, the program is broken().
    bool ask(const QByteArray &pdf);
    // The answer to the oldest file asked and not taken; "" for a file over
    // the bounds. nullopt when the program is broken or the wait was
    // cancelled: the files outstanding are then dropped.
    std::optional<QString> take();
    // ask() then take(): the text of one file, or nullopt.
    std::optional<QString> text(const QByteArray &pdf);
    // The time since the last answer was taken does not count against the
    // next file's deadline: the caller held the answers back meanwhile.
    void waited();
    // Ends the program without waiting for the answers outstanding, which
    // are dropped; the next ask() starts a new one.
    void drop();
    // Ends the program once every answer was taken: its input closed, it
    // must end without a byte more. False when it wrote any, or was broken
    // before: it did not keep its protocol, and the answers it gave are
    // not to be trusted as a whole run's.
    bool finish();
    // The program is missing, ended of itself or answered out of its
    // protocol: it is asked nothing more.
    bool broken() const { return m_broken; }
    // Files given "" because they were over the bounds, or whose text the
    // program could not read whole (damaged, locked, over its budget).
    int skipped() const { return m_skipped; }
    // Programs started so far.
    int starts() const { return m_starts; }

    // The program beside the running program (ChildProgram::find); "" when
    // it is not there.
    static QString program();

private:
    struct Asked
    {
        QByteArray pdf;
        qint64 sentMs = 0;
    };
    bool start();
    void stop();
    void kill();
    void fail();
    bool outgrown();
    void send(Asked &asked);
    bool answersEmptyFile();

    QString m_program;
    const std::atomic<bool> *m_cancel = nullptr;
    Limits m_limits;
    std::unique_ptr<ChildProgram::Run> m_run;
    QElapsedTimer m_clock;
    std::deque<Asked> m_asked; // files asked whose answer was not taken
    qint64 m_lastTakenMs = 0;  // when the last answer was taken
    int m_files = 0;           // files asked of the running program
    int m_answered = 0;        // answers it gave
    bool m_restartDue = false; // the running program is to make way
    bool m_broken = false;
    int m_skipped = 0;
    int m_starts = 0;
};
