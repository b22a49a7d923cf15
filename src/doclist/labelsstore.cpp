/*
 * Reads and stores the document list's captions and hidden-column flags as Name/Value rows of the
 * archive's Config table. The read functions connect first and fall back to the built-in captions
 * or to all columns shown. Each save connects, runs its write inside a named savepoint and commits
 * that run, so write alone can also serve inside a caller's own transaction.
 */
#include "doclist/labelsstore.h"

#include "archive/database.h"
#include "archive/writerun.h"
#include "doclist/labels.h"

namespace {

const QString kHideColumn = QStringLiteral("#HideColumn");

// The first row's Value of a Config name; "" when there is none.
QString firstValue(Database &db, const QString &name)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name=?"), {name});
    // A failed query and a missing row both give an empty text, which the callers treat as nothing
    // stored.
    return rs && !rs->atEnd() ? rs->text(0) : QString();
}

} // namespace

namespace Labels {

Captions read(Database &db)
{
    Captions captions = builtIn();
    if (!db.Connect())
        return captions;
    for (int f = 0; f < FieldCount; ++f) {
        const QString stored = firstValue(db, configName(Field(f)));
        if (!stored.isEmpty())
            captions[size_t(f)] = stored;
    }
    return captions;
}

bool write(Database &db, const Captions &captions)
{
    const Captions defaults = builtIn();
    for (int f = 0; f < FieldCount; ++f) {
        const QString name = configName(Field(f));
        // Every row of the name is deleted first, duplicates included, so a caption set back to
        // its default leaves no row behind.
        if (!db.SQLExecute(QStringLiteral("DELETE from Config where Name=?"), {name}))
            return false;
        const QString caption = captions[size_t(f)].trimmed();
        // "DATE" against a built-in "Date" stores nothing, so the next read shows the built-in
        // caption of the language current then.
        if (caption.isEmpty() || caption.compare(defaults[size_t(f)], Qt::CaseInsensitive) == 0)
            continue;
        if (!db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), name},
                                                        {QStringLiteral("Value"), caption}}))
            return false;
    }
    return true;
}

bool save(Database &db, const Captions &captions)
{
    if (!db.Connect())
        return false;
    return commitRun(db, runInSavepoint(db, QStringLiteral("labels"), [&] { return write(db, captions); })).ok();
}

} // namespace Labels

namespace HiddenColumns {

Flags read(Database &db)
{
    if (!db.Connect())
        return {};
    return parse(firstValue(db, kHideColumn));
}

bool write(Database &db, const Flags &hidden)
{
    const QString value = compose(hidden);
    if (!db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? where Name=?"), {value, kHideColumn}))
        return false;
    // ChangedRows counts the UPDATE's rows: zero means no "#HideColumn" row existed yet, so one is
    // inserted.
    if (db.ChangedRows() > 0)
        return true;
    return db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), kHideColumn},
                                                      {QStringLiteral("Value"), value}});
}

bool save(Database &db, const Flags &hidden)
{
    if (!db.Connect())
        return false;
    return commitRun(db, runInSavepoint(db, QStringLiteral("hidecolumn"), [&] { return write(db, hidden); })).ok();
}

} // namespace HiddenColumns
