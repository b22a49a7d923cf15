#include "app/singlecopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "kit/languages.h"

namespace {

// An abstract socket address (Linux): no file to leave behind, no length
// limit from the folder's path.
socklen_t addressOf(const QByteArray &name, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const qsizetype length = std::min<qsizetype>(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), size_t(length));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// What the running copy answers to a start that asks for its window.
constexpr char kAnswer[] = "ok\n";
// How long a start waits for that answer: the running copy gives it from
// its event loop, which its own start may hold a while. A copy that is gone
// closes the connection at once.
constexpr int kAnswerWait = 10000;
// How long a start waits for a copy that holds the lock or the socket's name
// and does not answer (it was killed a moment ago and is going) to let go.
constexpr int kGoingWait = 3000;

// The folder as the file system knows it: its device and inode, which
// every path to it shares (links, bind mounts, other spellings). A folder
// that does not exist is named from the nearest folder above it that
// does, with what is missing below kept as written.
QByteArray folderIdentity(const QString &appFolder)
{
    QFileInfo existing(QFileInfo(appFolder).absoluteFilePath());
    QStringList missing;
    while (!existing.exists() && !existing.isRoot()) {
        missing.prepend(existing.fileName());
        existing.setFile(existing.absolutePath());
    }
    struct stat status;
    QByteArray identity;
    if (::stat(QFile::encodeName(existing.absoluteFilePath()).constData(), &status) == 0)
        identity = QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
    else
        identity = existing.canonicalFilePath().toUtf8();
    for (const QString &part : std::as_const(missing))
        identity += '/' + part.toUtf8();
    return identity;
}

} // namespace

SingleCopy::SingleCopy(const QString &appFolder, QObject *parent) : QObject(parent), m_folder(appFolder) {}

SingleCopy::~SingleCopy()
{
    delete m_notifier;
    if (m_server >= 0)
        ::close(m_server);
}

QString SingleCopy::folderText(const Languages::Text &text, const QString &appFolder, const QString &lang)
{
    return Languages::fillFirst(Languages::text(text, lang), u"$$", QDir::toNativeSeparators(appFolder));
}

QString SingleCopy::lockFile(const QString &appFolder)
{
    return QDir(appFolder).filePath(QStringLiteral("Kartovex.lock"));
}

QByteArray SingleCopy::socketName(const QString &appFolder)
{
    return "kartovex-" + QCryptographicHash::hash(folderIdentity(appFolder), QCryptographicHash::Sha1).toHex();
}

SingleCopy::Start SingleCopy::start()
{
    if (m_lock)
        return Start::First;
    const QDeadlineTimer going(kGoingWait);
    for (;;) {
        auto lock = std::make_unique<QLockFile>(lockFile(m_folder));
        // The lock lasts as long as the copy runs, however long that is; only a
        // lock whose process has gone is stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            listen();
            return Start::First;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            if (askRunningCopy())
                return Start::HandedOver;
        } else {
            // No lock file: the first copy to bind the socket is the one that runs.
            const int bound = listen();
            if (bound == 0)
                return Start::Unlocked;
            if (askRunningCopy())
                return Start::HandedOver;
            if (bound != EADDRINUSE)
                return Start::NotSure;
        }
        // The holder did not answer: killed a moment ago, it lets go of the
        // lock and the name as soon as it is gone; stuck, it keeps them.
        if (going.hasExpired())
            return Start::AlreadyRunning;
        ::usleep(20 * 1000);
    }
}

int SingleCopy::listen()
{
    m_server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_server < 0)
        return errno;
    sockaddr_un address;
    const socklen_t length = addressOf(socketName(m_folder), address);
    if (::bind(m_server, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(m_server, 4) != 0) {
        const int error = errno;
        ::close(m_server);
        m_server = -1;
        return error;
    }
    m_notifier = new QSocketNotifier(m_server, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleCopy::acceptRequest);
    return 0;
}

void SingleCopy::acceptRequest()
{
    const int client = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    // Every connection asks for the window. The answer tells the start that
    // this copy is alive and took the request.
    [[maybe_unused]] const auto n = ::send(client, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    ::close(client);
    emit showRequested();
}

bool SingleCopy::askRunningCopy() const
{
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return false;
    sockaddr_un address;
    const socklen_t length = addressOf(socketName(m_folder), address);
    // The connection is the request. A copy being killed may still let it
    // in (its socket lasts until it is gone): only its answer tells that it
    // will show its window.
    bool answered = false;
    if (::connect(client, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        const QDeadlineTimer wait(kAnswerWait);
        pollfd watched{client, POLLIN, 0};
        int ready;
        do
            ready = ::poll(&watched, 1, int(wait.remainingTime()));
        while (ready < 0 && errno == EINTR);
        char answer[sizeof kAnswer] = {};
        if (ready > 0 && ::recv(client, answer, sizeof kAnswer - 1, MSG_WAITALL) == qsizetype(sizeof kAnswer - 1))
            answered = std::memcmp(answer, kAnswer, sizeof kAnswer - 1) == 0;
    }
    ::close(client);
    return answered;
}
