#include "intake/indexworker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <exception>
#include <malloc.h>

#include "archive/database.h"
#include "archive/indexpending.h"
#include "archive/writerun.h"
#include "intake/pdftextprocess.h"
#include "platform/fileops.h"

namespace IndexRebuild {

namespace {

constexpr int kSqliteBusy = 5;
constexpr int kBeginAttempts = 6;   // each waits out the connection's busy timeout
// Texts written to the run's store per commit (each commit waits for the disk).
constexpr int kStoreBatch = 2000;
// Pages of the store's list read at once, and rows written per statement.
constexpr int kSlice = 500;
// Pages made ready for the program to read before its oldest answer is
// taken, so neither waits for the other page by page.
constexpr int kPagesAhead = 8;

const QString kStoreName = QStringLiteral("index.db");
const QString kFolderTemplate = QStringLiteral("index-XXXXXX");

// Every PDF page by record, and the record's save date (NULL: the record
// is gone); ordered so that one record's pages come together.
const QString kPagesByRecord =
    QStringLiteral("SELECT s.ItemID, s.rowid AS PageRow, length(s.Image) AS Bytes, i.ID IS NOT NULL AS Saved, "
                   "i.SaveDate FROM Scan s LEFT JOIN Item i ON i.ID=s.ItemID WHERE s.Typ like '%pdf%' "
                   "ORDER BY s.ItemID, s.rowid");

// What the run knows of one record: its save date (or that it is gone) and
// the row and byte count of each PDF page, in one text. A different text at
// the end means the record was saved, changed or deleted meanwhile.
//   saved "2024-05-05 10:15:00", pages 17 (2048 bytes) and 18 -> "s2024-05-05 10:15:00|17:2048 18:1999"
//   gone, page 40 -> "-|40:512"
struct RecordPages
{
    qint64 itemId = 0;
    QString signature;
    QVector<qint64> rows;
};

// Hands every record with PDF pages to `record`, in record order, holding
// one record at a time. False when the read fails (the connection's error)
// or `record` returns false.
bool eachRecord(Database &db, const std::function<bool(const RecordPages &)> &record)
{
    RecordPages current;
    bool accepted = true;
    const bool read = db.SQLSelectEach(kPagesByRecord, {}, [&](const RecordSet &row) {
        const qint64 itemId = row.integer(0);
        if (current.rows.isEmpty() || itemId != current.itemId) {
            if (!current.rows.isEmpty() && !(accepted = record(current)))
                return false;
            current.itemId = itemId;
            current.rows.clear();
            current.signature = row.integer(3) ? u's' + row.text(4) + u'|' : QStringLiteral("-|");
        } else {
            current.signature += u' ';
        }
        current.signature += QString::number(row.integer(1)) + u':' + QString::number(row.integer(2));
        current.rows.append(row.integer(1));
        return true;
    });
    if (read && accepted && !current.rows.isEmpty())
        accepted = record(current);
    return read && accepted;
}

// Rows written into one table many to a statement (a statement per row
// costs more than its row).
class RowBatch
{
public:
    RowBatch(Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_table(table), m_columns(columns)
    {
    }
    bool add(const QVariantList &values)
    {
        m_values += values;
        return ++m_rows < kSlice || flush();
    }
    bool flush()
    {
        if (m_rows == 0)
            return true;
        const QString row = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(m_table, m_columns.join(u','), QStringList(m_rows, row).join(u','));
        const bool ok = m_db.SQLExecute(sql, m_values);
        m_values.clear();
        m_rows = 0;
        return ok;
    }

private:
    Database &m_db;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    int m_rows = 0;
};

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

qint64 count(Database &db, const QString &sql)
{
    auto set = db.SQLSelect(sql);
    return set && !set->atEnd() ? set->integer(0) : -1;
}

// Writes the texts into the archive in one transaction: the records still as
// they were at the start get exactly the rows of the store.
Result replaceIndex(Database &db, const QString &storePath, const std::atomic<bool> *cancel, Result result)
{
    if (!db.SQLExecute(QStringLiteral("ATTACH DATABASE ? AS rebuilt"), {storePath}))
        return failed(db.ErrorMessage());
    auto detach = [&db] { db.SQLExecute(QStringLiteral("DETACH DATABASE rebuilt")); };

    // A write that changes nothing takes the archive's write lock first, so
    // no save of the interface slips in between the check and the writes.
    StepRun replace(db);
    bool begun = false;
    QString lockError;
    for (int attempt = 0; attempt < kBeginAttempts && !begun; ++attempt) {
        begun = db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE 0"));
        if (!begun) {
            const int code = db.ErrorCode();
            lockError = db.ErrorMessage();
            replace.rollbackStep();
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
        replace.rollbackStep();
        detach();
        return failed(error);
    };

    // The records as they are now; those still as at the start stay in Now.
    RowBatch now(db, QStringLiteral("rebuilt.Now"), {QStringLiteral("ItemID"), QStringLiteral("Signature")});
    if (!eachRecord(db, [&](const RecordPages &r) { return now.add({r.itemId, r.signature}); }) || !now.flush())
        return abandon();
    if (!db.SQLExecute(QStringLiteral("DELETE FROM rebuilt.Now WHERE Signature IS NOT "
                                      "(SELECT i.Signature FROM rebuilt.Items i WHERE i.ItemID=Now.ItemID)")))
        return abandon();
    const qint64 unchanged = count(db, QStringLiteral("SELECT count(*) FROM rebuilt.Now"));
    const qint64 read = count(db, QStringLiteral("SELECT count(*) FROM rebuilt.Items"));
    if (unchanged < 0 || read < 0)
        return abandon();
    if (!db.SQLExecute(QStringLiteral("DELETE FROM DocIndex WHERE ItemID IN (SELECT ItemID FROM rebuilt.Now)")))
        return abandon();
    if (!db.SQLExecute(QStringLiteral("INSERT INTO DocIndex (ItemID,OCR) SELECT ItemID,OCR FROM rebuilt.Pages "
                                      "WHERE ItemID IN (SELECT ItemID FROM rebuilt.Now) ORDER BY Seq")))
        return abandon();
    // The archive no longer waits for a rebuild: the mark goes with the index.
    if (!IndexPending::clear(db))
        return abandon();
    const ::Result<void> committed = replace.commitStep();
    if (!committed) {
        detach();
        return failed(committed.error().text);
    }
    detach();
    result.records = int(unchanged);
    result.keptRecords = int(read - unchanged);
    result.outcome = Result::Done;
    return result;
}

struct Page
{
    qint64 seq = 0;
    qint64 itemId = 0;
    qint64 row = 0;
};

// The pages of the store's list after `seq`, a slice at a time.
QVector<Page> nextPages(Database &store, qint64 seq)
{
    QVector<Page> pages;
    store.SQLSelectEach(QStringLiteral("SELECT Seq,ItemID,PageRow FROM Todo WHERE Seq>? ORDER BY Seq LIMIT %1").arg(kSlice),
                        {seq}, [&](const RecordSet &row) {
                            pages.append({row.integer(0), row.integer(1), row.integer(2)});
                            return true;
                        });
    return pages;
}

Result runChecked(const Options &options)
{
    if (options.workFolder.isEmpty() || !QFileInfo(options.workFolder).isDir())
        return failed(QStringLiteral("IOException in class ThreadDocIndex: ")
                      + QString::number(int(FileOps::DestinationMissing)));
    Database db(options.archivePath);
    if (!db.Connect())
        return failed(db.ErrorMessage());
    // Marked before anything is read: a run cut short from here on is
    // started again at the next opening.
    StepRun steps(db);
    if (options.userAsked) {
        const ::Result<void> marked = IndexPending::mark(db, IndexPending::Origin::User)
                                          ? steps.commitStep()
                                          : ::Result<void>(runError(db));
        if (!marked)
            return failed(marked.error().text);
    }

    const QString storePath = QDir(options.workFolder).filePath(kStoreName);
    Database store(storePath);
    if (!store.CreateDatabaseFile()
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Items (ItemID INTEGER PRIMARY KEY, Signature TEXT)"))
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Now (ItemID INTEGER PRIMARY KEY, Signature TEXT)"))
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Todo (Seq INTEGER PRIMARY KEY, ItemID INTEGER, PageRow INTEGER)"))
        || !store.SQLExecute(QStringLiteral("CREATE TABLE Pages (Seq INTEGER PRIMARY KEY, ItemID INTEGER, OCR TEXT)")))
        return failed(store.ErrorMessage());
    RowBatch items(store, QStringLiteral("Items"), {QStringLiteral("ItemID"), QStringLiteral("Signature")});
    RowBatch todo(store, QStringLiteral("Todo"), {QStringLiteral("ItemID"), QStringLiteral("PageRow")});
    int pageCount = 0;
    const bool listed = eachRecord(db, [&](const RecordPages &r) {
        if (!items.add({r.itemId, r.signature}))
            return false;
        for (const qint64 row : r.rows) {
            if (!todo.add({r.itemId, row}))
                return false;
            ++pageCount;
        }
        return true;
    });
    // The store keeps the texts taken, a batch per step.
    StepRun kept(store);
    if (!listed || !items.flush() || !todo.flush())
        return failed(store.Error() ? store.ErrorMessage() : db.ErrorMessage());
    if (const ::Result<void> listedKept = kept.commitStep(); !listedKept)
        return failed(listedKept.error().text);

    Result result;
    if (pageCount == 0) {
        store.Close();
        QFile::remove(storePath);
        // Nothing to index: a rebuild the archive waited for is done.
        if (IndexPending::isMarked(db)) {
            const ::Result<void> cleared =
                IndexPending::clear(db) ? steps.commitStep() : ::Result<void>(runError(db));
            if (!cleared)
                return failed(cleared.error().text);
        }
        result.outcome = Result::NoPages;
        return result;
    }
    if (options.maximum)
        options.maximum->store(pageCount);
    if (options.value)
        options.value->store(0);

    // While the program reads a page, the next ones are made ready.
    PdfTextProcess program(options.textProgram, options.cancel);
    struct Asked
    {
        Page page;
        QString file;
    };
    QVector<Asked> asked;
    // A failed step is rolled back, which clears the connection's error.
    QString keptError;
    const auto storeFailed = [&] { return failed(keptError.isEmpty() ? store.ErrorMessage() : keptError); };
    const auto keep = [&](const Asked &a, const QString &text) {
        QFile::remove(a.file);
        if (!store.InsertRecord(QStringLiteral("Pages"), {{QStringLiteral("Seq"), a.page.seq},
                                                          {QStringLiteral("ItemID"), a.page.itemId},
                                                          {QStringLiteral("OCR"), text}}))
            return false;
        ++result.pages;
        if (result.pages % kStoreBatch != 0)
            return true;
        const ::Result<void> batch = kept.commitStep();
        keptError = batch.error().text;
        return batch.ok();
    };
    const auto extracted = [&](const Asked &a) { return options.extract ? options.extract(a.file) : QString(); };
    const auto takeOldest = [&] {
        const Asked a = asked.takeFirst();
        const std::optional<QString> text = program.take();
        return keep(a, text ? *text : extracted(a));
    };
    const auto takeAll = [&] {
        while (!asked.isEmpty()) {
            if (!takeOldest())
                return false;
        }
        return true;
    };

    qint64 seq = 0;
    for (QVector<Page> pages = nextPages(store, seq); !pages.isEmpty(); pages = nextPages(store, seq)) {
        for (const Page &page : std::as_const(pages)) {
            seq = page.seq;
            if (options.cancel && *options.cancel) {
                result.outcome = Result::Cancelled;
                return result;
            }
            if (options.value)
                options.value->fetch_add(1);
            QByteArray image;
            bool found = false;
            const bool read = db.SQLSelectEach(QStringLiteral("SELECT Image FROM Scan where rowid=?"), {page.row},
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
            const Asked a{page, QDir(options.workFolder)
                                    .filePath(QStringLiteral("index_") + QString::number(page.seq - 1)
                                              + QStringLiteral(".pdf"))};
            const int written = writePageFile(a.file, image);
            if (written != FileOps::NoError)
                return failed(QStringLiteral("IOException in class ThreadDocIndex: ") + QString::number(written));
            // Asked of the program, whose oldest answer is taken once enough
            // pages wait; a program that takes no more leaves the page to
            // this thread.
            bool asks = program.ask(a.file);
            if (!asks && !asked.isEmpty()) {
                if (!takeAll())
                    return storeFailed();
                asks = program.ask(a.file);
            }
            if (asks)
                asked.append(a);
            if (asks ? asked.size() > kPagesAhead && !takeOldest() : !keep(a, extracted(a)))
                return storeFailed();
        }
    }
    if (!takeAll())
        return storeFailed();
    if (store.Error())
        return storeFailed();
    if (const ::Result<void> allKept = kept.commitStep(); !allKept)
        return failed(allKept.error().text);
    store.Close();
    return replaceIndex(db, storePath, options.cancel, result);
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

void removeLeftovers(const QString &cachesFolder)
{
    if (cachesFolder.isEmpty())
        return;
    static const QRegularExpression folderName(QStringLiteral("^index-[A-Za-z0-9]{6}$"));
    static const QRegularExpression fileName(QStringLiteral("^(index\\.db|index\\.db-journal|index_[0-9]+\\.pdf)$"));
    const QFileInfoList folders = QDir(cachesFolder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || !folderName.match(folder.fileName()).hasMatch())
            continue;
        QDir dir(folder.filePath());
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            if (!file.isSymLink() && fileName.match(file.fileName()).hasMatch())
                QFile::remove(file.filePath());
        }
        // Only an emptied folder goes.
        QDir(cachesFolder).rmdir(folder.fileName());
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
                           std::atomic<int> *value, bool userAsked)
{
    if (isRunning() || m_endPending)
        return false;
    m_folder.reset();
    if (!parentFolder.isEmpty() && QDir().mkpath(parentFolder))
        m_folder = std::make_unique<QTemporaryDir>(QDir(parentFolder).filePath(IndexRebuild::kFolderTemplate));
    if (!m_folder || !m_folder->isValid())
        m_folder = std::make_unique<QTemporaryDir>();
    m_options = {};
    m_options.archivePath = archivePath;
    m_options.workFolder = m_folder->isValid() ? m_folder->path() : QString();
    m_options.extract = std::move(extract);
    m_options.textProgram = PdfTextProcess::program();
    m_options.userAsked = userAsked;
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

void IndexThread::run()
{
    m_result = IndexRebuild::run(m_options);
    // The store can be as large as the archive's text: it goes here, not on
    // the window's thread. What the run freed is then handed back to the
    // system (glibc keeps a thread's freed memory otherwise).
    m_folder->remove();
    malloc_trim(0);
}
