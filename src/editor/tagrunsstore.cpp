#include "editor/tagrunsstore.h"

#include <functional>

#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "archive/itemslices.h"
#include "archive/tagdictionary.h"
#include "archive/writerun.h"
#include "editor/tagruns.h"

namespace TagRuns {

namespace {

// The columns the search text is built from, then ID, in this order.
const QString kBuildColumns =
    QStringLiteral("Category,Name,Info,ItemDate,ItemDate2,Amount,Currency,ContractDate,Detail,Item.ID");
enum Column { Category, Name, Info, ItemDate, ItemDate2, Amount, Currency, ContractDate, Detail, Id };

// What a change reads of a record: ID, the stored Tags and Search.
const QString kTagColumns = QStringLiteral("Item.ID,Tags,Search");

QString searchWith(const RecordSet &row, const QString &tags, const QLocale &locale)
{
    const ItemSearchValues values = ItemSearch::fromStored(
        row.text(Category), tags, row.text(Name), row.text(Info), row.text(ItemDate), row.text(ItemDate2),
        Forms::storedAmount(row.value(Amount)), row.text(Currency), row.text(ContractDate), row.text(Detail));
    return ItemSearch::build(values, locale);
}

// The records of one slice whose tags change: their new Tags and Search.
class Changes
{
public:
    explicit Changes(const QLocale &locale) : m_locale(locale) {}

    // A record read with kTagColumns whose tags become `tags`; nothing when
    // they stay as stored.
    void add(const RecordSet &row, const QString &tags)
    {
        if (tags == row.text(1))
            return;
        const qint64 id = row.integer(0);
        if (const std::optional<QString> search = ItemSearch::withField(row.text(2), 1, tags)) {
            m_rows.append({id, {tags, *search}});
        } else {
            m_rebuilt.append(id);
            m_rebuiltTags.insert(id, tags);
        }
    }

    // Writes them, the search texts of an older form built anew from their
    // rows first; the IDs written go to `written`.
    bool write(Database &db, QList<qint64> &written)
    {
        if (!m_rebuilt.isEmpty()
            && !ItemSlices::read(db, m_rebuilt, kBuildColumns, [this](const RecordSet &row) {
                   const QString tags = m_rebuiltTags.value(row.integer(Id));
                   m_rows.append({row.integer(Id), {tags, searchWith(row, tags, m_locale)}});
                   return true;
               }))
            return false;
        if (!ItemSlices::write(db, {QStringLiteral("Tags"), QStringLiteral("Search")}, m_rows))
            return false;
        for (const ItemSlices::Texts &row : std::as_const(m_rows))
            written.append(row.id);
        m_rows.clear();
        m_rebuilt.clear();
        m_rebuiltTags.clear();
        return true;
    }

    // The records to write.
    qint64 size() const { return m_rows.size() + m_rebuilt.size(); }

private:
    QLocale m_locale;
    QVector<ItemSlices::Texts> m_rows;
    QVector<qint64> m_rebuilt;
    QHash<qint64, QString> m_rebuiltTags;
};

// Every record carrying `name`, trash included, rewritten by `rewrite`.
// LIKE compares the case of A to Z only, so the records are chosen here by
// the identity rule rather than in SQL.
Result<QList<qint64>> rewriteCarriers(Database &db, const QString &name,
                                      const std::function<QString(const QString &)> &rewrite, const QLocale &locale,
                                      std::atomic<qint64> *found)
{
    QList<qint64> written;
    if (name.trimmed().isEmpty())
        return written;
    Changes changes(locale);
    const bool read = db.SQLSelectEach(
        QStringLiteral("SELECT %1 FROM Item WHERE Tags<>''").arg(kTagColumns), {}, [&](const RecordSet &row) {
            const QString stored = row.text(1);
            if (carries(stored, name))
                changes.add(row, rewrite(stored));
            return true;
        });
    if (read && found)
        *found = changes.size();
    if (!read || !changes.write(db, written))
        return runError(db);
    return written;
}

} // namespace

Result<QList<qint64>> renameTag(Database &db, const QString &oldName, const QString &newName, const QLocale &locale,
                                std::atomic<qint64> *found)
{
    return rewriteCarriers(
        db, oldName, [&](const QString &stored) { return renamed(stored, oldName, newName); }, locale, found);
}

Result<QList<qint64>> deleteTag(Database &db, const QString &name, const QLocale &locale, std::atomic<qint64> *found)
{
    return rewriteCarriers(db, name, [&](const QString &stored) { return without(stored, name); }, locale, found);
}

Result<QList<qint64>> changeTags(Database &db, const QVector<qint64> &ids, const Change &change, const QLocale &locale)
{
    QList<qint64> written;
    if (change.isEmpty())
        return written;
    // A slice is read and written before the next is read: the run holds
    // one slice's texts at a time. Thousands of records share a few dozen
    // stored texts: each is changed once.
    Changes changes(locale);
    QHash<QString, QString> once;
    for (qsizetype at = 0; at < ids.size(); at += ItemSlices::Size) {
        const bool read = ItemSlices::read(db, ids.mid(at, ItemSlices::Size), kTagColumns, [&](const RecordSet &row) {
            const QString stored = row.text(1);
            auto known = once.constFind(stored);
            if (known == once.cend())
                known = once.insert(stored, changed(stored, change));
            changes.add(row, *known);
            return true;
        });
        if (!read || !changes.write(db, written))
            return runError(db);
    }
    return written;
}

Result<CarriedCount> carriedCount(Database &db, const QVector<qint64> &ids)
{
    if (!db.Connect())
        return runError(db);
    CarriedCount carried;
    const bool read = ItemSlices::read(db, ids, QStringLiteral("Tags"), [&](const RecordSet &row) {
        carried.add(row.text(0));
        return true;
    });
    if (!read)
        return runError(db);
    return carried;
}

} // namespace TagRuns
