#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QProcess;

// The text of PDF files taken by the program kartovex-pdftext, in a process
// of its own. The PDF library keeps a few kilobytes for every page without
// text that it reads (scans, blank pages) and never gives them back; in
// the rebuild of the text index of a large archive that would grow without
// bound. The end of the program's process gives them back: it is started on
// first use and again after every few thousand files.
//
// For each file its byte count, a new line and its bytes go to the
// program through its input (no file is written), and it answers, in the
// order asked, with the byte count of the folded text in UTF-8, a new line
// and the text (the text of ScanFiles::SubExtractPdfText):
//   "1158\n%PDF-1.4…"  ->  "13\ngarage dupont"      "0\n"  ->  "0\n"
class PdfTextProcess
{
public:
    // `program` empty: never asked. `cancel` (may be null) ends a wait for
    // the program's answer.
    PdfTextProcess(const QString &program, const std::atomic<bool> *cancel);
    // Ends the program.
    ~PdfTextProcess();
    PdfTextProcess(const PdfTextProcess &) = delete;
    PdfTextProcess &operator=(const PdfTextProcess &) = delete;

    // Asks for the folded text of a PDF file's bytes; the answers are taken
    // by take(), in the order asked, so the caller can make the next file
    // ready while the program reads this one. False when the program does
    // not take it: with answers outstanding, take them and ask again; with
    // none, the program is not there (it cannot be started, or gave no
    // answer twice in a row) and the caller takes the text itself.
    bool ask(const QByteArray &pdf);
    // The answer to the oldest file asked and not taken; nullopt when the
    // program gave none (it ended, or the wait was cancelled): the caller
    // then takes that file's text itself, and the other files outstanding
    // get nullopt too.
    std::optional<QString> take();
    // ask() then take(): the text of one file, or nullopt.
    std::optional<QString> text(const QByteArray &pdf);

    // The program beside the running program, else the one this build
    // made; "" when neither is there.
    static QString program();

private:
    bool start();
    void stop();
    bool waitForAnswer(qint64 bytes);

    QString m_program;
    const std::atomic<bool> *m_cancel = nullptr;
    std::unique_ptr<QProcess> m_process;
    int m_files = 0;       // files asked of the running process
    int m_outstanding = 0; // files asked whose answer was not taken
    int m_failures = 0;    // files in a row without an answer
};
