/*
 * Writes the pages of chosen records into a folder as files, giving each page a name not yet taken
 * there. copyAside connects the reader and hooks the progress count and the cancel flag into
 * copyRecords through its beforeRecord callback. copyRecords reads each record through PageStore
 * and notes records that cannot be read by their index. It writes their pages and ends at the
 * first failed write. chooseName draws names from one counter that goes on across the whole run.
 */
#include "output/printcopies.h"

#include <QDir>
#include <QFileInfo>

#include "archive/database.h"
#include "archive/writerun.h"
#include "platform/fileops.h"
#include "intake/docnames.h"
#include "output/pagestore.h"

namespace PrintCopies {

namespace {

// Once the counter passes this, chooseName stops searching and returns its last candidate even if
// that name is taken.
constexpr qint64 LastCountedTry = 1000;

QString fileStem() { return QStringLiteral("File_"); }

} // namespace

// Pads to six digits: 7 gives "000007", while larger numbers are printed in full.
QString counterText(qint64 n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

bool taken(const QString &folder, const QString &name)
{
    const QFileInfo info(QDir(folder).filePath(name));
    // isSymLink also catches a dangling link, which exists() reports as absent, so a name held by
    // a link is never reused.
    return info.exists() || info.isSymLink();
}

QString chooseName(Naming naming, const QString &storedName, const QString &typeName, qint64 *counter,
                   const std::function<bool(const QString &name)> &isTaken)
{
    const QString extension = DocNames::extension(typeName);
    const QString stored = naming == Naming::StoredFirst ? FileOps::safeBaseName(storedName) : QString();
    QString candidate;
    // The counter goes up for every page, even when its stored name is used as it is. For example,
    // with StoredFirst, "scan.pdf" already taken and the counter at 4: the counter goes to 5 and
    // the candidate is "scan_000005" plus the type's extension. If that is taken too, 6 is tried.
    // An empty stored name gives "File_000005" plus the extension.
    do {
        ++*counter;
        if (stored.isEmpty())
            candidate = fileStem() + counterText(*counter) + extension;
        else if (isTaken(stored))
            candidate = stored.section(QLatin1Char('.'), 0, 0) + QLatin1Char('_') + counterText(*counter) + extension;
        else
            candidate = stored;
    } while (isTaken(candidate) && *counter <= LastCountedTry);
    return candidate;
}

Result<Copies> copyRecords(Database &db, const QStringList &idCells, const Run &run)
{
    Copies outcome;
    qint64 counter = 0;
    const auto isTaken = [&run](const QString &name) { return taken(run.folder, name); };
    for (qint64 i = 0; i < idCells.size(); ++i) {
        // When beforeRecord returns false, the run stops before record i and returns a success
        // that holds the paths written so far, with cancelled set.
        if (run.beforeRecord && !run.beforeRecord(i)) {
            outcome.cancelled = true;
            return outcome;
        }
        const auto pages = PageStore::recordPages(db, idCells[i]);
        if (!pages) {
            // readError keeps only the first unreadable record's text; later failures just add
            // their index.
            if (outcome.unreadable.isEmpty())
                outcome.readError = pages.error().text;
            outcome.unreadable.append(i);
            continue;
        }
        for (const PageStore::Page &page : pages.value()) {
            const QString name = chooseName(run.naming, page.fileName, page.typ, &counter, isTaken);
            QString path;
            // A page whose name joinInside refuses is skipped without a trace; its record is not
            // counted as unreadable.
            if (!FileOps::joinInside(run.folder, name, &path))
                continue;
            const int code = FileOps::writeFile(path, page.image);
            // A failed write ends the run as an Error holding the path and code; files already
            // written stay in the folder.
            if (code != FileOps::NoError)
                return Error{path, code};
            outcome.paths.append(path);
            if (run.copied)
                run.copied(path);
        }
    }
    return outcome;
}

Result<Copies> copyAside(Database &reader, const QStringList &idCells, Run run, std::atomic<int> &done,
                         const std::atomic<bool> &cancel)
{
    // A reader that cannot connect marks every record unreadable with the connection's error,
    // instead of returning an Error.
    if (!reader.Connect()) {
        Copies none;
        for (qint64 i = 0; i < idCells.size(); ++i)
            none.unreadable.append(i);
        none.readError = runError(reader).text;
        return none;
    }
    // done takes the index of the record about to be read, so it counts the records finished
    // before it: at i = 0 it is 0. done and cancel are captured by reference and must outlive
    // copyRecords.
    run.beforeRecord = [&](qint64 i) {
        done = int(i);
        return !cancel.load();
    };
    return copyRecords(reader, idCells, run);
}

} // namespace PrintCopies
