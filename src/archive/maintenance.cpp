#include "archive/maintenance.h"

#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/archivecheck.h"
#include "archive/database.h"
#include "archive/writerun.h"

namespace Maintenance {
namespace {

// Rows are read and rewritten in slices by key, each slice that needs a
// write in a short write transaction of its own: a large archive never sits
// in memory, and no other connection waits long for the file.
constexpr int kSlice = 500;

// The statement that brings one row up to the rules.
struct Rewrite
{
    QString sql;
    QVariantList values;
};

// A walk over the rows of one step: `select` takes the last key seen as its
// one parameter, "%1" stands for the slice size, and it orders by `key`;
// `record` names the record a row belongs to; `count` counts the rows it
// goes through; `rewrite` gives the statement a row needs, none for a row
// already up to the rules.
struct Walk
{
    QString select;
    QString key;
    QString record;
    QString count;
    std::function<std::optional<Rewrite>(const RecordSet &)> rewrite;
};

// The rows of one slice after `last`, each handed to the walk; `last` moves
// to the slice's last key, `rows` counts them, `records` gets the records
// of the rows rewritten. With `write` false nothing is written: `records`
// then gets the records whose rows need it. False at the first failure.
bool oneSlice(Database &db, const Walk &walk, qint64 &last, int &rows, QSet<qint64> &records, bool write = true)
{
    auto set = db.SQLSelect(walk.select.arg(kSlice), {last});
    if (!set)
        return false;
    for (; !set->atEnd(); set->MoveNext()) {
        last = set->integer(walk.key);
        ++rows;
        const std::optional<Rewrite> rewrite = walk.rewrite(*set);
        if (!rewrite)
            continue;
        if (write && !db.SQLExecute(rewrite->sql, rewrite->values))
            return false;
        records.insert(set->integer(walk.record));
    }
    return true;
}

// Every slice of the walk on the caller's transaction.
bool walkAll(Database &db, const Walk &walk)
{
    qint64 last = -1;
    QSet<qint64> records;
    for (;;) {
        int rows = 0;
        if (!oneSlice(db, walk, last, rows, records))
            return false;
        if (rows == 0)
            return true;
    }
}

// Whether binding `next` would store what the column holds already: the
// same kind of value and the same value. Such a row is not written again:
// a pass over a maintained archive then writes nothing (and waits for no
// disk).
bool storedAlready(const QVariant &stored, const QVariant &next)
{
    if (stored.isNull() || next.isNull())
        return stored.isNull() && next.isNull();
    return stored.typeId() == next.typeId() && stored == next;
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

Walk datesAndSearch(Database &db, const QLocale &locale)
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

    return {QStringLiteral("SELECT * FROM Item WHERE ID>? ORDER BY ID LIMIT %1"), QStringLiteral("ID"),
            QStringLiteral("ID"), QStringLiteral("SELECT count(*) FROM Item"),
            [dates, update, locale](const RecordSet &row) -> std::optional<Rewrite> {
                QVariantList values;
                QHash<QString, QString> nowStored;
                bool unchanged = true;
                for (const auto &[column, keep] : dates) {
                    const QVariant stored = row.value(column);
                    const QVariant v = rewrittenDate(stored, keep);
                    unchanged = unchanged && storedAlready(stored, v);
                    values.append(v);
                    nowStored.insert(column, v.isNull() ? QString() : v.toString());
                }
                const ItemSearchValues search = ItemSearch::fromStored(
                    row.text(QStringLiteral("Category")), row.text(QStringLiteral("Tags")),
                    row.text(QStringLiteral("Name")), row.text(QStringLiteral("Info")),
                    nowStored.value(QStringLiteral("ItemDate")), nowStored.value(QStringLiteral("ItemDate2")),
                    row.real(QStringLiteral("Amount")), row.text(QStringLiteral("Currency")),
                    row.text(QStringLiteral("ContractDate")), row.text(QStringLiteral("Detail")));
                const QString searchText = ItemSearch::build(search, locale);
                if (unchanged && storedAlready(row.value(QStringLiteral("Search")), searchText))
                    return std::nullopt;
                values.append(searchText);
                values.append(row.integer(QStringLiteral("ID")));
                return Rewrite{update, values};
            }};
}

Walk warrantyEnds()
{
    return {QStringLiteral("SELECT ID,ItemDate,WarrantyTime,WRDate FROM Item WHERE Warranty AND ID>? ORDER BY ID LIMIT %1"),
            QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("SELECT count(*) FROM Item WHERE Warranty"),
            [](const RecordSet &row) -> std::optional<Rewrite> {
                const QDate date = Forms::fromSqlDate(row.text(QStringLiteral("ItemDate")));
                if (!date.isValid())
                    return std::nullopt;
                const QDate end = Forms::addMonths(date, static_cast<int>(row.integer(QStringLiteral("WarrantyTime"))));
                const QString endText = Forms::sqlDate(end);
                if (storedAlready(row.value(QStringLiteral("WRDate")), endText))
                    return std::nullopt;
                return Rewrite{QStringLiteral("UPDATE Item SET WRDate=? WHERE ID=?"),
                               {endText, row.integer(QStringLiteral("ID"))}};
            }};
}

Walk trashFlags()
{
    return {QStringLiteral("SELECT ID FROM Item WHERE (ToDel IS NULL OR ToDel='') AND ID>? ORDER BY ID LIMIT %1"),
            QStringLiteral("ID"), QStringLiteral("ID"),
            QStringLiteral("SELECT count(*) FROM Item WHERE ToDel IS NULL OR ToDel=''"),
            [](const RecordSet &row) -> std::optional<Rewrite> {
                return Rewrite{QStringLiteral("UPDATE Item SET ToDel=0 WHERE ID=?"), {row.integer(QStringLiteral("ID"))}};
            }};
}

Walk pageTypes()
{
    return {QStringLiteral("SELECT rowid AS Row, ItemID, substr(Image,1,25) AS Head FROM Scan WHERE Typ='' "
                           "AND rowid>? ORDER BY rowid LIMIT %1"),
            QStringLiteral("Row"), QStringLiteral("ItemID"), QStringLiteral("SELECT count(*) FROM Scan WHERE Typ=''"),
            [](const RecordSet &row) -> std::optional<Rewrite> {
                return Rewrite{QStringLiteral("UPDATE Scan SET Typ=? WHERE rowid=?"),
                               {BVModule::SubFileType(row.blob(QStringLiteral("Head"))),
                                row.integer(QStringLiteral("Row"))}};
            }};
}

bool cancelled(const PassControl *control) { return control && control->cancel && control->cancel->load(); }

// Waits while `busy` holds, unless the pass is to stop.
void giveWayWhile(const PassControl *control, bool (*busy)())
{
    if (!control || !control->giveWay)
        return;
    while (busy() && !cancelled(control))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

QString errorTitle() { return QStringLiteral("Update Index error:"); }

QString stoppedText(const Error &failure, qint64 saved)
{
    const QString detail = WriteFailure::detail(failure);
    return Languages::fillFirst(Languages::text(Cons_PassStopped), u"$$", QString::number(saved))
        + QStringLiteral("\r\r") + (detail.isEmpty() ? failure.text : detail);
}

bool rewriteDatesAndSearch(Database &db, const QLocale &locale) { return walkAll(db, datesAndSearch(db, locale)); }

PassResult runPass(Database &db, const QLocale &locale, const PassControl *control)
{
    PassResult result;
    if (!db.Connect())
        return result;
    result.connected = true;
    // An archive the system keeps from being written (a read-only file,
    // folder or medium) is shown as it is: every slice would fail.
    if (db.readsOnly()) {
        result.readOnly = true;
        return result;
    }
    const Walk walks[] = {warrantyEnds(), datesAndSearch(db, locale), trashFlags(), pageTypes()};
    if (control && control->total) {
        qint64 total = 0;
        for (const Walk &walk : walks)
            if (auto set = db.SQLSelect(walk.count); set && !set->atEnd())
                total += set->integer(0);
        control->total->store(total);
    }
    // Each slice is read first, without a transaction: only one with a row
    // to bring up to the rules takes the archive's write lock, reads its
    // rows again under it and rewrites them. So a pass over an archive that
    // needs nothing keeps no other program from writing, and commits
    // nothing. A slice that fails is undone to its start and ends its step
    // with the error; the slices before it stay committed (each row is
    // rewritten on its own), and the next step still runs. Damage ends the
    // whole pass: nothing more is written to a damaged file.
    QSet<qint64> saved;
    const auto failed = [&](const Error &error) {
        // The words of a write failure say that nothing was saved: true
        // only while no slice before it wrote a row.
        result.errors.append(saved.isEmpty() ? WriteFailure::message(error) : stoppedText(error, saved.size()));
        if (result.errors.size() == 1)
            result.failure = error;
        result.damaged = ArchiveCheck::isDamage(error);
    };
    for (const Walk &walk : walks) {
        qint64 last = -1;
        for (;;) {
            if (cancelled(control)) {
                result.cancelled = true;
                return result;
            }
            giveWayWhile(control, Database::writersWaiting);
            qint64 next = last;
            int rows = 0;
            QSet<qint64> records;
            if (!oneSlice(db, walk, next, rows, records, false)) {
                failed(runError(db));
                if (result.damaged)
                    return result;
                break;
            }
            if (!records.isEmpty()) {
                rows = 0;
                records.clear();
                next = last;
                Result<void> slice = runInSavepoint(db, QStringLiteral("pass"),
                                                    [&] { return oneSlice(db, walk, next, rows, records); });
                if (slice.ok())
                    giveWayWhile(control, Database::readersBusy);
                slice = commitRun(db, slice);
                if (!slice.ok()) {
                    failed(slice.error());
                    if (result.damaged)
                        return result;
                    break;
                }
            }
            last = next;
            for (const qint64 record : std::as_const(records)) {
                if (!saved.contains(record)) {
                    saved.insert(record);
                    result.records.append(record);
                }
            }
            result.saved = saved.size();
            if (control && control->done)
                control->done->fetch_add(rows);
            if (rows == 0)
                break;
        }
    }
    return result;
}

Result<void> rebuildSearch(Database &db, const QLocale &locale)
{
    return runInSavepoint(db, QStringLiteral("search"), [&] { return rewriteDatesAndSearch(db, locale); });
}

} // namespace Maintenance
