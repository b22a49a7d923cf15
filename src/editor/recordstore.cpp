#include "editor/recordstore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/forms.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "archive/itemslices.h"
#include "archive/savedates.h"
#include "archive/shownfield.h"
#include "archive/sqlcondition.h"
#include "archive/writerun.h"
#include "editor/tagruns.h"
#include "intake/docnames.h"
#include "intake/scantype.h"
#include "kit/languages.h"
#include "platform/fileops.h"

namespace RecordStore {

namespace {

const QString kPagesSavepoint = QStringLiteral("editor_pages");
const QString kMergeSavepoint = QStringLiteral("editor_merge");
const QString kMergePreviewSavepoint = QStringLiteral("editor_merge_preview");
const QString kNewSavepoint = QStringLiteral("editor_new");

// The ID of a record given as text; IDs reach SQL only as bound integers.
std::optional<qint64> recordNumber(const QString &id)
{
    bool ok = false;
    const qint64 number = id.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::unique_ptr<RecordSet> editableItem(Database &db, qint64 id, const QString &columns = QStringLiteral("*"))
{
    auto set = db.SQLSelectEditable(QStringLiteral("Item"), QStringLiteral("ID=?"), {id}, columns);
    if (!set || set->RowCount() == 0 || set->text(QStringLiteral("ID")).isEmpty())
        return nullptr;
    return set;
}

std::function<void(const QString &)> &deleteWatcher()
{
    static std::function<void(const QString &)> watcher;
    return watcher;
}

// The texts the form may hold cut, and their field in the search text
// (category|tags|company|reference|...|detail).
struct HeldText
{
    const char16_t *column;
    int searchField;
};
constexpr HeldText kHeldTexts[] = {{u"Name", 2}, {u"Info", 3}, {u"Detail", 9}};

// The Item columns but `held` and the search text, quoted for a select.
QString columnsBut(Database &db, const QStringList &held)
{
    QStringList columns;
    for (const QString &column : db.FieldSchema(QStringLiteral("Item")))
        if (!held.contains(column, Qt::CaseInsensitive) && column.compare(u"Search", Qt::CaseInsensitive) != 0)
            columns << Database::quoteIdentifier(column);
    return columns.join(u',');
}

// The search text of a row whose `held` texts were not read: the fields of
// `built` (searchOf the row without them), and for each held text its
// field of the stored search text, cut out by SQLite in bytes, so neither
// is read whole into this process. False when the stored search text is not
// ten fields (then it is built from the stored texts, read whole).
bool writeSearchKeepingHeld(Database &db, qint64 id, const QString &built, const QStringList &held)
{
    const QStringList fields = built.split(u'|');
    // Where each stored field starts and ends, in bytes: the text's "|"
    // bytes are its separators (a "|" of a value is stored as a blank).
    QVector<qint64> bars;
    bool read = false;
    if (!db.SQLSelectEach(QStringLiteral("SELECT Search FROM Item WHERE ID=?"), {id}, [&](const RecordSet &row) {
            const QByteArrayView text = row.textBytes(0);
            read = true;
            for (qsizetype at = text.indexOf('|'); at >= 0 && bars.size() <= 9; at = text.indexOf('|', at + 1))
                bars.append(at);
            bars.append(text.size());
            return true;
        }))
        return false;
    if (!read || fields.size() != 10 || bars.size() != 10)
        return false;
    QString sql = QStringLiteral("UPDATE Item SET Search=?");
    QVariantList values;
    QString literal;
    for (int field = 0; field < 10; ++field) {
        if (field > 0)
            literal += u'|';
        const auto heldHere = std::find_if(std::begin(kHeldTexts), std::end(kHeldTexts), [&](const HeldText &t) {
            return t.searchField == field && held.contains(QString::fromUtf16(t.column), Qt::CaseInsensitive);
        });
        if (heldHere == std::end(kHeldTexts)) {
            literal += fields.at(field);
            continue;
        }
        const qint64 start = field == 0 ? 0 : bars.at(field - 1) + 1;
        values << literal << start + 1 << bars.at(field) - start;
        literal.clear();
        sql += QStringLiteral("||CAST(substr(CAST(Search AS BLOB),?,?) AS TEXT)||?");
    }
    values << literal << id;
    return db.SQLExecute(sql + QStringLiteral(" WHERE ID=?"), values);
}

// Whether a record other than `except` carries `category`.
bool carriedElsewhere(Database &db, const QString &category, qint64 except, bool keptOnly)
{
    auto set = db.SQLSelect(keptOnly ? QStringLiteral("SELECT ID FROM Item WHERE Category=? AND ID<>? AND Not ToDel LIMIT 1")
                                     : QStringLiteral("SELECT ID FROM Item WHERE Category=? AND ID<>? LIMIT 1"),
                            {category, except});
    return set && set->RowCount() > 0;
}

// After `id` was written with the category `after`, in place of the
// records' `before`: whether a category no other record carries came in,
// or one of `before` is carried by no record any more. For a record out of
// the trash, records in the trash do not count: the navigation's categories
// are those of the records out of it.
bool categoriesChange(Database &db, qint64 id, const QStringList &before, const QString &after)
{
    QStringList touched;
    for (const QString &category : before)
        if (!category.isEmpty() && category != after && !touched.contains(category))
            touched.append(category);
    if (!after.isEmpty() && !before.contains(after))
        touched.append(after);
    auto trash = db.SQLSelect(QStringLiteral("SELECT ToDel FROM Item WHERE ID=?"), {id});
    const bool kept = !(trash && trash->RowCount() > 0 && trash->value(0).toBool());
    return std::any_of(touched.cbegin(), touched.cend(),
                       [&](const QString &category) { return !carriedElsewhere(db, category, id, kept); });
}

QVariant sqlDateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(Forms::sqlDate(date)) : QVariant();
}

// The search text of an editable row's values as they now stand.
QString searchOf(const RecordSet &set, const QLocale &locale)
{
    const ItemSearchValues values = ItemSearch::fromStored(
        set.text(QStringLiteral("Category")), set.text(QStringLiteral("Tags")), set.text(QStringLiteral("Name")),
        set.text(QStringLiteral("Info")), set.text(QStringLiteral("ItemDate")), set.text(QStringLiteral("ItemDate2")),
        Forms::storedAmount(set.value(QStringLiteral("Amount"))), set.text(QStringLiteral("Currency")),
        set.text(QStringLiteral("ContractDate")), set.text(QStringLiteral("Detail")));
    return ItemSearch::build(values, locale);
}

// The edit's columns: ItemDate and, with the warranty box clear, WRDate
// keep their stored values when the form holds none; ItemDate2, WRDate and
// ContractDate are cleared to NULL. The search text is built from the row's
// values as just written.
void applyEdit(RecordSet &set, const ItemRow &row, const QLocale &locale)
{
    set.setField(QStringLiteral("Typ"), row.typ);
    set.setField(QStringLiteral("SaveDate"), Forms::sqlDateTime(row.saveDate));
    set.setField(QStringLiteral("Category"), row.category);
    set.setField(QStringLiteral("Tags"), row.tags);
    set.setField(QStringLiteral("Name"), row.name);
    set.setField(QStringLiteral("Info"), row.info);
    if (row.itemDate.isValid())
        set.setField(QStringLiteral("ItemDate"), Forms::sqlDate(row.itemDate));
    set.setField(QStringLiteral("ItemDate2"), sqlDateOrNull(row.itemDate2));
    set.setField(QStringLiteral("Amount"), row.amount);
    set.setField(QStringLiteral("Currency"), row.currency);
    set.setField(QStringLiteral("Warranty"), row.warranty);
    set.setField(QStringLiteral("WarrantyTime"), row.warrantyTime);
    if (row.warranty)
        set.setField(QStringLiteral("WRDate"), sqlDateOrNull(row.wrDate));
    set.setField(QStringLiteral("ContractTyp"), qint64(row.contractTyp));
    set.setField(QStringLiteral("ContractDate"), sqlDateOrNull(row.contractDate));
    set.setField(QStringLiteral("Detail"), row.detail);
    set.setField(QStringLiteral("Search"), searchOf(set, locale));
}

// A batch change of the records `ids` inside the write run begun on `db`:
// the records of `guard.loaded` changed elsewhere since are left out (and
// handed to `guard.changed` once the run went through); `change` writes the
// others a slice at a time and counts those it wrote. The first failure is
// returned and the run rolled back; the stamp `now` and the commit follow
// when a record was written. `done` counts the records gone through;
// `cancel` stops the run before its next slice, rolled back.
Result<void> changeSlices(Database &db, WriteRun &run, const QVector<qint64> &ids,
                          const std::function<bool(const QVector<qint64> &slice, qint64 &written)> &change,
                          const QDateTime &now, const ChangeGuard &guard, std::atomic<int> *done = nullptr,
                          const std::atomic<bool> *cancel = nullptr)
{
    if (!run.begun())
        return runError(db);
    const Result<QVector<qint64>> skipped = SaveDates::changedSince(db, guard.loaded);
    if (!skipped)
        return skipped.error();
    const QVector<qint64> asked = SaveDates::without(ids, skipped.value());
    if (done)
        *done += int(ids.size() - asked.size());
    qint64 written = 0;
    for (qsizetype at = 0; at < asked.size(); at += ItemSlices::Size) {
        if (cancel && cancel->load())
            return Error{QStringLiteral("interrupted")};
        const QVector<qint64> slice = asked.mid(at, ItemSlices::Size);
        if (!change(slice, written))
            return runError(db);
        if (done)
            *done += int(slice.size());
    }
    if (written > 0) {
        const Result<void> committed = run.commit(now);
        if (!committed)
            return committed;
    }
    if (guard.changed)
        *guard.changed = skipped.value();
    return {};
}

qint64 microsecondClock()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

PageRun insertPages(Database &db, qint64 itemId, const QVector<IntakeRow> &rows, const PageSources &sources)
{
    PageRun run;
    std::lock_guard lock(db.mutex());
    ScopedSavepoint pages(db, kPagesSavepoint);
    if (!pages.begun()) {
        run.error = WriteFailure::message(runError(db), WriteFailure::Cons_FormKept);
        return run;
    }
    // Undoes the whole run: nothing of it is stored, so no file may be deleted.
    auto fail = [&] {
        run.storedRows.clear();
        run.nonEmptyRows.clear();
        pages.rollback();
        return run;
    };
    // A file SQLite cannot store is refused before a byte of it is read.
    const qint64 limit = db.lengthLimit();
    qint64 page = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const IntakeRow &row = rows.at(i);
        if (!row.checked)
            continue;
        ++page;
        // A file that cannot be read is never stored as an empty page.
        DocFiles::FileRead file = sources.read(row.path, limit);
        if (file.status == DocFiles::FileRead::Empty && row.source == IntakeSource::Cache)
            file.status = DocFiles::FileRead::Ok;
        if (file.status != DocFiles::FileRead::Ok) {
            run.file.row = i;
            run.file.path = row.path;
            run.file.status = file.status;
            run.file.code = file.status == DocFiles::FileRead::Missing ? int(FileOps::NotFound) : file.errorCode;
            run.file.limit = limit;
            return fail();
        }
        const QByteArray preview = sources.preview(row.path);
        const QString fileName = row.storedName.trimmed().isEmpty() ? row.name : row.storedName;
        const QString text = row.text.isEmpty() ? sources.extractText(row.path) : row.text;
        const bool stored = db.InsertRecord(QStringLiteral("Scan"), {{QStringLiteral("ItemID"), itemId},
                                                                      {QStringLiteral("Page"), page},
                                                                      {QStringLiteral("Preview"), preview},
                                                                      {QStringLiteral("Image"), file.bytes},
                                                                      {QStringLiteral("Typ"), row.type},
                                                                      {QStringLiteral("FileName"), fileName}})
                            && db.InsertRecord(QStringLiteral("DocIndex"),
                                               {{QStringLiteral("ItemID"), itemId}, {QStringLiteral("OCR"), text}});
        if (!stored) {
            run.error = WriteFailure::message(runError(db), WriteFailure::Cons_FormKept);
            run.failedPath = row.path;
            return fail();
        }
        run.storedRows.append(i);
        if (!file.bytes.isEmpty())
            run.nonEmptyRows.append(i);
    }
    if (!pages.release()) {
        run.error = WriteFailure::message(runError(db), WriteFailure::Cons_FormKept);
        return fail();
    }
    run.ok = true;
    return run;
}

NewRecord addRecord(Database &db, const ItemRow &row, const QVector<IntakeRow> &rows, const PageSources &sources,
                    const QDateTime &stamp)
{
    NewRecord result;
    if (!db.Connect()) {
        result.error = WriteFailure::message(runError(db), WriteFailure::Cons_FormKept);
        return result;
    }
    // One run: a record is never left committed without its pages, which
    // would have the user save it again as a duplicate.
    qint64 id = 0;
    const auto steps = [&] {
        if (!db.InsertRecord(QStringLiteral("Item"), RecordRules::newItemRecord(row)))
            return false;
        id = db.LastRowID();
        result.categoriesChanged = categoriesChange(db, id, {}, row.category);
        result.stage = NewRecord::PagesFailed;
        result.pages = insertPages(db, id, rows, sources);
        result.error = result.pages.error;
        return result.pages.ok;
    };
    std::lock_guard lock(db.mutex());
    const Result<void> run = stamp.isValid() ? runUserAction(db, stamp, steps)
                                            : commitRun(db, runInSavepoint(db, kNewSavepoint, steps));
    if (!run.ok()) {
        // The row's own failure or the run's (its begin, the stamp, the
        // commit, which undo the page rows too) is the run's error.
        if (result.stage == NewRecord::ItemFailed || result.pages.ok)
            result.error = WriteFailure::message(run.error(), WriteFailure::Cons_FormKept);
        result.pages.ok = false;
        result.pages.storedRows.clear();
        result.pages.nonEmptyRows.clear();
        return result;
    }
    result.id = id;
    result.stage = NewRecord::Done;
    return result;
}

int deleteScanFile(const IntakeRow &row, bool delFilesInScanFolder)
{
    if (!delFilesInScanFolder || row.source != IntakeSource::Scan)
        return FileOps::NoError;
    if (row.path.isEmpty() || !QFileInfo::exists(row.path))
        return FileOps::NoError;
    if (deleteWatcher())
        deleteWatcher()(row.path);
    return FileOps::remove(row.path);
}

QHash<QString, int> deleteStoredScanFiles(const QVector<IntakeRow> &rows, const StoredPages &pages,
                                          bool delFilesInScanFolder)
{
    QHash<QString, int> failed;
    for (const int index : pages.nonEmptyRows) {
        const IntakeRow row = rows.value(index);
        if (const int code = deleteScanFile(row, delFilesInScanFolder); code != FileOps::NoError)
            failed.insert(row.path, code);
    }
    return failed;
}

void setDeleteWatcher(std::function<void(const QString &path)> watcher) { deleteWatcher() = std::move(watcher); }

std::optional<StoredRecord> readRecord(Database &db, const QString &id, const EditBounds &bounds)
{
    const std::optional<qint64> number = recordNumber(id);
    if (!number)
        return std::nullopt;
    auto set = db.SQLSelect(QStringLiteral("SELECT ID,Typ,Tags,Category,ItemDate,ItemDate2,Amount,Warranty,"
                                           "WarrantyTime,Currency,ContractTyp,ContractDate FROM Item where ID=?"),
                            {*number});
    if (!set || set->RowCount() == 0 || set->text(0).isEmpty())
        return std::nullopt;
    StoredRecord record;
    // The texts of any size are read in place up to their bound, so that a
    // note of 200 MB holds the window no longer than a short one.
    bool readAll = true;
    const auto cut = [&](const QString &column, qsizetype most) {
        const std::optional<ShownField::Prefix> read =
            ShownField::prefix(db, QStringLiteral("Item"), column, QStringLiteral("ID"), *number, most);
        readAll = readAll && read.has_value();
        if (read && read->cut)
            record.held << column;
        return read ? read->text : QString();
    };
    record.typ = set->text(QStringLiteral("Typ"));
    record.tags = set->text(QStringLiteral("Tags"));
    record.category = set->text(QStringLiteral("Category"));
    record.name = cut(QStringLiteral("Name"), bounds.name);
    record.info = cut(QStringLiteral("Info"), bounds.info);
    record.itemDate = set->text(QStringLiteral("ItemDate"));
    record.itemDate2 = set->text(QStringLiteral("ItemDate2"));
    record.amount = Forms::storedAmount(set->value(QStringLiteral("Amount")));
    record.warranty = set->boolean(QStringLiteral("Warranty"));
    record.warrantyTime = set->integer(QStringLiteral("WarrantyTime"));
    record.currency = set->text(QStringLiteral("Currency"));
    record.contractTyp = set->integer(QStringLiteral("ContractTyp"));
    record.contractDate = set->text(QStringLiteral("ContractDate"));
    record.detail = cut(QStringLiteral("Detail"), bounds.detail);
    if (!readAll)
        return std::nullopt;
    return record;
}

Result<QVector<IntakeRow>> writeCachedPages(Database &db, const QString &id, const QString &cachesPath,
                                            const std::function<qint64()> &counter)
{
    QVector<IntakeRow> rows;
    int fileError = FileOps::NoError;
    const std::optional<qint64> number = recordNumber(id);
    if (!number)
        return rows;
    const std::function<qint64()> clock = counter ? counter : microsecondClock;
    qint64 lastStamp = -1;
    // Every page is listed, also one whose bytes are empty: the edit's save
    // replaces the record's pages by the listed ones, so a listing the
    // archive cut short is a failure, never a shorter list.
    const bool listed = db.SQLSelectEach(QStringLiteral("SELECT Image,page,Typ,FileName FROM Scan where ItemID=? order by page"),
                     {*number}, [&](const RecordSet &page) {
                         if (!QFileInfo(cachesPath).isDir()) {
                             fileError = FileOps::makeFolder(cachesPath);
                             if (fileError != FileOps::NoError)
                                 return false;
                         }
                         const QByteArray image = page.blob(QStringLiteral("Image"));
                         const QString typ = page.text(QStringLiteral("Typ"));
                         const QString storedName = page.text(QStringLiteral("FileName"));
                         qint64 stamp = clock();
                         if (stamp <= lastStamp)
                             stamp = lastStamp + 1;
                         lastStamp = stamp;
                         const QString name = QStringLiteral("File_") + QString::number(stamp) + u'-'
                                              + page.text(QStringLiteral("page")).trimmed()
                                              + DocNames::pageExtension(typ, image.left(25));
                         const QString path = DocNames::checkFileName(cachesPath, name);
                         fileError = path.isEmpty() ? int(FileOps::InvalidName) : FileOps::writeFile(path, image);
                         if (fileError != FileOps::NoError)
                             return false;
                         IntakeRow row;
                         row.checked = true;
                         row.name = storedName.trimmed().isEmpty() ? QFileInfo(path).fileName() : storedName;
                         row.path = QDir::toNativeSeparators(path);
                         row.source = IntakeSource::Cache;
                         row.type = typ.trimmed().isEmpty() ? ScanType::typeName(path) : typ;
                         row.storedName = storedName.trimmed();
                         rows.append(row);
                         return true;
                     });
    if (fileError != FileOps::NoError)
        return Error{QStringLiteral("IOException in class RecordEdit: ") + QString::number(fileError), fileError};
    if (!listed)
        return runError(db);
    return rows;
}

Result<QVector<IntakeRow>> writeMergedPages(Database &db, const QString &id, const QString &cachesPath,
                                            const MergePlan &merge)
{
    if (!db.Connect())
        return runError(db);
    std::lock_guard lock(db.mutex());
    ScopedSavepoint preview(db, kMergePreviewSavepoint);
    if (!preview.begun() || !merge(db))
        return runError(db);
    return writeCachedPages(db, id, cachesPath);
}

QStringList copyBackUnchecked(const QVector<IntakeRow> &rows, const QString &scanFolder)
{
    QStringList written;
    if (scanFolder.isEmpty() || !QFileInfo(scanFolder).isDir())
        return written;
    for (const IntakeRow &row : rows) {
        if (row.checked || row.source != IntakeSource::Cache || !QFileInfo(row.path).isFile())
            continue;
        // The shown name comes from the archive: only its base name is used,
        // and a name with nothing safe left falls back to the page file's own.
        QString base = FileOps::safeBaseName(row.name);
        if (base.isEmpty())
            base = FileOps::safeBaseName(QFileInfo(row.path).fileName());
        if (base.isEmpty())
            continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate =
                attempt == 0 ? base : QStringLiteral("%1_%2").arg(attempt, 2, 10, QLatin1Char('0')).arg(base);
            QString target;
            if (!FileOps::joinInside(scanFolder, candidate, &target))
                continue;
            const QFileInfo info(target);
            if (info.exists() || info.isSymLink())
                continue;
            if (FileOps::copy(row.path, target, false) == FileOps::NoError)
                written.append(target);
            break;
        }
    }
    return written;
}

Error pageFailure(const PageRun &run, const QString &error)
{
    const QString title = Languages::text(Languages::Cons_Error);
    if (run.file.row >= 0) {
        DocFiles::FileRead read;
        read.status = run.file.status;
        read.errorCode = run.file.code;
        return Error{DocFiles::failureText(read, run.file.limit), PagesFailed,
                     title + u' ' + QFileInfo(run.file.path).fileName()};
    }
    if (!run.failedPath.isEmpty())
        return Error{error, PagesFailed, title + u' ' + QFileInfo(run.failedPath).fileName()};
    return Error{error, PagesFailed, title};
}

Result<EditSaved> saveEdited(Database &db, const EditSave &save, const PageSources &sources, const QLocale &locale)
{
    if (!db.Connect())
        return Error{WriteFailure::message(runError(db), WriteFailure::Cons_FormKept), NotConnected};
    const std::optional<qint64> id = recordNumber(save.recordId);

    EditSaved saved;
    // The step that failed, when one did: the run's own error otherwise.
    std::optional<Error> failed;
    // One run: the row, a merge, the pages and the stamp are committed
    // together or not at all.
    const Result<void> run = runUserAction(db, save.row.saveDate, [&] {
        // A record deleted meanwhile is not written: the stamp, a merge or
        // page rows of a record that no longer exists would all be lost work.
        if (!id || !editableItem(db, *id, QStringLiteral("ID"))) {
            failed = Error{QString(), RecordGone};
            return false;
        }
        if (!save.overwrite) {
            const Result<QVector<qint64>> changed = SaveDates::changedSince(db, save.loaded);
            if (!changed) {
                failed = Error{WriteFailure::message(changed.error(), WriteFailure::Cons_FormKept), RunFailed};
                return false;
            }
            if (!changed->isEmpty()) {
                failed = Error{QString(), ChangedElsewhere};
                return false;
            }
        }
        QList<qint64> written{*id};
        for (const qint64 folded : save.loaded.keys())
            if (!written.contains(folded))
                written.append(folded);
        QStringList categoriesBefore;
        for (const qint64 record : std::as_const(written)) {
            auto set = db.SQLSelect(QStringLiteral("SELECT Tags, Category FROM Item WHERE ID=?"), {record});
            if (set && set->RowCount() > 0) {
                saved.tagsBefore += Tags::names(set->text(0));
                categoriesBefore.append(set->text(1));
            }
        }
        if (save.merge) {
            ScopedSavepoint merge(db, kMergeSavepoint);
            if (!merge.begun() || !save.merge(db) || !merge.release()) {
                failed = Error{WriteFailure::message(runError(db), WriteFailure::Cons_FormKept), MergeFailed};
                return false;
            }
        }
        // A text the form held cut is neither read nor written: it stays
        // whole, and so does its part of the search text.
        std::unique_ptr<RecordSet> stored =
            save.held.isEmpty() ? editableItem(db, *id) : editableItem(db, *id, columnsBut(db, save.held));
        if (!stored) {
            failed = Error{QString(), RecordGone};
            return false;
        }
        applyEdit(*stored, save.row, locale);
        bool rowWritten = db.Update(*stored);
        if (rowWritten && !save.held.isEmpty() && !writeSearchKeepingHeld(db, *id, searchOf(*stored, locale), save.held)) {
            // A stored search text that is not ten fields is built anew.
            std::unique_ptr<RecordSet> whole = db.Error() ? nullptr : editableItem(db, *id);
            if (whole)
                whole->setField(QStringLiteral("Search"), searchOf(*whole, locale));
            rowWritten = whole && db.Update(*whole);
        }
        if (!rowWritten) {
            failed = Error{WriteFailure::message(runError(db), WriteFailure::Cons_FormKept), RowFailed};
            return false;
        }
        saved.categoriesChanged = categoriesChange(db, *id, categoriesBefore, save.row.category);
        if (!save.pageSetChanged)
            return true;
        saved.copiedBack = copyBackUnchecked(save.rows, save.scanFolder);
        if (!db.SQLExecute(QStringLiteral("DELETE FROM DocIndex where ItemID=?"), {*id})
            || !db.SQLExecute(QStringLiteral("DELETE FROM Scan where ItemID=?"), {*id})) {
            failed = pageFailure(PageRun(), WriteFailure::message(runError(db), WriteFailure::Cons_FormKept));
            return false;
        }
        const PageRun pages = insertPages(db, *id, save.rows, sources);
        if (!pages.ok) {
            failed = pageFailure(pages, pages.error);
            return false;
        }
        saved.pages = pages;
        return true;
    });
    if (run.ok()) {
        saved.pagesRewritten = save.pageSetChanged;
        return saved;
    }
    // Nothing was written: the pages copied back for it go too, as the
    // record keeps them.
    for (const QString &copy : std::as_const(saved.copiedBack))
        FileOps::remove(copy);
    if (failed)
        return *failed;
    return Error{WriteFailure::message(run.error(), WriteFailure::Cons_FormKept), RunFailed};
}

Result<void> updateTypeAll(const QString &file, const QVector<qint64> &ids, const QString &code, const QDateTime &now,
                          std::atomic<int> *done, const std::atomic<bool> *cancel,
                          const ChangeGuard &guard)
{
    if (ids.isEmpty())
        return {};
    Database db(file);
    // A cancel stops the statement under way too, and a wait for the lock.
    if (cancel)
        db.setCancel(cancel);
    if (!db.Connect())
        return runError(db);
    // The changed pages stay in memory until the commit: spilling them into
    // the file would take its exclusive lock for the rest of the run, and
    // the window's reads would wait on it.
    if (!db.SQLExecute(QStringLiteral("PRAGMA cache_spill=OFF")))
        return runError(db);
    // The warranty folder sets the flag; another clears it when the record
    // has no duration.
    const bool warrantyFolder = code.compare(QLatin1String("WA"), Qt::CaseInsensitive) == 0;
    WriteRun run(db);
    return changeSlices(
        db, run, ids,
        [&](const QVector<qint64> &slice, qint64 &written) {
            QVector<qint64> moved;
            const bool ok = db.SQLSelectIntegers(
                QStringLiteral("UPDATE Item SET Typ=?,Warranty=CASE WHEN ? THEN 1 "
                               "WHEN CAST(IFNULL(WarrantyTime,0) AS INTEGER)=0 THEN 0 ELSE Warranty END "
                               "WHERE ID IN (SELECT value FROM json_each(?)) RETURNING ID"),
                {code, warrantyFolder, SqlCondition::idArray(slice)}, moved);
            written += moved.size();
            return ok;
        },
        now, guard, done, cancel);
}

Result<void> updateCategory(Database &db, const QVector<qint64> &ids, const QString &category, const QDateTime &now,
                            const ChangeGuard &guard)
{
    if (!db.Connect())
        return {};
    // The changed pages stay in memory until the commit, as a move's do.
    if (!db.SQLExecute(QStringLiteral("PRAGMA cache_spill=OFF")))
        return runError(db);
    // The write lock before the rows are read: nothing can change them
    // between the check and the write.
    WriteRun run(db);
    return changeSlices(
        db, run, ids,
        [&](const QVector<qint64> &slice, qint64 &written) {
            // The category field of a search text in the ten-field form is
            // made anew, the others kept; an older text is built anew from
            // its row. A record that holds the category already is left.
            QVector<ItemSlices::Texts> rows;
            QVector<qint64> rebuilt;
            const bool read = ItemSlices::read(db, slice, QStringLiteral("Item.ID,Category,Search"), [&](const RecordSet &row) {
                const std::optional<QString> search = ItemSearch::withField(row.text(2), 0, category);
                if (!search)
                    rebuilt.append(row.integer(0));
                else if (row.text(1) != category || *search != row.text(2))
                    rows.append({row.integer(0), {category, *search}});
                return true;
            });
            const bool rebuiltRead = read && ItemSlices::read(
                db, rebuilt,
                QStringLiteral("Item.ID,Tags,Name,Info,ItemDate,ItemDate2,Amount,Currency,ContractDate,Detail"),
                [&](const RecordSet &row) {
                    const ItemSearchValues values = ItemSearch::fromStored(
                        category, row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                        Forms::storedAmount(row.value(6)), row.text(7), row.text(8), row.text(9));
                    rows.append({row.integer(0), {category, ItemSearch::build(values, QLocale())}});
                    return true;
                });
            written += rows.size();
            return rebuiltRead && ItemSlices::write(db, {QStringLiteral("Category"), QStringLiteral("Search")}, rows);
        },
        now, guard);
}

bool changesTagNames(const QStringList &before, const QString &after, const TagDictionary &known)
{
    const QStringList names = Tags::names(after);
    const auto among = [](const QStringList &list, const QString &name) {
        return std::any_of(list.cbegin(), list.cend(), [&](const QString &other) { return Tags::sameTag(other, name); });
    };
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) { return !known.contains(name); })
           || std::any_of(before.cbegin(), before.cend(), [&](const QString &name) { return !among(names, name); });
}

TagDictionary readTagDictionary(Database &db)
{
    TagDictionary dictionary;
    if (!db.Connect())
        return dictionary;
    // Each distinct stored text and each distinct name is taken once, at its
    // first row: the sort and the dictionary then see what they would see
    // over every row (later copies only repeat a name already added), for a
    // few hundred names instead of one per tag of every record.
    TagRuns::NamesOnce names;
    db.SQLSelectEach(QStringLiteral("SELECT Tags FROM Item where Tags<>''"), {}, [&](const RecordSet &row) {
        names.add(row.text(0));
        return true;
    });
    QStringList sorted = names.names();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : std::as_const(sorted))
        dictionary.add(name);
    return dictionary;
}

} // namespace RecordStore
