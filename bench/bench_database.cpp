/*
 * Measures the Database wrapper on a file in its own temporary folder. BM_InsertRows times batches
 * of typed inserts, each batch closed by one commit. BM_SelectRows fills a table once before
 * timing, then times a sorted, limited select. Each benchmark creates its own file and table, so
 * each starts from an empty database.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "archive/database.h"

// Cost of the connection wrapper over bare SQLite: typed inserts in one
// transaction and a copied-out select.
static void BM_InsertRows(benchmark::State &state)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.kartovexdb"));
    db.CreateDatabaseFile();
    db.SQLExecute("CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VarChar, Amount Double, Search VarChar)");
    db.Commit();
    // n carries on across iterations, so every Name and Search text differs: with range 1000, the
    // second batch writes Company 1001 to Company 2000.
    qint64 n = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i)
            db.InsertRecord("Item", {{"Name", QStringLiteral("Company %1").arg(++n)},
                                     {"Amount", 12.5 * i},
                                     {"Search", QStringLiteral("company|ref|%1").arg(n)}});
        // One commit per batch, so the timed cost includes closing the transaction of all range(0)
        // rows.
        db.Commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertRows)->Arg(1000);

static void BM_SelectRows(benchmark::State &state)
{
    QTemporaryDir dir;
    Database db(dir.filePath("bench.kartovexdb"));
    db.CreateDatabaseFile();
    db.SQLExecute("CREATE TABLE Item (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VarChar, Amount Double)");
    for (int i = 0; i < state.range(0); ++i)
        db.InsertRecord("Item", {{"Name", QStringLiteral("Company %1").arg(i)}, {"Amount", 1.0 * i}});
    db.Commit();
    for (auto _ : state) {
        // Only 1,250 of the 10,000 rows come back, so each call sorts the whole table by Name, ID
        // but copies out just that page.
        auto rs = db.SQLSelect("SELECT ID, Name, Amount FROM Item ORDER BY Name, ID LIMIT ?", {1250});
        benchmark::DoNotOptimize(rs->RowCount());
    }
}
BENCHMARK(BM_SelectRows)->Arg(10000);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
