#pragma once

#include <QDateTime>
#include <QString>

class Database;

// The last-change stamp of an archive: the Config row "DBLastChange" holding
// whole local wall-clock seconds since 1904-01-01 00:00 as plain digits.
// Synchronisation compares the stamps of two files to tell the newer one.
namespace LastChange {

// The stamp's text: 1904-01-01 00:01:40 -> "100"; any day from September
// 1935 to November 2220 gives ten digits.
QString stampText(const QDateTime &moment);

// Stamps `now` into every "DBLastChange" row of the archive, adding the row
// only when there is none, inside the transaction under way: the stamp is
// committed or rolled back with the caller's writes. False when a statement
// failed (the connection's error tells which).
bool stamp(Database &db, const QDateTime &now);

// Stamps `now` into every "DBLastChange" row of the archive `db` points at,
// adding the row only when there is none, then commits (which also makes
// durable whatever the caller left pending). A stamp that cannot be written
// is undone on its own and the caller's pending work is still committed.
// False when the connection does not connect or anything failed; no message.
bool write(Database &db, const QDateTime &now);

} // namespace LastChange
