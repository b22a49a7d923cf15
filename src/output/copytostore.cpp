#include "output/copyto.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

#include "app/forms.h"
#include "archive/archivecheck.h"
#include "archive/database.h"
#include "archive/itemslices.h"
#include "archive/tagdictionary.h"
#include "archive/writerun.h"
#include "navigation/book.h"

namespace CopyTo {

namespace {

const QString kItemColumns = QStringLiteral(
    "Item.ID,Typ,SaveDate,Name,Info,Category,ItemDate,Amount,Currency,Warranty,WarrantyTime,WRDate,"
    "ContractTyp,ContractDate,ToDel,Detail,Search,Tags,ItemDate2");

// The highest user folder code a copy gives out.
constexpr int kLastUserCode = 63;
// Records read from the source in one read transaction.
constexpr int kRowsPerRead = 100;

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// A stored date: ten characters in SQL form; null otherwise.
QVariant storedDate(const QString &text)
{
    const QDate date = Forms::fromSqlDate(text);
    return date.isValid() ? QVariant(Forms::sqlDate(date)) : QVariant();
}

// SaveDate: the date of the first ten characters and the time after them.
QString saveDateText(const QString &stored, const QDateTime &now)
{
    const QDate date = stored.size() >= 10 ? Forms::fromSqlDate(stored.left(10)) : QDate();
    if (!date.isValid())
        return Forms::sqlDateTime(now);
    QTime time = QTime::fromString(stored.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime(0, 0);
    return Forms::sqlDateTime(QDateTime(date, time));
}

// The values of one source record as they are written into the target.
struct ItemValues
{
    QString name, info, category, currency, detail, search, tags, saveDate;
    QString itemDateStored;   // as stored, for the duplicate test
    QVariant amount;          // as stored: NULL stays NULL
    bool warranty = false, toDel = false;
    qint64 warrantyTime = 0, contractTyp = 0;
    QVariant itemDate, itemDate2, wrDate, contractDate; // null: no date
};

ItemValues readValues(const RecordSet &rs, const QDateTime &now)
{
    ItemValues v;
    v.saveDate = saveDateText(rs.text(QStringLiteral("SaveDate")), now);
    v.name = rs.text(QStringLiteral("Name"));
    v.info = rs.text(QStringLiteral("Info"));
    v.category = rs.text(QStringLiteral("Category"));
    v.itemDateStored = rs.text(QStringLiteral("ItemDate"));
    v.itemDate = storedDate(v.itemDateStored);
    const QVariant amount = rs.value(QStringLiteral("Amount"));
    const std::optional<double> number = Forms::storedAmountValue(amount);
    v.amount = number ? QVariant(*number) : QVariant();
    v.currency = rs.text(QStringLiteral("Currency"));
    v.warranty = rs.boolean(QStringLiteral("Warranty"));
    v.warrantyTime = rs.integer(QStringLiteral("WarrantyTime"));
    v.wrDate = storedDate(rs.text(QStringLiteral("WRDate")));
    v.contractTyp = rs.integer(QStringLiteral("ContractTyp"));
    v.contractDate = storedDate(rs.text(QStringLiteral("ContractDate")));
    v.toDel = rs.boolean(QStringLiteral("ToDel"));
    v.detail = rs.text(QStringLiteral("Detail"));
    v.search = rs.text(QStringLiteral("Search"));
    // The names the source's text reads as, stored as this program stores
    // names: a text of another program's making reads back the same here.
    v.tags = Tags::normalized(rs.text(QStringLiteral("Tags")));
    v.itemDate2 = storedDate(rs.text(QStringLiteral("ItemDate2")));
    return v;
}

class Run
{
public:
    Run(Database &source, Database &target, const Request &request)
        : m_source(source), m_target(target), m_request(request)
    {
    }

    ::Result<Copied> go()
    {
        if (!m_source.Connect())
            return fail(m_source);
        if (sameFile(m_source.DatabaseFile(), m_target.DatabaseFile()))
            return failWith(Error{Languages::text(Cons_OntoItself)});
        if (!m_target.Connect())
            return fail(m_target);
        // Everything written into the target is one run, rolled back when
        // the copy stops before its end.
        WriteRun run(m_target);
        if (!run.begun() || !prepareKeys())
            return fail(m_target);
        for (qsizetype at = 0; at < m_request.rows.size(); at += kRowsPerRead) {
            // The source is read in short read transactions, the records'
            // rows of each in one statement: one per record would lock and
            // check the file for every statement, one for the whole run
            // would keep the window's own saves waiting.
            const QVector<Row> rows = m_request.rows.mid(at, kRowsPerRead);
            if (!readAnew() || !readItems(rows))
                return fail(m_source);
            for (const Row &row : rows) {
                if (m_request.cancel && m_request.cancel->load())
                    return failWith(Error{Languages::text(Cons_Cancelled)});
                if (!copyRow(row))
                    return m_error;
                if (m_request.done)
                    ++*m_request.done;
            }
        }
        m_source.Rollback();
        const ::Result<void> committed = run.commit(m_request.now);
        if (!committed)
            return failWith(Error{WriteFailure::message(committed.error(), Cons_TargetKept)});
        return m_result;
    }

private:
    bool readAnew() { return m_source.Rollback() && m_source.SQLExecute(QStringLiteral("BEGIN")); }

    // The source rows of the records of `rows`, kept until their copy.
    bool readItems(const QVector<Row> &rows)
    {
        m_items.clear();
        QVector<qint64> ids;
        for (const Row &row : rows) {
            bool numeric = false;
            const qint64 id = row.recordId.trimmed().toLongLong(&numeric);
            if (numeric)
                ids.append(id);
        }
        return ItemSlices::read(m_source, ids, kItemColumns, [this](const RecordSet &rs) {
            m_items.insert(rs.integer(0), readValues(rs, m_request.now));
            return true;
        });
    }

    // Ends the run with the error of `db`; the target's run is undone as
    // it ends. Damage of the source keeps SQLite's code, for the window to
    // tell a damaged archive as every read does; any other failure is
    // worded here.
    Error fail(Database &db)
    {
        const Error error = runError(db);
        if (&db == &m_target)
            return failWith(Error{WriteFailure::message(error, Cons_TargetKept)});
        if (ArchiveCheck::isDamage(error))
            return failWith(error);
        const QString detail = WriteFailure::detail(error);
        return failWith(Error{Languages::text(Cons_SourceNotRead)
                              + (detail.isEmpty() ? QString() : QStringLiteral("\r\r") + detail)});
    }
    Error failWith(const Error &error)
    {
        m_error = error;
        if (m_source.isConnected())
            m_source.Rollback();
        return error;
    }

    // The duplicate test runs once per record; without an index on these
    // columns it would scan the whole target each time, so the run keeps
    // them in an indexed table of its own connection.
    bool prepareKeys()
    {
        return m_target.SQLExecute(QStringLiteral("DROP TABLE IF EXISTS temp.CopyKeys"))
            && m_target.SQLExecute(QStringLiteral(
                "CREATE TEMP TABLE CopyKeys (ID INTEGER, Name TEXT, Info TEXT, ItemDate TEXT, Amount REAL)"))
            && m_target.SQLExecute(QStringLiteral(
                "INSERT INTO temp.CopyKeys SELECT ID, IFNULL(Name,''), IFNULL(Info,''), IFNULL(ItemDate,''), Amount "
                "FROM main.Item"))
            && m_target.SQLExecute(
                QStringLiteral("CREATE INDEX temp.CopyKeysByName ON CopyKeys (Name, Info, ItemDate)"));
    }

    bool copyRow(const Row &row)
    {
        const std::optional<QString> code = targetFolder(row.folderCode);
        if (!code)
            return false;
        bool numeric = false;
        const qint64 sourceId = row.recordId.trimmed().toLongLong(&numeric);
        if (!numeric)
            return true;
        const auto item = m_items.constFind(sourceId);
        if (item == m_items.constEnd())
            return true;
        const ItemValues &v = item.value();

        auto match = m_target.SQLSelect(
            QStringLiteral("SELECT ID FROM temp.CopyKeys WHERE Name=? AND Info=? AND ItemDate=? AND Amount IS ? "
                           "ORDER BY ID LIMIT 1"),
            {v.name, v.info, v.itemDateStored, v.amount});
        if (!match) {
            fail(m_target);
            return false;
        }
        qint64 targetId = 0;
        const bool found = !match->atEnd() && !match->text(0).isEmpty();
        if (found) {
            targetId = match->integer(0);
            if (!updateItem(targetId, *code, v))
                return false;
            ++m_result.updated;
        } else {
            if (!insertItem(*code, v, &targetId))
                return false;
            ++m_result.inserted;
        }
        return copyPages(sourceId, targetId) && copyTexts(sourceId, targetId);
    }

    // The target folder code for a source folder code; nullopt after a failure.
    std::optional<QString> targetFolder(const QString &sourceCode)
    {
        const auto known = m_folders.constFind(sourceCode);
        if (known != m_folders.constEnd())
            return known.value();
        const auto name = m_request.book.constFind(sourceCode);
        if (name == m_request.book.constEnd())
            return QString();

        auto byName = m_target.SQLSelect(QStringLiteral("SELECT ID,Typ FROM Book where Name=?"), {name.value()});
        if (!byName) {
            fail(m_target);
            return std::nullopt;
        }
        QString code;
        if (!byName->atEnd() && !byName->text(0).isEmpty())
            code = byName->text(1);
        if (code.isEmpty()) {
            auto made = makeFolder(sourceCode, name.value());
            if (!made)
                return std::nullopt;
            code = *made;
        }
        m_folders.insert(sourceCode, code);
        return code;
    }

    // A new target folder named `name` with the first free user code, or
    // the empty code when all are taken; nullopt after a failure.
    std::optional<QString> makeFolder(const QString &sourceCode, const QString &name)
    {
        auto taken = m_target.SQLSelect(QStringLiteral("SELECT Typ FROM Book"));
        if (!taken) {
            fail(m_target);
            return std::nullopt;
        }
        QSet<QString> used;
        for (taken->MoveFirst(); !taken->atEnd(); taken->MoveNext())
            used.insert(taken->text(0));
        QString code;
        for (int i = 1; i <= kLastUserCode && code.isEmpty(); ++i)
            if (!used.contains(Book::twoDigits(i)))
                code = Book::twoDigits(i);
        if (code.isEmpty())
            return QString();

        auto folder = m_source.SQLSelect(QStringLiteral("SELECT ID,Option,Total,Color FROM Book where Typ=?"),
                                         {sourceCode});
        if (!folder) {
            fail(m_source);
            return std::nullopt;
        }
        if (folder->atEnd() || folder->text(0).isEmpty())
            return code;
        // The name is the one looked up, so the next copy finds this folder.
        const bool ok = m_target.InsertRecord(
            QStringLiteral("Book"), {{QStringLiteral("ID"), Book::folderId(code)},
                                     {QStringLiteral("Name"), name},
                                     {QStringLiteral("Typ"), code},
                                     {QStringLiteral("Option"), folder->integer(QStringLiteral("Option"))},
                                     {QStringLiteral("Total"), folder->boolean(QStringLiteral("Total"))},
                                     {QStringLiteral("Color"), folder->integer(QStringLiteral("Color"))}});
        if (!ok) {
            fail(m_target);
            return std::nullopt;
        }
        ++m_result.folders;
        return code;
    }

    bool updateItem(qint64 id, const QString &code, const ItemValues &v)
    {
        const bool ok = m_target.SQLExecute(
            QStringLiteral("UPDATE main.Item SET Typ=?,SaveDate=?,Name=?,Info=?,Category=?,ItemDate=?,Amount=?,"
                           "Currency=?,Warranty=?,WarrantyTime=?,WRDate=?,ContractTyp=?,ContractDate=?,ToDel=?,"
                           "Detail=?,Search=?,Tags=?,ItemDate2=? WHERE ID=?"),
            {code, v.saveDate, v.name, v.info, v.category, v.itemDate, v.amount, v.currency, v.warranty,
             v.warrantyTime, v.wrDate, v.contractTyp, v.contractDate, v.toDel, v.detail, v.search, v.tags,
             v.itemDate2, id});
        if (!ok
            || !m_target.SQLExecute(QStringLiteral("UPDATE temp.CopyKeys SET ItemDate=IFNULL(?,'') WHERE ID=?"),
                                    {v.itemDate, id})) {
            fail(m_target);
            return false;
        }
        return true;
    }

    bool insertItem(const QString &code, const ItemValues &v, qint64 *id)
    {
        const QVariant itemDate = v.itemDate.isNull() ? QVariant(Forms::sqlDate(m_request.now.date())) : v.itemDate;
        DatabaseRecord record = {{QStringLiteral("Typ"), code},
                                 {QStringLiteral("SaveDate"), v.saveDate},
                                 {QStringLiteral("Name"), v.name},
                                 {QStringLiteral("Info"), v.info},
                                 {QStringLiteral("Category"), v.category},
                                 {QStringLiteral("ItemDate"), itemDate},
                                 {QStringLiteral("Amount"), v.amount},
                                 {QStringLiteral("Currency"), v.currency},
                                 {QStringLiteral("Warranty"), v.warranty},
                                 {QStringLiteral("WarrantyTime"), v.warrantyTime}};
        // A date column without a date is left out of the row.
        if (!v.wrDate.isNull())
            record.append({QStringLiteral("WRDate"), v.wrDate});
        record.append({QStringLiteral("ContractTyp"), v.contractTyp});
        if (!v.contractDate.isNull())
            record.append({QStringLiteral("ContractDate"), v.contractDate});
        record.append({QStringLiteral("ToDel"), v.toDel});
        record.append({QStringLiteral("Detail"), v.detail});
        record.append({QStringLiteral("Search"), v.search});
        record.append({QStringLiteral("Tags"), v.tags});
        if (!v.itemDate2.isNull())
            record.append({QStringLiteral("ItemDate2"), v.itemDate2});
        if (!m_target.InsertRecord(QStringLiteral("Item"), record)) {
            fail(m_target);
            return false;
        }
        *id = m_target.LastRowID();
        if (!m_target.SQLExecute(QStringLiteral("INSERT INTO temp.CopyKeys VALUES (?,?,?,?,?)"),
                                 {*id, v.name, v.info, itemDate, v.amount})) {
            fail(m_target);
            return false;
        }
        return true;
    }

    // Replaces the target record's pages by the source record's, bytes as stored.
    bool copyPages(qint64 sourceId, qint64 targetId)
    {
        return replaceRows(QStringLiteral("Scan"),
                           QStringLiteral("SELECT ItemID,Page,Preview,Typ,FileName,Image FROM Scan where ItemID=?"),
                           sourceId, targetId, &m_result.pages, [targetId](const RecordSet &page) {
                               return DatabaseRecord{{QStringLiteral("ItemID"), targetId},
                                                     {QStringLiteral("Page"), page.integer(1)},
                                                     {QStringLiteral("Preview"), page.value(2)},
                                                     {QStringLiteral("Typ"), page.text(3)},
                                                     {QStringLiteral("FileName"), page.text(4)},
                                                     {QStringLiteral("Image"), page.value(5)}};
                           });
    }

    bool copyTexts(qint64 sourceId, qint64 targetId)
    {
        return replaceRows(QStringLiteral("DocIndex"), QStringLiteral("SELECT ItemID,OCR FROM DocIndex where ItemID=?"),
                           sourceId, targetId, &m_result.texts, [targetId](const RecordSet &text) {
                               return DatabaseRecord{{QStringLiteral("ItemID"), targetId},
                                                     {QStringLiteral("OCR"), text.text(1)}};
                           });
    }

    // The rows of `table` of the target record, replaced by one row per
    // source row that `sourceSql` gives, as `make` writes it.
    bool replaceRows(const QString &table, const QString &sourceSql, qint64 sourceId, qint64 targetId, int *count,
                     const std::function<DatabaseRecord(const RecordSet &)> &make)
    {
        if (!m_target.SQLExecute(QStringLiteral("DELETE FROM %1 where ItemID=?").arg(Database::quoteIdentifier(table)), {targetId})) {
            fail(m_target);
            return false;
        }
        bool written = true;
        const bool read = m_source.SQLSelectEach(sourceSql, {sourceId}, [&](const RecordSet &row) {
            written = m_target.InsertRecord(table, make(row));
            if (written)
                ++*count;
            return written;
        });
        if (!written) {
            fail(m_target);
            return false;
        }
        if (!read) {
            fail(m_source);
            return false;
        }
        return true;
    }

    Database &m_source;
    Database &m_target;
    const Request &m_request;
    Copied m_result;
    Error m_error;
    QHash<QString, QString> m_folders; // source code -> target code, for this run
    QHash<qint64, ItemValues> m_items; // the rows of the records being copied
};

} // namespace

Result<Copied> run(Database &source, Database &target, const Request &request)
{
    return Run(source, target, request).go();
}

Result<Copied> run(const QString &sourceFile, const QString &targetFile, const Request &request)
{
    Database source(sourceFile);
    source.setReadOnly(true);
    Database target(targetFile);
    // A cancel (the window's close) stops a statement and a wait for the
    // target's lock at once: the close does not wait for another program.
    source.setCancel(request.cancel);
    target.setCancel(request.cancel);
    return run(source, target, request);
}

} // namespace CopyTo
