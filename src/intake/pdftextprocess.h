#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

class QProcess;

// The text of PDF files taken by the program kartovex-pdftext, in a process
// of its own. The PDF library keeps a few kilobytes for every page without
// text that it reads (scans, blank pages) and never gives them back; in
// the rebuild of the text index of a large archive that would grow without
// bound. The end of the program's process gives them back: it is started on
// first use and again once its resident memory passes a bound (looked at
// every few hundred files), or, where that cannot be read, after every few
// thousand files. A start costs about a tenth of a second (the library
// looks at the system's fonts), so a program reading pages of text, which
// do not make it grow, lives on. A file that would
// take more memory or time than the program's bounds (a PDF made to unpack
// to gigabytes) ends or stalls only the program, which is then ended.
//
// For each file its byte count, a new line and its bytes go to the
// program through its input (no file is written), and it answers, in the
// order asked, with the byte count of the folded text in UTF-8, a new line
// and the text (the text of ScanFiles::SubExtractPdfText):
//   "1158\n%PDF-1.4…"  ->  "13\ngarage dupont"      "0\n"  ->  "0\n"
// The bounds of the program (see PdfTextProcess::take).
struct PdfTextLimits
{
    // The longest the program may stay silent while answers are due (it
    // sends what it has at least twice a second while it works).
    int silenceMs = 30000;
    // The program's address space (RLIMIT_AS).
    qint64 memoryBytes = qint64(2) << 30;
    // The program's resident memory over which it is started anew, once
    // every answer it owes was taken.
    qint64 residentBytes = qint64(80) << 20;
};

// Bounds a text program started by `process`: its address space to
// `memoryBytes`, no core file, and, with `nice`, a lower priority.
void boundTextProgram(QProcess &process, qint64 memoryBytes, int nice = 0);

class PdfTextProcess
{
public:
    using Limits = PdfTextLimits;

    // `program` empty: never asked. `cancel` (may be null) ends a wait for
    // the program's answer at once, and the program with it.
    PdfTextProcess(const QString &program, const std::atomic<bool> *cancel, Limits limits = {});
    // Ends the program.
    ~PdfTextProcess();
    PdfTextProcess(const PdfTextProcess &) = delete;
    PdfTextProcess &operator=(const PdfTextProcess &) = delete;

    // Asks for the folded text of a PDF file's bytes; the answers are taken
    // by take(), in the order asked, so the caller can make the next file
    // ready while the program reads this one. False when the program does
    // not take it: with answers outstanding, take them and ask again; with
    // none, the program is not there (it cannot be started, or answers
    // nothing, not even an empty file) and the caller takes the text itself.
    bool ask(const QByteArray &pdf);
    // The answer to the oldest file asked and not taken. When the program
    // ends, stalls past the limit or runs out of memory, it is ended and
    // the files outstanding are asked again of a new one, the oldest alone
    // first: a file that ends that one too, while the program still answers
    // an empty file, is over the bounds and gets "" (counted by skipped()).
    // nullopt when there is no working program or the wait was cancelled:
    // the caller then takes that file's text itself.
    std::optional<QString> take();
    // ask() then take(): the text of one file, or nullopt.
    std::optional<QString> text(const QByteArray &pdf);
    // Files given "" because they were over the bounds.
    int skipped() const { return m_skipped; }
    // Programs started so far.
    int starts() const { return m_starts; }

    // The program beside the running program, else the one this build
    // made; "" when neither is there.
    static QString program();

private:
    enum class Answer { Text, Cancelled, Failed };
    bool start();
    void stop();
    void kill();
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    bool outgrown();
    bool send(const QByteArray &pdf);
    Answer waitForAnswer(qint64 bytes);
    Answer answer(QString &text);
    std::optional<QString> askedAgain(const QByteArray &pdf);

    QString m_program;
    const std::atomic<bool> *m_cancel = nullptr;
    Limits m_limits;
    std::unique_ptr<QProcess> m_process;
    std::deque<QByteArray> m_asked; // files asked whose answer was not taken
    int m_files = 0;                // files asked of the running process
    bool m_restartDue = false;      // the running process is to make way
    bool m_broken = false;          // the program does not answer
    int m_skipped = 0;
    int m_starts = 0;
};
