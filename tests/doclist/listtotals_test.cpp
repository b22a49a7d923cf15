/*
 * Checks the pure logic behind a list's totals line. ListTotals::line picks which sum and currency
 * the line states and whether its icon shows, and infoLines lays out the per-currency pop-over
 * text. codesToAdd and defaultCodes choose currency codes, RowAmounts sums runs of selected rows
 * kept from CompactRows batches, and TextOnce reads a file at most once. Each test feeds plain
 * values and compares exact texts or numbers, so the expected strings fix the wording, the
 * locale's number format and the singular and plural forms.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "doclist/bvlistbox_test_support.h"
#include "doclist/compactrows.h"
#include "doclist/listtotals.h"

namespace {

using Sums = QMap<QString, double>;

TEST(ListTotals, LineRulesAndWording)
{
    // French formatting fixes the decimal comma in every expected text; a zero sum is written
    // ",00" and an empty currency code leaves a trailing space.
    const QLocale fr(QLocale::French, QLocale::France);
    // sel and rows are the selected and listed row counts, listed and selected their per-currency
    // sums, and first an amount with its currency that one-row selections state.
    struct Case
    {
        const char *what;
        qint64 sel, rows;
        Sums listed, selected;
        std::optional<std::pair<double, QString>> first;
        QString text;
        bool icon;
    };
    // With EUR as default, one listed currency is stated with no icon. Several listed currencies
    // state the EUR sum, or zero EUR when EUR is absent, and raise the icon. One selected row
    // states first, with the icon only when the selected sums hold more than one currency. 0 and 1
    // take "entrée", 2 and more "entrées".
    const Case cases[] = {
        {"only USD listed", 0, 3, {{"USD", 12}}, {}, {}, "Trouvé 3 entrées pour un total de 12,00 USD", false},
        {"EUR and USD listed", 0, 3, {{"EUR", 5.5}, {"USD", 12}}, {}, {}, "Trouvé 3 entrées pour un total de 5,50 EUR",
         true},
        {"USD and GBP listed", 0, 2, {{"GBP", 1}, {"USD", 12}}, {}, {}, "Trouvé 2 entrées pour un total de ,00 EUR",
         true},
        {"empty list", 0, 0, {}, {}, {}, "Trouvé 0 entrée pour un total de ,00 EUR", false},
        {"one row without totals", 0, 1, {}, {}, {}, "Trouvé 1 entrée pour un total de ,00 EUR", false},
        {"one selected", 1, 9, {{"EUR", 100}}, {{"CHF", 7.25}}, std::pair{7.25, QString("CHF")},
         "Sélectionné 1 entrée pour un total de 7,25 CHF", false},
        {"one selected, sums of no use", 1, 9, {}, {{"CHF", 1}, {"USD", 2}}, std::pair{1234.5, QString("GBP")},
         "Sélectionné 1 entrée pour un total de " + fr.toString(1234.5, 'f', 2) + " GBP", true},
        {"two selected in two currencies", 2, 9, {{"EUR", 100}}, {{"CHF", 1}, {"USD", 2}}, {},
         "Sélectionné 2 entrées pour un total de ,00 EUR", true},
        {"two selected, one is EUR", 2, 9, {}, {{"EUR", 3}, {"USD", 2}}, {},
         "Sélectionné 2 entrées pour un total de 3,00 EUR", true},
        {"empty currency code", 0, 2, {{"", 4}}, {}, {}, "Trouvé 2 entrées pour un total de 4,00 ", false},
    };
    for (const Case &c : cases) {
        // "EUR" is the code stated whenever no single currency can be.
        const ListTotals::Line line = ListTotals::line(c.sel, c.rows, c.listed, c.selected, "EUR", c.first, fr);
        EXPECT_EQ(line.text, c.text) << c.what;
        EXPECT_EQ(line.showIcon, c.icon) << c.what;
    }
}

TEST(ListTotals, PopOverLines)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // One "code|amount" line per currency in the map's key order, joined by newlines with none at
    // the end, amounts with grouping and two decimals; -0.5 reads "-.50" and an empty code keeps
    // its empty field.
    EXPECT_EQ(ListTotals::infoLines({{"EUR", 1234.5}, {"USD", 7}}, en), "EUR|1,234.50\nUSD|7.00");
    EXPECT_EQ(ListTotals::infoLines({{"", -0.5}}, en), "|-.50");
    // No currencies give an empty text rather than an empty line.
    EXPECT_EQ(ListTotals::infoLines({}, en), "");
}

TEST(ListTotals, CurrencyCodesToAdd)
{
    struct Case
    {
        // rows are the codes already offered, candidates the codes proposed, added what should be
        // added, in candidate order.
        QStringList rows, candidates, added;
    };
    // Only three uppercase letters pass, so "eur", "Eur", "EURO", "EU" and the empty code are
    // dropped. A repeat keeps its first place, codes already in rows are skipped, and a row text
    // such as "Autres" is simply not matched.
    const Case cases[] = {
        {{}, {"EUR", "CHF", "USD"}, {"EUR", "CHF", "USD"}},
        {{}, {"EUR", "EUR", "USD"}, {"EUR", "USD"}},
        {{}, {"eur", "EURO", "EU", "", "Eur", "CHF"}, {"CHF"}},
        {{"EUR", "Autres"}, {"EUR", "GBP"}, {"GBP"}},
        {{"USD"}, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListTotals::codesToAdd(c.rows, c.candidates), c.added) << c.candidates.join(",");
    // The order depends on the language code: English starts with USD, French with EUR then CHF.
    EXPECT_EQ(ListTotals::defaultCodes("EN"), (QStringList{"USD", "EUR", "GBP", "CHF"}));
    EXPECT_EQ(ListTotals::defaultCodes("FR"), (QStringList{"EUR", "CHF", "USD", "GBP"}));
}

// The sums of a selection come from the rows' stored amounts and currencies
// kept as numbers. They are those of adding the selected rows one by one in
// list order, each run of rows as the reader made it, a row past those kept
// counting nowhere.
TEST(ListTotals, SelectionSumsAreThoseOfTheRowsOneByOne)
{
    // Two runs of rows, as two batches come: their shared texts differ.
    struct Listed
    {
        // The amount stored for the row, which the expected sums add up.
        double amount;
        // An empty currency leaves the row without a currency text; its amount is then expected
        // under the empty key.
        const char *currency;
    };
    // Seven rows in all: positions 0 to 3 in the first batch and 4 to 6 in the second, with row 3
    // currency-less and row 6 only 1e-9.
    const std::vector<std::vector<Listed>> batches = {
        {{10, "EUR"}, {5.5, "CHF"}, {0.1, "EUR"}, {7, ""}},
        {{0.2, "EUR"}, {-3, "USD"}, {1e-9, "CHF"}},
    };
    ListTotals::RowAmounts amounts;
    std::vector<Listed> rows;
    for (const std::vector<Listed> &batch : batches) {
        CompactRows run;
        std::vector<double> stored;
        for (const Listed &row : batch) {
            // Row ids count from 1 across both batches, while the selections below address rows by
            // 0-based position.
            CompactRows::Row &made = run.append(qint64(rows.size()) + 1, row.amount);
            if (*row.currency)
                made.texts[CompactRows::Currency] = run.addText(QString::fromLatin1(row.currency));
            stored.push_back(row.amount);
            rows.push_back(row);
        }
        // Each batch goes in with its amounts as numbers in append order, after the rows it
        // follows.
        amounts.append(run, stored);
    }
    // Every row of both batches is kept, so positions 0 to 6 are all addressable.
    ASSERT_EQ(amounts.size(), rows.size());
    // Each map holds inclusive first-to-last runs: none, all seven, three single rows across both
    // batches, one row per batch, the currency-less row, and 5..9 of which only rows 5 and 6
    // exist.
    const std::vector<std::map<qint64, qint64>> selections = {
        {},
        {{0, 6}},
        {{0, 0}, {2, 2}, {4, 4}},
        {{1, 1}, {6, 6}},
        {{3, 3}},
        {{5, 9}}, // past the rows kept
    };
    for (const std::map<qint64, qint64> &runs : selections) {
        QMap<QString, double> expected;
        // Expected sums add the same doubles in the same list order, which is why exact equality
        // holds even for 0.1 + 0.2 and 1e-9.
        for (const auto &[first, last] : runs)
            for (qint64 row = first; row <= last && row < qint64(rows.size()); ++row)
                expected[QString::fromLatin1(rows[size_t(row)].currency)] += rows[size_t(row)].amount;
        const QMap<QString, double> sums = amounts.sums(runs);
        // Comparing the keys too means no currency outside the selection may appear, not even with
        // a zero sum.
        EXPECT_EQ(sums.keys(), expected.keys()) << runs.size() << " runs";
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            EXPECT_EQ(sums.value(it.key()), it.value()) << it.key().toStdString();
    }
    // Row 1 held 5.5 CHF; only its amount changes, so that row alone now sums to CHF 6.5.
    amounts.setAmount(1, 6.5);
    EXPECT_EQ(amounts.sums({{1, 1}}), (QMap<QString, double>{{"CHF", 6.5}}));
    // After clear no row remains, so even a run over all seven positions sums to nothing.
    amounts.clear();
    EXPECT_TRUE(amounts.sums({{0, 6}}).isEmpty());
}

TEST(ListTotals, CatalogueIsReadOnceEvenWhenMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("CurrencyList.txt");
    // Nothing exists at the path yet; the first text() reads it and keeps the empty answer.
    ListTotals::TextOnce missing(path);
    EXPECT_EQ(missing.text(), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("EUR\tEuro\n");
    file.close();
    EXPECT_EQ(missing.text(), ""); // not tried again
    // A new TextOnce on the same path reads the content written since.
    EXPECT_EQ(ListTotals::TextOnce(path).text(), "EUR\tEuro\n");

    // The resource catalogue: one "CODE<TAB>description" line per currency.
    const QStringList lines = CurrencyList().split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains("EUR\tEuro"));
    // The tab at index 3 means every code in the catalogue is exactly three characters long.
    for (const QString &line : lines)
        EXPECT_EQ(line.indexOf('\t'), 3) << line;
}

} // namespace
