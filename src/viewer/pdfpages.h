#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <optional>

class QProcess;
class QTimer;

// The bounds of the drawing program (see PdfPages).
struct PdfPagesLimits
{
    // The program's address space (RLIMIT_AS) and the resident memory
    // over which it is ended.
    qint64 memoryBytes = qint64(2) << 30;
    qint64 residentBytes = qint64(1) << 30;
    // The longest one answer (the opening, a page, the text) may take.
    int answerMs = 20000;
    // The program; "" for the one beside this program or built with it.
    QString program;
};

// The pages of one PDF for the document view, drawn by kartovex-pdfview in
// a process of its own: the PDF library never runs in the window's process
// and the window's thread never waits on it. A file made to unpack to
// gigabytes of drawing, or to take hours, costs only that process: its
// address space is bounded, its resident memory watched and every answer
// timed; one over a bound is ended at once and reported by overBound().
// Closing, or opening another file, ends the running process without
// waiting for it.
//
// Every answer comes as a signal on the owner's thread:
//   open(path)  -> opened(pages) | failed() | overBound()
//   want({0,1}, 800) -> rendered(0, 800, image), rendered(1, 800, image)
//   requestText()    -> textReady("Page 1\nPage 2")
class PdfPages : public QObject
{
    Q_OBJECT

public:
    using Limits = PdfPagesLimits;

    enum class State { Closed, Opening, Open, Failed, OverBound };

    // Without limits, those of defaultLimits().
    explicit PdfPages(QObject *parent = nullptr, std::optional<Limits> limits = std::nullopt);
    ~PdfPages() override;

    // Starts reading the PDF at `path`, ending the file read before.
    void open(const QString &path);
    // Ends the reading of the file at once (the program is killed, never
    // waited for); nothing more is reported of it.
    void close();

    State state() const { return m_state; }
    int pageCount() const { return int(m_sizes.size()); }
    // The size in points of page `page` (from 0).
    QSizeF pageSize(int page) const { return m_sizes.value(page); }

    // The pages to draw next at `width` pixels, in this order; replaces the
    // pages wanted before. A page is drawn once per call that names it.
    void want(const QVector<int> &pages, int width);
    // Asks for the text of every page (for a copy).
    void requestText();

    // The bounds PdfPages made without their own take; tests lower them
    // (an empty optional puts the built-in ones back).
    static Limits defaultLimits();
    static void setDefaultLimits(std::optional<Limits> limits);

    // The program beside the running program, else the one this build
    // made; "" when neither is there.
    static QString program();
    // The longest text taken for a copy, in characters.
    static constexpr qint64 MaxTextChars = 16 * 1000 * 1000;

signals:
    void opened(int pages);
    // The PDF library cannot open the file (damaged, encrypted, no PDF) or
    // there is no program to ask.
    void failed();
    // The file went over the bounds of memory or time.
    void overBound();
    void rendered(int page, int width, const QImage &image);
    void textReady(const QString &text);

private:
    enum class Expect { Nothing, Count, Sizes, PageHeader, PageBytes, TextHeader, TextBytes };
    void readAnswers();
    bool readOne();
    void sendNext();
    void send(const QByteArray &request, Expect expect);
    void answered();
    void endProcess();
    void fail(State state);
    void watchMemory();

    Limits m_limits;
    State m_state = State::Closed;
    QProcess *m_process = nullptr;
    QTimer *m_deadline = nullptr;
    QTimer *m_watch = nullptr;
    QByteArray m_held;           // what arrived, taken up to m_at
    qsizetype m_at = 0;
    Expect m_expect = Expect::Nothing;
    qint64 m_count = 0;          // pages to read the size of, or bytes of the answer
    QVector<QSizeF> m_sizes;
    QVector<int> m_wanted;
    int m_width = 0;
    int m_page = -1;             // the page being drawn
    QSize m_pixels;              // its size
    bool m_textWanted = false;
};
