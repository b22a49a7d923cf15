#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "platform/result.h"

class Database;

// The reads of stored records and pages that export, printing, sharing and
// drag-out write out as files.
namespace PageStore {

// One stored page as printing, sharing and drag-out read it.
struct Page
{
    QByteArray image;
    QString typ;
    QString fileName;
};

// The pages of the record whose list cell holds `idCell`, in the order the
// archive yields them; none (the record is skipped) when the cell is no
// record ID, it yields no page, or the first page has no bytes. A later page
// without bytes is kept and gives an empty copy. The connection's error when
// the query fails: the record could not be read.
Result<QVector<Page>> recordPages(Database &db, const QString &idCell);

// The fields of a record an export names its files by, as stored.
struct ExportFields
{
    QString folderCode;
    QString company;
    QString reference;
    QString itemDate;
};
// Nothing when the record does not exist; the connection's error when the
// query fails.
Result<std::optional<ExportFields>> exportFields(Database &db, qint64 id);

// A page of a record as an export lists it, before its bytes are read.
struct PageEntry
{
    qint64 rowid = 0;
    qint64 bytes = 0;
    QString typ;
    QString fileName;
};
// The record's pages in page order; the connection's error when the query
// fails.
Result<QVector<PageEntry>> pageEntries(Database &db, qint64 id);

// The bytes of the page row `rowid`; nothing when the page is gone.
Result<std::optional<QByteArray>> pageBytes(Database &db, qint64 rowid);

} // namespace PageStore
