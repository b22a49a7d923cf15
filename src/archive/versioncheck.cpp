/*
 * Reads an archive's version from its Config "DBVersion" row and upgrades older files within one
 * StepRun step. Files at 4.1 or later are left as they are. Versions 4.0.2 up to below 4.1 only
 * get the new version and the ItemDate2 column. Lower versions get columns, indexes, ANALYZE and a
 * search rebuild, with the progress shown in fifths. Early files tagged "KartovexDB V 3.0" get
 * their Config rows written from scratch. Any failure rolls the step back; the read-only probes at
 * the end open their own connection.
 */
#include "archive/versioncheck.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

#include "app/forms.h"
#include "archive/database.h"
#include "archive/laststamp.h"
#include "archive/maintenance.h"
#include "archive/schema.h"
#include "archive/writerun.h"
#include "kit/languages.h"

namespace VersionCheck {
namespace {

// The number a version part begins with: "12" -> 12, "2rc" -> 2, "x" -> 0.
double leadingPart(const QString &part)
{
    // An optional sign and then digits are read. "-3" gives -3, while "+" alone or "x" give 0.
    qsizetype end = 0;
    if (end < part.size() && (part.at(end) == u'+' || part.at(end) == u'-'))
        ++end;
    const qsizetype digits = end;
    while (end < part.size() && part.at(end).isDigit())
        ++end;
    return end == digits ? 0.0 : part.left(end).toDouble();
}

bool hasColumn(Database &db, const QString &table, const QString &column)
{
    // Column names are matched ignoring case.
    return db.FieldSchema(table).contains(column, Qt::CaseInsensitive);
}

bool addColumnIfMissing(Database &db, const QString &column, const QString &statement)
{
    // The ALTER runs only when the column is absent, so a repeated upgrade does not fail on an
    // existing column.
    return hasColumn(db, QStringLiteral("Item"), column) || db.SQLExecute(statement);
}

bool createIndexesIfMissing(Database &db)
{
    // The i-th name here must be the index that the i-th of ArchiveSchema::indexStatements
    // creates.
    const QStringList names = {QStringLiteral("idx_ScanItemID"), QStringLiteral("idx_DocItemID")};
    for (int i = 0; i < names.size(); ++i) {
        auto found = db.SQLSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"),
                                  {names.at(i)});
        if (!found)
            return false;
        if (found->RowCount() == 0 && !db.SQLExecute(ArchiveSchema::indexStatements().at(i)))
            return false;
    }
    return true;
}

// Every "DBVersion" row takes the version; a file without one gets the row.
bool writeVersion(Database &db, const QString &version)
{
    if (!db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? WHERE Name='DBVersion'"), {version}))
        return false;
    // When no row was updated, the row is inserted. A failed UPDATE stops the call before any
    // insert.
    return db.ChangedRows() > 0
        || db.InsertRecord(QStringLiteral("Config"),
                           {{QStringLiteral("Name"), QStringLiteral("DBVersion")}, {QStringLiteral("Value"), version}});
}

// The stamp a converted early file keeps: the number after the first "=" of
// its "DBLastChange" row ("DBLastChange=3700000000" -> 3700000000, "=" with
// nothing after it -> 0), or `now` when there is no such row.
bool legacyStamp(Database &db, const QDateTime &now, QString *stamp)
{
    auto set = db.SQLSelect(QStringLiteral("SELECT Item FROM Version where Item like '%DBLastChange%'"));
    if (!set)
        return false;
    const QString item = set->RowCount() > 0 ? set->text(QStringLiteral("Item")) : QString();
    if (item.isEmpty())
        *stamp = LastChange::stampText(now);
    else
        *stamp = QString::number(static_cast<qint64>(Forms::leadingNumber(item.section(u'=', 1, 1))));
    return true;
}

} // namespace

// Weights are major × 100, minor × 10 and patch. "4.0.2" gives 402, "4.1" gives 410, and "" or a
// missing part counts 0.
int versionNumber(const QString &text)
{
    const QStringList parts = text.split(u'.');
    const auto part = [&](int i) { return i < parts.size() ? leadingPart(parts.at(i)) : 0.0; };
    qint64 v = static_cast<qint64>(part(0) * 100);
    v = static_cast<qint64>(v + 10 * part(1));
    v = static_cast<qint64>(v + part(2));
    return static_cast<int>(v);
}

Result<bool> check(const QString &path, const Progress &progress,
                   const std::function<bool(Database &)> &rebuildSearch, const QDateTime &now)
{
    // A missing path or a path that is not a file gives the same empty Error as an unreadable
    // archive.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Error{};
    Database own(path);
    return check(own, progress, rebuildSearch, now);
}

Result<bool> check(Database &own, const Progress &progress, const std::function<bool(Database &)> &rebuildSearch,
                   const QDateTime &now)
{
    // An empty Error: the file is not taken as an archive, with no message of its own.
    const Error refused;
    if (!own.Connect())
        return refused;
    // The upgrades' steps, each committed or rolled back as a whole.
    StepRun upgrade(own);
    // A failed rebuild brings its own message (none when the given rebuild
    // has shown it); any other failure the connection's error.
    std::optional<Error> rebuildFailure;
    // A given rebuild reports only a bool, so its failure is recorded as an empty Error. Otherwise
    // the maintenance error is kept with its own title.
    const auto rebuild = [&] {
        if (rebuildSearch) {
            if (!rebuildSearch(own))
                rebuildFailure = Error{};
            return !rebuildFailure;
        }
        const Result<void> run = Maintenance::rebuildSearch(own);
        if (!run)
            rebuildFailure = Error{run.error().text, run.error().code, Maintenance::errorTitle()};
        return run.ok();
    };
    // The file goes back to how it was.
    const auto fail = [&](std::optional<Error> failure = std::nullopt) {
        // Error precedence: an explicit failure (a failed commit), then the rebuild's failure,
        // then the connection's error. Only the connection's error gets the generic title.
        Error error = failure ? *failure : rebuildFailure ? *rebuildFailure : runError(own);
        if (!failure && !rebuildFailure)
            error.title = Languages::text(Languages::Cons_Error);
        // The error is taken before the step is rolled back.
        upgrade.rollbackStep();
        return error;
    };
    const auto commit = [&]() -> std::optional<Error> {
        const Result<void> committed = upgrade.commitStep();
        if (committed)
            return std::nullopt;
        Error error = committed.error();
        error.title = Languages::text(Languages::Cons_Error);
        return error;
    };

    auto version = own.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name='DBVersion'"));
    if (version) {
        // A missing row reads as "" and therefore as version 0, which takes the full upgrade.
        const int v = versionNumber(version->RowCount() > 0 ? version->text(QStringLiteral("Value")) : QString());
        // false means nothing was written.
        if (v >= 410)
            return false;
        // This light upgrade shows no progress window and also returns false.
        if (v >= 402) {
            if (!writeVersion(own, QStringLiteral("4.1"))
                || !addColumnIfMissing(own, QStringLiteral("ItemDate2"),
                                       QStringLiteral("ALTER TABLE Item ADD COLUMN ItemDate2 Date")))
                return fail();
            if (const std::optional<Error> failed = commit())
                return fail(failed);
            return false;
        }
        // Steps count in fifths, from 1 when shown up to 5 when done.
        const auto counters = [&](int value) {
            if (progress.counters)
                progress.counters(5, value);
        };
        const auto finish = [&] {
            if (progress.finish)
                progress.finish();
        };
        counters(1);
        if (progress.show)
            progress.show();
        bool ok = writeVersion(own, QStringLiteral("4.0.2"))
                  && addColumnIfMissing(own, QStringLiteral("ItemDate2"),
                                        QStringLiteral("ALTER TABLE Item ADD COLUMN ItemDate2 Date"))
                  && createIndexesIfMissing(own);
        if (ok) {
            counters(2);
            ok = own.SQLExecute(QStringLiteral("ANALYZE"));
        }
        if (ok) {
            counters(3);
            ok = rebuild();
        }
        // A commit is tried only after every step succeeded. A commit failure is passed to fail
        // and rolls back too.
        const std::optional<Error> failed = ok ? commit() : std::nullopt;
        if (!ok || failed) {
            finish();
            return fail(failed);
        }
        counters(5);
        finish();
        return true;
    }
    // A Config whose DBVersion query failed is an error and is not treated as an early file.
    if (own.TableExists(QStringLiteral("Config")))
        return fail(); // Config is there but cannot be read

    auto tag = own.SQLSelect(QStringLiteral("SELECT Item FROM Version where Item like '%KartovexDB%'"));
    // Only the exact tag text is accepted. Any other file is refused with an empty Error.
    if (!tag || tag->RowCount() == 0 || tag->text(QStringLiteral("Item")) != QLatin1String("KartovexDB V 3.0"))
        return refused;
    QString stamp;
    if (!legacyStamp(own, now, &stamp))
        return refused;
    // The fourth of the schema's table statements runs before the Config rows are inserted.
    // DBLastChange keeps the early file's stamp or `now`.
    bool ok = own.SQLExecute(ArchiveSchema::tableStatements().at(3))
              && own.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), QStringLiteral("DBVersion")},
                                                             {QStringLiteral("Value"), QStringLiteral("4.0.2")}})
              && own.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), QStringLiteral("DBLastChange")},
                                                             {QStringLiteral("Value"), stamp}})
              && addColumnIfMissing(own, QStringLiteral("Tags"), QStringLiteral("ALTER TABLE Item ADD COLUMN Tags VarChar"))
              && addColumnIfMissing(own, QStringLiteral("ItemDate2"),
                                    QStringLiteral("ALTER TABLE Item ADD COLUMN ItemDate2 Date"))
              && createIndexesIfMissing(own) && own.SQLExecute(QStringLiteral("ANALYZE"));
    if (ok)
        ok = rebuild();
    const std::optional<Error> failed = ok ? commit() : std::nullopt;
    if (!ok || failed)
        return fail(failed);
    return true;
}

bool rewritesRecords(const QString &path)
{
    // Opens read-only. It returns true for a file without Config or with a version below 402, and
    // false when the file can't be opened or the query fails.
    Database db(path);
    db.setReadOnly(true);
    if (!db.Connect())
        return false;
    if (!db.TableExists(QStringLiteral("Config")))
        return true;
    const auto version = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name='DBVersion'"));
    return version && versionNumber(version->RowCount() > 0 ? version->text(QStringLiteral("Value")) : QString()) < 402;
}

bool opensWithoutWrite(const QString &path)
{
    // Returns true only for version 4.1 or later with a Book table present. Any failed open or
    // query gives false.
    Database db(path);
    db.setReadOnly(true);
    if (!db.Connect())
        return false;
    const auto version = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name='DBVersion'"));
    return version && version->RowCount() > 0 && versionNumber(version->text(QStringLiteral("Value"))) >= 410
        && db.TableExists(QStringLiteral("Book"));
}

} // namespace VersionCheck
