#pragma once

#include <QString>

#include <optional>

class Database;

// What the synchronisation window shows of an archive file, and the
// direction it proposes. Readers never fail: what cannot be read gives
// their fallback.
namespace SyncInfo {

// The Config row "DBVersion" ("4.1"); the SQLite library's version when
// the row is missing, empty or unreadable; "-" when `db` does not connect.
QString dbVersion(Database &db);
// The number of records (ID > 0, the trash included) and of page rows
// (ItemID > 0) in decimal digits; "" for none, a failed query or no connection.
QString totalItems(Database &db);
QString totalDoc(Database &db);
// The last-change stamp "DBLastChange" as whole seconds since 1904-01-01
// 00:00 local time: "3700000000" -> 3700000000, "12abc" -> 12, "abc" -> 0;
// none when the row is missing or empty, or `db` does not connect.
std::optional<qint64> lastChange(Database &db);

// The direction the window proposes: 1 the open archive into the partner
// file, 2 the partner into the open archive, 0 nothing to do. The later
// stamp is the source, equal stamps give 0, a missing stamp gives 1; counts
// that differ give 1 whatever the stamps say.
int direction(std::optional<qint64> local, std::optional<qint64> partner, bool countsDiffer);

} // namespace SyncInfo
