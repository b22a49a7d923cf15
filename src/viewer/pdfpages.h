#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVector>

#include "platform/childprogram.h"

class QProcess;
class QTimer;

// The bounds of the drawing program (see PdfPages).
struct PdfPagesLimits
{
    // The program's address space (RLIMIT_AS) and the resident memory
    // over which it is ended.
    qint64 memoryBytes = qint64(2) << 30;
    qint64 residentBytes = qint64(1) << 30;
    // The longest one answer (the opening, a part of a page) may take, and
    // the longest the sizes of the pages may go without one arriving.
    int answerMs = 20000;
    // The longest the text of the document (for a copy) may take.
    int textMs = 20000;
    // The program; "" for kartovex-pdfview found beside this program.
    QString program;
};

// The pages of one PDF for the document view, drawn by kartovex-pdfview in
// a process of its own: the PDF library never runs in the window's process
// and the window's thread never waits on it. A file made to unpack to
// gigabytes of drawing, or to take hours, costs only that process: its
// address space is bounded, its resident memory watched and every answer
// has a deadline for the whole of it; an answer owed over a bound ends the
// program at once and is reported by overBound(). The sizes of a long
// file's pages may take minutes: they have a deadline on their progress,
// not on the whole. Its answers are outside input: every line and count is
// checked against a cap before memory is given, and an answer out of the
// protocol is a failure, never read on. A program that ended while it owed
// nothing is started again at the next need; one ended from outside while
// it owed an answer (SIGKILL, SIGTERM) is started again once for the same
// answer. Only a bound it reached itself (its deadline, its memory, a crash
// of the library on the file) is the file's. Closing, or opening another
// file, ends the running process without waiting for it.
//
// Every answer comes as a signal on the owner's thread:
//   open(path)  -> opened(pages), sized(known)... | failed(reason) | overBound()
//   want({{0, 0, 1132}}, 800) -> rendered(0, 800, 0, image of 800 x 1132)
//   requestText()    -> textReady("Page 1\nPage 2") | textFailed()
class PdfPages : public QObject
{
    Q_OBJECT

public:
    using Limits = PdfPagesLimits;

    enum class State { Closed, Opening, Open, Failed, OverBound };
    // Why a file cannot be shown.
    enum class Failure {
        None,
        NoProgram, // kartovex-pdfview is not beside the program
        Locked,    // a password protects it
        Damaged,   // the library cannot read it (truncated, no PDF)
        NoPages,   // it has no page
        Ended,     // the program ended before it answered
        Broken,    // it answered out of its protocol, and was ended for it
    };

    // Rows `top` to `top + rows` of page `page` (from 0).
    struct Band
    {
        int page = 0;
        int top = 0;
        int rows = 0;
        bool operator==(const Band &) const = default;
    };

    explicit PdfPages(QObject *parent = nullptr, Limits limits = {});
    // Lets the program go without waiting for it.
    ~PdfPages() override;

    // Starts the program ahead of the next file, idle until open() hands it
    // one: its start and the library's setting up (the search of the
    // system's fonts) are then behind the click that shows the file. Once
    // asked, a program is started ahead again after each file's first band
    // came. One that ends while it waits (killed, crashed) is let go, and
    // the next file starts its own as before; it holds no file meanwhile.
    void startAhead();
    // A program started ahead waits for a file.
    bool aheadReady() const;
    // Starts reading the PDF at `path`, ending the file read before.
    void open(const QString &path);
    // Ends the reading of the file at once (the program is killed, never
    // waited for); nothing more is reported of it.
    void close();

    State state() const { return m_state; }
    // The program owes an answer (the count, sizes, a band, the text).
    bool owing() const { return owesAnything(); }
    Failure failure() const { return m_failure; }
    int pageCount() const { return m_pageCount; }
    // The pages whose size arrived (they come in order, after the count).
    int sizesKnown() const { return int(m_sizes.size()); }
    // The size in points of page `page` (from 0); until it arrives, that of
    // the last page whose size did.
    QSizeF pageSize(int page) const;
    // The rows of the band being drawn that arrived: they are taken as they
    // come, not once the whole band did.
    int bandRowsArrived() const { return m_bandRows; }
    // The pixels page `page` is drawn at for a view `width` pixels wide;
    // empty while its size has not arrived.
    QSize pixels(int page, int width) const;

    // The bands to draw next at `width` pixels, in this order; replaces the
    // bands wanted before. A band is drawn once per call that names it.
    void want(const QVector<Band> &bands, int width);
    // Asks for the text of every page (for a copy), within its own limit.
    void requestText();

    // The program beside the running program; "" when it is not there.
    static QString program();
    // The longest text taken for a copy, in characters.
    static constexpr qint64 MaxTextChars = 16 * 1000 * 1000;
    // The most pages of a file taken.
    static constexpr qint64 MaxPages = 1000 * 1000;
    // The most page sizes taken in one turn of the event loop.
    static constexpr int SizesPerTurn = 1024;

signals:
    // The page count arrived; the sizes follow.
    void opened(int pages);
    // More page sizes arrived: those of pages up to `known` are known.
    void sized(int known);
    // The file cannot be shown, for failure().
    void failed();
    // An answer owed went over the bounds of memory or time.
    void overBound();
    // A band of a page drawn at `width` pixels: `image` is width x rows.
    void rendered(int page, int width, int top, const QImage &image);
    void textReady(const QString &text);
    // The text went over its own limit of time or memory (or the program
    // failed meanwhile): only the copy fails.
    void textFailed();

private:
    enum class Owed { Nothing, Count, PageHeader, PageBytes, TextHeader, TextBytes };
    // A process of the program, prepared within the bounds, not started.
    QProcess *makeProcess();
    void dropAhead(QProcess *process);
    void start();
    void readAnswers();
    void takeAnswers(int sizes);
    bool readOne();
    bool readSize(const QByteArray &line);
    void sendNext();
    void send(const QByteArray &request, Owed owed, int ms);
    void answered();
    void startAheadLater();
    void endProcess();
    // `signal`: the signal that ended it, 0 for an exit of its own.
    void processEnded(int signal);
    void late();
    void fail(State state, Failure failure = Failure::None);
    void failText();
    void watchMemory();
    bool owesAnything() const;

    Limits m_limits;
    QString m_path;
    State m_state = State::Closed;
    Failure m_failure = Failure::None;
    QProcess *m_process = nullptr;
    // The program started ahead, idle, and whether one is wanted.
    QProcess *m_ahead = nullptr;
    bool m_aheadWanted = false;
    QTimer *m_deadline = nullptr;      // of the answer owed
    QTimer *m_sizesDeadline = nullptr; // of every page's size
    QTimer *m_watch = nullptr;
    QTimer *m_more = nullptr;          // takes the rest of what arrived
    ChildProgram::Reply m_reply;
    Owed m_owed = Owed::Nothing;
    int m_pageCount = 0;
    QVector<QSizeF> m_sizes;
    int m_sizesHeard = 0; // sizes sent by the running program
    QVector<Band> m_wanted;
    int m_width = 0;
    // The band being drawn, and the width it was asked at.
    Band m_band;
    int m_bandWidth = 0;
    // Its rows that arrived, taken as they come.
    QImage m_bandImage;
    int m_bandRows = 0;
    qint64 m_count = 0;   // bytes of the text owed
    bool m_textWanted = false;
    // Starts of the program since it last answered; one that keeps ending
    // idle is not started again.
    int m_restarts = 0;
    // The program was ended from outside once while it owed the answer
    // asked now: a second such end is not followed by a third start.
    bool m_startedAgain = false;
};
