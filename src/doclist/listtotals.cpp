/*
 * Computes the document list's per-currency totals and the text that shows them. RowAmounts keeps
 * one amount and one small currency number per listed row, appended batch by batch; sums adds them
 * over inclusive row runs and maps the numbers back to codes. line and infoLines turn those sums
 * into the totals caption and one "code|amount" line per currency. Pace spaces rewrites in time,
 * and TextOnce reads the currency catalogue once.
 */
#include "doclist/listtotals.h"

#include <QFile>

#include <algorithm>

#include "app/forms.h"
#include "kit/languages.h"
#include "platform/clock.h"

namespace ListTotals {

void RowAmounts::clear()
{
    m_amounts.clear();
    m_currencies.clear();
    m_codes.clear();
    m_numbers.clear();
}

void RowAmounts::reserve(size_t rows)
{
    m_amounts.reserve(rows);
    m_currencies.reserve(rows);
}

void RowAmounts::append(const CompactRows &rows, const std::vector<double> &amounts)
{
    // The run's shared texts are few: each is looked up once.
    std::vector<qint32> numberOfPlace(size_t(rows.textCount()) + 1, -1);
    // Rows past the shorter of rows and amounts are dropped, so m_amounts and m_currencies always
    // stay the same length.
    for (size_t row = 0; row < rows.size() && row < amounts.size(); ++row) {
        const qint32 place = rows.row(row).texts[CompactRows::Currency];
        qint32 &number = numberOfPlace[size_t(place + 1)];
        // -1 means this place has not been looked up in this call yet.
        if (number < 0) {
            // An empty place gets the code "", so rows without a currency are summed under it like
            // any other code.
            const QString code = place == CompactRows::Empty ? QString() : rows.text(place);
            const auto known = m_numbers.constFind(code);
            if (known != m_numbers.constEnd()) {
                number = known.value();
            } else {
                // A new code gets the next number, so m_codes maps numbers back to codes. The
                // numbers stay the same across append calls until clear.
                number = qint32(m_codes.size());
                m_codes.append(code);
                m_numbers.insert(code, number);
            }
        }
        m_amounts.push_back(amounts[row]);
        m_currencies.push_back(number);
    }
}

QMap<QString, double> RowAmounts::sums(const std::map<qint64, qint64> &runs) const
{
    std::vector<double> byNumber(size_t(m_codes.size()), 0.0);
    std::vector<bool> seen(size_t(m_codes.size()), false);
    const qint64 kept = qint64(m_amounts.size());
    for (const auto &[first, last] : runs) {
        // Runs are inclusive. A negative start is clamped to 0, and rows not appended yet are
        // skipped. For example, a run 2→4 over five kept rows adds rows 2, 3 and 4.
        for (qint64 row = std::max<qint64>(first, 0); row <= last && row < kept; ++row) {
            byNumber[size_t(m_currencies[size_t(row)])] += m_amounts[size_t(row)];
            seen[size_t(m_currencies[size_t(row)])] = true;
        }
    }
    QMap<QString, double> sums;
    for (size_t number = 0; number < byNumber.size(); ++number) {
        // Because seen is checked, a currency whose rows sum to 0 stays in the result, while a
        // currency with no row in the runs is left out.
        if (seen[number])
            sums.insert(m_codes[qsizetype(number)], byNumber[number]);
    }
    return sums;
}

Line line(qint64 selCount, qint64 listCount, const QMap<QString, double> &listed,
          const QMap<QString, double> &selected, const QString &defaultCurrency,
          const std::optional<std::pair<double, QString>> &firstSelected, const QLocale &locale)
{
    // With a selection, the line shows its sums and count; otherwise it shows those of the whole
    // list.
    const QMap<QString, double> &sums = selCount > 0 ? selected : listed;
    const qint64 count = selCount > 0 ? selCount : listCount;
    QString currency = defaultCurrency;
    double amount = 0;
    // The amount shown is chosen in order: the default currency's sum; else the only currency
    // present; else, for one selected row, that row's amount and currency; otherwise 0 in the
    // default currency.
    if (sums.contains(defaultCurrency)) {
        amount = sums.value(defaultCurrency);
    } else if (sums.size() == 1) {
        currency = sums.firstKey();
        amount = sums.first();
    } else if (selCount == 1 && firstSelected) {
        amount = firstSelected->first;
        currency = firstSelected->second;
    }
    Line result;
    result.text = Languages::totalsCaption(selCount, count) + QLatin1Char(' ') + Forms::amountDisplay(amount, locale)
                  + QLatin1Char(' ') + currency;
    result.showIcon = sums.size() >= 2;
    return result;
}

QString infoLines(const QMap<QString, double> &sums, const QLocale &locale)
{
    QStringList lines;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        lines << it.key() + QLatin1Char('|') + Forms::amountDisplay(it.value(), locale);
    return lines.join(QLatin1Char('\n'));
}

QStringList codesToAdd(const QStringList &rows, const QStringList &candidates)
{
    QStringList known = rows;
    QStringList added;
    for (const QString &code : candidates) {
        // A candidate is kept only when it has three characters, is already upper case and is
        // neither in rows nor added earlier, so a duplicate candidate is added once.
        if (code.size() != 3 || code.toUpper() != code || known.contains(code))
            continue;
        known << code;
        added << code;
    }
    return added;
}

QStringList defaultCodes(const QString &languageCode)
{
    // The language code is compared without regard to case; only EN puts USD first.
    if (languageCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CHF")};
    return {QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("USD"), QStringLiteral("GBP")};
}

// Without a clock, elapsed time is read from ::Clock::milliseconds.
Pace::Pace(Clock clock) : m_clock(clock ? std::move(clock) : Clock(::Clock::milliseconds)) {}

void Pace::restart() { m_written = m_clock(); }

// Due before the first restart, then again once Period has passed since the last one.
bool Pace::due() const { return !m_written || m_clock() - *m_written >= Period; }

QString TextOnce::text()
{
    if (m_loaded)
        return m_text;
    // The text is marked loaded before the read, so a file that fails to open is not tried again
    // and its text stays empty.
    m_loaded = true;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_text = QString::fromUtf8(file.readAll());
    return m_text;
}

} // namespace ListTotals

QString CurrencyList()
{
    // The static is built on the first call only, so the resource is read once and later calls
    // return the same text.
    static ListTotals::TextOnce catalogue(QStringLiteral(":/CurrencyList.txt"));
    return catalogue.text();
}
