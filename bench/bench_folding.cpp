/*
 * Times two text steps on fixed French and German samples with accents. BVModule::SubStringReplace
 * runs on page texts of 64, 4,096 and 65,536 characters and is reported in bytes per second.
 * ItemSearch::build runs on one filled set of record values under the fr_CH locale and is reported
 * in items per second.
 */
#include <benchmark/benchmark.h>

#include "app/bvmodule.h"
#include "app/itemsearch.h"

// Folding runs on every extracted PDF page and on every search text the
// maintenance pass rebuilds; measure both per call and per character.
static QString pageText(int characters)
{
    const QString sample = QStringLiteral(
        "Facture N\u00B0 2024-118 \u2013 Soci\u00E9t\u00E9 G\u00E9n\u00E9rale d'\u00C9lectricit\u00E9, "
        "M\u00FCller & S\u00F6hne AG, Stra\u00DFe 12, 8000 Z\u00FCrich. Montant d\u00FB: 1'234.50 CHF. ");
    QString text;
    // The sample is repeated past the wanted length and then cut back, so a 64-character text is
    // just the first 64 characters of the sample.
    while (text.size() < characters)
        text += sample;
    text.truncate(characters);
    return text;
}

static void BM_FoldPageText(benchmark::State &state)
{
    const QString text = pageText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BVModule::SubStringReplace(text));
    // Bytes are characters times sizeof(QChar), which is 2: a 4,096-character text counts as 8,192
    // bytes per call.
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}
BENCHMARK(BM_FoldPageText)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_BuildSearchText(benchmark::State &state)
{
    ItemSearchValues values;
    values.category = QStringLiteral("\u00C9lectricit\u00E9");
    values.tags = QStringLiteral("Maison</tags>\u00C9nergie");
    values.company = QStringLiteral("Soci\u00E9t\u00E9 G\u00E9n\u00E9rale d'\u00C9lectricit\u00E9");
    values.reference = QStringLiteral("Contrat 4471-22");
    values.date = QDate(2024, 3, 15);
    values.amount = -1234.5;
    values.currency = QStringLiteral("CHF");
    values.detail = QStringLiteral("Relev\u00E9 annuel, r\u00E9siliation possible en d\u00E9cembre.");
    const QLocale locale(QStringLiteral("fr_CH"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ItemSearch::build(values, locale));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildSearchText);

BENCHMARK_MAIN();
