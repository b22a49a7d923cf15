#include "archive/maintenance.h"

#include <QStringList>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "archive/writerun.h"

namespace Maintenance {
namespace {

// Rows are read in slices by key so a large archive never sits in memory.
constexpr int kSlice = 500;

// Calls `row` for every row of `select` (which takes the last key seen as
// its one parameter and orders by that key), slice after slice.
bool eachRow(Database &db, const QString &select, const QString &key,
             const std::function<bool(const RecordSet &)> &row)
{
    qint64 last = -1;
    for (;;) {
        auto set = db.SQLSelect(select.arg(kSlice), {last});
        if (!set)
            return false;
        if (set->RowCount() == 0)
            return true;
        for (; !set->atEnd(); set->MoveNext()) {
            last = set->integer(key);
            if (!row(*set))
                return false;
        }
    }
}

// A stored date column rewritten: ten characters that read as a date become
// SQL date text; any other length stays or becomes NULL.
QVariant rewrittenDate(const QVariant &stored, bool keepOtherLengths)
{
    const QString text = stored.isNull() ? QString() : stored.toString();
    if (text.size() == 10) {
        const QDate date = Forms::fromSqlDate(text);
        return date.isValid() ? QVariant(Forms::sqlDate(date)) : stored;
    }
    return keepOtherLengths ? stored : QVariant();
}

} // namespace

QString errorTitle() { return QStringLiteral("Update Index error:"); }

bool rewriteDatesAndSearch(Database &db, const QLocale &locale)
{
    const QStringList fields = db.FieldSchema(QStringLiteral("Item"));
    const auto has = [&](const char *name) { return fields.contains(QLatin1String(name), Qt::CaseInsensitive); };
    // (column, keeps other lengths)
    QVector<std::pair<QString, bool>> dates;
    for (const auto &[name, keep] : {std::pair{"SaveDate", true}, {"ItemDate", true}, {"ItemDate2", false},
                                     {"WRDate", false}})
        if (has(name))
            dates.append({QLatin1String(name), keep});

    QStringList assignments;
    for (const auto &date : std::as_const(dates))
        assignments.append(date.first + QStringLiteral("=?"));
    assignments.append(QStringLiteral("Search=?"));
    const QString update = QStringLiteral("UPDATE Item SET %1 WHERE ID=?").arg(assignments.join(u','));

    return eachRow(db, QStringLiteral("SELECT * FROM Item WHERE ID>? ORDER BY ID LIMIT %1"), QStringLiteral("ID"),
                   [&](const RecordSet &row) {
                       QVariantList values;
                       QHash<QString, QString> nowStored;
                       for (const auto &[column, keep] : std::as_const(dates)) {
                           const QVariant v = rewrittenDate(row.value(column), keep);
                           values.append(v);
                           nowStored.insert(column, v.isNull() ? QString() : v.toString());
                       }
                       const ItemSearchValues search = ItemSearch::fromStored(
                           row.text(QStringLiteral("Category")), row.text(QStringLiteral("Tags")),
                           row.text(QStringLiteral("Name")), row.text(QStringLiteral("Info")),
                           nowStored.value(QStringLiteral("ItemDate")), nowStored.value(QStringLiteral("ItemDate2")),
                           row.real(QStringLiteral("Amount")), row.text(QStringLiteral("Currency")),
                           row.text(QStringLiteral("ContractDate")), row.text(QStringLiteral("Detail")));
                       values.append(ItemSearch::build(search, locale));
                       values.append(row.integer(QStringLiteral("ID")));
                       return db.SQLExecute(update, values);
                   });
}

bool updateWarrantyEnds(Database &db)
{
    return eachRow(db,
                   QStringLiteral("SELECT ID,ItemDate,WarrantyTime FROM Item WHERE Warranty AND ID>? ORDER BY ID "
                                  "LIMIT %1"),
                   QStringLiteral("ID"), [&](const RecordSet &row) {
                       const QDate date = Forms::fromSqlDate(row.text(QStringLiteral("ItemDate")));
                       if (!date.isValid())
                           return true;
                       const QDate end =
                           Forms::addMonths(date, static_cast<int>(row.integer(QStringLiteral("WarrantyTime"))));
                       return db.SQLExecute(QStringLiteral("UPDATE Item SET WRDate=? WHERE ID=?"),
                                            {Forms::sqlDate(end), row.integer(QStringLiteral("ID"))});
                   });
}

bool clearMissingTrashFlags(Database &db)
{
    return db.SQLExecute(QStringLiteral("UPDATE Item SET ToDel=0 WHERE ToDel IS NULL OR ToDel=''"));
}

bool fillMissingPageTypes(Database &db)
{
    return eachRow(db,
                   QStringLiteral("SELECT rowid AS Row, substr(Image,1,25) AS Head FROM Scan WHERE Typ='' AND "
                                  "rowid>? ORDER BY rowid LIMIT %1"),
                   QStringLiteral("Row"), [&](const RecordSet &row) {
                       return db.SQLExecute(QStringLiteral("UPDATE Scan SET Typ=? WHERE rowid=?"),
                                            {BVModule::SubFileType(row.blob(QStringLiteral("Head"))),
                                             row.integer(QStringLiteral("Row"))});
                   });
}

PassResult runPass(Database &db, const QLocale &locale)
{
    PassResult result;
    if (!db.Connect())
        return result;
    result.connected = true;
    const std::function<bool()> steps[] = {
        [&] { return updateWarrantyEnds(db); },
        [&] { return rewriteDatesAndSearch(db, locale); },
        [&] { return clearMissingTrashFlags(db); },
        [&] { return fillMissingPageTypes(db); },
    };
    // Each step in a savepoint of its own: a failed one is undone to its
    // start (with the transaction begun for it), and the next one still runs.
    for (const auto &step : steps) {
        const WriteResult run = commitRun(db, runInSavepoint(db, QStringLiteral("pass"), step));
        if (!run.ok)
            result.errors.append(run.error);
    }
    return result;
}

WriteResult rebuildSearch(Database &db, const QLocale &locale)
{
    return runInSavepoint(db, QStringLiteral("search"), [&] { return rewriteDatesAndSearch(db, locale); });
}

} // namespace Maintenance
