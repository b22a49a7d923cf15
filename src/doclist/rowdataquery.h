#pragma once

#include "doclist/bvlistbox_model.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>

class Database;

// The rows' page counts, previews and notes read from an archive file on a
// connection of its own, for the document list's worker: made on the
// window's thread with the file's path, connected at the first read.
// A record ID is decimal digits; anything else ("", "1 OR 1=1") reads
// nothing, as does a record without pages or a file that cannot be opened.
class RowDataQuery : public BVRowReader
{
public:
    // A read-only connection to the file, mapped: its pages are read in
    // place from the system's cache, as the list's readers read them. Kept
    // by the list from one read of rows to the next, so each finds the
    // pages mapped and the schema read; one read at a time.
    struct Connection
    {
        explicit Connection(const QString &file);
        ~Connection();
        std::mutex reading;
        std::unique_ptr<Database> db;
    };

    // A connection of its own.
    explicit RowDataQuery(const QString &file);
    explicit RowDataQuery(std::shared_ptr<Connection> connection);
    ~RowDataQuery() override;

    BVRowData read(const QString &id, const std::atomic<bool> &cancel) override;

    // The page count, unless the first page row (the one written first) has
    // no preview: then 0.
    static qint64 GetRowDoc(Database &db, qint64 id);
    // The preview of the record's first page; a null picture for none.
    static QImage GetRowPicture(Database &db, qint64 id);
    // The note, no longer than a row shows (ShownField: a longer one is cut
    // by SQLite and ends in "…").
    static QString GetRowDetail(Database &db, qint64 id);

    // A preview picture from stored bytes (JPEG, PNG or any format Qt
    // reads); a picture that decodes to nothing or to 0 x 0 is none.
    static QImage decodePicture(const QByteArray &bytes);

private:
    std::shared_ptr<Connection> m_connection;
};
