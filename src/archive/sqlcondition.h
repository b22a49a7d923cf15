#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A WHERE condition kept as SQL with `?` marks plus the values bound to them,
// so names, codes, tags and search text never become SQL text. A navigation
// row carries one; the list query, the batch loader and the counts join them.
//
//   SqlCondition("Item.Typ = ?", {"IN"}).And(SqlCondition("Item.ToDel = 0"))
//     => sql "(Item.Typ = ?) AND (Item.ToDel = 0)", values {"IN"}
//   SqlCondition() is empty; And() with an empty side gives the other side.
struct SqlCondition
{
    QString sql;
    QVariantList values;

    SqlCondition() = default;
    SqlCondition(QString text, QVariantList bound = {}) : sql(std::move(text)), values(std::move(bound)) {}

    bool isEmpty() const { return sql.trimmed().isEmpty(); }

    SqlCondition And(const SqlCondition &other) const;
    SqlCondition Or(const SqlCondition &other) const;

    // " WHERE <sql>" or "" when empty.
    QString where() const;

    bool operator==(const SqlCondition &other) const { return sql == other.sql && values == other.values; }

    // Escapes `%`, `_` and `\` so a value matches literally under LIKE ... ESCAPE '\'.
    static QString likeLiteral(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
                out += QLatin1Char('\\');
            out += c;
        }
        return out;
    }

    // Record IDs as one JSON array, bound as a single value, so that any
    // number of them is one statement (`json_each(?)`):
    //   {4, 17} -> "[4,17]"   {} -> "[]"
    static QString idArray(const QVector<qint64> &ids)
    {
        QByteArray array;
        array.reserve(ids.size() * 8 + 2);
        array += '[';
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (i > 0)
                array += ',';
            array += QByteArray::number(ids.at(i));
        }
        array += ']';
        return QString::fromLatin1(array);
    }

private:
    SqlCondition join(const SqlCondition &other, const QString &op) const;
};
