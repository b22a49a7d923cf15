#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include "common/archivebuilder.h"
#include "common/testbytes.h"
#include "common/testsql.h"

// Archive files for the search tests. A record carries a company name, a
// trash flag and optionally one PDF page with its text.
namespace SearchFixtures {

struct Record
{
    QString company;
    bool inTrash = false;
    QString pageText{}; // folded text of its one page; empty: no page
};

// Makes `name` in `folder` holding the records.
inline void makeArchive(const QString &folder, const QString &name, const QVector<Record> &records)
{
    ArchiveBuilder builder;
    for (const Record &r : records) {
        ArchiveRecord record;
        record.name = r.company;
        record.toDel = r.inTrash;
        if (!r.pageText.isEmpty())
            record.pages << pdfPage(r.pageText);
        builder.record(record);
    }
    ASSERT_TRUE(builder.write(QDir(folder).filePath(name))) << qPrintable(name);
}

// Every entry of the folder with a hash of its bytes: a search must leave
// it exactly as it was (no file made, none changed, no journal left).
inline QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> result;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(entry));
        if (f.open(QIODevice::ReadOnly))
            result.insert(entry, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        else
            result.insert(entry, QByteArray());
    }
    return result;
}

// The folder the other-archive tests search: the open archive, two archives
// with matches for "garage" (one only in its trash, one with its extension
// in capitals), one without, one matching only in a page's text, a foreign
// file, a damaged one, one of an old layout without the search column, and
// the temporary files of a backup and a restore beside them.
inline void makeSearchFolder(const QString &folder)
{
    makeArchive(folder, QStringLiteral("Open.kartovexdb"), {{QStringLiteral("Garage Open")}});
    makeArchive(folder, QStringLiteral("Alpha.kartovexdb"),
                {{QStringLiteral("Garage Dupont")}, {QStringLiteral("Boulangerie Martin")}});
    makeArchive(folder, QStringLiteral("Beta.KARTOVEXDB"), {{QStringLiteral("Garage Durand"), true}});
    makeArchive(folder, QStringLiteral("Gamma.kartovexdb"), {{QStringLiteral("Pharmacie Simon")}});
    makeArchive(folder, QStringLiteral("Delta.kartovexdb"),
                {{QStringLiteral("Banque Roche"), false, QStringLiteral("releve du garage central")}});
    ASSERT_TRUE(TestBytes::writeFile(QDir(folder).filePath(QStringLiteral("Foreign.kartovexdb")),
                                    "garage garage garage, not an archive"));
    // A real archive with a match whose pages after the file header were overwritten.
    makeArchive(folder, QStringLiteral("Damaged.kartovexdb"), {{QStringLiteral("Garage Faure")}});
    {
        QFile damaged(QDir(folder).filePath(QStringLiteral("Damaged.kartovexdb")));
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        const qint64 size = damaged.size();
        damaged.seek(100);
        damaged.write(QByteArray(size - 100, '\xA5'));
    }
    {
        TestSql::Connection old(QDir(folder).filePath(QStringLiteral("Old.kartovexdb")));
        ASSERT_TRUE(TestSql::create(old));
        ASSERT_TRUE(TestSql::exec(old, QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY, Name TEXT)")));
        ASSERT_TRUE(TestSql::exec(old, QStringLiteral("INSERT INTO Item (Name) VALUES ('garage')")));
        ASSERT_TRUE(TestSql::commit(old));
    }
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(QStringLiteral("Alpha.kartovexdb")),
                            QDir(folder).filePath(QStringLiteral("Alpha.kartovexdb.kvtmp-a1B2c3"))));
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(QStringLiteral("Alpha.kartovexdb")),
                            QDir(folder).filePath(QStringLiteral(".Open.kartovexdb.restore"))));
    ASSERT_TRUE(TestBytes::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "garage"));
}

} // namespace SearchFixtures
