#include "editor/tagrunsstore.h"

#include <functional>
#include <optional>

#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "archive/itemslices.h"
#include "archive/tagdictionary.h"
#include "archive/writerun.h"
#include "editor/tagruns.h"

namespace TagRuns {

namespace {

// The columns the search text is built from, then ID and the stored Tags
// and Search, in this order.
const QString kRowColumns = QStringLiteral(
    "Category,Name,Info,ItemDate,ItemDate2,Amount,Currency,ContractDate,Detail,Item.ID,Tags,Search");
enum Column { Category, Name, Info, ItemDate, ItemDate2, Amount, Currency, ContractDate, Detail, Id, TagsText, Search };

// One record to write: its ID and its new Tags and Search.
struct Change
{
    qint64 id = 0;
    QString tags;
    QString search;
};

QString searchWith(const RecordSet &row, const QString &tags, const QLocale &locale)
{
    const ItemSearchValues values = ItemSearch::fromStored(
        row.text(Category), tags, row.text(Name), row.text(Info), row.text(ItemDate), row.text(ItemDate2),
        Forms::storedAmount(row.value(Amount)), row.text(Currency), row.text(ContractDate), row.text(Detail));
    return ItemSearch::build(values, locale);
}

// The change of a row whose tags become `tags`; none when neither Tags nor
// Search would change.
std::optional<Change> changeOf(const RecordSet &row, const QString &tags, const QLocale &locale)
{
    const QString search = searchWith(row, tags, locale);
    if (tags == row.text(TagsText) && search == row.text(Search))
        return std::nullopt;
    return Change{row.integer(Id), tags, search};
}

// The changes, a slice of records per statement.
bool write(Database &db, const QVector<Change> &changes)
{
    QVector<ItemSlices::Texts> rows;
    rows.reserve(changes.size());
    for (const Change &change : changes)
        rows.append({change.id, {change.tags, change.search}});
    return ItemSlices::write(db, {QStringLiteral("Tags"), QStringLiteral("Search")}, rows);
}

// Every record carrying `name`, trash included, rewritten by `rewrite`.
// LIKE compares the case of A to Z only, so the records are chosen here by
// the identity rule rather than in SQL.
Result<QList<qint64>> rewriteCarriers(Database &db, const QString &name,
                                      const std::function<QString(const QString &)> &rewrite, const QLocale &locale)
{
    QList<qint64> written;
    if (name.trimmed().isEmpty())
        return written;
    QVector<Change> changes;
    const bool read = db.SQLSelectEach(
        QStringLiteral("SELECT %1 FROM Item WHERE Tags<>''").arg(kRowColumns), {}, [&](const RecordSet &row) {
            const QString stored = row.text(TagsText);
            if (carries(stored, name)) {
                if (const std::optional<Change> change = changeOf(row, rewrite(stored), locale))
                    changes.append(*change);
            }
            return true;
        });
    if (!read || !write(db, changes))
        return runError(db);
    for (const Change &change : std::as_const(changes))
        written.append(change.id);
    return written;
}

} // namespace

Result<QList<qint64>> renameTag(Database &db, const QString &oldName, const QString &newName, const QLocale &locale)
{
    return rewriteCarriers(
        db, oldName, [&](const QString &stored) { return renamed(stored, oldName, newName); }, locale);
}

Result<QList<qint64>> deleteTag(Database &db, const QString &name, const QLocale &locale)
{
    return rewriteCarriers(db, name, [&](const QString &stored) { return without(stored, name); }, locale);
}

Result<QList<qint64>> setTags(Database &db, const QVector<qint64> &ids, const QString &tagsText, const QLocale &locale,
                              const SaveDates::Loaded &loaded, QVector<qint64> *changedElsewhere)
{
    const Result<QVector<qint64>> skipped = SaveDates::changedSince(db, loaded);
    if (!skipped)
        return skipped.error();
    QVector<Change> changes;
    const bool read = ItemSlices::read(db, SaveDates::without(ids, skipped.value()), kRowColumns, [&](const RecordSet &row) {
        if (const std::optional<Change> change = changeOf(row, tagsText, locale))
            changes.append(*change);
        return true;
    });
    if (!read || !write(db, changes))
        return runError(db);
    QList<qint64> written;
    written.reserve(changes.size());
    for (const Change &change : std::as_const(changes))
        written.append(change.id);
    if (changedElsewhere)
        *changedElsewhere += skipped.value();
    return written;
}

Result<Carried> carriedNames(Database &db, const QVector<qint64> &ids)
{
    Carried carried;
    if (!db.Connect())
        return runError(db);
    // Each distinct stored text is split once: a selection of thousands
    // carries a few dozen of them.
    NamesOnce names;
    carried.loaded.reserve(ids.size());
    const bool read =
        ItemSlices::read(db, ids, QStringLiteral("Item.ID,Tags,SaveDate"), [&](const RecordSet &row) {
            carried.loaded.insert(row.integer(0), row.text(2));
            names.add(row.text(1));
            return true;
        });
    carried.names = names.names();
    if (!read)
        return runError(db);
    return carried;
}
} // namespace TagRuns
