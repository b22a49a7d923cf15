/*
 * Builds archive files for tests in two phases. ArchiveBuilder::write first runs the application's
 * own Database creation steps and commits them. It then opens a separate ArchiveWriter on the same
 * file, which inserts Config rows and records inside the one transaction its constructor began,
 * and it removes the file if either phase fails. ArchiveWriter prepares its four inserts once and
 * reuses them for every row; its first failure is kept in m_error and makes each later add, config
 * and commit return at once. TempArchive writes its file through the builder, connects its own db,
 * and adds later records through a fresh ArchiveWriter each time.
 */
#include "common/temparchive.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/bvmodule.h"
#include "app/itemsearch.h"
#include "archive/database.h"
#include "common/testbytes.h"

ArchivePage pdfPage(const QString &text, const QString &fileName)
{
    // The DocIndex text is what BVModule::SubStringReplace makes of the shown text; the preview
    // stays null, so Scan.Preview stores NULL.
    return {TestBytes::pdf({text}), QStringLiteral("application/pdf"), fileName, {}, BVModule::SubStringReplace(text)};
}

ArchivePage jpegPage(const QColor &fill, const QString &fileName)
{
    // QStringLiteral("") is empty but not null, so add() still writes a DocIndex row with an empty
    // text for the picture, while a null QString would skip the row.
    return {TestBytes::jpeg({38, 52}, fill), QStringLiteral("image/jpeg"), fileName, {}, QStringLiteral("")};
}

namespace {

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The "" pointer keeps an empty text stored as '' rather than NULL, since SQLite binds NULL
    // for a null pointer; SQLITE_TRANSIENT makes SQLite copy the bytes because utf8 dies with this
    // call.
    sqlite3_bind_text(statement, index, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindDate(sqlite3_stmt *statement, int index, const QString &date)
{
    // An empty date string becomes NULL, while a non-empty one is stored as given, even when
    // malformed.
    if (date.isEmpty())
        sqlite3_bind_null(statement, index);
    else
        bindText(statement, index, date);
}

// The bytes live until the statement has run.
void bindBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    // Only a null array stores NULL; an empty but non-null one binds a zero-length blob.
    if (bytes.isNull())
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

QString searchText(const ArchiveRecord &r)
{
    // A set search is stored as given, even when it is "", and the built text is skipped.
    if (r.search)
        return *r.search;
    return ItemSearch::build(ItemSearch::fromStored(r.category, r.tags, r.name, r.info,
                                                    r.itemDate, r.itemDate2, r.amount, r.currency, r.contractDate,
                                                    r.detail));
}

// The Item columns in the order of the insert's values.
const char *const kItemColumns[] = {"Typ",      "SaveDate",     "Name",   "Info",        "Category",
                                    "Tags",     "ItemDate",     "ItemDate2", "Amount",   "Currency",
                                    "Warranty", "WarrantyTime", "WRDate", "ContractTyp", "ContractDate",
                                    "ToDel",    "Detail",       "Search"};

} // namespace

ArchiveWriter::ArchiveWriter(const QString &file)
{
    // READWRITE without CREATE: the file must already exist, and the writer never makes one.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("open %1").arg(file));
        return;
    }
    // Waits up to 5000 ms for a lock held by another connection on the file instead of failing at
    // once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    QByteArray itemSql = "INSERT INTO Item (";
    for (const char *column : kItemColumns)
        itemSql += QByteArray(column) + ',';
    itemSql.chop(1);
    // With the 18 names this gives 18 "?" placeholders, numbered 1 to 18 in column order, which
    // are the indexes add() binds.
    itemSql += ") VALUES (" + QByteArray("?,").repeated(int(std::size(kItemColumns))).chopped(1) + ')';
    const struct
    {
        const char *sql;
        sqlite3_stmt **statement;
    } statements[] = {
        {itemSql.constData(), &m_item},
        {"INSERT INTO Scan (ItemID,Page,Preview,Image,Typ,FileName) VALUES (?,?,?,?,?,?)", &m_scan},
        {"INSERT INTO DocIndex (ItemID,OCR) VALUES (?,?)", &m_text},
        {"INSERT INTO Config (Name,Value) VALUES (?,?)", &m_config},
    };
    // The first prepare that fails stops the loop, and the remaining statements stay null; the
    // destructor's sqlite3_finalize treats null as a no-op.
    for (const auto &[sql, statement] : statements) {
        if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK) {
            fail(QString::fromLatin1(sql));
            return;
        }
    }
    // Files of tests and benchmarks need no durability against a power cut.
    for (const char *sql : {"PRAGMA synchronous=OFF", "BEGIN"}) {
        // BEGIN opens the transaction that every later add and config writes into; only commit()
        // ends it.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail(QString::fromLatin1(sql));
            return;
        }
    }
}

ArchiveWriter::~ArchiveWriter()
{
    for (sqlite3_stmt *statement : {m_item, m_scan, m_text, m_config})
        sqlite3_finalize(statement);
    sqlite3_close(m_db); // rolls back what was not committed
}

bool ArchiveWriter::fail(const QString &what)
{
    // Only the first failure is kept and printed, so later fails neither replace nor repeat it.
    if (m_error.isEmpty()) {
        m_error = what;
        // SQLite's message is added only when the connection holds an error code, so a failure
        // SQLite did not report (such as an unknown column name) stays bare.
        if (!m_db || sqlite3_errcode(m_db) != SQLITE_OK)
            m_error += QStringLiteral(": ") + QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "no connection");
        std::fprintf(stderr, "ArchiveWriter: %s\n", qPrintable(m_error));
    }
    // Returns false so callers can write "call succeeded || fail(...)" and get the result in one
    // expression.
    return false;
}

bool ArchiveWriter::step(sqlite3_stmt *statement, const char *what)
{
    // The statement is reset and its bindings cleared whether the step worked or not. The next row
    // then starts unbound, and no SQLITE_STATIC pointer to this page's bytes stays held.
    const bool done = sqlite3_step(statement) == SQLITE_DONE || fail(QString::fromLatin1(what));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

qint64 ArchiveWriter::add(const ArchiveRecord &r)
{
    // Once any call has failed, no row is written and the ID is 0.
    if (!ok())
        return 0;
    sqlite3_stmt *s = m_item;
    bindText(s, 1, r.typ);
    bindDate(s, 2, r.saveDate);
    bindText(s, 3, r.name);
    bindText(s, 4, r.info);
    bindText(s, 5, r.category);
    bindText(s, 6, r.tags);
    bindDate(s, 7, r.itemDate);
    bindDate(s, 8, r.itemDate2);
    sqlite3_bind_double(s, 9, r.amount);
    bindText(s, 10, r.currency);
    sqlite3_bind_int(s, 11, r.warranty ? 1 : 0);
    sqlite3_bind_int(s, 12, r.warrantyTime);
    bindDate(s, 13, r.wrDate);
    sqlite3_bind_int(s, 14, r.contractTyp);
    bindDate(s, 15, r.contractDate);
    sqlite3_bind_int(s, 16, r.toDel ? 1 : 0);
    bindText(s, 17, r.detail);
    bindText(s, 18, searchText(r));
    // These binds run after the normal ones, so they override them. For example, "Search" is the
    // 18th name, found - begin is 17, and parameter 18 becomes NULL.
    for (const QString &column : r.nullColumns) {
        const auto *found = std::find_if(std::begin(kItemColumns), std::end(kItemColumns),
                                         [&](const char *name) { return column == QLatin1String(name); });
        if (found == std::end(kItemColumns)) {
            fail(QStringLiteral("no Item column %1").arg(column));
            // The half-bound statement is cleared so the next add cannot reuse this record's
            // values.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            return 0;
        }
        sqlite3_bind_null(s, int(found - std::begin(kItemColumns)) + 1);
    }
    if (!step(s, "Item"))
        return 0;
    // The rowid this connection's Item insert just got; each Scan and DocIndex row of the record
    // is tied to it.
    const qint64 id = sqlite3_last_insert_rowid(m_db);

    for (int p = 0; p < r.pages.size(); ++p) {
        const ArchivePage &page = r.pages.at(p);
        sqlite3_bind_int64(m_scan, 1, id);
        // Pages are numbered from 1 in the vector's order: r.pages.at(0) is Page 1.
        sqlite3_bind_int(m_scan, 2, p + 1);
        bindBytes(m_scan, 3, page.preview);
        bindBytes(m_scan, 4, page.image);
        bindText(m_scan, 5, page.typ);
        bindText(m_scan, 6, page.fileName);
        // The Item row already inserted stays in the open transaction, but m_error is now set, so
        // commit() refuses and the rows are rolled back on close.
        if (!step(m_scan, "Scan"))
            return 0;
        // A null text writes no DocIndex row; an empty non-null one, as jpegPage gives, still
        // writes one.
        if (page.text.isNull())
            continue;
        sqlite3_bind_int64(m_text, 1, id);
        bindText(m_text, 2, page.text);
        if (!step(m_text, "DocIndex"))
            return 0;
    }
    return id;
}

bool ArchiveWriter::config(const QString &name, const QString &value)
{
    if (!ok())
        return false;
    bindText(m_config, 1, name);
    bindText(m_config, 2, value);
    return step(m_config, "Config");
}

bool ArchiveWriter::commit()
{
    // After any failure COMMIT is never run, so nothing from this writer stays in the file.
    return ok() && (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || fail("COMMIT"));
}

ArchiveBuilder::ArchiveBuilder()
    : m_folders(ArchiveSchema::builtInFolders()), m_created(QDate(2024, 5, 1), QTime(9, 0))
{
}

ArchiveBuilder &ArchiveBuilder::folders(const QVector<ArchiveSchema::Folder> &folders)
{
    // Replaces the whole list, built-in folders included; folder() appends instead.
    m_folders = folders;
    return *this;
}

ArchiveBuilder &ArchiveBuilder::folder(const ArchiveSchema::Folder &folder)
{
    m_folders.append(folder);
    return *this;
}

ArchiveBuilder &ArchiveBuilder::createdAt(const QDateTime &when)
{
    m_created = when;
    return *this;
}

ArchiveBuilder &ArchiveBuilder::config(const QString &name, const QString &value)
{
    m_config.append({name, value});
    return *this;
}

ArchiveBuilder &ArchiveBuilder::record(const ArchiveRecord &record)
{
    m_records.append(record);
    return *this;
}

ArchiveBuilder &ArchiveBuilder::records(const QVector<ArchiveRecord> &records)
{
    // Appends to the records already given rather than replacing them.
    m_records += records;
    return *this;
}

bool ArchiveBuilder::write(const QString &path) const
{
    // An existing file is refused before anything is made, so the removal below can only remove a
    // file this call created.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "ArchiveBuilder: %s exists\n", qPrintable(path));
        return false;
    }
    bool made = false;
    {
        // The braces close this connection before ArchiveWriter opens the file, so the two
        // connections are never open at the same time.
        Database db(path);
        // The steps of the application's own creation of an archive.
        made = db.CreateDatabaseFile() && ArchiveSchema::createTables(db)
               && ArchiveSchema::writeNewConfig(db, m_created) && ArchiveSchema::createBook(db, m_folders)
               && db.Commit();
        if (!made)
            std::fprintf(stderr, "ArchiveBuilder: %s: %s\n", qPrintable(path), qPrintable(db.ErrorMessage()));
    }
    if (made) {
        ArchiveWriter writer(path);
        // Return values are ignored here: a failure is kept inside the writer and surfaces as
        // commit() returning false.
        for (const auto &[name, value] : m_config)
            writer.config(name, value);
        for (const ArchiveRecord &record : m_records)
            writer.add(record);
        made = writer.commit();
    }
    // Also removes a file the first phase created but could not finish.
    if (!made)
        QFile::remove(path);
    return made;
}

TempArchive::TempArchive(const ArchiveBuilder &builder, const QString &name)
    : path(dir.filePath(name)), db(*m_connection)
{
    if (builder.write(path))
        db.setDatabaseFile(path);
    db.Connect();
}

qint64 TempArchive::add(const ArchiveRecord &record)
{
    // A failed batch gives an empty vector, and value(0) turns that into 0, the same "not written"
    // ID that ArchiveWriter::add uses.
    const QVector<qint64> ids = add(QVector<ArchiveRecord>{record});
    return ids.value(0);
}

QVector<qint64> TempArchive::add(const QVector<ArchiveRecord> &records)
{
    // Each call opens a fresh writer connection on the file; while the test's db holds uncommitted
    // changes, nothing is written and no IDs are given.
    if (db.inTransaction()) {
        std::fprintf(stderr, "TempArchive: the test's connection has uncommitted changes\n");
        return {};
    }
    ArchiveWriter writer(path);
    QVector<qint64> ids;
    for (const ArchiveRecord &record : records)
        ids.append(writer.add(record));
    // All or nothing: IDs are returned only when the commit succeeded, even if each add gave a
    // non-zero ID before it.
    return writer.commit() ? ids : QVector<qint64>();
}

qint64 firstNumberIn(const QString &file, const QString &sql)
{
    Database db(file);
    if (!db.Connect())
        return -1;
    auto set = db.SQLSelect(sql);
    return set && set->RowCount() ? set->integer(0) : -1;
}
