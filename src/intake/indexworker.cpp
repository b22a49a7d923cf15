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
#include "archive/worker.h"
#include "archive/writerun.h"
#include "intake/indexstore.h"
#include "intake/pdftextprocess.h"
#include "platform/fileops.h"

namespace IndexRebuild {

namespace {

using namespace IndexStore;

// Texts written to the run's store per commit (each commit waits for the disk).
constexpr int kStoreBatch = 2000;
// Pages made ready for the program to read before its oldest answer is
// taken, so neither waits for the other page by page.
constexpr int kPagesAhead = 8;

const QString kStoreName = QStringLiteral("index.db");
const QString kFolderTemplate = QStringLiteral("index-XXXXXX");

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

Error failed(const QString &error)
{
    return Error(error);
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
    if (!createStore(store))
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

    Rebuilt result;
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
        result.outcome = Rebuilt::NoPages;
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
        if (!keepText(store, a.page, text))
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
                result.outcome = Rebuilt::Cancelled;
                return result;
            }
            if (options.value)
                options.value->fetch_add(1);
            const ::Result<std::optional<QByteArray>> image = pageImage(db, page.row);
            if (!image)
                return failed(image.error().text);
            // A page deleted meanwhile: its record no longer matches the start
            // and keeps its rows anyway.
            if (!image.value())
                continue;
            const Asked a{page, QDir(options.workFolder)
                                    .filePath(QStringLiteral("index_") + QString::number(page.seq - 1)
                                              + QStringLiteral(".pdf"))};
            const int written = writePageFile(a.file, *image.value());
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
    const ::Result<Replaced> replaced = replaceIndex(db, storePath, options.cancel);
    if (!replaced)
        return failed(replaced.error().text);
    result.records = replaced->records;
    result.keptRecords = replaced->keptRecords;
    result.outcome = Rebuilt::Done;
    return result;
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

IndexWorker::IndexWorker(Ended ended, Rebuild rebuild)
    : m_ended(std::move(ended)), m_rebuild(std::move(rebuild)), m_worker(std::make_unique<Worker>(nullptr))
{
}

IndexWorker::~IndexWorker() { stop(); }

void IndexWorker::cancel() { m_cancel->store(true); }

bool IndexWorker::running() const { return m_worker->busy(); }

void IndexWorker::stop()
{
    cancel();
    m_worker->stop();
}

bool IndexWorker::startRun(const QString &archivePath, const QString &parentFolder,
                           std::function<QString(const QString &)> extract, std::atomic<int> *maximum,
                           std::atomic<int> *value, bool userAsked)
{
    if (running())
        return false;
    std::shared_ptr<QTemporaryDir> folder;
    if (!parentFolder.isEmpty() && QDir().mkpath(parentFolder))
        folder = std::make_shared<QTemporaryDir>(QDir(parentFolder).filePath(IndexRebuild::kFolderTemplate));
    if (!folder || !folder->isValid())
        folder = std::make_shared<QTemporaryDir>();
    // A flag of its own per run: a cancel of an ended run stops no later one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    IndexRebuild::Options options;
    options.archivePath = archivePath;
    options.workFolder = folder->isValid() ? folder->path() : QString();
    options.extract = std::move(extract);
    options.textProgram = PdfTextProcess::program();
    options.userAsked = userAsked;
    options.maximum = maximum;
    options.value = value;
    m_workFolder = options.workFolder;
    m_worker->start(
        [rebuild = m_rebuild, options, folder, cancel = m_cancel](const Worker::Cancel &) mutable {
            options.cancel = cancel.get();
            const IndexRebuild::Result result = rebuild(options);
            // The store can be as large as the archive's text: it goes here,
            // not on the window's thread. What the run freed is then handed
            // back to the system (glibc keeps a thread's freed memory
            // otherwise).
            folder->remove();
            folder.reset();
            malloc_trim(0);
            return result;
        },
        [ended = m_ended](const IndexRebuild::Result &result) {
            if (ended)
                ended(result);
        });
    return true;
}
