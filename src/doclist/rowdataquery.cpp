#include "doclist/rowdataquery.h"

#include "archive/database.h"
#include "archive/readworker.h"
#include "archive/shownfield.h"
#include "kit/pictures.h"

#include <optional>

namespace {

std::optional<qint64> recordID(const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

RowDataQuery::Connection::Connection(const QString &file) : db(std::make_unique<Database>(file))
{
    db->setReadOnly(true);
    db->setMapped(true);
}

RowDataQuery::Connection::~Connection() = default;

RowDataQuery::RowDataQuery(const QString &file) : RowDataQuery(std::make_shared<Connection>(file)) {}

RowDataQuery::RowDataQuery(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

RowDataQuery::~RowDataQuery() = default;

BVRowData RowDataQuery::read(const QString &id, const std::atomic<bool> &cancel)
{
    BVRowData row;
    const auto key = recordID(id);
    if (!key)
        return row;
    // A job stopped for a newer one may still be ending its row.
    std::lock_guard lock(m_connection->reading);
    Database &db = *m_connection->db;
    readToTheEnd(db, cancel, [&] {
        row = {};
        // Each query clears the connection's error first: looked at after each.
        const auto check = [&row, &db] {
            if (!row.readError && db.ErrorCode() != 0)
                row.readError = Error{db.ErrorMessage(), db.ErrorCode()};
        };
        if (!db.Connect()) {
            check();
            return;
        }
        row.pages = GetRowDoc(db, *key);
        check();
        row.picture = GetRowPicture(db, *key);
        check();
        row.detail = GetRowDetail(db, *key);
        check();
    });
    // The flag belongs to this job and goes with it.
    db.setInterruptible(nullptr);
    // A read stopped by `cancel` is no failure.
    if (cancel.load())
        row.readError.reset();
    return row;
}

qint64 RowDataQuery::GetRowDoc(Database &db, qint64 id)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT (SELECT length(Preview) FROM Scan where ItemID=? order by rowid "
                                          "LIMIT 1), count(*) FROM Scan where ItemID=?"),
                           {id, id});
    if (!rs || rs->atEnd() || rs->integer(0) <= 0)
        return 0;
    return rs->integer(1);
}

QImage RowDataQuery::GetRowPicture(Database &db, qint64 id)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT Preview FROM Scan where ItemID=? order by rowid LIMIT 1"), {id});
    if (!rs || rs->atEnd())
        return {};
    return decodePicture(rs->blob(QStringLiteral("Preview")));
}

QString RowDataQuery::GetRowDetail(Database &db, qint64 id)
{
    // A note of any size is read in place, no longer than a row shows.
    const std::optional<ShownField::Prefix> detail =
        ShownField::prefix(db, QStringLiteral("Item"), QStringLiteral("Detail"), QStringLiteral("ID"), id, ShownField::Chars);
    return !detail ? QString() : detail->marked();
}

QImage RowDataQuery::decodePicture(const QByteArray &bytes)
{
    // A preview is made at 380 x 520 at most; bytes of an archive from
    // outside may hold any picture, read no larger than that.
    return bvlist::rowPicture(Pictures::readShrunk(bytes, QSize(380, 520)));
}
