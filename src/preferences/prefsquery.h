#pragma once

#include <QString>

#include <atomic>
#include <optional>

#include "platform/result.h"

class Database;

// What the preferences' database page reads of the archive.
namespace PrefsRules {

// The archive's schema version as the database page shows it: "-" when the
// connection does not connect; the Config row "DBVersion" when it has a
// value; else the version of the SQLite library.
QString archiveVersion(Database &db);

// The numbers of records (the trash included) and of stored pages of the
// archive file, read through a read-only connection of their own; "-" for
// a count that cannot be read, never a number, and `failed` tells why
// (SQLite's code).
struct ArchiveCounts
{
    QString records = QStringLiteral("0");
    QString pages = QStringLiteral("0");
    std::optional<Error> failed;
};
// The counts stop once `*cancel` is true (what they read then means nothing).
ArchiveCounts countArchive(const QString &archivePath, const std::atomic<bool> *cancel = nullptr);

} // namespace PrefsRules
