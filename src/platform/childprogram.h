#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QProcess;

// The programs of our own that read files from outside in a process of
// their own (kartovex-pdftext, kartovex-pdfview), and what every client of
// them keeps to. Their protocols are written down in docs/childprograms.md.
//
// A child exists so that a file made to break the PDF library breaks only
// the child: its answers are outside input like the file itself. So every
// client bounds them: a header line has a length cap before it is taken,
// a byte count is checked against the client's own cap before memory is
// given, the whole answer has a deadline (not a silence limit a trickle
// could restart), and the child's error output is dropped. A child that is
// missing, ends, or answers out of its protocol is a failure the client
// reports in words; the program never reads the file itself instead.
namespace ChildProgram {

// The program `name` beside the running program, else in the folder given
// to setFolder(); "" when it is not there or cannot be run.
QString find(const QString &name);
// Tests and benchmarks run from folders of their own and name the folder
// the programs were built in; "" forgets it.
void setFolder(const QString &folder);

struct Bounds
{
    qint64 addressSpace = qint64(2) << 30; // RLIMIT_AS; not set in sanitized builds
    int nice = 0;                          // added to the child's niceness
};

// Readies `process` before its start: the bounds above, no core file, its
// error output dropped, and its end tied to this process's: killed when
// the thread that starts it ends (PR_SET_PDEATHSIG), which for our clients
// is the program's end however it ends (a job's thread outlives its jobs),
// and never started at all when its parent is already gone.
void prepare(QProcess &process, const Bounds &bounds);

// The resident memory of process `pid` in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid);

// Ends `process` without waiting for it: killed, and deleted once it ended,
// on its thread's event loop. For owners on the window's thread, which
// never wait for a child freeing gigabytes.
void release(QProcess *process);

// In a child: writes all of `bytes` to its standard output, through
// interrupted and partial writes; false once the output is gone.
bool writeAnswer(const QByteArray &bytes);

// What arrived from a child, taken step by step: lines of a capped length
// and runs of bytes of a count already checked. Each arrival is scanned
// once, never the whole buffer again.
//   append("12 3\nabc"); line(l, 16) -> Done, l == "12 3"; bytes(b, 3) -> Done, b == "abc"
//   append("1234567890"); line(l, 8) -> Broken (no end of line within 8 bytes)
class Reply
{
public:
    enum class Step { More, Done, Broken };

    void append(const QByteArray &bytes);
    void clear();
    // Bytes arrived and not taken.
    qint64 held() const { return m_bytes.size() - m_at; }

    // A line of at most `maxBytes` before its end of line (not kept).
    Step line(QByteArray &line, qsizetype maxBytes);
    // The next `count` bytes; the caller checked `count` against its cap.
    Step bytes(QByteArray &bytes, qint64 count);
    // The next `count` bytes in place, valid until the next call; null
    // while fewer arrived.
    const char *peek(qint64 count) const;
    void skip(qint64 count);

private:
    void compact();

    QByteArray m_bytes;
    qsizetype m_at = 0;       // taken up to here
    qsizetype m_scanned = 0;  // looked at for an end of line up to here
};

// One child used from a worker's thread, which waits for its answers: each
// wait ends at the answer, the deadline, the cancel or the child's end.
class Run
{
public:
    enum class Got {
        Ready,     // what was waited for arrived
        Cancelled, // the cancel was set: the child was killed
        Late,      // the deadline passed
        Ended,     // the child ended before answering
        Broken,    // it answered out of its protocol (a line over its cap)
    };

    explicit Run(const std::atomic<bool> *cancel = nullptr);
    // Kills the child and waits for its end.
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    bool start(const QString &program, const QStringList &arguments, const Bounds &bounds);
    bool running() const;
    qint64 processId() const;

    void write(const QByteArray &bytes);
    // Bytes arrived and not taken: after a whole answer, any is out of its
    // protocol.
    qint64 held() const;
    Got line(QByteArray &line, qsizetype maxBytes, const QDeadlineTimer &deadline);
    Got bytes(QByteArray &bytes, qint64 count, const QDeadlineTimer &deadline);

    // After Ended: whether it ended with an exit of its own (a refusal, a
    // missing library), not by a signal (its memory cap, a crash).
    bool endedItself() const;
    // Its input closed and its output dropped; killed unless it ended
    // within `graceMs`.
    void end(int graceMs);
    void kill();

private:
    Got waitFor(qint64 bytes, qsizetype maxLine, const QDeadlineTimer &deadline);

    const std::atomic<bool> *m_cancel = nullptr;
    std::unique_ptr<QProcess> m_process;
    bool m_endedItself = false;
};

} // namespace ChildProgram
