#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cstring>

#include "app/singlecopy.h"
#include "common/testwait.h"

namespace {

// What a lock of this program writes into its file, taken and let go at
// once ("" when it could not be taken).
QByteArray lockContents(const QString &path)
{
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

// A start that hands over waits for the running copy's answer, which that
// copy gives from its event loop: here both are in this process, so the
// start runs on a thread of its own while this one runs the loop.
SingleCopy::Start startBeside(SingleCopy &copy)
{
    std::atomic<bool> done{false};
    SingleCopy::Start result = SingleCopy::Start::NotSure;
    std::thread asking([&] {
        result = copy.start();
        done = true;
    });
    TestWait::until([&] { return done.load(); });
    asking.join();
    return result;
}

// The abstract socket address a copy on `folder` listens on.
socklen_t addressFor(const QString &folder, sockaddr_un &address)
{
    const QByteArray name = SingleCopy::socketName(folder);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

TEST(SingleCopy, ASecondStartOnOneFolderHandsOverToTheFirst)
{
    QTemporaryDir dir;
    SingleCopy first(dir.path());
    ASSERT_EQ(first.start(), SingleCopy::Start::First);
    int asked = 0;
    QObject::connect(&first, &SingleCopy::showRequested, [&asked] { ++asked; });

    SingleCopy second(dir.path());
    EXPECT_EQ(startBeside(second), SingleCopy::Start::HandedOver);
    EXPECT_TRUE(TestWait::until([&] { return asked == 1; }));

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
        EXPECT_EQ(startBeside(second), SingleCopy::Start::HandedOver);
        EXPECT_TRUE(TestWait::until([&] { return asked == 1; }));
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
        EXPECT_EQ(startBeside(second), SingleCopy::Start::HandedOver);
        EXPECT_TRUE(TestWait::until([&] { return asked == 1; }));
    }
}

TEST(SingleCopy, TheLockOfACopyThatWasKilledIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = SingleCopy::lockFile(dir.path());
    QByteArray contents = lockContents(path);
    ASSERT_FALSE(contents.isEmpty());
    // The same lock, held by a process that is gone.
    contents.replace(0, contents.indexOf('\n'), QByteArray::number(deadProcess()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    SingleCopy next(dir.path());
    EXPECT_EQ(next.start(), SingleCopy::Start::First);
}

// A copy killed a moment before a start still lets the start's connection
// in, but never answers it: the start runs in its place once it is gone,
// with the lock file (held by the going copy) or without (a file stands
// where the folder should be).
TEST(SingleCopy, AStartRunsInPlaceOfACopyThatIsGoing)
{
    struct Case
    {
        const char *name;
        QString folder; // below the temporary folder
        SingleCopy::Start expected;
    };
    const Case cases[] = {
        {"lock held", QStringLiteral("data"), SingleCopy::Start::First},
        {"no lock file", QStringLiteral("file/Kartovex"), SingleCopy::Start::Unlocked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(c.folder);
        pid_t holder = -1;
        if (c.expected == SingleCopy::Start::First) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // The going copy's lock: a lock file naming a process that lives
            // until the copy's socket has taken the start's connection.
            holder = ::fork();
            if (holder == 0) {
                for (;;)
                    ::pause();
            }
            ASSERT_GT(holder, 0);
            const QString path = SingleCopy::lockFile(folder);
            QByteArray contents = lockContents(path);
            ASSERT_FALSE(contents.isEmpty());
            contents.replace(0, contents.indexOf('\n'), QByteArray::number(holder));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        } else {
            QFile file(dir.filePath(QStringLiteral("file")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        // The going copy's socket: it takes one connection, and then the
        // copy is gone, lock and socket, without a word.
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        const socklen_t length = addressFor(folder, address);
        ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&address), length), 0);
        ASSERT_EQ(::listen(server, 4), 0);
        std::thread going([server, holder] {
            const int taken = ::accept(server, nullptr, nullptr);
            if (holder > 0) {
                ::kill(holder, SIGKILL);
                ::waitpid(holder, nullptr, 0);
            }
            ::close(server);
            if (taken >= 0)
                ::close(taken);
        });

        SingleCopy next(folder);
        EXPECT_EQ(next.start(), c.expected);
        going.join();
    }
}

// Every path to the data folder names the same copy: a symbolic link, and
// a bind mount of the folder (made in a mount namespace of a child of its
// own where the system allows one).
TEST(SingleCopy, EveryPathToTheFolderGivesTheSameName)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString mounted = dir.filePath(QStringLiteral("mounted"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(mounted));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
    ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("link"))));
    const QByteArray name = SingleCopy::socketName(folder);
    EXPECT_EQ(SingleCopy::socketName(dir.filePath(QStringLiteral("link"))), name);
    EXPECT_EQ(SingleCopy::socketName(dir.filePath(QStringLiteral("link/Kartovex"))),
              SingleCopy::socketName(folder + QStringLiteral("/Kartovex")));
    EXPECT_NE(SingleCopy::socketName(dir.filePath(QStringLiteral("other"))), name);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const auto writeFile = [](const char *path, const QByteArray &text) {
            const int fd = ::open(path, O_WRONLY);
            const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        bool ready = false;
        if (uid == 0) {
            ready = ::unshare(CLONE_NEWNS) == 0;
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            ready = writeFile("/proc/self/setgroups", "deny")
                    && writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
                    && writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
        }
        // Nothing of this namespace reaches the others.
        ready = ready && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(mounted).constData(), nullptr,
                           MS_BIND, nullptr) == 0;
        if (!ready)
            ::_exit(77);
        const QByteArray seen = SingleCopy::socketName(mounted);
        const bool sent = ::write(pipeEnds[1], seen.constData(), size_t(seen.size())) == seen.size();
        ::_exit(sent ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::close(pipeEnds[1]);
    QByteArray seen;
    char buffer[256];
    for (qsizetype n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        seen.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace for this user: the bind mount is not tried";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(seen, name) << "through the bind mount";
    EXPECT_NE(SingleCopy::socketName(mounted), name) << "the mount point itself, outside that namespace";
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
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        const socklen_t length = addressFor(appFolder(), address);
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
    ASSERT_TRUE(TestWait::until([this] { return listening() || first.state() == QProcess::NotRunning; }));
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
