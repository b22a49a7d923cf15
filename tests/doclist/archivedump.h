#pragma once

#include "common/testsql.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>


// Every row of the record tables (Item, Scan, DocIndex) with its rowid and
// every value, bytes as hex: equal dumps mean nothing was left changed.
inline QStringList dumpRecords(Database &db)
{
    QStringList rows;
    for (const char *table : {"Item", "Scan", "DocIndex"}) {
        auto set = TestSql::select(db, QStringLiteral("SELECT rowid,* FROM %1 order by rowid").arg(QLatin1String(table)));
        if (!set) {
            rows << QStringLiteral("%1: %2").arg(QLatin1String(table), TestSql::error(db));
            continue;
        }
        for (; !set->atEnd(); set->MoveNext()) {
            QStringList values{QLatin1String(table)};
            for (int c = 0; c < set->FieldCount(); ++c) {
                const QVariant v = set->value(c);
                values << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                : v.toString());
            }
            rows << values.join(u'|');
        }
    }
    return rows;
}
