#include "intake/indexworker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <vector>

#include "app/bvmodule.h"
#include "archive/database.h"
#include "archive/indexpending.h"
#include "archive/worker.h"
#include "archive/writerun.h"
#include "intake/docfiles.h"
#include "intake/indexstore.h"
#include "intake/pdftextprocess.h"
#include "intake/pickedfiles.h"
#include "kit/messagetitles.h"
#include "platform/fileops.h"

namespace IndexRebuild {

namespace {

using namespace IndexStore;

// Texts written to the run's store per commit.
constexpr int kStoreBatch = 2000;

const QString kStoreName = QStringLiteral("index.db");
const QString kFolderTemplate = QStringLiteral("index-XXXXXX");

Error failed(const QString &error)
{
    return Error(error);
}

// What a run tells the user when the text program is missing or broke its
// protocol: nothing was written, the old index stays.
Error noTextProgram()
{
    return Error(Languages::text(MessageTitles::Cons_UpdateIndexError) + u' '
                 + Languages::text(PickedFiles::Cons_IndexNoReader));
}

// What a run that threw tells the user: never the exception's own text,
// which names no file and is not in the user's language.
Error thrown(bool outOfMemory)
{
    return Error(Languages::text(MessageTitles::Cons_UpdateIndexError) + u' '
                 + (outOfMemory ? Languages::text(MessageTitles::Cons_NotEnoughMemory)
                                : Languages::text(IndexRebuild::Cons_Unexpected)));
}

// A statement's failure: what befell it in words first, SQLite's own after
// them (a full disk, a read-only file).
Error failed(const Error &error)
{
    return Error{WriteFailure::message(error), error.code};
}

// Pages read per batch of an extraction job: enough to keep its program
// busy, few enough that the pages of a small archive make one batch.
constexpr int kBatchPages = 32;
// Pages sent to the program before its oldest answer is taken: a whole
// batch of usual pages, so that the program and the job wake each other
// once a batch, not once a page; the bytes sent ahead stay bounded.
constexpr int kPagesAhead = kBatchPages;
constexpr qint64 kBytesAhead = 4 * 1024 * 1024;
// Extraction jobs at most (each with its own program), and batches read
// ahead per job: the page bytes held at once stay bounded.
constexpr int kMaxJobs = 4;
constexpr int kBatchesPerJob = 2;
// How often a wait for a batch looks at the cancel.
constexpr auto kCancelLook = std::chrono::milliseconds(50);

// Pages handed to an extraction job, with their bytes (none: deleted
// meanwhile); their texts go to the Extraction's queue as they come.
struct Batch
{
    QVector<Page> pages;
    QVector<std::optional<QByteArray>> images;
    QString error;
    int skipped = 0; // pages over the text program's bounds
    bool cancelled = false;
    bool done = false; // under the mutex of the Extraction
};

// A page's text, taken and not yet in the store.
struct Taken
{
    qint64 seq = 0;
    qint64 itemId = 0;
    QString text;
};

qint64 heldBytes(const QString &text) { return 2 * qint64(text.size()); }

// The jobs that take the text of the pages in parallel, each with its own
// program. A job takes the batches in the order handed and puts each text in
// a queue the caller empties into the store; the queue holds a bounded sum
// of bytes, the page bytes of the batches handed another.
class Extraction
{
public:
    explicit Extraction(const Options &options)
        : m_options(options), m_jobs(std::clamp(QThread::idealThreadCount(), 1, kMaxJobs))
    {
        for (auto &job : m_jobs) {
            job = std::make_unique<Worker>(nullptr);
            job->start([this](const Worker::Cancel &stop) { return serve(stop); }, [](int) {});
        }
    }
    // Once every batch was taken: each job's program ends at the end of
    // its input. False when one wrote a byte more: out of its protocol.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_finishing = true;
        }
        m_changed.notify_all();
        m_jobs.clear();
        std::lock_guard lock(m_mutex);
        return !m_outOfProtocol;
    }
    // The jobs stop at their next page; a batch under way is dropped.
    ~Extraction()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        for (auto &job : m_jobs)
            job->cancel();
        m_jobs.clear();
    }
    Extraction(const Extraction &) = delete;
    Extraction &operator=(const Extraction &) = delete;

    int batchesInFlight() const { return int(m_jobs.size()) * kBatchesPerJob; }
    // The page bytes of a batch: a batch stops short of them, unless it
    // would be empty.
    qint64 batchBytes() const { return std::max<qint64>(1, m_options.held.pages / batchesInFlight()); }

    // Whether `bytes` of pages more may be read now: within the bound, or
    // nothing else held.
    bool mayRead(qint64 bytes)
    {
        std::lock_guard lock(m_mutex);
        return m_heldPages == 0 || m_heldPages + bytes <= m_options.held.pages;
    }

    void hand(const std::shared_ptr<Batch> &batch)
    {
        qint64 bytes = 0;
        for (const std::optional<QByteArray> &image : std::as_const(batch->images))
            bytes += image ? image->size() : 0;
        {
            std::lock_guard lock(m_mutex);
            m_heldPages += bytes;
            m_waiting.push_back(batch);
            m_handed.push_back(batch);
        }
        m_changed.notify_all();
    }

    // The texts taken since the last call and the batches handed that ended
    // since (their texts all among them), once there are any or page bytes
    // were given back; false when the run was cancelled meanwhile.
    bool next(QVector<Taken> &texts, std::vector<std::shared_ptr<Batch>> &ended)
    {
        std::unique_lock lock(m_mutex);
        while (m_events == m_seen && !cancelled())
            m_changed.wait_for(lock, kCancelLook);
        m_seen = m_events;
        texts.clear();
        texts.reserve(int(m_texts.size()));
        for (Taken &taken : m_texts)
            texts.append(std::move(taken));
        m_texts.clear();
        m_heldTexts = 0;
        ended.clear();
        for (auto batch = m_handed.begin(); batch != m_handed.end();) {
            if (!(*batch)->done) {
                ++batch;
                continue;
            }
            ended.push_back(std::move(*batch));
            batch = m_handed.erase(batch);
        }
        lock.unlock();
        m_changed.notify_all();
        return !cancelled();
    }

private:
    bool cancelled() const { return m_options.cancel && m_options.cancel->load(); }

    // Under the mutex.
    void changed() { ++m_events; }

    // The page `i` of `batch` was sent and answered: its bytes go.
    void release(Batch &batch, int i)
    {
        if (!batch.images.at(i) || batch.images.at(i)->isEmpty())
            return;
        const qint64 bytes = batch.images.at(i)->size();
        batch.images[i] = QByteArray();
        {
            std::lock_guard lock(m_mutex);
            m_heldPages -= bytes;
            changed();
        }
        m_changed.notify_all();
    }

    // Queues the text of the page `i`; waits while the queue holds more than
    // its bound. False when the run is to stop.
    bool put(Batch &batch, int i, QString text, const Worker::Cancel &stop)
    {
        const Page &page = batch.pages.at(i);
        std::unique_lock lock(m_mutex);
        m_heldTexts += heldBytes(text);
        m_texts.push_back({page.seq, page.itemId, std::move(text)});
        changed();
        m_changed.notify_all();
        while (m_heldTexts > m_options.held.texts && !m_closed && !stop && !cancelled())
            m_changed.wait_for(lock, kCancelLook);
        return !m_closed && !stop && !cancelled();
    }

    int serve(const Worker::Cancel &stop)
    {
        std::optional<PdfTextProcess> program;
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
                if (m_closed && !m_finishing)
                    return 0;
                if (!m_closed) {
                    batch = std::move(m_waiting.front());
                    m_waiting.pop_front();
                }
            }
            if (!batch) {
                if (program && !program->finish()) {
                    std::lock_guard lock(m_mutex);
                    m_outOfProtocol = true;
                }
                return 0;
            }
            // Nothing a job meets ends the program: what it throws fails the
            // run, in words. Its text program is made here too, at its first
            // batch: its making takes memory.
            try {
                if (!program)
                    program.emplace(m_options.textProgram, m_options.cancel, m_options.textLimits);
                const int skipped = program->skipped();
                extract(*batch, *program, stop);
                batch->skipped += program->skipped() - skipped;
            } catch (const std::bad_alloc &) {
                batch->error = thrown(true).text;
            } catch (...) {
                batch->error = thrown(false).text;
            }
            for (int i = 0; i < batch->images.size(); ++i)
                release(*batch, i);
            {
                std::lock_guard lock(m_mutex);
                batch->done = true;
                changed();
            }
            m_changed.notify_all();
        }
    }

    // While the program reads a page, the next ones are sent. Every page
    // goes to the program, which reads a plain one itself: no byte of a
    // page is parsed in this process. A program that is missing or breaks
    // its protocol fails the run; a page over its bounds gets no text.
    void extract(Batch &batch, PdfTextProcess &program, const Worker::Cancel &stop)
    {
        QVector<int> asked;
        qint64 bytesAsked = 0;
        // False once the run cannot go on (cancelled, no working program).
        const auto takeOldest = [&] {
            const int i = asked.takeFirst();
            bytesAsked -= batch.images.at(i)->size();
            std::optional<QString> text = program.take();
            release(batch, i);
            if (text) {
                const bool queued = put(batch, i, std::move(*text), stop);
                // The time held back by a full queue is not the program's.
                program.waited();
                if (queued)
                    return true;
                batch.cancelled = true;
                return false;
            }
            if (cancelled())
                batch.cancelled = true;
            else
                batch.error = noTextProgram().text;
            return false;
        };
        const auto takeAll = [&] {
            while (!asked.isEmpty()) {
                if (!takeOldest())
                    return false;
            }
            return true;
        };
        for (int i = 0; i < batch.pages.size(); ++i) {
            if (stop || cancelled()) {
                batch.cancelled = true;
                // The answers outstanding are not waited for.
                program.drop();
                return;
            }
            if (m_options.value)
                m_options.value->fetch_add(1);
            if (!batch.images.at(i))
                continue;
            // The oldest answer is taken once enough pages wait; a program
            // making way for a new one takes the next page once every
            // answer was taken.
            bool asks = program.ask(*batch.images.at(i));
            if (!asks && !asked.isEmpty()) {
                if (!takeAll())
                    return program.drop();
                asks = program.ask(*batch.images.at(i));
            }
            if (!asks) {
                batch.error = noTextProgram().text;
                return;
            }
            asked.append(i);
            bytesAsked += batch.images.at(i)->size();
            while (asked.size() > kPagesAhead || (asked.size() > 1 && bytesAsked > kBytesAhead)) {
                if (!takeOldest())
                    return program.drop();
            }
        }
        if (!takeAll())
            program.drop();
    }

    const Options &m_options;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Batch>> m_waiting;
    std::vector<std::shared_ptr<Batch>> m_handed; // not ended, or not yet told
    std::deque<Taken> m_texts;
    qint64 m_heldTexts = 0;
    qint64 m_heldPages = 0;
    quint64 m_events = 0; // texts queued, batches ended, bytes given back
    quint64 m_seen = 0;   // m_events at the caller's last look
    bool m_closed = false;
    bool m_finishing = false;     // closed after every batch was taken
    bool m_outOfProtocol = false; // a program wrote after its last answer
    std::vector<std::unique_ptr<Worker>> m_jobs;
};

Result runChecked(const Options &options)
{
    if (options.workFolder.isEmpty() || !QFileInfo(options.workFolder).isDir())
        return failed(QStringLiteral("IOException in class ThreadDocIndex: ")
                      + QString::number(int(FileOps::DestinationMissing)));
    // Every statement on the archive stops at a cancel: listing the pages of
    // a large archive, or replacing its index, takes seconds, and a quit
    // waits for the run.
    Database db(options.archivePath);
    db.setCancel(options.cancel);
    if (!db.Connect())
        return failed(runError(db));
    // Marked before anything is read: a run cut short from here on is
    // started again at the next opening, which says that it had begun.
    StepRun steps(db);
    if (options.userAsked || IndexPending::pending(db) == IndexPending::Origin::Asked) {
        const ::Result<void> marked = IndexPending::mark(db, IndexPending::Origin::User)
                                          ? steps.commitStep()
                                          : ::Result<void>(runError(db));
        if (!marked)
            return failed(marked.error());
    }

    const QString storePath = QDir(options.workFolder).filePath(kStoreName);
    Database store(storePath);
    if (!createStore(store))
        return failed(runError(store));
    RowBatch items(store, QStringLiteral("Items"), {QStringLiteral("ItemID"), QStringLiteral("Signature")});
    RowBatch todo(store, QStringLiteral("Todo"),
                  {QStringLiteral("ItemID"), QStringLiteral("PageRow"), QStringLiteral("Bytes")});
    int pageCount = 0;
    const bool listed = eachRecord(db, [&](const RecordPages &r) {
        if (!items.add({r.itemId, r.signature}))
            return false;
        for (int i = 0; i < r.rows.size(); ++i) {
            if (!todo.add({r.itemId, r.rows.at(i), r.bytes.at(i)}))
                return false;
            ++pageCount;
        }
        return true;
    });
    // The store keeps the texts taken, a batch per step.
    StepRun kept(store);
    if (!listed || !items.flush() || !todo.flush())
        return failed(store.Error() ? runError(store) : runError(db));
    if (const ::Result<void> listedKept = kept.commitStep(); !listedKept)
        return failed(listedKept.error());

    Rebuilt result;
    if (pageCount == 0) {
        store.Close();
        QFile::remove(storePath);
        // Nothing to index: a rebuild the archive waited for is done.
        if (IndexPending::isMarked(db)) {
            const ::Result<void> cleared =
                IndexPending::clear(db) ? steps.commitStep() : ::Result<void>(runError(db));
            if (!cleared)
                return failed(cleared.error());
        }
        result.outcome = Rebuilt::NoPages;
        return result;
    }
    if (options.maximum)
        options.maximum->store(pageCount);
    if (options.value)
        options.value->store(0);

    // The pages are read here and handed out in batches to the extraction
    // jobs; their texts come back as they are taken and are written here.
    Extraction extraction(options);
    int inFlight = 0;
    std::vector<std::shared_ptr<Batch>> ended;
    // Texts waiting in a statement are held as those in the queue are.
    RowBatch texts(store, QStringLiteral("Pages"), {QStringLiteral("Seq"), QStringLiteral("ItemID"), QStringLiteral("OCR")},
                   std::min(options.held.texts, qint64(8) << 20));
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    qint64 seq = 0;
    QVector<Page> slice;
    int inSlice = 0;
    bool allRead = false;
    // The next batch, listed and not read yet.
    std::shared_ptr<Batch> coming;
    qint64 comingBytes = 0;
    QVector<Taken> taken;
    for (;;) {
        while (!allRead && inFlight < extraction.batchesInFlight()) {
            if (cancelled()) {
                result.outcome = Rebuilt::Cancelled;
                return result;
            }
            if (!coming) {
                coming = std::make_shared<Batch>();
                comingBytes = 0;
                while (coming->pages.size() < kBatchPages) {
                    if (inSlice == slice.size()) {
                        slice = nextPages(store, seq);
                        inSlice = 0;
                        if (slice.isEmpty())
                            break;
                    }
                    const Page &page = slice.at(inSlice);
                    if (!coming->pages.isEmpty() && comingBytes + page.bytes > extraction.batchBytes())
                        break;
                    ++inSlice;
                    seq = page.seq;
                    coming->pages.append(page);
                    comingBytes += page.bytes;
                }
                if (coming->pages.isEmpty()) {
                    coming.reset();
                    allRead = true;
                    break;
                }
            }
            // The pages wait until the bytes held make room for them.
            if (!extraction.mayRead(comingBytes))
                break;
            QVector<qint64> rows;
            rows.reserve(coming->pages.size());
            for (const Page &page : std::as_const(coming->pages))
                rows.append(page.row);
            ::Result<QVector<std::optional<QByteArray>>> images = pageImages(db, rows);
            if (!images)
                return failed(images.error());
            coming->images = std::move(images).value();
            extraction.hand(coming);
            coming.reset();
            ++inFlight;
        }
        if (inFlight == 0)
            break;
        if (!extraction.next(taken, ended)) {
            result.outcome = Rebuilt::Cancelled;
            return result;
        }
        for (Taken &page : taken) {
            if (!texts.add({page.seq, page.itemId, std::move(page.text)}))
                return failed(runError(store));
            if (++result.pages % kStoreBatch != 0)
                continue;
            if (!texts.flush())
                return failed(runError(store));
            if (const ::Result<void> batch = kept.commitStep(); !batch)
                return failed(batch.error());
        }
        taken.clear();
        for (const std::shared_ptr<Batch> &batch : ended) {
            if (batch->cancelled) {
                result.outcome = Rebuilt::Cancelled;
                return result;
            }
            if (!batch->error.isEmpty())
                return failed(batch->error);
            result.skippedPages += batch->skipped;
            --inFlight;
        }
    }
    // A program that wrote after its last answer lied somewhere: none of
    // the texts taken goes in, and the old index stays.
    if (!extraction.finish())
        return failed(noTextProgram().text);
    if (!texts.flush() || store.Error())
        return failed(runError(store));
    if (const ::Result<void> allKept = kept.commitStep(); !allKept)
        return failed(allKept.error());
    store.Close();
    const ::Result<Replaced> replaced = replaceIndex(db, storePath, options.cancel);
    if (!replaced)
        return failed(replaced.error());
    result.records = replaced->records;
    result.keptRecords = replaced->keptRecords;
    result.outcome = Rebuilt::Done;
    return result;
}

} // namespace

Result run(const Options &options)
{
    try {
        Result result = runChecked(options);
        // A statement the cancel stopped fails; what it was in was rolled back.
        if (!result.ok() && options.cancel && options.cancel->load()) {
            Rebuilt stopped;
            stopped.outcome = Rebuilt::Cancelled;
            return stopped;
        }
        return result;
    } catch (const std::bad_alloc &) {
        return thrown(true);
    } catch (...) {
        return thrown(false);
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

IndexWorker::IndexWorker(Ended ended) : m_ended(std::move(ended)), m_worker(std::make_unique<Worker>(nullptr))
{
}

IndexWorker::~IndexWorker() { stop(); }

void IndexWorker::cancel()
{
    // The statement under way stops at once, as a cancelled Worker's does.
    if (!m_cancel->exchange(true))
        Database::interrupt(m_cancel.get());
}

bool IndexWorker::running() const { return m_worker->busy(); }

void IndexWorker::stop()
{
    cancel();
    m_worker->stop();
}

bool IndexWorker::startRun(const QString &archivePath, const QString &parentFolder,
                           std::atomic<int> *maximum, std::atomic<int> *value, bool userAsked)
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
    options.textProgram = PdfTextProcess::program();
    options.userAsked = userAsked;
    options.maximum = maximum;
    options.value = value;
    m_workFolder = options.workFolder;
    m_worker->start(
        [options, folder, cancel = m_cancel](const Worker::Cancel &) mutable {
            options.cancel = cancel.get();
            const IndexRebuild::Result result = IndexRebuild::run(options);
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
