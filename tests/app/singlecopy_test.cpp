#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "app/singlecopy.h"

namespace {

bool waitFor(const std::function<bool()> &condition, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A process ID that no process has any more.
qint64 deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(SingleCopy, ASecondStartOnOneFolderHandsOverToTheFirst)
{
    QTemporaryDir dir;
    SingleCopy first(dir.path());
    ASSERT_EQ(first.start(), SingleCopy::Start::First);
    int asked = 0;
    QObject::connect(&first, &SingleCopy::showRequested, [&asked] { ++asked; });

    SingleCopy second(dir.path());
    EXPECT_EQ(second.start(), SingleCopy::Start::HandedOver);
    EXPECT_TRUE(waitFor([&] { return asked == 1; }));

    // Another data folder is another copy's own.
    QTemporaryDir other;
    SingleCopy elsewhere(other.path());
    EXPECT_EQ(elsewhere.start(), SingleCopy::Start::First);
}

TEST(SingleCopy, ACopyThatCannotBeReachedIsReportedAsRunning)
{
    QTemporaryDir dir;
    QLockFile held(SingleCopy::lockFile(dir.path()));
    ASSERT_TRUE(held.tryLock(0));
    SingleCopy second(dir.path());
    EXPECT_EQ(second.start(), SingleCopy::Start::AlreadyRunning);
}

// A lock file that cannot be made (a file stands where the folder should
// be, which stops root as well) is no reason to run twice: the first start
// runs without it and says so, a second one still hands over to it.
TEST(SingleCopy, ALockThatCannotBeMadeStillKeepsASecondStartOut)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = dir.filePath(QStringLiteral("file/Kartovex"));
    {
        SingleCopy first(folder);
        ASSERT_EQ(first.start(), SingleCopy::Start::Unlocked);
        int asked = 0;
        QObject::connect(&first, &SingleCopy::showRequested, [&asked] { ++asked; });

        SingleCopy second(folder);
        EXPECT_EQ(second.start(), SingleCopy::Start::HandedOver);
        EXPECT_TRUE(waitFor([&] { return asked == 1; }));
    }
    // The first gone, the next start runs.
    SingleCopy next(folder);
    EXPECT_EQ(next.start(), SingleCopy::Start::Unlocked);
    EXPECT_TRUE(SingleCopy::folderText(SingleCopy::Cons_LockNotMade, folder).contains(folder));
}

// The data folder reached through a symbolic link is the same folder: the
// second start hands over, with the lock file made (the link to the folder)
// or not (a link to a file where the folder should be).
TEST(SingleCopy, AStartThroughALinkToTheFolderHandsOverToTheFirst)
{
    struct Case
    {
        const char *name;
        QString real;   // the first start's folder, below the temporary folder
        QString linked; // the link's target, below the temporary folder
        QString viaLink;
        SingleCopy::Start first;
    };
    const Case cases[] = {
        {"writable folder", QStringLiteral("data/Kartovex"), QStringLiteral("data"), QStringLiteral("link/Kartovex"),
         SingleCopy::Start::First},
        {"folder that cannot be made", QStringLiteral("file/Kartovex"), QStringLiteral("file"),
         QStringLiteral("link/Kartovex"), SingleCopy::Start::Unlocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(c.linked);
        if (c.first == SingleCopy::Start::First) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(c.real)));
        } else {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("link"))));

        SingleCopy first(dir.filePath(c.real));
        ASSERT_EQ(first.start(), c.first);
        int asked = 0;
        QObject::connect(&first, &SingleCopy::showRequested, [&asked] { ++asked; });
        SingleCopy second(dir.filePath(c.viaLink));
        EXPECT_EQ(second.start(), SingleCopy::Start::HandedOver);
        EXPECT_TRUE(waitFor([&] { return asked == 1; }));
    }
}

TEST(SingleCopy, TheLockOfACopyThatWasKilledIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = SingleCopy::lockFile(dir.path());
    QByteArray contents;
    {
        QLockFile lock(path);
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    // The same lock, held by a process that is gone.
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(deadProcess()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    SingleCopy next(dir.path());
    EXPECT_EQ(next.start(), SingleCopy::Start::First);
}

// The program itself, started twice on one temporary data folder.
class TwoStarts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (QProcess *p : {&first, &second}) {
            p->setProcessEnvironment(env);
            p->setProgram(QStringLiteral(KARTOVEX_PROGRAM));
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString appFolder() const { return home.filePath(QStringLiteral("share/BrovikSoftware/Kartovex")); }

    // The first copy listens once it has taken the lock.
    bool listening() const
    {
        const QByteArray name = SingleCopy::socketName(appFolder());
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        std::memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const bool reached = ::connect(client, reinterpret_cast<const sockaddr *>(&address), length) == 0;
        ::close(client);
        return reached;
    }

    QTemporaryDir home;
    QProcess first;
    QProcess second;
};

TEST_F(TwoStarts, TheSecondEndsAtOnceAndTheFirstClosesNormallyOnSigterm)
{
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([this] { return listening() || first.state() == QProcess::NotRunning; }));
    ASSERT_EQ(first.state(), QProcess::Running);
    const QString marker = QDir(appFolder()).filePath(QStringLiteral("Caches/in-use.pdf"));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    second.start();
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(marker)) << "the second start touched the first copy's caches";

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // The normal close path: the settings written, the caches emptied, the lock gone.
    EXPECT_TRUE(QFile::exists(QDir(appFolder()).filePath(QStringLiteral("Configurations.plist"))));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QFile::exists(SingleCopy::lockFile(appFolder())));
}

} // namespace
