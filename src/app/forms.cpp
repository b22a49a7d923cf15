#include "app/forms.h"

#include <QList>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace Forms {

namespace {

const QDate epoch1904(1904, 1, 1);

// Whole part and two decimals of |amount|, rounded, the whole part without
// leading zeros (a whole part of 0 shows no digit).
QString formatAmount(double amount, const QLocale &locale, bool grouped)
{
    if (!std::isfinite(amount))
        amount = 0;
    const QString plain = QString::number(std::abs(amount), 'f', 2);
    const qsizetype point = plain.indexOf(u'.');
    QString whole = plain.left(point);
    const QString decimals = plain.mid(point + 1);
    if (whole == QLatin1String("0"))
        whole.clear();
    if (grouped) {
        const QString group = locale.groupSeparator();
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, group);
    }
    // A negative amount that rounds to zero shows no sign.
    const bool negative = amount < 0 && (!whole.isEmpty() || decimals != QLatin1String("00"));
    return (negative ? QStringLiteral("-") : QString()) + whole + locale.decimalPoint() + decimals;
}

// Where day, month and year stand in a date format: a permutation of
// 'd', 'M', 'y' in the order they first appear.
QString fieldOrder(const QString &format)
{
    QString order;
    for (const QChar c : format) {
        if ((c == u'd' || c == u'M' || c == u'y') && !order.contains(c))
            order.append(c);
    }
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

bool isDateSeparator(QChar c)
{
    return c == u'.' || c == u',' || c == u'-' || c == u'/' || c == u'\\' || c.isSpace();
}

int expandYear(int twoDigits, int pivotYear)
{
    const int last = pivotYear + 20;
    return last - (((last - twoDigits) % 100) + 100) % 100;
}

} // namespace

qint64 secondsSince1904(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDateTime local = dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    return epoch1904.daysTo(local.date()) * qint64(86400) + local.time().msecsSinceStartOfDay() / 1000;
}

QDateTime fromSecondsSince1904(qint64 seconds)
{
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return QDateTime(epoch1904.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest * 1000)));
}

QString shortDateFormat(const QLocale &locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString shortDate(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, shortDateFormat(locale));
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    static const QRegularExpression years(QStringLiteral("y+"));
    QString format = shortDateFormat(locale);
    format.replace(years, QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

QString displayDate(const QDate &date, const QLocale &locale)
{
    if (date.isValid() && date.year() >= 2000 && date.year() <= 2099)
        return shortDate(date, locale);
    return abbreviatedDate(date, locale);
}

QDate readDate(const QString &text, const QLocale &locale, int pivotYear)
{
    if (pivotYear == 0)
        pivotYear = QDate::currentDate().year();
    const QString trimmed = text.trimmed();

    QList<QString> parts;
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (sixDigits.match(trimmed).hasMatch()) {
        // Three pairs in the order of the short date, as if typed with its
        // separator.
        parts = {trimmed.mid(0, 2), trimmed.mid(2, 2), trimmed.mid(4, 2)};
    } else {
        QString current;
        for (const QChar c : trimmed) {
            if (c >= u'0' && c <= u'9') {
                current.append(c);
            } else if (isDateSeparator(c)) {
                if (!current.isEmpty())
                    parts.append(current);
                current.clear();
            } else {
                return QDate();
            }
        }
        if (!current.isEmpty())
            parts.append(current);
    }
    if (parts.size() != 3)
        return QDate();

    QString order = fieldOrder(shortDateFormat(locale));
    if (parts.at(0).size() == 4)
        order = QStringLiteral("yMd");

    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts.at(i);
        const int value = part.toInt();
        switch (order.at(i).unicode()) {
        case 'd':
            if (part.size() > 2)
                return QDate();
            day = value;
            break;
        case 'M':
            if (part.size() > 2)
                return QDate();
            month = value;
            break;
        default:
            if (part.size() == 2)
                year = expandYear(value, pivotYear);
            else if (part.size() == 4)
                year = value;
            else
                return QDate();
            break;
        }
    }
    return QDate(year, month, day);
}

QString sqlDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString sqlDateTime(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDate fromSqlDate(const QString &text)
{
    if (text.size() != 10)
        return QDate();
    return QDate::fromString(text, Qt::ISODate);
}

QString amountDisplay(double amount, const QLocale &locale)
{
    return formatAmount(amount, locale, true);
}

QString amountSearch(double amount, const QLocale &locale)
{
    return formatAmount(amount, locale, false);
}

double readAmount(const QString &text, const QLocale &locale)
{
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c == u'\'' || c == u'\u2019' || c == u'\u00A0' || c == u'\u202F')
            continue;
        cleaned.append(c);
    }
    if (!group.isEmpty() && group != decimal)
        cleaned.remove(group);
    if (decimal != QLatin1String("."))
        cleaned.replace(decimal, QStringLiteral("."));
    const QString minus = locale.negativeSign();
    if (minus != QLatin1String("-"))
        cleaned.replace(minus, QStringLiteral("-"));
    return leadingNumber(cleaned);
}

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

QDate addMonths(const QDate &date, int months)
{
    return date.addMonths(months);
}

} // namespace Forms
