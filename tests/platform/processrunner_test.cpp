#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/silentprograms.h"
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
    SilentPrograms silent({QStringLiteral("kartovex-silent")}, 200);
    const QString program = QStringLiteral("kartovex-silent");
    const ProcessRunner::Result r = ProcessRunner::run(program, {}, 600000);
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
        ProcessRunner::start(program, {}, 600000, atLimit, [&answers](const ProcessRunner::Result &a) { answers << a; });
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
