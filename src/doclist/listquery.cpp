#include "doclist/listquery.h"

#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/database.h"
#include "navigation/navrows.h"

#include <vector>

namespace ListQuery {

namespace {

// The columns a row needs, in the order RowReader reads them. Naming them
// (rather than "*") keeps the search text and the note out of memory.
enum Column { ID, Typ, Name, Info, Category, ItemDate, ItemDate2, Amount, Currency, Warranty, WarrantyTime, WRDate,
              ContractTyp, ContractDate, ToDel };
const QString &columnList()
{
    static const QString list = QStringLiteral(
        "ID,Typ,Name,Info,Category,ItemDate,ItemDate2,Amount,Currency,Warranty,WarrantyTime,WRDate,ContractTyp,"
        "ContractDate,ToDel");
    return list;
}

const QString X = QStringLiteral("X");

} // namespace

SqlCondition condition(const Input &input)
{
    SqlCondition where = input.filters.record.isEmpty() ? NavRows::allData() : input.filters.record;
    if (!input.filters.trash)
        where = where.And(input.filters.date);
    const QString folded = BVModule::SubStringReplace(input.searchText);
    if (!folded.isEmpty()) {
        const QString pattern = QLatin1Char('%') + folded + QLatin1Char('%');
        where = input.fullText
                    ? where.And(SqlCondition(QStringLiteral("Item.Search like ? or DocIndex.OCR like ?"), {pattern, pattern}))
                    : where.And(SqlCondition(QStringLiteral("Search like ?"), {pattern}));
    }
    return where;
}

Statement idList(const Input &input)
{
    const SqlCondition where = condition(input);
    QString sql;
    if (input.fullText) {
        sql = QStringLiteral("SELECT ID FROM Item LEFT OUTER JOIN DocIndex ON Item.ID=DocIndex.ItemID where ") + where.sql
              + QStringLiteral(" group by ID");
    } else {
        // ID is the key: grouping by it would only cost time.
        sql = QStringLiteral("SELECT ID FROM Item where ") + where.sql;
    }
    return {sql + uniqueOrder(input.sort), where.values};
}

Statement rowsOf(const QVector<qint64> &ids)
{
    QString marks;
    marks.reserve(ids.size() * 2);
    QVariantList values;
    values.reserve(ids.size());
    for (const qint64 id : ids) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        values.append(id);
    }
    return {QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM Item where ID in (") + marks
                + QLatin1Char(')'),
            values};
}

QString uniqueOrder(const QString &sort)
{
    return sort.trimmed().isEmpty() ? QStringLiteral(" order by ID") : sort + QStringLiteral(", ID");
}

QString defaultSort(int key, bool inverse)
{
    static const char *const clauses[] = {" order by SaveDate", " order by ItemDate", " order by upper(Name)",
                                          " order by upper(Info)", " order by upper(Category)", " order by Amount"};
    if (key < 0 || key > 5)
        return {};
    QString clause = QString::fromLatin1(clauses[key]);
    if (inverse)
        clause += QStringLiteral(" DESC");
    return clause;
}

QString headerSort(qint64 column, bool descending)
{
    static const char *const clauses[] = {" order by Typ",      " order by upper(Name)", " order by upper(Info)",
                                          " order by upper(Category)", " order by ItemDate",    " order by ItemDate2",
                                          " order by Amount",   " order by WRDate",      " order by ContractDate"};
    if (column < 0 || column > 8)
        return {};
    QString clause = QString::fromLatin1(clauses[column]);
    if (descending)
        clause += QStringLiteral(" DESC");
    return clause;
}

RowReader::RowReader(const QDateTime &now, const QLocale &locale) : m_today(now.date()), m_locale(locale) {}

QString RowReader::shortDate(const QString &stored)
{
    if (stored.size() != 10)
        return {};
    auto known = m_dates.constFind(stored);
    if (known != m_dates.constEnd())
        return known.value();
    const QString text = Forms::shortDate(Forms::fromSqlDate(stored), m_locale);
    m_dates.insert(stored, text);
    return text;
}

DocumentRow RowReader::read(const RecordSet &r)
{
    DocumentRow row;
    auto &c = row.cells;
    c[0] = r.text(Typ);
    c[1] = r.text(Name);
    c[2] = r.text(Info);
    c[3] = r.text(Category);
    c[4] = shortDate(r.text(ItemDate));
    c[5] = shortDate(r.text(ItemDate2));
    row.amount = r.value(Amount).toDouble();
    c[6] = Forms::amountDisplay(row.amount, m_locale);
    const qint64 contract = r.integer(ContractTyp);
    if (contract > 0) {
        c[8] = shortDate(r.text(ContractDate));
        if (c[8].isEmpty())
            c[8] = QStringLiteral(" ");
    }
    if (r.integer(Warranty) != 0) {
        if (r.integer(WarrantyTime) == 0) {
            c[10] = X;
        } else {
            const QString end = r.text(WRDate);
            c[7] = shortDate(end);
            const QDate endDay = Forms::fromSqlDate(end);
            if (endDay.isValid() && endDay > m_today)
                c[10] = X;
        }
        c[11] = X;
    }
    c[12] = r.text(Currency);
    if (r.integer(ToDel) != 0)
        c[13] = X;
    c[14] = QString::number(contract);
    c[16] = c[0];
    c[20] = r.text(ID);
    return row;
}

bool readIDs(Database &db, const Statement &statement, QVector<qint64> &ids)
{
    ids.clear();
    return db.SQLSelectEach(statement.sql, statement.values, [&](const RecordSet &r) {
        ids.append(r.integer(0));
        return true;
    });
}

bool readRows(Database &db, const QVector<qint64> &ids, RowReader &reader,
              const std::function<void(DocumentRow &&row)> &take)
{
    if (ids.isEmpty())
        return true;
    QHash<qint64, qsizetype> position;
    position.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        position.insert(ids.at(i), i);
    std::vector<DocumentRow> rows(size_t(ids.size()));
    std::vector<bool> found(size_t(ids.size()), false);
    const Statement statement = rowsOf(ids);
    const bool ok = db.SQLSelectEach(statement.sql, statement.values, [&](const RecordSet &r) {
        const auto at = position.constFind(r.integer(ID));
        if (at != position.constEnd()) {
            rows[size_t(at.value())] = reader.read(r);
            found[size_t(at.value())] = true;
        }
        return true;
    });
    if (!ok)
        return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (found[i])
            take(std::move(rows[i]));
    }
    return true;
}

void addToTotals(QMap<QString, double> &totals, const QMap<QString, bool> &foldersWithTotals, const DocumentRow &row)
{
    if (foldersWithTotals.value(row.typ(), false))
        totals[row.currency()] += row.amount;
}

} // namespace ListQuery
