#include "intake/indexworker.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <exception>

#include "archive/database.h"
#include "archive/indexpending.h"
#include "platform/fileops.h"

namespace IndexRebuild {

namespace {

constexpr int kSqliteBusy = 5;
constexpr int kBeginAttempts = 6;   // each waits out the connection's busy timeout
// Texts written to the run's store per commit (each commit waits for the disk).
constexpr int kStoreBatch = 2000;

// What the run knows of one record's PDF pages: their rows in order, their
// byte counts and the record's save date. Any difference at the end means
// the record was saved, changed or deleted while the run went on.
struct Signature
{
    QString saveDate;
    bool hasItem = false;
    QVector<qint64> rows;
    QVector<qint64> lengths;

    bool operator==(const Signature &other) const
    {
        return hasItem == other.hasItem && saveDate == other.saveDate && rows == other.rows
               && lengths == other.lengths;
    }
};

struct Page
{
    qint64 row = 0;
    qint64 itemId = 0;
};

// The save dates first: a save between the two reads then shows as a change.
bool readSignatures(Database &db, QHash<qint64, Signature> &signatures, QVector<Page> *pages)
{
    QHash<qint64, QString> saveDates;
    const bool itemsRead = db.SQLSelectEach(QStringLiteral("SELECT ID,SaveDate FROM Item"), {},
                                            [&](const RecordSet &row) {
                                                saveDates.insert(row.integer(0), row.text(1));
                                                return true;
                                            });
    if (!itemsRead)
        return false;
    return db.SQLSelectEach(
        QStringLiteral("SELECT rowid AS PageRow,ItemID,length(Image) AS Bytes FROM Scan where Typ like '%pdf%'"), {},
        [&](const RecordSet &row) {
            const qint64 itemId = row.integer(1);
            Signature &s = signatures[itemId];
            if (s.rows.isEmpty()) {
                const auto date = saveDates.constFind(itemId);
                s.hasItem = date != saveDates.constEnd();
                s.saveDate = s.hasItem ? *date : QString();
            }
            s.rows.append(row.integer(0));
            s.lengths.append(row.integer(2));
            if (pages)
                pages->append({row.integer(0), itemId});
            return true;
        });
}

// A page file lives only while its text is taken: written plainly, with no
// flush to the disk.
int writePageFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush())
        return FileOps::NoError;
    const int code = FileOps::codeFromErrno(errno);
    return code != FileOps::NoError ? code : int(FileOps::AccessDenied);
}

Result failed(const QString &error)
{
    Result r;
    r.outcome = Result::Failed;
    r.error = error;
    return r;
}

// Writes the texts into the archive in one transaction: the records still as
// they were at the start get exactly the rows of the store.
Result replaceIndex(Database &db, const QString &storePath, const QHash<qint64, Signature> &snapshot,
                    const std::atomic<bool> *cancel, Result result)
{
    if (!db.SQLExecute(QStringLiteral("ATTACH DATABASE ? AS rebuilt"), {storePath}))
        return failed(db.ErrorMessage());
    auto detach = [&db] { db.SQLExecute(QStringLiteral("DETACH DATABASE rebuilt")); };

    // A write that changes nothing takes the archive's write lock first, so
    // no save of the interface slips in between the check and the writes.
    bool begun = false;
    QString lockError;
    for (int attempt = 0; attempt < kBeginAttempts && !begun; ++attempt) {
        begun = db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE 0"));
        if (!begun) {
            const int code = db.ErrorCode();
            lockError = db.ErrorMessage();
            db.Rollback();
            if (code != kSqliteBusy || (cancel && *cancel))
                break;
        }
    }
    if (!begun) {
        detach();
        return failed(lockError);
    }
    auto abandon = [&] {
        const QString error = db.ErrorMessage();
        db.Rollback();
        detach();
        return failed(error);
    };

    QHash<qint64, Signature> now;
    if (!readSignatures(db, now, nullptr))
        return abandon();
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        if (now.value(it.key()) == it.value())
            continue;
        ++result.keptRecords;
        if (!db.SQLExecute(QStringLiteral("DELETE FROM rebuilt.Items WHERE ItemID=?"), {it.key()}))
            return abandon();
    }
    if (!db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT ItemID FROM rebuilt.Items)")))
        return abandon();
    if (!db.SQLExecute(QStringLiteral("INSERT INTO DocIndex (ItemID,OCR) SELECT ItemID,OCR FROM rebuilt.Pages "
                                      "WHERE ItemID IN (SELECT ItemID FROM rebuilt.Items) ORDER BY Seq")))
        return abandon();
    // The archive no longer waits for a rebuild: the mark goes with the index.
    if (!IndexPending::clear(db))
        return abandon();
    if (!db.Commit())
        return abandon();
    detach();
    result.records = int(snapshot.size()) - result.keptRecords;
    result.outcome = Result::Done;
    return result;
}

Result runChecked(const Options &options)
{
    if (options.workFolder.isEmpty() || !QFileInfo(options.workFolder).isDir())
        return failed(QStringLiteral("IOException in class ThreadDocIndex: ")
                      + QString::number(int(FileOps::DestinationMissing)));
    Database db(options.archivePath);
    if (!db.Connect())
        return failed(db.ErrorMessage());

    QHash<qint64, Signature> snapshot;
    QVector<Page> pages;
    if (!readSignatures(db, snapshot, &pages))
        return failed(db.ErrorMessage());
    Result result;
    if (pages.isEmpty()) {
        // Nothing to index: a rebuild the archive waited for is done.
        if (IndexPending::isMarked(db) && (!IndexPending::clear(db) || !db.Commit())) {
            const Result refused = failed(db.ErrorMessage());
            db.Rollback();
            return refused;
        }
        result.outcome = Result::NoPages;
        return result;
    }
    if (options.maximum)
        options.maximum->store(int(pages.size()));
    if (options.value)
        options.value->store(0);

    const QString storePath = QDir(options.workFolder).filePath(QStringLiteral("index.db"));
    Database store(storePath);
    if (!store.CreateDatabaseFile()
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Pages (Seq INTEGER PRIMARY KEY, ItemID INTEGER, OCR TEXT)"))
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Items (ItemID INTEGER PRIMARY KEY)")))
        return failed(store.ErrorMessage());
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        if (!store.InsertRecord(QStringLiteral("Items"), {{QStringLiteral("ItemID"), it.key()}}))
            return failed(store.ErrorMessage());
    }

    for (int n = 0; n < pages.size(); ++n) {
        if (options.cancel && *options.cancel) {
            result.outcome = Result::Cancelled;
            return result;
        }
        if (options.value)
            options.value->fetch_add(1);
        QByteArray image;
        bool found = false;
        const bool read = db.SQLSelectEach(QStringLiteral("SELECT Image FROM Scan where rowid=?"), {pages.at(n).row},
                                           [&](const RecordSet &row) {
                                               image = row.blob(QStringLiteral("Image"));
                                               found = true;
                                               return false;
                                           });
        if (!read)
            return failed(db.ErrorMessage());
        // A page deleted meanwhile: its record no longer matches the start
        // and keeps its rows anyway.
        if (!found)
            continue;
        const QString file =
            QDir(options.workFolder).filePath(QStringLiteral("index_") + QString::number(n) + QStringLiteral(".pdf"));
        const int written = writePageFile(file, image);
        if (written != FileOps::NoError)
            return failed(QStringLiteral("IOException in class ThreadDocIndex: ") + QString::number(written));
        const QString text = options.extract ? options.extract(file) : QString();
        QFile::remove(file);
        if (!store.InsertRecord(QStringLiteral("Pages"),
                                {{QStringLiteral("ItemID"), pages.at(n).itemId}, {QStringLiteral("OCR"), text}}))
            return failed(store.ErrorMessage());
        ++result.pages;
        if (result.pages % kStoreBatch == 0 && !store.Commit())
            return failed(store.ErrorMessage());
    }
    if (!store.Commit())
        return failed(store.ErrorMessage());
    store.Close();
    return replaceIndex(db, storePath, snapshot, options.cancel, result);
}

} // namespace

Result run(const Options &options)
{
    try {
        return runChecked(options);
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return failed(QStringLiteral("The text index could not be rebuilt."));
    }
}

} // namespace IndexRebuild

IndexThread::IndexThread(QObject *parent) : QThread(parent) {}

IndexThread::~IndexThread()
{
    cancel();
    wait();
}

bool IndexThread::startRun(const QString &archivePath, const QString &parentFolder,
                           std::function<QString(const QString &)> extract, std::atomic<int> *maximum,
                           std::atomic<int> *value)
{
    if (isRunning() || m_endPending)
        return false;
    m_folder.reset();
    if (!parentFolder.isEmpty() && QDir().mkpath(parentFolder))
        m_folder = std::make_unique<QTemporaryDir>(QDir(parentFolder).filePath(QStringLiteral("index-XXXXXX")));
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    m_options = {};
    m_options.archivePath = archivePath;
    m_options.workFolder = m_folder->isValid() ? m_folder->path() : QString();
    m_options.extract = std::move(extract);
    m_options.cancel = &m_cancel;
    m_options.maximum = maximum;
    m_options.value = value;
    m_cancel = false;
    m_result = {};
    m_endPending = true;
    start();
    return true;
}

QString IndexThread::workFolder() const { return m_options.workFolder; }

IndexRebuild::Result IndexThread::takeResult()
{
    wait();
    m_endPending = false;
    m_folder.reset();
    return m_result;
}

void IndexThread::run() { m_result = IndexRebuild::run(m_options); }
