#include "app/forms.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace Forms {

namespace {

const QDate epoch1904(1904, 1, 1);

// How a date format writes a date: where day, month and year stand (a
// permutation of 'd', 'M', 'y'), its first separator other than blanks, and
// whether it is purely numeric (no month or day names, no literal letters,
// a year of two or four digits).
struct FormatShape
{
    QString order;
    QChar separator;
    bool numeric = true;
};

bool isDirectionMark(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

FormatShape shapeOf(const QString &format)
{
    FormatShape shape;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // A quoted literal ("'г'"): letters in it are no digits.
            for (++i; i < n && format.at(i) != u'\''; ++i) {
                if (format.at(i).isLetter())
                    shape.numeric = false;
            }
            continue;
        }
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype run = 1;
            while (i + run < n && format.at(i + run) == c)
                ++run;
            i += run - 1;
            if (shape.order.contains(c) || (c == u'y' ? run != 2 && run != 4 : run > 2))
                shape.numeric = false;
            else
                shape.order.append(c);
            continue;
        }
        if (c.isLetterOrNumber())
            shape.numeric = false;
        else if (shape.separator.isNull() && !shape.order.isEmpty() && !c.isSpace() && !isDirectionMark(c.unicode()))
            shape.separator = c;
    }
    if (shape.order.size() != 3) {
        shape.order = QStringLiteral("dMy");
        shape.numeric = false;
    }
    return shape;
}

bool isDateSeparator(char32_t c)
{
    return c == U'.' || c == U',' || c == U'-' || c == U'/' || c == U'\\' || QChar::isSpace(c) || isDirectionMark(c);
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
    const QString own = locale.dateFormat(QLocale::ShortFormat);
    const FormatShape shape = shapeOf(own);
    if (shape.numeric)
        return own;
    // Typed separators only: the key filter of the date fields lets no other through.
    const QChar separator = QStringView(u".-/").contains(shape.separator) ? shape.separator : QChar(u'/');
    QStringList fields;
    for (const QChar field : shape.order)
        fields.append(field == u'd' ? QStringLiteral("dd") : field == u'M' ? QStringLiteral("MM") : QStringLiteral("yyyy"));
    return fields.join(separator);
}

QString shortDate(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, shortDateFormat(locale));
}

ShortDates::ShortDates(const QLocale &locale) : m_locale(locale), m_format(shortDateFormat(locale))
{
    // Written out directly only where the locale writes ASCII digits and the
    // format holds nothing but d, dd, M, MM, yy, yyyy and characters that are
    // no letters; anything else (quotes, names, other digits) goes through
    // the locale.
    if (m_locale.zeroDigit() != QLatin1String("0"))
        return;
    std::vector<Piece> pieces;
    const qsizetype n = m_format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = m_format.at(i);
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype run = 1;
            while (i + run < n && m_format.at(i + run) == c)
                ++run;
            if (c == u'y' ? run != 2 && run != 4 : run > 2)
                return;
            pieces.push_back({c.unicode(), int(run), {}});
            i += run;
            continue;
        }
        if (c.isLetter() || c == u'\'')
            return;
        if (pieces.empty() || pieces.back().field != 0)
            pieces.push_back({});
        pieces.back().literal.append(c);
        ++i;
    }
    m_pieces = std::move(pieces);
}

QString ShortDates::text(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Years of other widths or signs the locale writes its own way.
    if (m_pieces.empty() || year < 1000 || year > 9999)
        return m_locale.toString(date, m_format);
    QString text;
    text.reserve(12);
    const auto digits = [&text](int value, int width) {
        if (width == 4) {
            text.append(QChar(u'0' + value / 1000));
            text.append(QChar(u'0' + value / 100 % 10));
        }
        if (width >= 2 || value >= 10)
            text.append(QChar(u'0' + value / 10 % 10));
        text.append(QChar(u'0' + value % 10));
    };
    for (const Piece &piece : m_pieces) {
        switch (piece.field) {
        case u'd':
            digits(day, piece.width);
            break;
        case u'M':
            digits(month, piece.width);
            break;
        case u'y':
            digits(piece.width == 2 ? year % 100 : year, piece.width);
            break;
        default:
            text.append(piece.literal);
        }
    }
    return text;
}

QString shortDateWithYearDigits(const QDate &date, int yearDigits, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    static const QRegularExpression years(QStringLiteral("y+"));
    QString format = shortDateFormat(locale);
    format.replace(years, yearDigits == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    return shortDateWithYearDigits(date, 4, locale);
}

QString fieldDate(const QDate &date, const QLocale &locale, int pivotYear)
{
    const QString text = shortDate(date, locale);
    return readDate(text, locale, pivotYear) == date ? text : abbreviatedDate(date, locale);
}

QString displayDate(const QDate &date, const QLocale &locale, int pivotYear)
{
    if (date.isValid() && date.year() >= 2000 && date.year() <= 2099)
        return fieldDate(date, locale, pivotYear);
    return abbreviatedDate(date, locale);
}

TypedDate readTypedDate(const QString &text, const QLocale &locale, int pivotYear)
{
    TypedDate read;
    if (pivotYear == 0)
        pivotYear = QDate::currentDate().year();

    // The digit groups, as ASCII digits; more than six digits in a row or
    // more than three groups make no date.
    QVarLengthArray<QString, 4> parts;
    bool inGroup = false;
    // Code points: some scripts' digits lie beyond 16 bits.
    for (const char32_t c : text.trimmed().toUcs4()) {
        if (QChar::isDigit(c)) {
            if (!inGroup) {
                if (parts.size() == 3)
                    return read;
                parts.append(QString());
                inGroup = true;
            }
            if (parts.back().size() == 6)
                return read;
            parts.back().append(QChar(u'0' + QChar::digitValue(c)));
        } else if (isDateSeparator(c)) {
            inGroup = false;
        } else {
            return read;
        }
    }
    const bool endsInDigit = inGroup;
    if (parts.size() == 1 && parts.at(0).size() == 6) {
        // Three pairs in the order of the short date, as if typed with its
        // separator.
        const QString six = parts.at(0);
        parts = {six.mid(0, 2), six.mid(2, 2), six.mid(4, 2)};
        read.sixDigits = true;
    }
    if (parts.size() != 3)
        return read;

    QString order = shapeOf(shortDateFormat(locale)).order;
    if (parts.at(0).size() == 4)
        order = QStringLiteral("yMd");

    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts.at(i);
        const int value = part.toInt();
        switch (order.at(i).unicode()) {
        case 'd':
            if (part.size() > 2)
                return read;
            day = value;
            break;
        case 'M':
            if (part.size() > 2)
                return read;
            month = value;
            break;
        default:
            if (part.size() == 2)
                year = expandYear(value, pivotYear);
            else if (part.size() == 4)
                year = value;
            else
                return read;
            read.yearDigits = int(part.size());
            break;
        }
    }
    read.date = QDate(year, month, day);
    if (!read.date.isValid())
        return TypedDate();
    const qsizetype lastDigits = parts.at(2).size();
    read.mayGrow = endsInDigit && !read.sixDigits && (order.at(2) == u'y' ? lastDigits == 2 : lastDigits == 1);
    return read;
}

QDate readDate(const QString &text, const QLocale &locale, int pivotYear)
{
    return readTypedDate(text, locale, pivotYear).date;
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

AmountFormat::AmountFormat(const QLocale &locale) : m_group(locale.groupSeparator()), m_decimal(locale.decimalPoint()) {}

// Whole part and two decimals of |amount|, rounded, the whole part without
// leading zeros (a whole part of 0 shows no digit); one string is built.
QString AmountFormat::format(double amount, bool grouped) const
{
    if (!std::isfinite(amount))
        amount = 0;
    const double magnitude = std::abs(amount);
    // The digits, rounded half away from zero. to_chars rounds an exact tie
    // (a whole number of eighths, x.125) to even; those few take Qt's path.
    char digits[400];
    std::string_view plain;
    QByteArray tie;
    const double eighths = magnitude * 8;
    if (eighths == std::floor(eighths) && std::fmod(eighths, 2) == 1) {
        tie = QString::number(magnitude, 'f', 2).toLatin1();
        plain = std::string_view(tie.constData(), size_t(tie.size()));
    } else {
        const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 2).ptr;
        plain = std::string_view(digits, size_t(end - digits));
    }
    const size_t point = plain.find('.');
    const std::string_view decimals = plain.substr(point + 1);
    std::string_view whole = plain.substr(0, point);
    if (whole == "0")
        whole = {};
    // A negative amount that rounds to zero shows no sign.
    const bool negative = amount < 0 && (!whole.empty() || decimals != "00");
    const qsizetype size = qsizetype(whole.size());
    QVarLengthArray<QChar, 64> text;
    if (negative)
        text.append(u'-');
    for (qsizetype i = 0; i < size; ++i) {
        if (grouped && i > 0 && (size - i) % 3 == 0)
            text.append(m_group.constData(), m_group.size());
        text.append(QLatin1Char(whole[size_t(i)]));
    }
    text.append(m_decimal.constData(), m_decimal.size());
    for (const char digit : decimals)
        text.append(QLatin1Char(digit));
    return QString(text.constData(), text.size());
}

QString amountDisplay(double amount, const QLocale &locale)
{
    return AmountFormat(locale).display(amount);
}

QString amountSearch(double amount, const QLocale &locale)
{
    return AmountFormat(locale).search(amount);
}

std::optional<double> storedAmountValue(const QVariant &stored)
{
    if (stored.isNull())
        return std::nullopt;
    bool ok = false;
    const double amount = stored.toDouble(&ok);
    if (!ok || !std::isfinite(amount))
        return std::nullopt;
    return amount;
}

double storedAmount(const QVariant &stored) { return storedAmountValue(stored).value_or(0.0); }

namespace {

// A typed amount cut into its digit groups and the marks between them.
// Blank marks (blanks, no-break spaces, apostrophes) only ever group
// thousands; the others (point, comma, the locale's own separators) may
// also be the decimal mark.
constexpr char32_t kBlankMark = U' ';

bool isBlankMark(char32_t c)
{
    return QChar::isSpace(c) || c == U'\u00A0' || c == U'\u202F' || c == U'\'' || c == U'\u2019';
}

struct AmountParts
{
    QVarLengthArray<QByteArray, 8> groups; // ASCII digits; may be empty at either end
    QVarLengthArray<char32_t, 8> marks;    // marks[i] stands between groups[i] and groups[i + 1]
};

// The number of the groups with `decimal` as the decimal mark (0: none) and
// `group` as the one other mark allowed besides the blank ones; nullopt where
// a mark stands where it cannot, or a group after the first does not hold
// three digits.
std::optional<double> readParts(const AmountParts &parts, char32_t decimal, char32_t group, qsizetype maxDecimals = -1)
{
    const qsizetype count = parts.marks.size();
    qsizetype point = count; // index of the decimal mark, count: none
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t mark = parts.marks.at(i);
        if (mark == decimal && decimal != 0) {
            if (i != count - 1)
                return std::nullopt;
            point = i;
        } else if (mark != kBlankMark && mark != group) {
            return std::nullopt;
        }
    }
    QByteArray whole;
    for (qsizetype i = 0; i <= point; ++i) {
        const QByteArray &digits = parts.groups.at(i);
        if (point > 0 && (i == 0 ? digits.isEmpty() || digits.size() > 3 : digits.size() != 3))
            return std::nullopt;
        whole += digits;
    }
    const QByteArray fraction = point < count ? parts.groups.at(point + 1) : QByteArray();
    if (point < count && maxDecimals >= 0 && fraction.size() > maxDecimals)
        return std::nullopt;
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    const QByteArray number = (whole.isEmpty() ? QByteArray("0") : whole) + '.' + fraction + '0';
    double value = 0;
    std::from_chars(number.constData(), number.constData() + number.size(), value);
    return value;
}

char32_t firstCodePoint(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return points.isEmpty() ? 0 : char32_t(points.first());
}

} // namespace

std::optional<double> readAmount(const QString &text, const QLocale &locale)
{
    // Direction marks of right-to-left locales carry no meaning here.
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            cleaned.append(c);
    }
    cleaned = cleaned.trimmed();
    bool negative = false;
    QString minus = locale.negativeSign();
    minus.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    if (!minus.isEmpty() && cleaned.startsWith(minus)) {
        negative = true;
        cleaned.remove(0, minus.size());
    } else if (cleaned.startsWith(u'-') || cleaned.startsWith(u'\u2212')) {
        negative = true;
        cleaned.remove(0, 1);
    } else if (cleaned.startsWith(u'+')) {
        cleaned.remove(0, 1);
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return 0.0;

    const char32_t decimal = firstCodePoint(locale.decimalPoint());
    char32_t group = firstCodePoint(locale.groupSeparator());
    if (isBlankMark(group))
        group = 0;
    AmountParts parts;
    parts.groups.append(QByteArray());
    for (const char32_t c : cleaned.toUcs4()) {
        if (QChar::isDigit(c)) {
            parts.groups.back().append(char('0' + QChar::digitValue(c)));
            continue;
        }
        const bool blank = isBlankMark(c);
        if (!blank && c != U'.' && c != U',' && c != decimal && c != group)
            return std::nullopt;
        // Two marks in a row stand for nothing, a blank one at either end neither.
        if (parts.groups.back().isEmpty() && (blank || parts.marks.size() > 0))
            return std::nullopt;
        parts.marks.append(blank ? kBlankMark : c);
        parts.groups.append(QByteArray());
    }
    if (!parts.marks.isEmpty() && parts.marks.back() == kBlankMark && parts.groups.back().isEmpty())
        return std::nullopt;

    std::optional<double> value = readParts(parts, decimal, group);
    if (!value) {
        QVarLengthArray<char32_t, 8> marks;
        for (const char32_t mark : parts.marks) {
            if (mark != kBlankMark)
                marks.append(mark);
        }
        const char32_t last = marks.isEmpty() ? 0 : marks.back();
        const bool othersAlike =
            marks.size() > 1 && std::all_of(marks.begin(), marks.end() - 1, [&](char32_t m) { return m == marks.front(); });
        if (marks.size() == 1)
            value = readParts(parts, last, 0, 2);
        else if (othersAlike && marks.front() == last)
            value = readParts(parts, 0, last);
        else if (othersAlike)
            value = readParts(parts, last, marks.front());
    }
    if (value && negative)
        *value = -*value;
    return value;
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
