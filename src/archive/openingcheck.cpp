#include "archive/openingcheck.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <mutex>

#include "archive/archivecheck.h"
#include "archive/backup.h"
#include "archive/database.h"
#include "archive/quickcheck.h"
#include "platform/fileops.h"

namespace OpeningCheck {

QString errorTitle() { return QStringLiteral("Open Database error:"); }

namespace {

// The files whose writes are held, by absolute path, with their holds;
// shared by every thread that writes. The count spares a write the lookup
// while nothing is held.
std::mutex g_mutex;
QHash<QString, int> g_held[2];
std::atomic<int> g_holds{0};
// The files found damaged while open, by absolute path.
QSet<QString> g_damaged;
std::atomic<int> g_damagedCount{0};

QString keyOf(const QString &file) { return QFileInfo(file).absoluteFilePath(); }

} // namespace

qint64 inlineLimit() { return 16 * 1024 * 1024; }

bool hasJournal(const QString &file)
{
    return QFileInfo::exists(file + QStringLiteral("-journal")) || QFileInfo::exists(file + QStringLiteral("-shm"))
        || Backup::usesWal(file);
}

void holdWrites(const QString &file, Hold why)
{
    if (file.isEmpty())
        return;
    std::lock_guard lock(g_mutex);
    ++g_held[int(why)][keyOf(file)];
    ++g_holds;
}

void releaseWrites(const QString &file, Hold why)
{
    if (file.isEmpty())
        return;
    std::lock_guard lock(g_mutex);
    QHash<QString, int> &held = g_held[int(why)];
    const auto it = held.find(keyOf(file));
    if (it == held.end())
        return;
    if (--*it == 0)
        held.erase(it);
    --g_holds;
}

bool writesHeld(const QString &file)
{
    if (g_holds.load(std::memory_order_relaxed) == 0 || file.isEmpty())
        return false;
    std::lock_guard lock(g_mutex);
    const QString key = keyOf(file);
    return g_held[int(Hold::Check)].contains(key) || g_held[int(Hold::ReadOnly)].contains(key);
}

bool heldReadOnly(const QString &file)
{
    if (g_holds.load(std::memory_order_relaxed) == 0 || file.isEmpty())
        return false;
    std::lock_guard lock(g_mutex);
    return g_held[int(Hold::ReadOnly)].contains(keyOf(file));
}

bool readOnly(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isWritable() || !QFileInfo(info.path()).isWritable())
        return true;
    // SQLite opens a file it may not write for reading only.
    Database db(file);
    return db.Connect() && db.readsOnly();
}

void markDamaged(const QString &file)
{
    if (file.isEmpty())
        return;
    std::lock_guard lock(g_mutex);
    g_damaged.insert(keyOf(file));
    g_damagedCount = int(g_damaged.size());
}

bool markedDamaged(const QString &file)
{
    if (g_damagedCount.load(std::memory_order_relaxed) == 0 || file.isEmpty())
        return false;
    std::lock_guard lock(g_mutex);
    return g_damaged.contains(keyOf(file));
}

void clearDamaged(const QString &file)
{
    if (g_damagedCount.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard lock(g_mutex);
    g_damaged.remove(keyOf(file));
    g_damagedCount = int(g_damaged.size());
}

Result<void> pages(const QString &file, const std::atomic<bool> *cancel)
{
    const QString found = QuickCheck::run(file, 8, cancel);
    if (cancel && cancel->load())
        return Error{};
    if (found == QLatin1String("ok")) {
        clearDamaged(file);
        return {};
    }
    return Error{ArchiveCheck::damagedText(QFileInfo(file).fileName(), found), 0, errorTitle()};
}

bool foundDamage(const Error &error) { return error.code == 0 && !error.text.isEmpty(); }

Result<Checked> run(const QString &file, const std::atomic<bool> *cancel)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() == 0 || !Database::looksLikeSQLite(file))
        return Checked::NoArchive;
    // The check's connection is read-only: it could not play a hot journal
    // back. Another program's live journal is waited for, never removed. A
    // file in WAL is turned back to the rollback journal; one another
    // program keeps open in WAL stays so, and SQLite reads its log.
    if (const int settled = Backup::settleJournal(file);
        settled != FileOps::NoError && settled != Backup::OtherProgramOpen)
        return Error{Backup::causeText(settled) + QStringLiteral("\r") + info.fileName(), settled, errorTitle()};
    if (const Result<void> sound = pages(file, cancel); !sound)
        return sound.error();
    return Checked::Pages;
}

} // namespace OpeningCheck
