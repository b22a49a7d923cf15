// Synchronisation of two large archives (100,000 records, 200,000 pages
// with their extracted text) that differ in 10,000 records: 4,000 records
// changed, 3,000 added (with up to two pages and two text rows each) and 3,000
// removed (with theirs) on the source side. The destination is restored
// from its first copy before every run, outside the timing. Reported as
// rows per second (the run's progress steps: every record and page it
// compared or visited in a delete pass) and differing records per second. Beside it,
// the same result reached by plain SQL set operations through the sqlite3
// C API (ATTACH, EXCEPT, INSERT OR REPLACE, NOT IN), as a floor.
//
//   build/bench/bench_sync [--benchmark_filter=Ours]

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include <atomic>

#include "benchdata.h"
#include "sync/syncrun.h"

namespace {

// The record count handed to BenchData::runOnArchive in main.
constexpr int kRecords = 100000;
// A fixed figure used only as the numerator of differing_records_per_s; it is not counted from the
// archives.
constexpr int kDiffering = 10000;

// Set by BenchData::runOnArchive; left empty, every case skips with an error.
QString g_file;

QString work(const QString &name) { return QDir(BenchData::folder()).filePath(QStringLiteral("sync-") + name); }

// Runs one statement and prints it with SQLite's message on failure; true only on SQLITE_OK.
bool exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "bench_sync: %s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    return ok;
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The source: the shared archive with 10,000 records changed, added or removed.
bool makeSource(const QString &path)
{
    if (!copyFile(g_file, path))
        return false;
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed on that path too.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // Each step runs only if the one before it succeeded, so a failure stops the chain inside the
    // open transaction, and the close below then drops the uncommitted changes. Item rows with
    // ID%100 from 1 to 4 are changed, which is 4 in every 100. Rows with 5 to 7 are removed, and
    // their Scan and DocIndex rows go first. Copies of IDs 10001..13000 are added at ID+100000,
    // above every existing ID. They bring pages 1 and 2 and the lowest and highest DocIndex rowid
    // of each record. The DBLastChange value is raised by 60.
    const bool ok = exec(db, "PRAGMA synchronous=OFF") && exec(db, "BEGIN")
                    && exec(db, "UPDATE Item SET Info=Info||' rev' WHERE ID%100 BETWEEN 1 AND 4")
                    && exec(db, "DELETE FROM Scan WHERE ItemID%100 BETWEEN 5 AND 7")
                    && exec(db, "DELETE FROM DocIndex WHERE ItemID%100 BETWEEN 5 AND 7")
                    && exec(db, "DELETE FROM Item WHERE ID%100 BETWEEN 5 AND 7")
                    && exec(db, "INSERT INTO Item SELECT ID+100000,Typ,SaveDate,Name,Info,Category,Tags,ItemDate,"
                                "ItemDate2,Amount,Currency,Warranty,WarrantyTime,WRDate,ContractTyp,ContractDate,ToDel,"
                                "Detail,Search FROM Item WHERE ID BETWEEN 10001 AND 13000")
                    && exec(db, "INSERT INTO Scan (ItemID,Page,Preview,Image,Typ,FileName) SELECT ItemID+100000,Page,"
                                "Preview,Image,Typ,FileName FROM Scan WHERE ItemID BETWEEN 10001 AND 13000 AND Page<=2")
                    && exec(db, "INSERT INTO DocIndex (ItemID,OCR) SELECT ItemID+100000,OCR FROM DocIndex WHERE "
                                "ItemID BETWEEN 10001 AND 13000 AND rowid IN (SELECT min(rowid) FROM DocIndex "
                                "GROUP BY ItemID UNION SELECT max(rowid) FROM DocIndex GROUP BY ItemID)")
                    && exec(db, "UPDATE Config SET Value=CAST(Value AS INTEGER)+60 WHERE Name='DBLastChange'")
                    && exec(db, "COMMIT");
    // Closing without COMMIT after a failed step drops the open transaction.
    sqlite3_close(db);
    return ok;
}

// The same end state by set operations, run on the destination.
bool sqlReference(const QString &source, const QString &destination)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(destination).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // %Q writes the path as a quoted SQL literal, doubling any quote inside it.
    char *attach = sqlite3_mprintf("ATTACH %Q AS s", QFile::encodeName(source).constData());
    bool ok = exec(db, attach);
    sqlite3_free(attach);
    // Item rows are copied when some column differs, then destination rows whose ID the source
    // lacks are deleted. Scan is compared by rowid without its Image column, and the matching
    // source rows are written whole. DocIndex is compared by rowid, ItemID and OCR.
    ok = ok && exec(db, "BEGIN")
         && exec(db, "INSERT OR REPLACE INTO main.Item SELECT * FROM s.Item EXCEPT SELECT * FROM main.Item")
         && exec(db, "DELETE FROM main.Item WHERE ID NOT IN (SELECT ID FROM s.Item)")
         && exec(db, "INSERT OR REPLACE INTO main.Scan (rowid,ItemID,Page,Preview,Image,Typ,FileName) "
                     "SELECT s.Scan.rowid,s.Scan.ItemID,s.Scan.Page,s.Scan.Preview,s.Scan.Image,s.Scan.Typ,"
                     "s.Scan.FileName FROM s.Scan WHERE s.Scan.rowid IN (SELECT r FROM (SELECT rowid AS r,ItemID,Page,"
                     "Preview,Typ,FileName FROM s.Scan EXCEPT SELECT rowid,ItemID,Page,Preview,Typ,FileName "
                     "FROM main.Scan))")
         && exec(db, "DELETE FROM main.Scan WHERE rowid NOT IN (SELECT rowid FROM s.Scan)")
         && exec(db, "INSERT OR REPLACE INTO main.DocIndex (rowid,ItemID,OCR) SELECT rowid,ItemID,OCR FROM s.DocIndex "
                     "EXCEPT SELECT rowid,ItemID,OCR FROM main.DocIndex")
         && exec(db, "DELETE FROM main.DocIndex WHERE rowid NOT IN (SELECT rowid FROM s.DocIndex)")
         && exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void runCase(benchmark::State &state, bool ours)
{
    if (g_file.isEmpty()) {
        state.SkipWithError("no benchmark archive");
        return;
    }
    const QString source = work(QStringLiteral("source.kartovexdb"));
    const QString destination = work(QStringLiteral("destination.kartovexdb"));
    // The source is made once and reused by both cases and every run. A failed make removes the
    // partial file, so the next start tries again.
    if (!QFileInfo::exists(source) && !makeSource(source)) {
        QFile::remove(source);
        state.SkipWithError("the source archive could not be made");
        return;
    }
    qint64 rows = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Restoring the destination stays outside the benchmark's timing, but QElapsedTimer below
        // keeps its own sum, used for the counters.
        state.PauseTiming();
        if (!copyFile(g_file, destination)) {
            state.SkipWithError("the destination could not be copied");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (ours) {
            // SyncRun counts its progress steps here; rows keeps only the last run's count.
            std::atomic<qint64> steps{0};
            SyncRun::Options options;
            options.steps = &steps;
            const Result<SyncRun::Counts> r = SyncRun::run(source, destination, options);
            if (!r) {
                state.SkipWithError(qPrintable(r.error().text));
                return;
            }
            rows = steps.load();
        } else if (!sqlReference(source, destination)) {
            state.SkipWithError("the SQL reference failed");
            return;
        }
        // Only the sync itself, or the SQL reference, adds to seconds.
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    // The source is left in place for the other case and the next start.
    QFile::remove(destination);
    // Rates are count × iterations / summed seconds. For example, 3 runs in 6 s in all give 10,000
    // × 3 / 6 = 5,000 differing records per second.
    const double n = double(state.iterations());
    if (ours)
        state.counters["rows_visited"] = double(rows);
    if (ours)
        state.counters["rows_per_s"] = double(rows) * n / seconds;
    state.counters["differing_records_per_s"] = double(kDiffering) * n / seconds;
}

} // namespace

static void BM_Sync_Ours(benchmark::State &state) { runCase(state, true); }
// Three iterations each, since every run first copies the whole archive.
BENCHMARK(BM_Sync_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Sync_SqlSetOperations(benchmark::State &state) { runCase(state, false); }
BENCHMARK(BM_Sync_SqlSetOperations)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return BenchData::runOnArchive(argc, argv, kRecords, g_file); }
