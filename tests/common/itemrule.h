#pragma once

#include <QString>

#include "common/testsql.h"

// Gives the archive file `file` a rule of its own that this program never
// makes, as a file made or changed by another program may carry: the CHECK
// constraint "short_name", which refuses a company (Item.Name) longer than
// `maxLength` characters. The Item table is made anew with it, its rows and
// their numbering kept; a refused write then fails with SQLite's
// "CHECK constraint failed: short_name".
inline bool limitItemNames(const QString &file, int maxLength)
{
    TestSql::Connection db(file);
    if (!TestSql::connect(db))
        return false;
    const auto table = TestSql::select(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='Item'"));
    if (!table || table->atEnd())
        return false;
    QString create = table->text(0).trimmed();
    if (!create.startsWith(QLatin1String("CREATE TABLE Item")) || !create.endsWith(u')'))
        return false;
    create.replace(0, int(qstrlen("CREATE TABLE Item")), QStringLiteral("CREATE TABLE ItemRuled"));
    create.chop(1);
    create += QStringLiteral(", CONSTRAINT short_name CHECK (length(Name) <= %1))").arg(maxLength);
    return TestSql::exec(db, create) && TestSql::exec(db, QStringLiteral("INSERT INTO ItemRuled SELECT * FROM Item"))
           && TestSql::exec(db, QStringLiteral("DROP TABLE Item"))
           && TestSql::exec(db, QStringLiteral("ALTER TABLE ItemRuled RENAME TO Item")) && TestSql::commit(db);
}
