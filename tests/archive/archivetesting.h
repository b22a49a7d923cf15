#pragma once

#include "archive/openingcheck.h"
#include "common/heldstep.h"
#include "common/testsql.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/stat.h>


namespace ArchiveTesting {

inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "type name" of every schema object but SQLite's internal ones, sorted.
inline QStringList schemaObjects(Database &db)
{
    QStringList objects;
    auto set = TestSql::select(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%' "
                                                  "AND name NOT LIKE 'sqlite_stat%' ORDER BY type, name"));
    for (; set && !set->atEnd(); set->MoveNext())
        objects.append(set->text(0) + QLatin1Char(' ') + set->text(1));
    return objects;
}

// The values of one column of a query, as text ("NULL" for no value).
inline QStringList column(Database &db, const QString &sql)
{
    QStringList values;
    auto set = TestSql::select(db, sql);
    for (; set && !set->atEnd(); set->MoveNext())
        values.append(set->value(0).isNull() ? QStringLiteral("NULL") : set->text(0));
    return values;
}

inline QString configValue(Database &db, const QString &name)
{
    auto set = TestSql::select(db, QStringLiteral("SELECT Value FROM Config WHERE Name=?"), {name});
    return set && set->RowCount() > 0 ? set->text(0) : QStringLiteral("<none>");
}

// What a test puts at a name of a folder, beside the archives.
enum class Put { File, Folder, Pipe, Dangling, LinkToFile, LinkToFolder };

// Puts `what` at `name` in `folder`; false when it could not. The links lead
// into "store" of the folder ("nowhere/gone" for a dangling one).
inline bool put(const QString &folder, const QString &name, Put what)
{
    const QDir dir(folder);
    const QString path = dir.filePath(name);
    switch (what) {
    case Put::File: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    }
    case Put::Folder: return dir.mkdir(name);
    case Put::Pipe: return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Put::Dangling: return QFile::link(dir.filePath(QStringLiteral("nowhere/gone")), path);
    case Put::LinkToFile: {
        QFile target(dir.filePath(QStringLiteral("store/real")));
        return dir.mkpath(QStringLiteral("store")) && target.open(QIODevice::WriteOnly)
               && QFile::link(target.fileName(), path);
    }
    case Put::LinkToFolder: return dir.mkpath(QStringLiteral("store")) && QFile::link(dir.filePath(QStringLiteral("store")), path);
    }
    return false;
}

// A folder inside `root` whose path is `length` bytes long (of ASCII
// names), made of nested folders; "" when it cannot be made.
inline QString folderOfLength(const QString &root, qsizetype length)
{
    QString path = root;
    // Each folder adds its name and a slash; none is left one byte short.
    for (qsizetype left = length - path.size(); left > 0;) {
        const qsizetype name = left <= 201 ? left - 1 : (left == 202 ? 198 : 200);
        path += u'/' + QString(name, u'd');
        left -= name + 1;
    }
    return path.size() == length && QDir().mkpath(path) ? path : QString();
}

// Makes the archive `file` one too large for its pages to be checked in the
// opening's own turn (OpeningCheck::inlineLimit()), as an archive grows
// with its scans: its last record gets one more page, a picture a megabyte
// larger than that, stored after every other row. False, the cause printed,
// when the file has no record or could not be written.
inline bool makeLarge(const QString &file)
{
    TestSql::Connection db(file);
    if (!TestSql::connect(db))
        return false;
    const qint64 bytes = OpeningCheck::inlineLimit() + 1024 * 1024;
    // Not flushed to the disk: nothing here outlives the test.
    const bool added =
        TestSql::exec(db, QStringLiteral("PRAGMA synchronous=OFF"))
        && TestSql::exec(db,
                      QStringLiteral("INSERT INTO Scan (ItemID, Page, Image, Typ, FileName) "
                                     "SELECT ID, (SELECT ifnull(max(Page), 0) + 1 FROM Scan WHERE ItemID = Item.ID), "
                                     "zeroblob(?), 'image/jpeg', 'large.jpg' FROM Item ORDER BY ID DESC LIMIT 1"),
                      {bytes})
        && TestSql::commit(db);
    if (!added || QFileInfo(file).size() <= bytes) {
        qWarning("%s not made large: %s", qPrintable(file), qPrintable(TestSql::error(db)));
        return false;
    }
    return true;
}

} // namespace ArchiveTesting
