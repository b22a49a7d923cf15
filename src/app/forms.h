#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The text forms shared by every subsystem: the 1904 stamp, the short date
// and its reader, the two amount patterns and their reader, SQL date texts
// and months added to a date. Locale-dependent forms take the locale as a
// parameter (the system's by default) so tests can pin one.
namespace Forms {

// Local wall-clock seconds since 1904-01-01 00:00, by calendar arithmetic
// (days x 86400 + seconds of the day): 1904-01-01 00:01:40 -> 100. A
// date-time in another time spec is first brought to local time.
qint64 secondsSince1904(const QDateTime &dateTime);
// The inverse: a local date-time from seconds since 1904-01-01 00:00.
QDateTime fromSecondsSince1904(qint64 seconds);

// The short date format the application writes and reads: the locale's own
// where it is purely numeric ("dd.MM.yy" de_CH, "M/d/yy" en_US, "yyyy/MM/dd"
// ja_JP), else day, month and four-digit year in the locale's order joined
// by its separator, "/" where that is no typeable one: "d MMM yyyy" (C) ->
// "dd/MM/yyyy", "d.MM.yy 'г'." (bg_BG) -> "dd.MM.yyyy".
QString shortDateFormat(const QLocale &locale = QLocale());
// A date in the short form: 31.12.24 (de_CH), 12/31/24 (en_US), 31/12/2024
// (C). Empty for an invalid date.
QString shortDate(const QDate &date, const QLocale &locale = QLocale());
// The short form of many dates, as shortDate writes each: the format is
// read once, and a format of digits and separators only (most locales') is
// written out without the locale's own formatting, which the list would
// otherwise go through for every day it meets.
class ShortDates
{
public:
    explicit ShortDates(const QLocale &locale = QLocale());
    QString text(const QDate &date) const;

private:
    // A field ('d', 'M' or 'y' and its width) or, with field 0, a literal.
    struct Piece
    {
        char16_t field = 0;
        int width = 0;
        QString literal;
    };
    QLocale m_locale;
    QString m_format;
    std::vector<Piece> m_pieces; // empty: every date goes through the locale
};
// The short form with the year in two or four digits, whatever the locale's
// own width: 14 March 2025 with 2 -> "14/03/25" (fr_FR), with 4 ->
// "14.03.2025" (de_CH).
QString shortDateWithYearDigits(const QDate &date, int yearDigits, const QLocale &locale = QLocale());
// The short form with a four-digit year, for dates a two-digit year would
// misplace: 31.12.1999 (de_CH), 12/31/1999 (en_US).
QString abbreviatedDate(const QDate &date, const QLocale &locale = QLocale());
// What a date field is given to show: the short form, or the four-digit
// form where readDate would take the short form's two-digit year for
// another century (pivot 2025: 1 May 1890 -> "01.05.1890", not "01.05.90").
// readDate always gives the date back.
QString fieldDate(const QDate &date, const QLocale &locale = QLocale(), int pivotYear = 0);
// How the editor shows a stored date: fieldDate for the years 2000 to 2099,
// the four-digit form otherwise.
QString displayDate(const QDate &date, const QLocale &locale = QLocale(), int pivotYear = 0);

// A typed date as readDate reads it, with what the date field needs to know
// about how it was typed.
struct TypedDate
{
    QDate date;              // invalid: no date
    int yearDigits = 0;      // 2 or 4, as typed
    bool sixDigits = false;  // six bare digits
    // The text ends in a group that one more digit would turn into another
    // date: a one-digit day or month, or a two-digit year ("14.03.20" may
    // become "14.03.2025", "2025-03-1" may become "2025-03-14").
    bool mayGrow = false;
};
// Reads a typed date in the locale's day/month/year order. Day and month
// take one or two digits; the year two or four digits, a two-digit year
// landing in the century window [pivotYear - 79, pivotYear + 20] (so, with
// 2025, "24" -> 2024 and "50" -> 1950). Digits of any script count.
// Separators may be any of ". , - / \", blanks and direction marks; a
// leading four-digit number reads year-month-day. Six bare digits are read
// as three pairs joined with the locale's separator ("311224" -> 31.12.24
// in de_CH, refused in en_US as month 31). Anything else (letters, one- or
// three-digit years, an impossible day) gives an invalid date.
//   fr_FR: "14.03.2025" -> 14 March 2025   "2025-03-14" -> 14 March 2025
//          "14-3-25" -> 14 March 2025      "29.02.2023" -> none
//   en_US: "3.14.2025" -> 14 March 2025    "2025-03-14" -> 14 March 2025
TypedDate readTypedDate(const QString &text, const QLocale &locale = QLocale(), int pivotYear = 0);
QDate readDate(const QString &text, const QLocale &locale = QLocale(), int pivotYear = 0);

// SQL date text "yyyy-MM-dd" and date-and-time text "yyyy-MM-dd HH:mm:ss".
QString sqlDate(const QDate &date);
QString sqlDateTime(const QDateTime &dateTime);
// A stored date counts only when its text has exactly ten characters
// ("2019-01-15"); anything else gives an invalid date.
QDate fromSqlDate(const QString &text);

// Amount shown, "-###,###.00": grouped whole part without leading zeros,
// the locale's separators, two decimals rounded, a minus only before a
// negative amount: 0 -> ".00", 0.5 -> ".50", -12.5 -> "-12.50",
// 1234567.891 -> "1,234,567.89" (en_US) / "1’234’567.89" (de_CH).
QString amountDisplay(double amount, const QLocale &locale = QLocale());
// Amount of the search text, "-######.00": as above without grouping:
// 1234567.891 -> "1234567.89", -12.5 -> "-12.50", 0 -> ".00".
QString amountSearch(double amount, const QLocale &locale = QLocale());
// The Amount column as stored, as a number: NULL, a text that is no number
// and a value that is not finite ('NaN', 'inf', 1e999) are no amount, 0, so
// that one such row never spoils a total.
//   12.5 -> 12.5   "-5" -> -5   "NaN" -> 0   "inf" -> 0   NULL -> 0
double storedAmount(const QVariant &stored);
// The same, telling no amount apart: none for all but a finite number.
std::optional<double> storedAmountValue(const QVariant &stored);
// The two patterns for one locale, its separators read once (the list
// formats an amount for every row it shows).
class AmountFormat
{
public:
    explicit AmountFormat(const QLocale &locale = QLocale());
    QString display(double amount) const { return format(amount, true); }
    QString search(double amount) const { return format(amount, false); }

private:
    QString format(double amount, bool grouped) const;
    QString m_group;
    QString m_decimal;
};
// The one locale-aware reading of a typed amount, shared by the editor's
// echo and its save. A text is read only as the user can mean it; a text
// that could mean two numbers, or none, gives nullopt, never a guess.
// Blanks, no-break spaces and apostrophes (' and ’) group thousands;
// the locale's group separator does too, its decimal separator ends the
// whole part. Where the locale's reading fails, three other forms are read:
// a single point or comma followed by at most two digits is the decimal
// mark; one mark repeated groups thousands; a last mark that differs from
// the others before it is the decimal mark, the others group thousands.
// Groups after the first hold three digits. A sign may lead; an empty text
// (or a sign alone) is 0. Reading amountDisplay() or amountSearch() of a
// value gives the value back (to the cent).
//   fr_FR: "1234,56" "1 234,56" "1.234,56" "1234.56" "1,234.56" -> 1234.56
//          "1,234" -> 1.234    "1.234" -> none (1234 or 1.234?)
//   C:     "1234.56" "1,234.56" "1.234,56" "1234,56" -> 1234.56
//          "1,234" -> 1234     "1.234" -> 1.234    "1,2345" -> none
//   any:   "1.234.567" -> 1234567   "-12.5" -> -12.5   ".5" -> 0.5
//          "12abc" "1.2.3" "1,23.4" "." -> none      "" "-" -> 0
std::optional<double> readAmount(const QString &text, const QLocale &locale = QLocale());

// The number that begins a text: optional blanks, an optional sign, digits
// with an optional point and fraction; anything after is ignored, no number
// gives 0. "24 mois" -> 24, "12.7" -> 12.7, "x12" -> 0.
double leadingNumber(const QString &text);

// A date with months added, the day clamped to the target month's length:
// 2024-01-31 + 1 -> 2024-02-29, 2024-02-29 + 12 -> 2025-02-28.
QDate addMonths(const QDate &date, int months);

} // namespace Forms
