#include "archive/openingcheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <mutex>
#include <optional>

#include <sys/stat.h>

#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/quickcheck.h"
#include "platform/fileops.h"

namespace OpeningCheck {

QString errorTitle() { return QStringLiteral("Open Database error:"); }

namespace {

qint64 g_inlineLimit = 16 * 1024 * 1024;

// The fingerprint file and the files that passed run() since their last
// close; both are shared by every thread that opens or closes a file.
std::mutex g_mutex;
QString g_fingerprintFile;
QSet<QString> g_passed;

QString keyOf(const QString &file) { return QFileInfo(file).absoluteFilePath(); }

bool hasJournal(const QString &file) { return QFileInfo::exists(file + QStringLiteral("-journal")); }

std::optional<Settings::FileFingerprint> fingerprintOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return std::nullopt;
    const QByteArray counter = file.read(4);
    if (counter.size() != 4)
        return std::nullopt;
    return Settings::FileFingerprint{path, qint64(st.st_size),
                                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino),
                                     qFromBigEndian<quint32>(counter.constData())};
}

QList<Settings::FileFingerprint> keptPrints()
{
    QFile file(g_fingerprintFile);
    if (g_fingerprintFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return Settings::fingerprints(QString::fromUtf8(file.readAll()));
}

// Unchanged since this program closed it sound.
bool trusted(const QString &path)
{
    std::lock_guard lock(g_mutex);
    const QList<Settings::FileFingerprint> prints = keptPrints();
    if (prints.isEmpty())
        return false;
    const auto print = fingerprintOf(path);
    return print && prints.contains(*print);
}

void passed(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_passed.insert(path);
}

} // namespace

qint64 inlineLimit() { return g_inlineLimit; }

void setInlineLimit(qint64 bytes) { g_inlineLimit = bytes; }

void setFingerprintFile(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_fingerprintFile = path;
}

void closedSound(const QString &file)
{
    if (file.isEmpty())
        return;
    const QString path = keyOf(file);
    std::lock_guard lock(g_mutex);
    // A journal beside it: another connection is still writing.
    if (!g_passed.remove(path) || g_fingerprintFile.isEmpty() || hasJournal(path))
        return;
    if (const auto print = fingerprintOf(path))
        (void)Settings::writeFile(g_fingerprintFile, Settings::fingerprintsText(Settings::withFingerprint(keptPrints(), *print)));
}

void distrust(const QString &file)
{
    if (file.isEmpty())
        return;
    const QString path = keyOf(file);
    std::lock_guard lock(g_mutex);
    g_passed.remove(path);
    QList<Settings::FileFingerprint> prints = keptPrints();
    if (prints.removeIf([&path](const Settings::FileFingerprint &p) { return p.path == path; }) > 0)
        (void)Settings::writeFile(g_fingerprintFile, Settings::fingerprintsText(prints));
}

Result<Checked> run(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() == 0 || !Database::looksLikeSQLite(file))
        return Checked::NoArchive;
    const QString path = keyOf(file);
    // A journal played back changes the file: its fingerprint no longer tells.
    const bool journal = hasJournal(path);
    // The check's connection is read-only: it could not play a hot journal back.
    if (const int settled = Backup::settleJournal(file); settled != FileOps::NoError) {
        distrust(path);
        return Error{Backup::causeText(settled) + QStringLiteral("\r") + info.fileName(), settled, errorTitle()};
    }
    if (!journal && trusted(path)) {
        passed(path);
        return Checked::Fingerprint;
    }
    const QString found = QuickCheck::run(file);
    if (found == QLatin1String("ok")) {
        passed(path);
        return Checked::Pages;
    }
    distrust(path);
    return Error{ArchiveCheck::damagedText(info.fileName(), found), 0, errorTitle()};
}

} // namespace OpeningCheck
