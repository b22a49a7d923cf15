/*
 * Runs the form's suggestion queries over the archive: the distinct values containing the typed
 * text, the category menu, and the values of a company's most recently saved records. Each call
 * connects first and gives an empty result when it cannot. Typed text is trimmed and bound as a
 * value, then wrapped in "%" so that it matches anywhere in the column.
 */
#include "editor/suggestionsquery.h"

#include "archive/database.h"

namespace Suggestions {

namespace {

// Column 0 of every row whose text, trimmed, is not empty, as stored.
QStringList values(Database &db, const QString &sql, const QVariantList &bound)
{
    QStringList rows;
    if (!db.Connect())
        return rows;
    db.SQLSelectEach(sql, bound, [&](const RecordSet &row) {
        const QString value = row.text(0);
        // Only the test trims; the value is kept with its blanks, so " Lac" and "Lac" come back as
        // two rows.
        if (!value.trimmed().isEmpty())
            rows.append(value);
        return true;
    });
    return rows;
}

// The first row of a query over the company's records, if any.
std::optional<RecordSet> first(Database &db, const QString &sql, const QString &company)
{
    auto set = db.SQLSelect(sql, {company});
    // A failed query and an empty result both give nothing.
    if (!set || set->RowCount() == 0)
        return std::nullopt;
    return *set;
}

} // namespace

QStringList categories(Database &db, const QString &typed)
{
    return values(db, QStringLiteral("SELECT Category FROM Item where Category like '%'||?||'%' group by Category"),
                  {typed.trimmed()});
}

QStringList companies(Database &db, const QString &typed)
{
    return values(db, QStringLiteral("SELECT Name FROM Item where Name like '%'||?||'%' group by Name"),
                  {typed.trimmed()});
}

QStringList references(Database &db, const QString &company, const QString &typed)
{
    return values(db,
                  QStringLiteral("SELECT Info FROM Item where Name like '%'||?||'%' and Info like '%'||?||'%' "
                                 "group by Info"),
                  {company.trimmed(), typed.trimmed()});
}

QStringList categoryMenu(Database &db)
{
    QStringList rows;
    if (!db.Connect())
        return rows;
    // Unlike values(), this does not trim: a category made only of blanks is listed, while NULL
    // fails the <> test and is left out.
    db.SQLSelectEach(QStringLiteral("SELECT Category FROM Item where Category<>'' group by Category"), {},
                     [&](const RecordSet &row) {
                         rows.append(row.text(0));
                         return true;
                     });
    return rows;
}

AutoFill autoFill(Database &db, const QString &company, bool folderChosen)
{
    AutoFill fill;
    // A company made only of blanks counts as empty.
    const QString c = company.trimmed();
    if (c.isEmpty() || !db.Connect())
        return fill;
    // Each group is placed by its newest save date; with MAX() the other
    // bare columns come from that newest row of the group.
    if (const auto row = first(db,
                               QStringLiteral("SELECT Info,MAX(SaveDate) FROM Item where Name like '%'||?||'%' "
                                              "group by Info order by MAX(SaveDate) DESC LIMIT 1"),
                               c);
        row && !row->text(0).isEmpty())
        fill.reference = row->text(0);
    // A folder the user already chose on the form is not overwritten, so its query is skipped.
    if (!folderChosen) {
        if (const auto row = first(db,
                                   QStringLiteral("SELECT Typ,MAX(SaveDate) FROM Item where Name like '%'||?||'%' "
                                                  "group by Typ order by MAX(SaveDate) DESC LIMIT 1"),
                                   c);
            row && !row->text(0).isEmpty())
            fill.folderCode = row->text(0);
    }
    if (const auto row = first(db,
                               QStringLiteral("SELECT Category,Warranty,WarrantyTime,MAX(SaveDate) FROM Item where "
                                              "Name like '%'||?||'%' group by Category "
                                              "order by MAX(SaveDate) DESC LIMIT 1"),
                               c);
        row && !row->text(0).isEmpty())
        fill.category = Category{row->text(0), row->integer(1) != 0, row->integer(2)};
    return fill;
}

} // namespace Suggestions
