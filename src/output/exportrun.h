#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

#include "output/exportnames.h"
#include "platform/result.h"

class Database;

// The export of the pages of chosen records as files into a folder, done in
// bounded steps, so that a cancel or a question comes between two pages: each
// step() reads and writes at most one page. Every read and write of a page
// happens inside step(), so a worker's thread that steps the run does all of
// its file work. Pages come in page order; each is
// named by the naming option, a serial number counted per destination
// folder and the extension of its type (or of its first bytes). Nothing is
// written outside the chosen folder. The archive is only read.
//
//   ExportRun run(db, folder, options, {{0, 12}, {2, 15}});
//   while (run.step() == ExportRun::Status::Running) {}
//   run.fileNames()  // {0: "Garage_00001.pdf, Garage_00002.pdf", 2: "Pharmacie_00003.pdf"}
class ExportRun
{
public:
    struct Options
    {
        bool subFolders = true;          // one sub-folder per archive folder
        ExportNames::NameOption naming = ExportNames::ByCompany;
        QString pattern;                 // the user's pattern (ByPattern)
        bool replaceExisting = true;     // false: a file in place needs an answer
        // The display name of a folder code (the sub-folder and ByFolderName).
        std::function<QString(const QString &code)> folderText;
    };

    // A record to export: its row in the document list (the key of
    // fileNames()) and its ID.
    struct Record
    {
        qint64 row = 0;
        qint64 id = 0;
    };

    enum class Status {
        Running,  // more to do: call step() again
        Ask,      // a file of the name exists: answer() before the next step
        Done,     // every record exported
        Stopped,  // the user declined to replace a file
        Failed,   // see failure(); files written before stay
    };

    ExportRun(Database &db, const QString &folder, Options options, QVector<Record> records);

    Status step();
    Status status() const { return m_status; }

    // While the status is Ask: the file in place; answer(true) has the next
    // step() replace it and go on, answer(false) stops the run.
    QString pendingFile() const { return m_pendingPath; }
    void answer(bool replace);

    // Records begun so far (each counts once, before its files are written,
    // also when it gives none).
    int recordsStarted() const { return m_next; }
    int recordCount() const { return int(m_records.size()); }
    // For each record row with at least one file: the names written, in
    // writing order, joined by ", ".
    const QMap<qint64, QString> &fileNames() const { return m_fileNames; }
    // What stopped a failed run, for the window: the file, folder or archive
    // concerned and the system's error text, "path: error"; SQLite's code
    // when the archive could not be read.
    const Error &failure() const { return m_failure; }
    // Pages written so far.
    qint64 pagesWritten() const { return m_pagesWritten; }

private:
    struct Page
    {
        qint64 rowid = 0;
        QString typ;
        QString fileName;
    };

    bool beginRecord();
    Status writePage();
    Status finishPage();
    Status fail(const QString &path, const QString &error, int code = 0);

    Database &m_db;
    QString m_folder;
    Options m_options;
    QVector<Record> m_records;

    Status m_status = Status::Running;
    int m_next = 0;                // index of the next record to begin
    // The record under way.
    ExportNames::PageValues m_values;
    QString m_destination;
    QString m_folderText;
    QVector<Page> m_pages;
    int m_page = 0;
    // The page waiting for an answer, and the answer to replace it.
    QString m_pendingPath;
    QByteArray m_pendingBytes;
    bool m_replacePending = false;

    QHash<QString, qint64> m_serials; // destination folder -> last serial given
    QMap<qint64, QString> m_fileNames;
    Error m_failure;
    qint64 m_pagesWritten = 0;
};
