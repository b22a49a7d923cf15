// A command on every record of a large archive (100,000 records by
// default) selected in the list, as the program runs it on its writer:
//
//   - the tag window's read of what the selected records carry, and the
//     states of its rows (off the window's thread);
//   - Apply in the tag window: one tag unticked (a tag some records carry,
//     removed from them) and one new tag ticked (added to every record);
//   - a category given to every record.
//
// Each write is one run of the session (BEGIN IMMEDIATE, the slices, the
// last-change stamp, one COMMIT) on a copy of the archive. Beside it, the
// bare side: the same rows rewritten by one plain UPDATE straight through
// the sqlite3 C API in one transaction (string work in SQL, no slices),
// the least SQLite itself takes to rewrite them. Target: a write under 3 s
// on two cores:
//   taskset -c 0,1 build/bench/bench_tags
//   KARTOVEX_BENCH_RECORDS=300000 taskset -c 0,1 build/bench/bench_tags

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "archive/archivesession.h"
#include "archive/database.h"
#include "benchdata.h"
#include "common/sessionwrites.h"
#include "editor/recordstore.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"

namespace {

int g_records = 100000;
QString g_file;

QVector<qint64> allIds()
{
    QVector<qint64> ids;
    ids.reserve(g_records);
    for (int i = 1; i <= g_records; ++i)
        ids.append(i);
    return ids;
}

double ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The records whose Tags match `condition`, counted plainly.
qint64 countWhere(const char *condition)
{
    sqlite3 *db = BenchData::openBare(g_file, false);
    const QString sql = QStringLiteral("SELECT count(*) FROM Item WHERE %1").arg(QLatin1String(condition));
    QVector<qint64> first;
    BenchData::bareStatement(db, sql, {}, &first);
    const qint64 n = first.value(0);
    sqlite3_close(db);
    return n;
}

// One statement in one transaction straight through the C API; its time in ms.
double bareWrite(const char *sql)
{
    sqlite3 *db = BenchData::openBare(g_file, false, true);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    const double took = ms(timer);
    sqlite3_close(db);
    return ok ? took : -1;
}

// A tag change over every record, as Apply runs it; its time in ms, -1 on a failure.
double changeAll(ArchiveSession &session, const TagRuns::Change &change, qint64 *written)
{
    const QVector<qint64> ids = allIds();
    QElapsedTimer timer;
    timer.start();
    const Result<QList<qint64>> run =
        SessionWrites::writeFound(session, ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
                           [&](Database &db) { return TagRuns::changeTags(db, ids, change); });
    const double took = ms(timer);
    if (!run)
        return -1;
    *written = run.value().size();
    return took;
}

} // namespace

static void BM_TagWindowRead(benchmark::State &state)
{
    Database db(g_file);
    db.setReadOnly(true);
    const QVector<qint64> ids = allIds();
    const QStringList keys = BenchData::tagNames();
    qint64 mixed = 0;
    for (auto _ : state) {
        const Result<TagRuns::CarriedCount> carried = TagRuns::carriedCount(db, ids);
        if (!carried) {
            state.SkipWithError("the read failed");
            return;
        }
        const QVector<TagRuns::Check> states = TagRuns::checkStates(keys, carried.value());
        mixed = std::count(states.cbegin(), states.cend(), TagRuns::Check::Mixed);
    }
    state.counters["mixed_rows"] = double(mixed);
    state.counters["records"] = g_records;
}
BENCHMARK(BM_TagWindowRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// untick:1 removes a tag some records carry; untick:0 adds a new tag to
// every record. The reverse change puts the archive back, untimed.
static void BM_TagApplyAll(benchmark::State &state)
{
    const bool untick = state.range(0) == 1;
    const QString carried = QStringLiteral("archive");
    const QString fresh = QStringLiteral("banc d'essai");
    const TagRuns::Change asked = untick ? TagRuns::Change{{}, {carried}} : TagRuns::Change{{fresh}, {}};
    const TagRuns::Change back = untick ? TagRuns::Change{{carried}, {}} : TagRuns::Change{{}, {fresh}};
    const char *carriers = "'</tags>'||Tags||'</tags>' LIKE '%</tags>archive</tags>%'";
    const qint64 carrying = countWhere(carriers);
    ArchiveSession session;
    session.setFile(g_file);
    std::vector<double> ours;
    std::vector<double> bare;
    qint64 written = 0;
    for (auto _ : state) {
        // Put back, the carriers of `carried` are the same records every time.
        const QVector<qint64> holders = [&] {
            QVector<qint64> ids;
            sqlite3 *db = BenchData::openBare(g_file, false);
            BenchData::bareStatement(db, QStringLiteral("SELECT ID FROM Item WHERE %1").arg(QLatin1String(carriers)),
                                     {}, &ids);
            sqlite3_close(db);
            return ids;
        }();
        const double took = changeAll(session, asked, &written);
        if (took < 0) {
            state.SkipWithError("the change failed");
            return;
        }
        state.SetIterationTime(took / 1000.0);
        ours.push_back(took);
        // The reverse: the tag back on the records that held it, or gone again.
        const Result<QList<qint64>> undone =
            SessionWrites::writeFound(session, ArchiveSession::Records | ArchiveSession::Tags, QDateTime::currentDateTime(),
                               [&](Database &db) { return TagRuns::changeTags(db, untick ? holders : allIds(), back); });
        if (!undone) {
            state.SkipWithError("the reverse change failed");
            return;
        }
        // The same rows rewritten by one plain statement, and back.
        const double plain = untick
            ? bareWrite("UPDATE Item SET Tags=Tags||'</tags>x', Search=Search||'x' "
                        "WHERE '</tags>'||Tags||'</tags>' LIKE '%</tags>archive</tags>%'")
            : bareWrite("UPDATE Item SET Tags=Tags||'</tags>x', Search=Search||'x'");
        bare.push_back(plain);
        bareWrite("UPDATE Item SET Tags=substr(Tags,1,length(Tags)-8), Search=substr(Search,1,length(Search)-1) "
                  "WHERE Tags LIKE '%</tags>x'");
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    state.counters["written"] = double(written);
    state.counters["carrying"] = double(carrying);
    state.counters["ours_ms"] = ours[ours.size() / 2];
    state.counters["bare_ms"] = bare[bare.size() / 2];
    state.counters["ratio"] = bare[bare.size() / 2] > 0 ? ours[ours.size() / 2] / bare[bare.size() / 2] : 0;
    state.counters["us_per_written"] = written > 0 ? ours[ours.size() / 2] * 1000.0 / double(written) : 0;
}
BENCHMARK(BM_TagApplyAll)->ArgName("untick")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A category given to every record, each time another.
static void BM_CategoryAll(benchmark::State &state)
{
    Database db(g_file);
    const QVector<qint64> ids = allIds();
    std::vector<double> ours;
    std::vector<double> bare;
    int round = 0;
    for (auto _ : state) {
        const QString category = (++round % 2) ? QStringLiteral("Banc d'essai") : QStringLiteral("Maison");
        QElapsedTimer timer;
        timer.start();
        const Result<void> run = RecordStore::updateCategory(db, ids, category, QDateTime::currentDateTime());
        const double took = ms(timer);
        if (!run) {
            state.SkipWithError("the change failed");
            return;
        }
        state.SetIterationTime(took / 1000.0);
        ours.push_back(took);
        bare.push_back(bareWrite("UPDATE Item SET Category=Category||'x', Search='x'||Search"));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    state.counters["ours_ms"] = ours[ours.size() / 2];
    state.counters["bare_ms"] = bare[bare.size() / 2];
    state.counters["ratio"] = bare[bare.size() / 2] > 0 ? ours[ours.size() / 2] / bare[bare.size() / 2] : 0;
    state.counters["us_per_record"] = ours[ours.size() / 2] * 1000.0 / double(g_records);
}
BENCHMARK(BM_CategoryAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const int records = qEnvironmentVariableIntValue("KARTOVEX_BENCH_RECORDS"); records > 0)
        g_records = records;
    const QString source = BenchData::ensureArchive(g_records);
    QTemporaryDir dir;
    g_file = dir.filePath(QStringLiteral("tags.kartovexdb"));
    if (source.isEmpty() || !QFile::copy(source, g_file)) {
        std::fprintf(stderr, "bench_tags: no archive to write into\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
