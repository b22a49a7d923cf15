#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QTemporaryDir;

// The rebuild of the text index (DocIndex) from the PDF pages stored in an
// archive, on a connection of its own.
//
// The pages are read one at a time, each written to a page file of the
// run's own folder ("index_" + n + ".pdf"), its text extracted and kept in a
// text store in that folder; the page file goes at once. Only at the end does
// the run write to the archive, in one short transaction: for every record
// whose PDF pages it read, that record's DocIndex rows are replaced by one row
// per PDF page, and the archive's mark of a pending rebuild (indexpending.h)
// is removed. A record saved, changed or deleted while the run went on keeps
// the rows it has then, and rows of other records are not touched. A cancel or
// an error writes nothing, so the old index stays whole and the mark stays:
// the next opening of the archive starts the rebuild again.
namespace IndexRebuild {

struct Options
{
    QString archivePath;
    // The run's own folder; it holds nothing else.
    QString workFolder;
    // The folded text of a PDF file.
    std::function<QString(const QString &pdfPath)> extract;
    // Checked before every page.
    const std::atomic<bool> *cancel = nullptr;
    // The number of PDF pages, and of pages begun; set once there are pages.
    std::atomic<int> *maximum = nullptr;
    std::atomic<int> *value = nullptr;
};

struct Result
{
    enum Outcome {
        NoPages,   // no PDF page in the archive: only the pending mark was removed
        Done,      // the index was replaced
        Cancelled, // stopped on request: nothing was written
        Failed,    // error holds why; nothing was written
    };
    Outcome outcome = Failed;
    QString error;
    int pages = 0;        // pages whose text was taken
    int records = 0;      // records whose rows were replaced
    int keptRecords = 0;  // records changed meanwhile, left as they were
};

// Runs a whole rebuild; safe on any thread, never throws.
Result run(const Options &options);

} // namespace IndexRebuild

// The one worker thread of the main window. A run starts only while no run
// is under way and the end of the previous one was taken; its end is
// announced by QThread::finished, after which takeResult() hands the
// result over and removes the run's folder.
class IndexThread : public QThread
{
    Q_OBJECT

public:
    explicit IndexThread(QObject *parent = nullptr);
    // Cancels a run still going on and waits for it.
    ~IndexThread() override;

    // Starts a run over the archive file; the run's folder is made inside
    // `parentFolder` (the system's temporary folder when that cannot be
    // used). False, and nothing started, while a run is on or its end was
    // not taken.
    bool startRun(const QString &archivePath, const QString &parentFolder,
                  std::function<QString(const QString &)> extract, std::atomic<int> *maximum,
                  std::atomic<int> *value);
    void cancel() { m_cancel = true; }
    bool endPending() const { return m_endPending; }
    // The folder of the run under way or ended last (empty before any).
    QString workFolder() const;
    // The result of the ended run; removes its folder.
    IndexRebuild::Result takeResult();

protected:
    void run() override;

private:
    IndexRebuild::Options m_options;
    std::atomic<bool> m_cancel{false};
    IndexRebuild::Result m_result;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_endPending = false;
};
