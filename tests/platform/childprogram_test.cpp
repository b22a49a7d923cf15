#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

#include "platform/childprogram.h"

using ChildProgram::Reply;
using Step = Reply::Step;

namespace {

struct LineCase
{
    const char *name;
    QList<QByteArray> arrivals;
    qsizetype cap;
    Step step;
    QByteArray line;
};

} // namespace

TEST(ChildReply, LinesAreTakenWithinTheirCap)
{
    const LineCase cases[] = {
        {"whole", {"12 3\nrest"}, 16, Step::Done, "12 3"},
        {"in two arrivals", {"12", " 3\n"}, 16, Step::Done, "12 3"},
        {"exactly the cap", {"12345678\n"}, 8, Step::Done, "12345678"},
        {"not yet", {"1234"}, 8, Step::More, {}},
        {"over the cap without an end", {"123456789"}, 8, Step::Broken, {}},
        {"end past the cap", {"123456789\n"}, 8, Step::Broken, {}},
        {"empty line", {"\nx"}, 8, Step::Done, ""},
    };
    for (const LineCase &c : cases) {
        Reply reply;
        for (const QByteArray &bytes : c.arrivals)
            reply.append(bytes);
        QByteArray line = "untouched";
        EXPECT_EQ(reply.line(line, c.cap), c.step) << c.name;
        if (c.step == Step::Done) {
            EXPECT_EQ(line, c.line) << c.name;
        }
    }
}

TEST(ChildReply, BytesFollowTheirLineAndNothingIsTakenTwice)
{
    Reply reply;
    reply.append("3\nab");
    QByteArray line, bytes;
    ASSERT_EQ(reply.line(line, 8), Step::Done);
    EXPECT_EQ(reply.bytes(bytes, 3), Step::More);
    reply.append("c2\nxy");
    ASSERT_EQ(reply.bytes(bytes, 3), Step::Done);
    EXPECT_EQ(bytes, "abc");
    ASSERT_EQ(reply.line(line, 8), Step::Done);
    EXPECT_EQ(line, "2");
    EXPECT_EQ(reply.held(), 2);
    EXPECT_NE(reply.peek(2), nullptr);
    EXPECT_EQ(reply.peek(3), nullptr);
    EXPECT_EQ(reply.bytes(bytes, -1), Step::Broken);
}

// A line that trickles in a byte at a time is looked at once per byte, not
// once per byte already held: many small arrivals stay cheap and bounded.
TEST(ChildReply, ATrickleWithoutEndOfLineBreaksAtTheCap)
{
    Reply reply;
    QByteArray line;
    int more = 0;
    Step step = Step::More;
    for (int i = 0; i < 100 && step == Step::More; ++i) {
        reply.append("x");
        step = reply.line(line, 32);
        more += step == Step::More;
    }
    EXPECT_EQ(step, Step::Broken);
    EXPECT_EQ(more, 32);
}

TEST(ChildProgramFind, OnlyAnExecutableFileOfThatNameIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile runnable(dir.filePath("runnable"));
    ASSERT_TRUE(runnable.open(QIODevice::WriteOnly));
    runnable.close();
    runnable.setPermissions(runnable.permissions() | QFile::ExeOwner);

    ChildProgram::setFolder(dir.path());
    EXPECT_EQ(ChildProgram::find("runnable"), dir.filePath("runnable"));
    EXPECT_EQ(ChildProgram::find("plain"), QString());
    EXPECT_EQ(ChildProgram::find("missing"), QString());
    ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR));
}

// What a child writes past its cap on a line, or to its error output, is
// never taken: the wait ends as out of protocol, and the error output is
// dropped.
TEST(ChildRun, ALineOverItsCapAndAFloodOfErrorsAreRefused)
{
    ChildProgram::Run run;
    ASSERT_TRUE(run.start("/bin/sh", {"-c", "head -c 100000 /dev/zero >&2; yes x | tr -d '\\n' | head -c 5000000"}, {}));
    QByteArray line;
    EXPECT_EQ(run.line(line, 64, QDeadlineTimer(20000)), ChildProgram::Run::Got::Broken);
    EXPECT_TRUE(line.isEmpty());
}

TEST(ChildRun, AnAnswerThatDoesNotComeInTimeIsLateAndAnEndIsSeen)
{
    ChildProgram::Run late;
    ASSERT_TRUE(late.start("/bin/sh", {"-c", "read x"}, {}));
    QByteArray line;
    EXPECT_EQ(late.line(line, 64, QDeadlineTimer(100)), ChildProgram::Run::Got::Late);

    ChildProgram::Run ended;
    ASSERT_TRUE(ended.start("/bin/sh", {"-c", "printf 'ab'; exit 3"}, {}));
    QByteArray bytes;
    EXPECT_EQ(ended.bytes(bytes, 5, QDeadlineTimer(20000)), ChildProgram::Run::Got::Ended);
    EXPECT_TRUE(ended.endedItself());

    ChildProgram::Run answered;
    ASSERT_TRUE(answered.start("/bin/sh", {"-c", "printf '4\\nabcd'"}, {}));
    ASSERT_EQ(answered.line(line, 8, QDeadlineTimer(20000)), ChildProgram::Run::Got::Ready);
    EXPECT_EQ(line, "4");
    ASSERT_EQ(answered.bytes(bytes, 4, QDeadlineTimer(20000)), ChildProgram::Run::Got::Ready);
    EXPECT_EQ(bytes, "abcd");
}

namespace {

// Whether process `pid` runs `sleep` and has not ended (a zombie has).
bool sleepRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
        return false;
    const QByteArray status = stat.readAll();
    const qsizetype state = status.lastIndexOf(')') + 2;
    return state > 1 && state < status.size() && status.at(state) != 'Z' && command.readAll().startsWith("sleep");
}

} // namespace

// A child ends with the process that started it, however that one ends: its
// parent killed outright leaves no program of ours running.
TEST(ChildRun, AChildEndsWhenItsParentIsKilled)
{
    QProcess parent;
    parent.start(QStringLiteral(KARTOVEX_CHILD_PARENT), {"/bin/sh", "-c", "exec sleep 600"});
    ASSERT_TRUE(parent.waitForStarted(30000));
    QByteArray line;
    while (!line.contains('\n') && parent.waitForReadyRead(30000))
        line += parent.readAll();
    const qint64 child = line.trimmed().toLongLong();
    ASSERT_GT(child, 0) << line.toStdString();
    // The shell replaces itself with sleep: looked at until that is done.
    const QDeadlineTimer started(10000);
    while (!sleepRuns(child) && !started.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(sleepRuns(child));

    ::kill(pid_t(parent.processId()), SIGKILL);
    ASSERT_TRUE(parent.waitForFinished(30000));
    // Looked at until it is gone, for ten seconds at most.
    const QDeadlineTimer gone(10000);
    while (sleepRuns(child) && !gone.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(sleepRuns(child));
}
