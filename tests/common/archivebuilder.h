#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "archive/schema.h"

struct sqlite3;
struct sqlite3_stmt;

// Archive files for tests and benchmarks, made by the application's own
// creation steps (tables, indexes, Config rows, folder table), so they always
// hold the current schema, then filled with records in one transaction.
//
//   ArchiveRecord r;
//   r.name = "Garage Müller";
//   r.tags = "pneus</tags>hiver";
//   r.pages = {pdfPage("Facture entretien"), jpegPage()};
//   ArchiveBuilder().folder({6, "Voiture", "01", 3, true, 80}).record(r).write(path);
//
//   TempArchive a;       // (common/temparchive.h) an empty archive in a temporary folder, a.db connected
//   a.add(r);            // record 1, committed

// One page of a record: its Scan row and, when it has text, its DocIndex row.
struct ArchivePage
{
    QByteArray image;   // Scan.Image, the document's bytes; null stores NULL
    QString typ;        // Scan.Typ: "application/pdf", "image/jpeg"; "" on rows of older versions
    QString fileName{};   // Scan.FileName
    QByteArray preview{}; // Scan.Preview, a JPEG; null stores NULL (the placeholder is shown)
    QString text{};       // its DocIndex row as stored (extracted text is folded); QString(): no row
};

// A page of a real one-page PDF that shows `text`, with the folded text row
// the application stores for it; no preview.
//   pdfPage("Vidange et pneus") -> text "vidange et pneus"
ArchivePage pdfPage(const QString &text = QStringLiteral("Page"), const QString &fileName = QStringLiteral("page.pdf"));

// The first column of the first row `sql` gives on the archive `file`, read
// through a connection of its own; -1 when the file does not open or the
// statement gives no row.
qint64 firstNumberIn(const QString &file, const QString &sql);

// A page of a real JPEG picture and the empty text row a picture gets.
ArchivePage jpegPage(const QColor &fill = Qt::darkCyan, const QString &fileName = QStringLiteral("page.jpg"));

// One Item row and its pages. Texts are stored as given ("" too); the five
// dates are SQL texts stored as given (malformed ones too), an empty one as
// NULL, as the editor stores a missing date. Columns named in `nullColumns`
// store NULL whatever their field holds, as rows of older versions may.
struct ArchiveRecord
{
    QString typ = QStringLiteral("IN"); // the folder code
    QString saveDate = QStringLiteral("2024-03-16 10:00:00");
    QString name;     // company
    QString info;     // reference
    QString category;
    QString tags;     // as stored: the tag names joined by "</tags>"
    QString itemDate = QStringLiteral("2024-03-15");
    QString itemDate2;
    double amount = 0;
    QString currency = QStringLiteral("EUR");
    bool warranty = false;
    int warrantyTime = 0; // months
    QString wrDate;
    int contractTyp = 0;
    QString contractDate;
    bool toDel = false; // in the trash
    QString detail;
    // Item.Search as stored; when unset, built by ItemSearch from the fields
    // above (in the default locale), as the editor builds it.
    std::optional<QString> search;
    QVector<ArchivePage> pages; // numbered from 1 in this order
    QStringList nullColumns;    // Item columns stored as NULL: "Typ", "Search", ...
};

// Adds rows to an existing archive file through a connection of its own, all
// in one transaction with statements prepared once (fast enough for the
// benchmarks' 100,000 records). Nothing stays unless commit() succeeds; the
// first failure stops every later call and is printed.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(const QString &file);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    // The new record's ID; 0 when it could not be written.
    qint64 add(const ArchiveRecord &record);
    bool config(const QString &name, const QString &value);
    bool commit();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    bool fail(const QString &what);
    bool step(sqlite3_stmt *statement, const char *what);

    sqlite3 *m_db = nullptr;
    // Prepared once: the inserts into Item, Scan, DocIndex and Config.
    sqlite3_stmt *m_item = nullptr, *m_scan = nullptr, *m_text = nullptr, *m_config = nullptr;
    QString m_error;
};

// What a new archive file holds. By default: the five built-in folders in the
// current language, created 2024-05-01 09:00, no records.
class ArchiveBuilder
{
public:
    ArchiveBuilder();

    ArchiveBuilder &folders(const QVector<ArchiveSchema::Folder> &folders); // instead of the built-in ones
    ArchiveBuilder &folder(const ArchiveSchema::Folder &folder);            // one more
    ArchiveBuilder &createdAt(const QDateTime &when);                       // the DBLastChange stamp
    ArchiveBuilder &config(const QString &name, const QString &value);      // one more Config row
    ArchiveBuilder &record(const ArchiveRecord &record);
    ArchiveBuilder &records(const QVector<ArchiveRecord> &records);

    // Makes the file at `path`, which must not exist. On failure it says why
    // and leaves no file.
    bool write(const QString &path) const;

private:
    QVector<ArchiveSchema::Folder> m_folders;
    QDateTime m_created;
    QVector<QPair<QString, QString>> m_config;
    QVector<ArchiveRecord> m_records;
};
