// The copy of records into another archive file: the first 10,000 records
// of the 100,000-record benchmark archive, with their 20,000 pages and text
// rows, copied
//   - into a new, empty archive: every record inserted;
//   - into a copy of the 10,000-record benchmark archive, which holds the
//     same records (both come from one seeded generator): every record
//     found by the duplicate test and updated, its pages and text replaced;
// and, for scale, the same rows moved by plain SQL through the sqlite3 C
// API (ATTACH, INSERT ... SELECT), which does no folder mapping, duplicate
// test or date rules. Reported as records per second.
//
//   build/bench/bench_copy [--benchmark_filter=Again]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include "archive/schema.h"
#include "benchdata.h"
#include "common/testsql.h"
#include "output/copyto.h"

namespace {

constexpr int kCopied = 10000;

QString g_source;
QString g_other;
CopyTo::Request g_request;

// The rows a selection of the first records gives, with the source's folders.
bool prepareRequest()
{
    TestSql::Connection db(g_source);
    if (!TestSql::connect(db))
        return false;
    auto items = TestSql::select(db, QStringLiteral("SELECT ID, Typ FROM Item WHERE ID<=? ORDER BY ID"), {qint64(kCopied)});
    auto book = TestSql::select(db, QStringLiteral("SELECT Typ, Name FROM Book"));
    if (!items || !book)
        return false;
    for (; !items->atEnd(); items->MoveNext())
        g_request.rows.append({items->text(1), items->text(0)});
    for (; !book->atEnd(); book->MoveNext())
        g_request.book.insert(book->text(0), book->text(1));
    return g_request.rows.size() == kCopied;
}

QString emptyArchive(const QTemporaryDir &dir, const QString &name)
{
    TestSql::Connection db;
    if (!ArchiveSchema::createArchive(db, dir.path(), name, QDateTime::currentDateTime(), ArchiveSchema::builtInFolders()))
        return QString();
    return TestSql::file(db);
}

Result<CopyTo::Copied> copyInto(const QString &target)
{
    TestSql::Connection source(g_source);
    TestSql::setReadOnly(source, true);
    TestSql::Connection to(target);
    return CopyTo::run(source, to, g_request);
}

void report(benchmark::State &state)
{
    state.counters["records_per_s"] =
        benchmark::Counter(double(kCopied) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CopyInto_EmptyArchive(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(QDir(BenchData::folder()).filePath(QStringLiteral("copy-XXXXXX")));
        const QString target = emptyArchive(dir, QStringLiteral("Target"));
        state.ResumeTiming();
        const Result<CopyTo::Copied> result = copyInto(target);
        if (!result || result->inserted != kCopied)
            state.SkipWithError(qPrintable(result.error().text));
    }
    report(state);
}
BENCHMARK(BM_CopyInto_EmptyArchive)->Unit(benchmark::kSecond)->Iterations(2);

void BM_CopyInto_BenchArchive(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(QDir(BenchData::folder()).filePath(QStringLiteral("copy-XXXXXX")));
        const QString target = dir.filePath(QStringLiteral("Other.kartovexdb"));
        QFile::copy(g_other, target);
        state.ResumeTiming();
        const Result<CopyTo::Copied> result = copyInto(target);
        if (!result || result->updated != kCopied)
            state.SkipWithError(qPrintable(result.error().text));
    }
    report(state);
}
BENCHMARK(BM_CopyInto_BenchArchive)->Unit(benchmark::kSecond)->Iterations(2);

bool exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The rows alone, moved by three statements of plain SQL.
void BM_PlainSqlInsertSelect(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(QDir(BenchData::folder()).filePath(QStringLiteral("copy-XXXXXX")));
        const QString target = emptyArchive(dir, QStringLiteral("Target"));
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QString limit = QString::number(kCopied);
        const bool ok =
            exec(db, QStringLiteral("ATTACH DATABASE '%1' AS src").arg(g_source)) && exec(db, QStringLiteral("BEGIN"))
            && exec(db, QStringLiteral("INSERT INTO Item (ID,Typ,SaveDate,Name,Info,Category,ItemDate,Amount,Currency,"
                                       "Warranty,WarrantyTime,WRDate,ContractTyp,ContractDate,ToDel,Detail,Search,"
                                       "Tags,ItemDate2) SELECT ID,Typ,SaveDate,Name,Info,Category,ItemDate,Amount,"
                                       "Currency,Warranty,WarrantyTime,WRDate,ContractTyp,ContractDate,ToDel,Detail,"
                                       "Search,Tags,ItemDate2 FROM src.Item WHERE ID<=")
                         + limit)
            && exec(db, QStringLiteral("INSERT INTO Scan SELECT * FROM src.Scan WHERE ItemID<=") + limit)
            && exec(db, QStringLiteral("INSERT INTO DocIndex SELECT * FROM src.DocIndex WHERE ItemID<=") + limit)
            && exec(db, QStringLiteral("COMMIT"));
        sqlite3_close(db);
        if (!ok)
            state.SkipWithError("plain copy failed");
    }
    report(state);
}
BENCHMARK(BM_PlainSqlInsertSelect)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer made;
    made.start();
    g_source = BenchData::ensureArchive(100000);
    g_other = BenchData::ensureArchive(10000);
    if (g_source.isEmpty() || g_other.isEmpty() || !prepareRequest()) {
        std::fprintf(stderr, "benchmark archives could not be made\n");
        return 1;
    }
    std::fprintf(stderr, "archives ready after %.1f s\n", double(made.elapsed()) / 1000.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
