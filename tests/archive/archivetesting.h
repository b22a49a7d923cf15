#pragma once

#include "common/heldstep.h"
#include "common/testsql.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>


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

} // namespace ArchiveTesting
