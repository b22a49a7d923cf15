#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "intake/pdftextprocess.h"
#include "kit/languages.h"
#include "platform/result.h"

class QTemporaryDir;
class Worker;

// The rebuild of the text index (DocIndex) from the PDF pages stored in an
// archive, on a connection of its own, in memory that does not grow with
// the archive.
//
// What the run knows of the archive lives in a text store in the run's own
// folder ("index.db"), not in memory: each record with PDF pages, with its
// save date and the rows and sizes of its pages, and the pages to read. The
// pages are then read in batches of a few dozen, or fewer as their sizes add
// up (HeldBytes), handed to extraction jobs
// (one per processor, at most four), each of which sends a page's bytes to
// a kartovex-pdftext of its own through a pipe (see pdftextprocess.h) and
// takes its text from the answer; no page is written to a file, and none is
// parsed in this process. A page over the program's bounds is indexed
// without text; a program that is missing or breaks its protocol fails the
// run in words, as an error does. A few batches per job are read ahead, no more,
// and no more page bytes than a bound; the texts taken wait for the store
// within a bound of their own (a job waits while more are held), and go into
// it many rows per statement (fewer for long texts) and a few thousand per
// commit. Only at the end does the run write to
// the archive, in one transaction: for every record whose PDF pages it read,
// that record's DocIndex rows are replaced by one row per PDF page, and the
// archive's mark of a pending rebuild (indexpending.h) is removed. A record
// saved, changed or deleted while the run went on keeps the rows it has
// then, and rows of other records are not touched. A cancel or an error
// writes nothing, so the old index stays whole and the mark stays: the next
// opening of the archive starts the rebuild again.
namespace IndexRebuild {

// The bytes a run holds at once, whatever the sizes of the pages and their
// texts: a page or a text over a bound alone is still read or taken, by
// itself. Tests lower them.
struct HeldBytes
{
    // Page bytes read from the archive and not yet answered, over every batch.
    qint64 pages = qint64(48) << 20;
    // Texts taken and not yet written to the run's store, waiting for it
    // and in a statement each (two bytes a character).
    qint64 texts = qint64(16) << 20;
};

struct Options
{
    QString archivePath;
    // The run's own folder; it holds nothing else.
    QString workFolder;
    // The program that takes the text in a process of its own, and its
    // bounds: a page over them is indexed without text. "" (missing): the
    // run fails.
    QString textProgram;
    PdfTextProcess::Limits textLimits{};
    HeldBytes held{};
    // A rebuild the user asked for: the archive is marked as waiting for it
    // before any page is read (IndexPending::Origin::User).
    bool userAsked = false;
    // Checked before every page.
    const std::atomic<bool> *cancel = nullptr;
    // The number of PDF pages, and of pages begun; set once there are pages.
    std::atomic<int> *maximum = nullptr;
    std::atomic<int> *value = nullptr;
};

// What a run did; a failed one gives why instead (nothing was written).
struct Rebuilt
{
    enum Outcome {
        NoPages,   // no PDF page in the archive: only the pending mark was removed
        Done,      // the index was replaced
        Cancelled, // stopped on request: nothing was written
    };
    Outcome outcome = Done;
    int pages = 0;        // pages whose text was taken
    int records = 0;      // records whose rows were replaced
    int keptRecords = 0;  // records changed meanwhile, left as they were
    int skippedPages = 0; // pages indexed without their text, or some of it: over the text
                          // program's bounds, damaged, locked
};
using Result = ::Result<Rebuilt>;

// Runs a whole rebuild; safe on any thread, never throws.
Result run(const Options &options);

// Removes what runs killed before their end left in the caches folder: the
// folders "index-" + six letters or digits, with the store, its journal and
// the page files ("index_" + n + ".pdf") that runs of earlier versions wrote
// in them. Nothing else is touched; a folder holding anything
// else keeps it, and stays.
//   index-Ab12Cd/index.db, index.db-journal, index_7.pdf -> removed
//   index-Ab12Cd/notes.txt, index-abc/, index_7.pdf, Print/ -> kept
void removeLeftovers(const QString &cachesFolder);

// The end message of a run that indexed pages without their text, or
// without all of it: "$$" their number.
inline constexpr Languages::Text Cons_SkippedPages{u"Main.Cons_DBIndexSkipped",
    u"L'indexation a été effectuée, mais $$ page(s) PDF n'ont pas pu être lues en entier (endommagées, protégées "
    u"par un mot de passe, ou demandant trop de mémoire ou de temps) : elles sont indexées sans leur texte, ou sans "
    u"tout leur texte. Leurs enregistrements se retrouvent toujours par leurs autres champs."};
// The end of a run an unexpected failure stopped (an exception of the PDF
// library's, not one of memory).
inline constexpr Languages::Text Cons_Unexpected{u"Main.Cons_DBIndexUnexpected",
    u"une erreur inattendue a interrompu la lecture des documents : l'index reste tel qu'il était."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_SkippedPages, Cons_Unexpected};

} // namespace IndexRebuild

// The text-index rebuild of the main window, off its thread (a Worker's).
// A run starts only while none is under way; its result goes to `ended` on
// the thread that made the IndexWorker, also after a cancel or a failure,
// and only while the IndexWorker lives. The run removes its folder itself
// at its end and gives the memory it freed back to the system, so the end
// step on the window's thread has nothing long to do.
class IndexWorker
{
public:
    using Ended = std::function<void(const IndexRebuild::Result &)>;

    explicit IndexWorker(Ended ended);
    // Stops a run still going on and waits for it.
    ~IndexWorker();
    IndexWorker(const IndexWorker &) = delete;
    IndexWorker &operator=(const IndexWorker &) = delete;

    // Starts a run over the archive file; the run's folder is made inside
    // `parentFolder` (the system's temporary folder when that cannot be
    // used), the text taken by PdfTextProcess::program().
    // False, and nothing started, while a run is on.
    bool startRun(const QString &archivePath, const QString &parentFolder, std::atomic<int> *maximum,
                  std::atomic<int> *value, bool userAsked = false);
    // The run stops before its next page and ends as cancelled.
    void cancel();
    // From startRun() until `ended` ran.
    bool running() const;
    // Stops the run and waits for it; `ended` does not run. For the end of
    // what it reports to.
    void stop();
    // The folder of the run under way or ended last (empty before any).
    QString workFolder() const { return m_workFolder; }

private:
    Ended m_ended;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    QString m_workFolder;
    std::unique_ptr<Worker> m_worker;
};
