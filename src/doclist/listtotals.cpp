#include "doclist/listtotals.h"

#include <QFile>

#include "app/forms.h"
#include "kit/languages.h"
#include "platform/clock.h"

namespace ListTotals {

Line line(qint64 selCount, qint64 listCount, const QMap<QString, double> &listed,
          const QMap<QString, double> &selected, const QString &defaultCurrency,
          const std::optional<std::pair<double, QString>> &firstSelected, const QLocale &locale)
{
    const QMap<QString, double> &sums = selCount > 0 ? selected : listed;
    const qint64 count = selCount > 0 ? selCount : listCount;
    QString currency = defaultCurrency;
    double amount = 0;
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
        if (code.size() != 3 || code.toUpper() != code || known.contains(code))
            continue;
        known << code;
        added << code;
    }
    return added;
}

QStringList defaultCodes(const QString &languageCode)
{
    if (languageCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CHF")};
    return {QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("USD"), QStringLiteral("GBP")};
}

Pace::Pace(Clock clock) : m_clock(clock ? std::move(clock) : Clock(::Clock::milliseconds)) {}

void Pace::restart() { m_written = m_clock(); }

bool Pace::due() const { return !m_written || m_clock() - *m_written >= Period; }

QString TextOnce::text()
{
    if (m_loaded)
        return m_text;
    m_loaded = true;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_text = QString::fromUtf8(file.readAll());
    return m_text;
}

} // namespace ListTotals

QString CurrencyList()
{
    static ListTotals::TextOnce catalogue(QStringLiteral(":/CurrencyList.txt"));
    return catalogue.text();
}
