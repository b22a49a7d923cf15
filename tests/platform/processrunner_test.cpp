#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include "common/silentprograms.h"
#include "platform/desktop.h"
#include "platform/processrunner.h"
#include "platform/usercancel.h"

TEST(ProcessRunner, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    const QString hostile = QStringLiteral("a b 'c' \"d\" $HOME `id` ; rm -rf x | y > z");
    const ProcessRunner::Result r = ProcessRunner::run(QStringLiteral("printf"), {QStringLiteral("%s"), hostile}, 20000);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, hostile);
}

TEST(ProcessRunner, ExitCodeOutputAndAMissingProgram)
{
    QTemporaryDir dir;
    const ProcessRunner::Result failed = ProcessRunner::run(QStringLiteral("ls"), {dir.filePath(QStringLiteral("none"))}, 20000);
    EXPECT_TRUE(failed.started);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.output.contains(QStringLiteral("none"))) << failed.output.toStdString();

    const ProcessRunner::Result missing = ProcessRunner::run(QStringLiteral("kartovex-no-such-program"), {}, 20000);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.message(QStringLiteral("x")).startsWith(QStringLiteral("kartovex-no-such-program: ")));
    EXPECT_FALSE(ProcessRunner::launch(QStringLiteral("kartovex-no-such-program"), {}).ok());
    const ProcessRunner::Result zip{true, 12, false, {}};
    EXPECT_EQ(zip.message(QStringLiteral("zip")), QStringLiteral("zip: exit code 12"));
}

// The program waits for a file the test makes only after the wait, so it
// outlives the wait on any machine; its own end shows it was left alone.
TEST(ProcessRunner, AProgramOutlivingTheWaitGoesOnByItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gate = dir.filePath(QStringLiteral("gate"));
    const QString ended = dir.filePath(QStringLiteral("ended"));
    const ProcessRunner::Result r = ProcessRunner::run(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; echo ok > \"$2\""),
         QStringLiteral("sh"), gate, ended},
        50, ProcessRunner::AtLimit::LeaveRunning);
    EXPECT_TRUE(r.stillRunning);
    EXPECT_TRUE(r.ok());
    QFile open(gate);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ended); }, 20000)) << "the program ran on to its end";
}

TEST(UserCancel, EscapeAndCtrlPeriodAreCancelKeys)
{
    EXPECT_TRUE(UserCancel::isCancelKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(UserCancel::isCancelKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(UserCancel::isCancelKey(Qt::Key_Period, Qt::ControlModifier));
    EXPECT_FALSE(UserCancel::isCancelKey(Qt::Key_Period, Qt::NoModifier));
}

// The answer of a program started without waiting comes back from the event
// loop, once, with its exit code or the reason it could not start.
TEST(ProcessRunner, AStartedProgramAnswersLater)
{
    struct Case
    {
        const char *program;
        QStringList arguments;
        bool started;
        int exitCode;
    };
    const Case cases[] = {
        {"sh", {"-c", "exit 3"}, true, 3},
        {"true", {}, true, 0},
        {"kartovex-no-such-program", {}, false, -1},
    };
    for (const Case &c : cases) {
        QVector<ProcessRunner::Result> answers;
        ProcessRunner::start(QString::fromLatin1(c.program), c.arguments, 20000, ProcessRunner::AtLimit::Stop,
                             [&answers](const ProcessRunner::Result &r) { answers << r; });
        EXPECT_TRUE(answers.isEmpty()) << c.program << ": not before the event loop runs";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 10000)) << c.program;
        EXPECT_EQ(answers.first().started, c.started) << c.program;
        EXPECT_EQ(answers.first().exitCode, c.exitCode) << c.program;
        QTest::qWait(0);
        EXPECT_EQ(answers.size(), 1) << c.program;
    }
}

// A program that never answers is stopped at the end of its limit and
// told as such; the caller's cancel stops it sooner. start() waits for
// nothing: its answer comes later, once. A program left to run at its
// limit counts as started well.
TEST(ProcessRunner, AProgramThatNeverAnswersIsStoppedAtItsLimit)
{
    SilentPrograms silent({QStringLiteral("kartovex-silent")});
    const QString program = QStringLiteral("kartovex-silent");
    const int limitMs = 200;
    const ProcessRunner::Result r = ProcessRunner::run(program, {}, limitMs);
    EXPECT_TRUE(silent.started(program));
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.message(program).startsWith(program + QStringLiteral(": no answer"))) << r.message(program).toStdString();

    const std::atomic<bool> cancel{true};
    const ProcessRunner::Result cancelled = ProcessRunner::run(program, {}, 600000, ProcessRunner::AtLimit::Stop, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.timedOut);
    EXPECT_FALSE(cancelled.ok());

    for (const ProcessRunner::AtLimit atLimit : {ProcessRunner::AtLimit::Stop, ProcessRunner::AtLimit::LeaveRunning}) {
        QVector<ProcessRunner::Result> answers;
        ProcessRunner::start(program, {}, limitMs, atLimit, [&answers](const ProcessRunner::Result &a) { answers << a; });
        EXPECT_TRUE(answers.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 20000));
        const bool stop = atLimit == ProcessRunner::AtLimit::Stop;
        EXPECT_EQ(answers.first().timedOut, stop);
        EXPECT_EQ(answers.first().stillRunning, !stop);
        EXPECT_EQ(answers.first().ok(), !stop);
        QTest::qWait(0);
        EXPECT_EQ(answers.size(), 1);
    }
}

// A tool that says too much keeps the start and the end of what it said,
// where its complaint stands, whether it was waited for or not.
TEST(ProcessRunner, ATalkativeToolKeepsItsStartAndItsEndWithinTheCap)
{
    const QStringList flood{QStringLiteral("-c"),
                            QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' a; echo 'disk full' >&2; exit 3")};
    for (const bool waited : {true, false}) {
        ProcessRunner::Result r;
        if (waited) {
            r = ProcessRunner::run(QStringLiteral("sh"), flood, 60000);
        } else {
            bool answered = false;
            ProcessRunner::start(QStringLiteral("sh"), flood, 60000, ProcessRunner::AtLimit::Stop,
                                 [&](const ProcessRunner::Result &a) {
                                     r = a;
                                     answered = true;
                                 });
            ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
        }
        EXPECT_EQ(r.exitCode, 3) << waited;
        EXPECT_LE(r.output.size(), ProcessRunner::OutputBytes + 3) << waited;
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("aaaa"))) << waited;
        EXPECT_TRUE(r.output.endsWith(QStringLiteral("aadisk full\n"))) << waited;
    }
}

namespace {

// The program's own memory, from the kernel: RssAnon, in bytes.
qint64 ownMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

// An opener that writes without end on both its outputs costs the program
// no memory: nothing of the user's program is read.
TEST(ProcessRunner, AFloodingOpenerLeavesTheProgramsMemoryAlone)
{
    SilentPrograms programs({});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray flooded = QFile::encodeName(dir.filePath(QStringLiteral("flooded")));
    const QByteArray gate = QFile::encodeName(dir.filePath(QStringLiteral("gate")));
    // The opener outlives the test; it also ends once the test's folder is
    // gone, or a gate made just before would be missed and it would poll forever.
    programs.answering(QStringLiteral("xdg-open"),
                       "head -c 67108864 /dev/zero\nhead -c 67108864 /dev/zero >&2\n: > '" + flooded
                           + "'\nwhile [ ! -e '" + gate + "' ] && [ -d '" + QFile::encodeName(dir.path())
                           + "' ]; do sleep 0.01; done\n");
    QFile document(dir.filePath(QStringLiteral("guide.pdf")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    Desktop::setFailureReport({});

    const qint64 before = ownMemory();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(Desktop::openFile(document.fileName()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QFile::decodeName(flooded)); }, 120000));
    QTest::qWait(0);
    const qint64 grown = ownMemory() - before;
    QFile(QFile::decodeName(gate)).open(QIODevice::WriteOnly);
    EXPECT_LT(grown, qint64(32) << 20) << "128 MB were written";
}

// The user's program is the user's: the program's quit neither waits for
// it nor ends it, and what it writes after that does not end it either.
TEST(ProcessRunner, TheUsersProgramOutlivesTheProgramThatOpenedIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gate = dir.filePath(QStringLiteral("gate"));
    const QString lived = dir.filePath(QStringLiteral("lived"));
    QProcess parent;
    parent.start(QStringLiteral(KARTOVEX_CHILD_PARENT),
                 {QStringLiteral("--open"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                  QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; echo warning; echo warning >&2; : > \"$2\""),
                  QStringLiteral("sh"), gate, lived});
    // It quits at the opener's answer while the opener still waits.
    ASSERT_TRUE(parent.waitForFinished(30000));
    EXPECT_EQ(parent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(parent.readAllStandardOutput(), "1\n");
    EXPECT_FALSE(QFile::exists(lived));

    QFile open(gate);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lived); }, 20000)) << "the opener wrote and went on";
}
