/*
 * Shared fixture for the navigation tests: a fixed "today", the archive's creation stamp, eleven
 * records with awkward values (quotes, % and _, tags joined by "</tags>", NULL and empty codes, an
 * unknown code, records in the trash) and the page texts of four of them. Archive writes these
 * through ArchiveBuilder into a temporary file and connects a TestSql connection to it; ids and
 * count then read that archive with plain SQL. The stream operators make gtest failure messages
 * print Qt strings and dates readably. Record IDs follow the list order, so tests name records by
 * position.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <ostream>

#include "archive/schema.h"
#include "archive/sqlcondition.h"
#include "common/archivebuilder.h"
#include "common/testsql.h"

// Readable values in test failures.
inline std::ostream &operator<<(std::ostream &out, const QString &text) { return out << '"' << text.toStdString() << '"'; }
// ISO format, e.g. 2024-03-10, matching the way dates are written in the records.
inline std::ostream &operator<<(std::ostream &out, const QDate &date)
{
    return out << date.toString(Qt::ISODate).toStdString();
}

namespace NavFixture {

// The day the fixture's periods and warranties are judged on.
inline QDate today() { return QDate(2024, 3, 10); }

// The moment the fixture archive was made: its DBLastChange stamp.
inline QDateTime created() { return QDateTime(QDate(2024, 3, 1), QTime(8, 30)); }

// One record of the fixture; a null QVariant stores NULL.
struct Record
{
    // A QVariant rather than a QString so a record can store NULL (record 7) apart from an empty
    // code (record 8).
    QVariant typ;
    QString name, info, category, tags;
    // Kept as text in the ISO form the archive stores.
    QString itemDate;
    bool warranty = false;
    // Narrowed to int when the record is built.
    qint64 warrantyTime = 0;
    // Unlike typ and search, a null value here is not listed as a NULL column: it reaches the
    // record as an empty string through toString().
    QVariant wrDate;
    // Stored as the record's contractTyp, narrowed to int.
    qint64 contract = 0;
    bool toDel = false;
    // A null value leaves the Search column NULL (record 7), which the count tests rely on.
    QVariant search;
};

// IDs 1..11, in this order. In the trash: 5 and 9.
inline const QVector<Record> &records()
{
    // Built once on first use and shared by every Archive; entry k becomes the record with ID k +
    // 1.
    static const QVector<Record> list = {
        {"IN", "Acme", "R1", "Home", "car", "2024-03-05", true, 24, "2026-03-05", 0, false, "acme r1 home car"},
        {"IN", "O'Brien", "R'2", "Cat's", "home</tags>carpet", "2024-02-10", true, 12, "2024-03-10", 1, false, "obrien"},
        {"RE", "acme", "50%", "100%_off", "a</tags>car</tags>b", "2023-12-31", true, 12, "2024-03-09", 2, false, "acme 50"},
        {"RE", "", "", "", "my car", "2022-06-01", true, 0, "2000-01-01", 3, false, "nothing"},
        {"DO", "Zed", "x", "Home", "car", "2024-03-01", false, 0, QVariant(), 4, true, "zed"},
        {"XX", "Ghost", "g", "", "", "2021-05-05", false, 0, QVariant(), 0, false, "ghost"},
        {QVariant(), "Null", "n", "", "", "2021-05-06", false, 0, QVariant(), 0, false, QVariant()},
        {"", "Orphan", "o", "", "", "2025-01-01", false, 0, QVariant(), 0, false, "orphan"},
        {"WA", "Under_score", "u", "", "5_%", "2020-01-01", false, 0, QVariant(), 0, true, "under"},
        {"DO", "Five", "5", "", "5x", "2024-01-15", false, 0, QVariant(), 4, false, "five"},
        {"DO", "Fifty", "50", "", "500</tags>50%", "2023-06-01", false, 0, QVariant(), 0, false, "fifty"},
    };
    return list;
}

// Extracted page texts: record 1 has two pages, 7 one, 2 one, 5 (trash) one.
inline const QVector<std::pair<qint64, QString>> &pages()
{
    // Record 1's two pages carry the same word, so a full-text count shows whether one record is
    // counted once or twice.
    static const QVector<std::pair<qint64, QString>> list = {
        {1, "acme page one"}, {1, "acme page two"}, {2, "the acme invoice"}, {7, "acme"}, {5, "acme"}};
    return list;
}

// An archive file with the schema, the five built-in folders and the records;
// a record without page text has one page without a text row.
struct Archive
{
    // Declared before db, so the connection is destroyed first and the temporary directory, with
    // the file, goes last.
    QTemporaryDir dir;
    QString path;
    TestSql::Connection db;

    Archive()
    {
        // The file lives inside the temporary directory and is removed with it.
        path = dir.filePath(QStringLiteral("Nav.kartovexdb"));
        ArchiveBuilder builder;
        // The built-in folders with French default names (Factures, Quittances and so on); the
        // creation time becomes the DBLastChange stamp that created() reports.
        builder.folders(ArchiveSchema::builtInFolders({}, QStringLiteral("fr"))).createdAt(created());
        // Counts from 1 so each record's ID equals its position in records() plus one.
        for (qint64 id = 1; id <= records().size(); ++id) {
            const Record &r = records().at(id - 1);
            ArchiveRecord record;
            if (r.typ.isNull())
                record.nullColumns << QStringLiteral("Typ");
            else
                record.typ = r.typ.toString();
            record.name = r.name;
            record.info = r.info;
            record.category = r.category;
            record.tags = r.tags;
            record.itemDate = r.itemDate;
            record.warranty = r.warranty;
            record.warrantyTime = int(r.warrantyTime);
            record.wrDate = r.wrDate.toString();
            record.contractTyp = int(r.contract);
            record.toDel = r.toDel;
            if (r.search.isNull())
                record.nullColumns << QStringLiteral("Search");
            else
                record.search = r.search.toString();
            // Every page text whose record ID matches becomes one PNG page, so record 1 gets two
            // pages.
            for (const auto &[page, text] : pages())
                if (page == id)
                    record.pages << ArchivePage{{}, QStringLiteral("image/png"), {}, {}, text};
            // A record without page text still gets one page, with no text.
            if (record.pages.isEmpty())
                record.pages << ArchivePage{{}, QStringLiteral("image/png"), {}, {}, {}};
            builder.record(record);
        }
        builder.write(path);
        // Connected only after write() has produced the file.
        TestSql::setFile(*db, path);
        TestSql::connect(*db);
    }
};

// The IDs a condition selects, ascending.
inline QVector<qint64> ids(Database &db, const SqlCondition &condition)
{
    QVector<qint64> list;
    // The condition's where() text follows "FROM Item" directly and its values are bound as
    // parameters; ordering by ID gives the ascending list the tests compare with.
    auto set = TestSql::select(db, QStringLiteral("SELECT ID FROM Item") + condition.where() + QStringLiteral(" ORDER BY ID"),
                               condition.values);
    // A failed query leaves the list empty.
    for (; set && !set->atEnd(); set->MoveNext())
        list.append(set->integer(0));
    return list;
}

inline qint64 count(Database &db, const QString &sql, const QVariantList &params = {})
{
    auto set = TestSql::select(db, sql, params);
    // -1 when the query fails or returns no row, so a broken statement is not mistaken for a count
    // of 0.
    return set && !set->atEnd() ? set->integer(0) : -1;
}

} // namespace NavFixture
