#pragma once

#include <QByteArray>
#include <QString>

class Database;

// What a row of the document list shows beside its cells, read for the
// record `id` on a connected connection.
namespace ListRowQuery {

// The record's page count; 0 when its first page (the one written first)
// has no preview, or the read fails.
qint64 pageCount(Database &db, qint64 id);
// The stored preview of the record's first page; empty when there is none.
QByteArray firstPreview(Database &db, qint64 id);
// The record's note; "" when there is none.
QString detail(Database &db, qint64 id);

} // namespace ListRowQuery
