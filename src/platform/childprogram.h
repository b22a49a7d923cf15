#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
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

// Whose program it is, and so what is read of it. Every program this
// program starts is one of these (ProcessRunner runs the system's tools
// and the user's programs through the same preparation).
enum class Kind {
    // One of ours with a protocol: its input written, its answers read, its
    // error output dropped.
    Answers,
    // A tool that ends by itself (lp, lpstat, zip): no input, its output
    // and error output read together, within the reader's cap.
    Words,
    // The user's (the viewer behind the opener, the mail program): no
    // input, nothing of it read, and not ended when this program ends. Its
    // output and error output go to the null device, not to a pipe, so it
    // neither fills this program's memory nor dies of a write once this
    // program stopped reading.
    Users,
};

struct Bounds
{
    qint64 addressSpace = qint64(2) << 30; // RLIMIT_AS, 0 for none; not set in sanitized builds
    int nice = 0;                          // added to the child's niceness
    Kind kind = Kind::Answers;
};

// Readies `process` before its start as its kind says. A program of ours
// (Answers, Words) gets the bounds above, no core file, and its end tied
// to this process's: killed when the thread that starts it ends
// (PR_SET_PDEATHSIG), which for our clients is the program's end however
// it ends (a job's thread outlives its jobs), and never started at all
// when its parent is already gone. The user's program gets none of that.
void prepare(QProcess &process, const Bounds &bounds);

// The resident memory of process `pid` in bytes; -1 when it cannot be read.
qint64 residentBytes(qint64 pid);

// Ends `process` without waiting for it: killed, and deleted once it ended,
// on its thread's event loop. For owners on the window's thread, which
// never wait for a child freeing gigabytes.
void release(QProcess *process);
// Lets `process` go on by itself: nothing more is read of it, nothing
// waits for it, and it is deleted once it ended, on the application's
// thread. For the user's programs, which outlive their answer.
void leave(QProcess *process);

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

    // Within `startMs`; when it could not start, failure() tells why.
    bool start(const QString &program, const QStringList &arguments, const Bounds &bounds, int startMs = 30000);
    QString failure() const { return m_failure; }
    bool running() const;
    qint64 processId() const;

    void write(const QByteArray &bytes);
    // Bytes arrived and not taken: after a whole answer, any is out of its
    // protocol.
    qint64 held() const;
    Got line(QByteArray &line, qsizetype maxBytes, const QDeadlineTimer &deadline);
    Got bytes(QByteArray &bytes, qint64 count, const QDeadlineTimer &deadline);
    // Everything it writes until its end (Ended), each arrival handed to
    // `arrived` as it comes, never held here: the caller keeps what its
    // cap allows. False from `arrived` ends the wait as Broken.
    Got rest(const std::function<bool(const QByteArray &bytes)> &arrived, const QDeadlineTimer &deadline);
    // Its exit status after Ended with an exit of its own.
    int exitCode() const;

    // After Ended: whether it ended with an exit of its own (a refusal, a
    // missing library), not by a signal (its memory cap, a crash).
    bool endedItself() const;
    // Its input closed and its output dropped; killed unless it ended
    // within `graceMs`.
    void end(int graceMs);
    // Its input closed, and its end waited for until `deadline`, when it
    // owes no answer: Ended when it ended without a byte more, Broken
    // when it wrote anything (out of its protocol; then killed), Late when
    // it did not end in time (killed), Cancelled.
    Got endQuiet(const QDeadlineTimer &deadline);
    void kill();
    // ChildProgram::leave() for this child: it goes on by itself.
    void leave();

private:
    Got waitFor(qint64 bytes, qsizetype maxLine, const QDeadlineTimer &deadline);

    const std::atomic<bool> *m_cancel = nullptr;
    std::unique_ptr<QProcess> m_process;
    Kind m_kind = Kind::Answers;
    QString m_failure;
    bool m_endedItself = false;
};

} // namespace ChildProgram
