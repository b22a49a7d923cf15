#pragma once

#include <QLocale>
#include <QStringList>

#include <atomic>

#include "archive/writerun.h"

class Database;

// Passes over every record of an archive that bring stored values up to the
// current rules: warranty end dates, SQL date texts, search texts, trash
// flags and page types. Each works on the connection it is given, so an
// archive file being checked is rebuilt through its own connection.
namespace Maintenance {

// The four dates and the search text of every Item row:
//   SaveDate, ItemDate: ten characters that read as a date are written back
//     as "yyyy-MM-dd"; anything else stays as stored ("2019-01-15 10:20:30").
//   ItemDate2, WRDate: the same, but any other length becomes NULL.
//   Search: rebuilt from the row as it now stands (ItemSearch::build).
// A ten-character value that reads as no date keeps its text and gives an
// empty search field. Columns an early file lacks are left out. Stops at
// the first failing statement (false); commits nothing.
bool rewriteDatesAndSearch(Database &db, const QLocale &locale = QLocale());

// "Update Index error:", the title under which the window shows the errors
// of the pass and of the search rebuild.
QString errorTitle();

struct PassResult
{
    bool connected = false; // false: `db` did not connect and nothing was done
    bool readOnly = false;  // the file can only be read: nothing was tried, nothing is told
    bool cancelled = false; // stopped on request between two slices
    QStringList errors;     // each failed step's error, in words first (WriteFailure::message, or
                            // Cons_PassStopped once a slice was committed), in order
    bool damaged = false;   // a slice met damage (ArchiveCheck::isDamage): the pass stopped there
    QString found;          // then what PRAGMA quick_check found, when MaintenanceRun ran it
    Error failure;          // the first failed slice's error as SQLite gave it
    qint64 saved = 0;       // records with a row the pass rewrote, in committed slices
    QList<qint64> records;  // those records

    explicit operator bool() const { return connected; }
};

// How a pass on a worker's connection shares the archive with the window.
struct PassControl
{
    const std::atomic<bool> *cancel = nullptr; // checked between two slices
    std::atomic<qint64> *done = nullptr;       // rows gone through so far
    std::atomic<qint64> *total = nullptr;      // rows the four steps go through, counted first
    // Before each slice, wait while another connection waits for a lock;
    // before each commit, while a worker's reader runs a statement (the
    // commit would keep the window's reads out until that read ended).
    bool giveWay = false;
};

// The maintenance pass, four steps in this order:
//   warranty: WRDate of every record with a warranty becomes its document
//     date plus WarrantyTime months, the day clamped (2019-11-15 + 3 ->
//     2020-02-15); a record without a ten-character document date keeps it;
//   dates and search: as rewriteDatesAndSearch;
//   trash flags: ToDel without a value (NULL or empty) becomes 0;
//   page types: pages whose Typ is the empty text get the type their first
//     25 bytes name (BVModule::SubFileType); a NULL Typ is left alone.
// Each step runs in slices of a few hundred rows, every slice read first
// without a lock; one with a row to rewrite is read again and rewritten in
// one short write transaction, committed at once (a pass over an archive
// that needs nothing opens no write transaction). A failing slice is rolled
// back to its start and ends its step, its error kept for the window (the
// slices before it stay: each row is brought up to the rules on its own),
// and the pass goes on with the next step; damage ends the pass. Once a committed slice rewrote a row, the error's
// words say how many records are saved (Cons_PassStopped), never that
// nothing is; before that, that nothing is.
PassResult runPass(Database &db, const QLocale &locale = QLocale(), const PassControl *control = nullptr);

inline constexpr Languages::Text Cons_PassStopped{u"Main.Cons_PassStopped",
    u"La mise à jour de la base de données s'est arrêtée sur une erreur. Fiches mises à jour et enregistrées "
    u"avant elle : $$. Les autres sont restées telles quelles."};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_PassStopped};
// The words of a failure after `saved` records were committed:
// Cons_PassStopped with their number, then after a blank line SQLite's words
// as WriteFailure::detail gives them (a text of our own as it is).
QString stoppedText(const Error &failure, qint64 saved);

// The rebuild of every search text after a schema upgrade: the dates and
// search texts as rewriteDatesAndSearch, inside the caller's transaction.
// A failure is undone to its start; the caller decides what to commit.
Result<void> rebuildSearch(Database &db, const QLocale &locale = QLocale());

} // namespace Maintenance
