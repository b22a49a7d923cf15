/*
 * Reads the database page's figures. archiveVersion uses the caller's connection. countArchive
 * opens a read-only connection of its own, which the cancel flag can stop. It turns every
 * unreadable count into "-" and keeps the first error.
 */
#include "preferences/prefsquery.h"

#include <sqlite3.h>

#include "archive/database.h"

namespace PrefsRules {

QString archiveVersion(Database &db)
{
    if (!db.Connect())
        return QStringLiteral("-");
    auto rs = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name='DBVersion'"));
    if (rs && !rs->atEnd() && !rs->text(0).isEmpty())
        return rs->text(0);
    // A missing or empty DBVersion row falls back to the linked SQLite library's version string.
    return QString::fromLatin1(sqlite3_libversion());
}

ArchiveCounts countArchive(const QString &archivePath, const std::atomic<bool> *cancel)
{
    ArchiveCounts counts;
    Database db(archivePath);
    db.setReadOnly(true);
    if (cancel)
        db.setCancel(cancel);
    // Only the first failure is recorded, so a second failed count cannot hide why the first one
    // failed.
    const auto unread = [&db, &counts] {
        if (!counts.failed)
            counts.failed = Error{db.ErrorMessage(), db.ErrorCode()};
        return QStringLiteral("-");
    };
    if (!db.Connect()) {
        // When the connection fails, both counts show "-" and share the connect error.
        counts.records = counts.pages = unread();
        return counts;
    }
    const auto count = [&db, &unread](const QString &sql) {
        auto rs = db.SQLSelect(sql);
        if (!rs)
            return unread();
        // A result with no row counts as "0".
        return !rs->atEnd() ? QString::number(rs->integer(0)) : QStringLiteral("0");
    };
    counts.records = count(QStringLiteral("SELECT count(*) FROM Item where ID>0"));
    counts.pages = count(QStringLiteral("SELECT count(*) FROM Scan where ItemID>0"));
    return counts;
}

} // namespace PrefsRules
