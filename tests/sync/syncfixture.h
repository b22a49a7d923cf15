/*
 * Builds synchronisation test archives with the application's own schema code and reads them back
 * as text. An Archive creates its file and stamp on construction, then inserts Item, Scan and
 * DocIndex rows with caller-chosen keys, committing each statement. The rows and tablesOf
 * functions turn any archive's tables into lines of text, so that two files can be compared with
 * EXPECT_EQ.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "archive/schema.h"
#include "common/testsql.h"

// Lets gtest print QString values, quoted, in failure messages and after <<.
inline std::ostream &operator<<(std::ostream &out, const QString &text) { return out << '"' << text.toStdString() << '"'; }

// Archive files for synchronisation tests, made by the application's own
// creation code (tables, indexes, Config and the five built-in folders),
// then filled row by row with explicit keys.
namespace SyncFixture {

class Archive
{
public:
    // "<folder>/<name>.kartovexdb" with the stamp `stamp` (seconds since 1904).
    Archive(const QString &folder, const QString &name, qint64 stamp)
    {
        // Only the stamp differs between archives made here; the creation time is fixed, and a
        // failed creation is reported without stopping the constructor.
        EXPECT_TRUE(ArchiveSchema::createArchive(m_db, folder, name, QDateTime(QDate(2024, 1, 1), QTime(9, 0)),
                                     ArchiveSchema::builtInFolders()).ok());
        // The path is taken from the connection once the file exists, and the stamp is written
        // through it.
        path = TestSql::file(m_db);
        setStamp(stamp);
    }

    QString path;
    Database &db() { return m_db; }

    // A failing statement ends the whole test process through qFatal, naming the SQL and the
    // error. Each statement is committed at once, so the file already holds it when a sync run or
    // rows(path, …) opens it.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        if (!TestSql::exec(m_db, sql, values))
            qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(TestSql::error(m_db)));
        TestSql::commit(m_db);
    }
    void setStamp(qint64 stamp)
    {
        exec(QStringLiteral("UPDATE Config SET Value=? WHERE Name='DBLastChange'"), {QString::number(stamp)});
    }
    // A well-formed record: every value as the editor writes it.
    void record(qint64 id, const QString &name, const QString &tags = QStringLiteral("a</tags>b"))
    {
        // The Search column receives the lower-cased name; only ID, Name and Tags vary between
        // calls.
        exec(QStringLiteral("INSERT INTO Item (ID,Typ,SaveDate,Name,Info,Category,Tags,ItemDate,ItemDate2,Amount,"
                            "Currency,Warranty,WarrantyTime,WRDate,ContractTyp,ContractDate,ToDel,Detail,Search) "
                            "VALUES (?,'IN','2024-02-03 10:11:12',?,'F-1','Auto',?,'2024-02-01','2024-03-01',12.5,"
                            "'EUR',1,24,'2026-02-01',2,'2025-01-31',0,'note',?)"),
             {id, name, tags, name.toLower()});
    }
    void page(qint64 rowid, qint64 itemId, const QString &fileName, const QByteArray &image)
    {
        exec(QStringLiteral("INSERT INTO Scan (rowid,ItemID,Page,Preview,Image,Typ,FileName) "
                            "VALUES (?,?,1,?,?,'application/pdf',?)"),
             {rowid, itemId, QByteArray("\xFF\xD8 preview", 10), image, fileName});
    }
    void text(qint64 rowid, qint64 itemId, const QString &ocr)
    {
        exec(QStringLiteral("INSERT INTO DocIndex (rowid,ItemID,OCR) VALUES (?,?,?)"), {rowid, itemId, ocr});
    }

private:
    TestSql::Connection m_db;
};

// Every row of a query, its values joined by "|": NULL as "NULL", blobs in hex.
inline QStringList rows(Database &db, const QString &sql)
{
    QStringList list;
    auto set = TestSql::select(db, sql);
    // A failed query yields a single "failed: …" line, so a comparison fails and shows the reason
    // rather than passing as an empty table.
    if (!set)
        return {QStringLiteral("failed: ") + TestSql::error(db)};
    for (; !set->atEnd(); set->MoveNext()) {
        QStringList values;
        for (int i = 0; i < set->FieldCount(); ++i) {
            const QVariant v = set->value(i);
            // Blobs become hex, so the Image and Preview bytes compare as text.
            values.append(v.isNull() ? QStringLiteral("NULL")
                          : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                 : set->text(i));
        }
        list.append(values.join(u'|'));
    }
    return list;
}

inline QStringList rows(const QString &path, const QString &sql)
{
    // Each call opens its own connection to the file, so this reads what is committed on disk.
    TestSql::Connection db(path);
    TestSql::connect(db);
    return rows(db, sql);
}

inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The three tables that end equal, keys included, ordered by key.
inline QStringList tablesOf(const QString &path)
{
    // Book and Config are left out because a sync treats them by other rules; the three lists are
    // joined into one.
    return rows(path, QStringLiteral("SELECT * FROM Item ORDER BY ID"))
        + rows(path, QStringLiteral("SELECT rowid,* FROM Scan ORDER BY rowid"))
        + rows(path, QStringLiteral("SELECT rowid,* FROM DocIndex ORDER BY rowid"));
}

} // namespace SyncFixture
