#include "app/singlecopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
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

// The folder's absolute path with every link resolved.
QString canonicalFolder(const QString &appFolder)
{
    // The nearest folder that exists is resolved (links, "..") and what is
    // missing below it is kept as written: a folder that cannot be made
    // still has one name, whichever link it is reached through.
    QFileInfo existing(QFileInfo(appFolder).absoluteFilePath());
    QStringList missing;
    while (!existing.exists() && !existing.isRoot()) {
        missing.prepend(existing.fileName());
        existing.setFile(existing.absolutePath());
    }
    QString path = existing.canonicalFilePath();
    for (const QString &part : std::as_const(missing))
        path = QDir(path).filePath(part);
    return path;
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
    const QByteArray path = canonicalFolder(appFolder).toUtf8();
    return "kartovex-" + QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex();
}

SingleCopy::Start SingleCopy::start()
{
    if (m_lock)
        return Start::First;
    auto lock = std::make_unique<QLockFile>(lockFile(m_folder));
    // The lock lasts as long as the copy runs, however long that is; only a
    // lock whose process has gone is stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        listen();
        return Start::First;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return askRunningCopy() ? Start::HandedOver : Start::AlreadyRunning;
    // No lock file: the first copy to bind the socket is the one that runs.
    const int bound = listen();
    if (bound == 0)
        return Start::Unlocked;
    if (askRunningCopy())
        return Start::HandedOver;
    return bound == EADDRINUSE ? Start::AlreadyRunning : Start::NotSure;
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
    // Every connection asks for the window; what it wrote is not read.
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
    // The connection itself is the request: the running copy may take it
    // and close it before these bytes arrive, which must not end this one.
    const bool asked = ::connect(client, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    if (asked)
        [[maybe_unused]] const auto n = ::send(client, "show\n", 5, MSG_NOSIGNAL);
    ::close(client);
    return asked;
}
