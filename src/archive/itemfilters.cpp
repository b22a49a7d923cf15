#include "archive/itemfilters.h"

#include "app/forms.h"

namespace ItemFilters {

namespace {

const QString kNotInTrash = QStringLiteral("Not ToDel");

SqlCondition notInTrashAnd(const QString &sql, const QVariantList &values = {})
{
    return SqlCondition(kNotInTrash + QStringLiteral(" AND ") + sql, values);
}

} // namespace

QString folderColumn(int option)
{
    switch (option) {
    case 1:
        return QStringLiteral("Name");
    case 2:
        return QStringLiteral("Info");
    case 3:
        return QStringLiteral("Category");
    default:
        return {};
    }
}

SqlCondition allData() { return notInTrashAnd(QStringLiteral("Typ<>'XX'")); }

SqlCondition folder(const QString &code) { return notInTrashAnd(QStringLiteral("Typ=?"), {code}); }

SqlCondition folderValue(const QString &code, int option, const QString &value)
{
    const QString column = folderColumn(option);
    if (column.isEmpty())
        return folder(code);
    return notInTrashAnd(QStringLiteral("Typ=? AND %1=?").arg(column), {code, value});
}

SqlCondition categories() { return notInTrashAnd(QStringLiteral("Category<>''")); }

SqlCondition category(const QString &value) { return notInTrashAnd(QStringLiteral("Category=?"), {value}); }

SqlCondition tags() { return notInTrashAnd(QStringLiteral("Tags<>''")); }

SqlCondition tag(const QString &name)
{
    // The plain containment test first: it is cheaper and passes every
    // record the whole-name test can select.
    const QString literal = SqlCondition::likeLiteral(name);
    return notInTrashAnd(QStringLiteral("Tags LIKE '%'||?||'%' ESCAPE '\\' AND "
                                        "'</tags>'||Tags||'</tags>' LIKE '%</tags>'||?||'</tags>%' ESCAPE '\\'"),
                         {literal, literal});
}

SqlCondition warranties() { return notInTrashAnd(QStringLiteral("Warranty")); }

SqlCondition warrantyRunning(const QDate &today)
{
    return notInTrashAnd(QStringLiteral("Warranty AND (WRDate>=? OR WarrantyTime=0)"), {Forms::sqlDate(today)});
}

SqlCondition warrantyEnded(const QDate &today)
{
    return notInTrashAnd(QStringLiteral("Warranty AND (WRDate<? AND WarrantyTime<>0)"), {Forms::sqlDate(today)});
}

SqlCondition contracts() { return notInTrashAnd(QStringLiteral("ContractTyp>0")); }

SqlCondition contract(int state) { return notInTrashAnd(QStringLiteral("ContractTyp=?"), {qint64(state)}); }

SqlCondition trash() { return SqlCondition(QStringLiteral("ToDel")); }

SqlCondition year(const QString &year)
{
    // strftime decides; the comparisons before it only spare it the many
    // dates of other years. A date text it reads begins with the year and a
    // dash; numbers (Julian days) sort below any text, and "now" at or
    // above "N", so those still reach strftime.
    return SqlCondition(QStringLiteral("(ItemDate>=? AND ItemDate<? OR ItemDate<'' OR ItemDate>='N') "
                                       "AND strftime('%Y',ItemDate)=?"),
                        {year + QLatin1Char('-'), year + QLatin1Char('/'), year});
}

SqlCondition since(const QDate &date) { return SqlCondition(QStringLiteral("ItemDate>=?"), {Forms::sqlDate(date)}); }

} // namespace ItemFilters
