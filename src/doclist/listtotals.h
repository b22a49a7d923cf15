#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QHash>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "doclist/compactrows.h"

// The sums of the document list per currency: the count-and-total line of
// the status bar, the lines of the currency pop-over, and the currency codes
// of the editor's pop-up that name the default currency.
namespace ListTotals {

struct Line
{
    QString text;
    bool showIcon = false; // two or more currencies are involved
};

// The line for `selCount` selected rows of `listCount` listed ones. With a
// selection the selection's sums count, else the listed records' sums. The
// currency shown: the default one when the sums hold it, else the only one,
// else (one row selected) that row's own amount and currency, else the
// default currency with 0.
//   no selection, 3 rows, {USD: 12}, default EUR -> "Trouvé 3 entrées pour un total de 12,00 USD"
Line line(qint64 selCount, qint64 listCount, const QMap<QString, double> &listed,
          const QMap<QString, double> &selected, const QString &defaultCurrency,
          const std::optional<std::pair<double, QString>> &firstSelected, const QLocale &locale = QLocale());

// The pop-over's lines "CODE|amount", one per currency, joined by "\n".
//   {EUR: 1234.5, USD: 7} -> "EUR|1 234,50\nUSD|7,00" (fr_FR)
QString infoLines(const QMap<QString, double> &sums, const QLocale &locale = QLocale());

// The candidates that become new rows of the currency pop-up, in order:
// exactly three characters, all upper case, not already a row and not
// given twice.   rows {EUR}, {"USD", "eur", "EURO", "EU", "", "EUR", "USD", "CHF"} -> {USD, CHF}
QStringList codesToAdd(const QStringList &rows, const QStringList &candidates);

// The codes an empty pop-up starts with: "EN" -> USD, EUR, GBP, CHF; any
// other language code -> EUR, CHF, USD, GBP.
QStringList defaultCodes(const QString &languageCode);

// When the count-and-totals line follows a fill of the list that goes on:
// at most once per Period, so that a fill of many batches writes it as often
// as a reader can follow, not once per batch (its first page and its end
// write it anyway). By the program's clock (platform/clock.h) or the one given.
//   restart() at 0; due() at 100 -> false, at 250 -> true
class Pace
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back
    static constexpr qint64 Period = 250;

    explicit Pace(Clock clock = {});
    // The line was written now.
    void restart();
    // Period has passed since restart(), or it never ran.
    bool due() const;

private:
    Clock m_clock;
    std::optional<qint64> m_written;
};

// The stored amount and the currency of each listed row, in the list's
// order (its rows are only ever appended), the currency kept as a number:
// the sums of a selection add two numbers per selected row and make no
// text, so a selection of every row of a long list is summed at once.
//   append rows {10 EUR, 5.5 CHF, 7 EUR}; sums over the runs {0..0, 2..2} -> {EUR: 17}
// A row past those appended counts nowhere (the caller sums it itself).
class RowAmounts
{
public:
    void clear();
    void reserve(size_t rows);
    size_t size() const { return m_amounts.size(); }
    // Each row of `rows` with its amount of `amounts` (the same length).
    void append(const CompactRows &rows, const std::vector<double> &amounts);
    double amount(size_t row) const { return m_amounts[row]; }
    void setAmount(size_t row, double amount) { m_amounts[row] = amount; }
    // The sums per currency over the rows of `runs` (first row to last,
    // both included, lowest first), each currency's added in row order.
    QMap<QString, double> sums(const std::map<qint64, qint64> &runs) const;

private:
    std::vector<double> m_amounts;
    std::vector<qint32> m_currencies;
    QStringList m_codes;
    QHash<QString, qint32> m_numbers;
};

// A text file read once: later calls give the first call's text, also when
// that read failed (so a missing file is never tried again).
class TextOnce
{
public:
    explicit TextOnce(QString path) : m_path(std::move(path)) {}
    QString text();

private:
    QString m_path;
    bool m_loaded = false;
    QString m_text;
};

} // namespace ListTotals

// The currency catalogue of the resources, "CODE<TAB>description" per line.
QString CurrencyList();
