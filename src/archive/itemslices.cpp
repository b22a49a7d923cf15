#include "archive/itemslices.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "archive/database.h"
#include "archive/sqlcondition.h"

namespace ItemSlices {

bool read(Database &db, const QVector<qint64> &ids, const QString &columns,
          const std::function<bool(const RecordSet &row)> &each)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM json_each(?) AS j CROSS JOIN Item ON Item.ID=j.value").arg(columns);
    bool going = true;
    for (qsizetype at = 0; at < ids.size() && going; at += Size) {
        const bool read = db.SQLSelectEach(sql, {SqlCondition::idArray(ids.mid(at, Size))}, [&](const RecordSet &row) {
            going = each(row);
            return going;
        });
        if (!read && going)
            return false;
    }
    return true;
}

bool write(Database &db, const QStringList &columns, const QVector<Texts> &rows)
{
    QStringList assignments;
    for (qsizetype c = 0; c < columns.size(); ++c)
        assignments.append(QStringLiteral("%1=j.value->>%2").arg(Database::quoteIdentifier(columns.at(c))).arg(c + 1));
    const QString sql = QStringLiteral("UPDATE Item SET %1 FROM json_each(?) AS j WHERE Item.ID=j.value->>0")
                            .arg(assignments.join(u','));
    for (qsizetype at = 0; at < rows.size(); at += Size) {
        QJsonArray slice;
        for (const Texts &row : rows.mid(at, Size)) {
            QJsonArray values{row.id};
            for (const QString &value : row.values)
                values.append(value);
            slice.append(values);
        }
        if (!db.SQLExecute(sql, {QString::fromUtf8(QJsonDocument(slice).toJson(QJsonDocument::Compact))}))
            return false;
    }
    return true;
}

} // namespace ItemSlices
