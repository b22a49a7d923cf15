/*
 * Builds throwaway archives for the export tests and reads back what an export wrote. Archive
 * makes a new archive through ArchiveSchema::createArchive inside its own QTemporaryDir, and add()
 * writes one Item row per Record and one Scan row per Page, committing after each record and
 * returning the item's row id that tests pass to a run. Page and Record carry defaults, so a test
 * sets only the fields it checks. filesUnder, readFile and writeFile let a test plant files in an
 * output folder before a run and compare the folder afterwards.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>

#include "archive/schema.h"
#include "common/testsql.h"

// Archives for the export tests, made by the schema's own creation in a
// temporary folder, and small helpers to look at what an export wrote.
namespace ExportFixture {

// One stored page: by default a few bytes starting "%PDF" typed application/pdf; an empty fileName
// is stored as an empty string, not as NULL.
struct Page
{
    QByteArray image = QByteArray("%PDF-1.4 page");
    QString typ = QStringLiteral("application/pdf");
    QString fileName;
    int page = 0;  // 0: its position (1, 2, ...)
};

// One item with its pages; typ is the folder code, which the run tests map to a folder name.
struct Record
{
    QString typ = QStringLiteral("IN");
    QString company;
    QString reference;
    QString itemDate = QStringLiteral("2023-03-05");
    QString category;
    double amount = 0;
    QString currency = QStringLiteral("EUR");
    int contractTyp = 0;
    QString contractDate;
    QVector<Page> pages;
};

class Archive
{
public:
    // A failed creation is reported through EXPECT_TRUE, but the constructor still finishes, so
    // the test goes on and fails later on the missing tables.
    Archive()
    {
        EXPECT_TRUE(ArchiveSchema::createArchive(db, dir.path(), QStringLiteral("Export"),
                                               QDateTime(QDate(2024, 5, 1), QTime(9, 0)),
                                               ArchiveSchema::builtInFolders()).ok());
    }

    qint64 add(const Record &r)
    {
        // Only ItemDate and ContractDate go through orNull: an empty date is stored as NULL, while
        // empty company, reference or category stay empty strings.
        const auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
        EXPECT_TRUE(TestSql::insert(db, QStringLiteral("Item"), {{"Typ", r.typ},
                                                                 {"SaveDate", QStringLiteral("2024-03-16 10:00:00")},
                                                                 {"Name", r.company},
                                                                 {"Info", r.reference},
                                                                 {"Category", r.category},
                                                                 {"ItemDate", orNull(r.itemDate)},
                                                                 {"Amount", r.amount},
                                                                 {"Currency", r.currency},
                                                                 {"Warranty", false},
                                                                 {"WarrantyTime", qint64(0)},
                                                                 {"ContractTyp", qint64(r.contractTyp)},
                                                                 {"ContractDate", orNull(r.contractDate)},
                                                                 {"ToDel", false},
                                                                 {"Search", QString()}}));
        // Read right after the Item insert, before the Scan inserts change the last row id.
        const qint64 id = TestSql::lastRowID(db);
        for (int i = 0; i < r.pages.size(); ++i) {
            const Page &p = r.pages.at(i);
            // A page's own number wins; 0 means its position, so pages {3, 1, 2} keep those
            // numbers while pdfPages(2) gives 1 and 2.
            EXPECT_TRUE(TestSql::insert(db, QStringLiteral("Scan"), {{"ItemID", id},
                                                                     {"Page", qint64(p.page ? p.page : i + 1)},
                                                                     {"Preview", QByteArray()},
                                                                     {"Image", p.image},
                                                                     {"Typ", p.typ},
                                                                     {"FileName", p.fileName}}));
        }
        EXPECT_TRUE(TestSql::commit(db));
        return id;
    }

    QString file() const { return TestSql::file(db); }

    // Declared before db, so the folder exists when the constructor uses dir.path() and is removed
    // only after db is destroyed.
    QTemporaryDir dir;
    TestSql::Connection db;
};

// All count pages share the default bytes and have page 0, so they are numbered by position.
inline QVector<Page> pdfPages(int count)
{
    return QVector<Page>(count);
}

// Every file under folder (sub-folders included) by its path relative to it.
inline QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    // Recurses into every sub-folder; QDir::Hidden makes names starting with a dot show up, and
    // the QMap keeps keys sorted, so tests compare against sorted lists.
    std::function<void(const QString &)> visit = [&](const QString &path) {
        const QDir dir(path);
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) {
                visit(info.filePath());
            } else {
                QFile f(info.filePath());
                // A file that fails to open is reported but its path is still inserted.
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                files.insert(root.relativeFilePath(info.filePath()), f.readAll());
            }
        }
    };
    visit(folder);
    return files;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper returns from this helper only; the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace ExportFixture
