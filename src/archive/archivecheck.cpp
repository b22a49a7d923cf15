/*
 * Judges a file offered as an archive in stages, each able to stop with a verdict: file-system
 * checks, a read-only connection, SQLite's quick check, then the layout's version, read from
 * Config's DBVersion row or a legacy Version tag. That version picks the tables and columns the
 * file must hold (neededTables), and missingParts compares them with the file's schema. The text
 * functions turn verdicts and read errors into user messages whose lines are joined with "\r";
 * restoredCopyCause works because damagedText always opens with the Cons_ArchiveDamaged sentence.
 */
#include "archive/archivecheck.h"

#include <QFileInfo>
#include <QStringList>

#include "archive/backup.h"
#include "archive/database.h"
#include "archive/quickcheck.h"
#include "archive/versioncheck.h"
#include "kit/languages.h"
#include "platform/fileops.h"

#include <sqlite3.h>

namespace ArchiveCheck {
namespace {

// A table and the columns a layout requires of it; the file may hold more.
struct Table
{
    QString name;
    QStringList columns;
};

// The columns of the earliest layout; every later one added to them.
const QStringList &firstItemColumns()
{
    // Built once on first call and shared by every later call, on any thread.
    static const QStringList columns = {
        QStringLiteral("ID"),       QStringLiteral("Typ"),    QStringLiteral("SaveDate"), QStringLiteral("Name"),
        QStringLiteral("Info"),     QStringLiteral("Category"), QStringLiteral("ItemDate"), QStringLiteral("Amount"),
        QStringLiteral("Currency"), QStringLiteral("Warranty"), QStringLiteral("WarrantyTime"),
        QStringLiteral("WRDate"),   QStringLiteral("ToDel"),  QStringLiteral("Detail"),   QStringLiteral("Search")};
    return columns;
}

const Table &scanTable()
{
    static const Table scan = {QStringLiteral("Scan"),
                               {QStringLiteral("ItemID"), QStringLiteral("Page"), QStringLiteral("Preview"),
                                QStringLiteral("Image"), QStringLiteral("Typ"), QStringLiteral("FileName")}};
    return scan;
}

const Table &docIndexTable()
{
    static const Table docIndex = {QStringLiteral("DocIndex"), {QStringLiteral("ItemID"), QStringLiteral("OCR")}};
    return docIndex;
}

// What a file of a layout must hold before the upgrades take it: each
// upgrade adds only the columns and tables it names itself.
//   Version tag 1.3: the first Item columns and Scan; 1.4 also the contract
//   columns; 3.0 also DocIndex; Config files also Tags, Config and, from
//   4.1 on, ItemDate2.
QVector<Table> neededTables(const QString &legacyTag, int version)
{
    QStringList item = firstItemColumns();
    // Slot 0 is held for Item and filled at the end, once its columns are gathered, so Item stays
    // the first table checked and the first one reported.
    QVector<Table> tables = {{}, scanTable()};
    // An empty tag means the file has a Config table; its version then decides. For example, tag
    // "KartovexDB V 1.4" gives Item with the contract columns, plus Scan; Config at 400 also gives
    // Tags, DocIndex and Config, but not ItemDate2.
    const bool config = legacyTag.isEmpty();
    if (config || legacyTag != QLatin1String("KartovexDB V 1.3"))
        item << QStringLiteral("ContractTyp") << QStringLiteral("ContractDate");
    if (config || legacyTag == QLatin1String("KartovexDB V 3.0"))
        tables << docIndexTable();
    if (config) {
        item << QStringLiteral("Tags");
        tables << Table{QStringLiteral("Config"), {QStringLiteral("Name"), QStringLiteral("Value")}};
    }
    if (config && version >= 410)
        item << QStringLiteral("ItemDate2");
    tables[0] = {QStringLiteral("Item"), item};
    return tables;
}

// "Item.ToDel, DocIndex": each missing table, and each missing column of a
// table that is there.
QString missingParts(Database &db, const QVector<Table> &tables)
{
    QStringList missing;
    for (const Table &table : tables) {
        const QStringList present = db.FieldSchema(table.name);
        // An empty column list counts as a missing table, so its columns are not listed one by
        // one.
        if (present.isEmpty()) {
            missing << table.name;
            continue;
        }
        for (const QString &column : table.columns)
            if (!present.contains(column, Qt::CaseInsensitive))
                missing << table.name + u'.' + column;
    }
    return missing.join(QStringLiteral(", "));
}

Result damaged(const QString &found) { return {Verdict::Damaged, found}; }

} // namespace

Result examine(const QString &path)
{
    const QFileInfo info(path);
    // A broken symbolic link is not Missing: isFile fails on it, so it falls through to Foreign.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {Verdict::Missing, {}};
    if (info.isDir())
        return {Verdict::Folder, {}};
    // An empty file would open as an empty database.
    if (!info.isFile() || info.size() == 0 || !Database::looksLikeSQLite(path))
        return {Verdict::Foreign, {}};

    Database db(path);
    // Read-only, so examining the file never writes a byte to it.
    db.setReadOnly(true);
    if (!db.Connect())
        return damaged(db.ErrorMessage());
    const QString found = QuickCheck::run(path);
    // Only the exact answer "ok" passes; anything else is what the check found and becomes the
    // Damaged detail.
    if (found != QLatin1String("ok"))
        return damaged(found);

    QString legacyTag;
    int version = 0;
    // With a Config table but no DBVersion row, version stays 0, so the file can be at best Older.
    if (db.TableExists(QStringLiteral("Config"))) {
        auto row = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name='DBVersion'"));
        if (row && row->RowCount() > 0)
            version = VersionCheck::versionNumber(row->text(QStringLiteral("Value")));
    } else {
        auto tag = db.TableExists(QStringLiteral("Version"))
                       ? db.SQLSelect(QStringLiteral("SELECT Item FROM Version where Item like '%KartovexDB%'"))
                       : nullptr;
        // No Version table, or no matching row, leaves the tag empty, and an empty tag is not in
        // the known list, so such a file is Foreign.
        legacyTag = tag && tag->RowCount() > 0 ? tag->text(QStringLiteral("Item")) : QString();
        static const QStringList known = {QStringLiteral("KartovexDB V 1.3"), QStringLiteral("KartovexDB V 1.4"),
                                          QStringLiteral("KartovexDB V 3.0")};
        if (!known.contains(legacyTag))
            return {Verdict::Foreign, {}};
    }
    const QString missing = missingParts(db, neededTables(legacyTag, version));
    if (!missing.isEmpty())
        return {Verdict::Incomplete, missing};
    // Only a Config file at 410 or above is Current; every file that passes with a legacy tag is
    // Older.
    return {legacyTag.isEmpty() && version >= 410 ? Verdict::Current : Verdict::Older, {}};
}

QString reason(const Result &result, const QString &shownName, const QString &lang)
{
    switch (result.verdict) {
    case Verdict::Current:
    case Verdict::Older:
        return {};
    case Verdict::Damaged:
        return damagedText(shownName, result.detail, lang);
    case Verdict::Incomplete:
        return Languages::fillFirst(Languages::text(Cons_ArchiveIncomplete, lang), u"$$", result.detail)
               + QStringLiteral("\r") + shownName;
    case Verdict::Missing:
        return Backup::causeText(FileOps::NotFound, lang) + QStringLiteral("\r") + shownName;
    case Verdict::Folder:
    case Verdict::Foreign:
        // Folder and Foreign leave the switch and share the not-an-archive message below.
        break;
    }
    return Languages::text(Cons_NotAnArchive, lang) + QStringLiteral("\r") + shownName;
}

QString damagedText(const QString &fileName, const QString &found, const QString &lang)
{
    return Languages::text(Cons_ArchiveDamaged, lang) + QStringLiteral("\r") + fileName + QStringLiteral("\r\r")
        + Languages::text(QuickCheck::Cons_QuickCheck, lang) + QStringLiteral("\r") + found;
}

QString restoredCopyCause(const QString &refusal, const QString &lang)
{
    const QString damaged = Languages::text(Cons_ArchiveDamaged, lang);
    // Only a refusal that starts with the damage sentence in the same language has it swapped; the
    // file name and findings after it are kept.
    if (!refusal.startsWith(damaged))
        return refusal;
    return Languages::text(Cons_RestoredCopyDamaged, lang) + refusal.mid(damaged.size());
}

bool isDamage(const Error &failure) { return failure.code == SQLITE_CORRUPT || failure.code == SQLITE_NOTADB; }

Error damageError(const QString &text, const QString &title) { return Error{text, SQLITE_CORRUPT, title}; }

QString readFailureText(const QString &fileName, const Error &read, const QString &found, const QString &lang)
{
    // The technical lines are added only when the read carried error text.
    const QString technical = read.text.isEmpty() ? QString() : QStringLiteral("\r\r") + read.text;
    // Damage is reported when either the read's code says so or the check found anything other
    // than "ok".
    if (isDamage(read) || found != QLatin1String("ok"))
        return damagedText(fileName, found, lang) + technical;
    return Languages::text(Cons_ReadFailed, lang) + QStringLiteral("\r") + fileName + technical + QStringLiteral("\r\r")
        + Languages::text(QuickCheck::Cons_QuickCheck, lang) + QStringLiteral("\r") + found;
}

} // namespace ArchiveCheck
