/*
 * Tests the date and amount helpers in Forms and the search-text builder in ItemSearch, across
 * fixed locales and, for round trips, every locale Qt knows. The writers (shortDate,
 * abbreviatedDate, fieldDate, displayDate, ShortDates, amountDisplay, amountSearch) are checked
 * against literal texts. The readers (readDate, readTypedDate, readAmount) are checked on typed
 * input and on whatever the writers produce. Reading takes the current year as a parameter (2025
 * in the tables), which fixes the two-digit window. ItemSearch joins ten fields with '|', folds
 * them with BVModule::SubStringReplace, and can replace one field of a stored text; the last tests
 * check that this matches a full rebuild.
 */
#include "app/bvmodule.h"
#include "app/forms.h"
#include "app/itemsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include "common/printers.h"

namespace {

// The trailing notes give each locale's short date form, decimal mark and group mark, which the
// expected texts below depend on.
const QLocale deCH(QStringLiteral("de_CH"));   // dd.MM.yy, "." and "’"
const QLocale enUS(QStringLiteral("en_US"));   // M/d/yy, "." and ","
const QLocale frFR(QStringLiteral("fr_FR"));   // dd/MM/yyyy, "," and U+202F
const QLocale deDE(QStringLiteral("de_DE"));   // dd.MM.yy, "," and "."
const QLocale svSE(QStringLiteral("sv_SE"));   // yyyy-MM-dd, "," and U+00A0, minus U+2212

// Counts seconds from midnight, 1 January 1904, and converts back.
TEST(SecondsSince1904, CountsLocalWallClockSeconds)
{
    const struct { QDateTime at; qint64 seconds; } cases[] = {
        {QDateTime(QDate(1904, 1, 1), QTime(0, 0)), 0},
        {QDateTime(QDate(1904, 1, 1), QTime(0, 1, 40)), 100},
        {QDateTime(QDate(1904, 1, 2), QTime(0, 0)), 86400},
        // Beyond 32 bits.
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), Q_INT64_C(3029529600)},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), Q_INT64_C(3792095999)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Forms::secondsSince1904(c.at), c.seconds) << c.at.toString().toStdString();
        // The reverse conversion must give back the same QDateTime, so the mapping is exact both
        // ways.
        EXPECT_EQ(Forms::fromSecondsSince1904(c.seconds), c.at);
    }
}

TEST(ShortDate, FollowsTheLocaleFormat)
{
    const QDate date(2024, 12, 31);
    EXPECT_EQ(Forms::shortDate(date, deCH), QStringLiteral("31.12.24"));
    EXPECT_EQ(Forms::shortDate(date, enUS), QStringLiteral("12/31/24"));
    EXPECT_EQ(Forms::shortDate(date, frFR), QStringLiteral("31/12/2024"));
    EXPECT_EQ(Forms::shortDate(date, svSE), QStringLiteral("2024-12-31"));
    // An invalid date writes as an empty string.
    EXPECT_EQ(Forms::shortDate(QDate(), deCH), QString());
    // abbreviatedDate always writes four year digits in the locale's order.
    EXPECT_EQ(Forms::abbreviatedDate(QDate(1999, 12, 31), deCH), QStringLiteral("31.12.1999"));
    EXPECT_EQ(Forms::abbreviatedDate(QDate(1999, 12, 31), enUS), QStringLiteral("12/31/1999"));
    EXPECT_EQ(Forms::displayDate(QDate(2024, 1, 5), enUS, 2025), QStringLiteral("1/5/24"));
    // displayDate writes 1999 with four digits although 1999 lies in the two-digit window that
    // fieldDate uses; the two functions are not interchangeable.
    EXPECT_EQ(Forms::displayDate(QDate(1999, 1, 5), enUS, 2025), QStringLiteral("1/5/1999"));
    EXPECT_EQ(Forms::displayDate(QDate(2100, 1, 5), deCH, 2025), QStringLiteral("05.01.2100"));
    // Short forms with names or letters give way to a numeric one.
    EXPECT_EQ(Forms::shortDate(date, QLocale::c()), QStringLiteral("31/12/2024"));
    // The C, Bulgarian and Japanese short forms hold names or letters, so shortDate falls back to
    // the numeric order with four year digits.
    EXPECT_EQ(Forms::shortDate(date, QLocale(QStringLiteral("bg_BG"))), QStringLiteral("31.12.2024"));
    EXPECT_EQ(Forms::shortDate(date, QLocale(QStringLiteral("ja_JP"))), QStringLiteral("2024/12/31"));
    // Forces the year width regardless of the locale's own width.
    EXPECT_EQ(Forms::shortDateWithYearDigits(date, 2, frFR), QStringLiteral("31/12/24"));
    EXPECT_EQ(Forms::shortDateWithYearDigits(date, 4, deCH), QStringLiteral("31.12.2024"));
}

TEST(FieldDate, KeepsFourDigitsWhereTwoWouldLandInAnotherCentury)
{
    // With 2025 two digits cover 1946 to 2045.
    EXPECT_EQ(Forms::fieldDate(QDate(2045, 1, 5), deCH, 2025), QStringLiteral("05.01.45"));
    // 2046 falls just outside the window, so writing "46" would read back as 1946.
    EXPECT_EQ(Forms::fieldDate(QDate(2046, 1, 5), deCH, 2025), QStringLiteral("05.01.2046"));
    EXPECT_EQ(Forms::fieldDate(QDate(1946, 1, 5), deCH, 2025), QStringLiteral("05.01.46"));
    // Dates well before the window keep four digits.
    EXPECT_EQ(Forms::fieldDate(QDate(1890, 5, 1), deCH, 2025), QStringLiteral("01.05.1890"));
    EXPECT_EQ(Forms::displayDate(QDate(2090, 1, 5), enUS, 2025), QStringLiteral("1/5/2090"));
    EXPECT_EQ(Forms::displayDate(QDate(1990, 1, 5), enUS, 2025), QStringLiteral("1/5/1990"));
}

TEST(ReadDate, ReadsTypedDatesPerLocale)
{
    // Each row reads typed text in one locale with the current year set to 2025; an invalid QDate
    // means the text is refused.
    const struct { const QLocale *locale; const char *text; QDate expected; } cases[] = {
        {&deCH, "31.12.24", QDate(2024, 12, 31)},
        {&deCH, "1.2.24", QDate(2024, 2, 1)},
        {&deCH, "31.12.2024", QDate(2024, 12, 31)},
        {&deCH, " 31/12-24 ", QDate(2024, 12, 31)},
        {&deCH, "311224", QDate(2024, 12, 31)},
        {&deCH, "010224", QDate(2024, 2, 1)},
        {&deCH, "2024-12-31", QDate(2024, 12, 31)},
        // The two-digit window around 2025 runs from 1946 to 2045.
        {&deCH, "31.12.45", QDate(2045, 12, 31)},
        {&deCH, "31.12.46", QDate(1946, 12, 31)},
        {&deCH, "1.1.00", QDate(2000, 1, 1)},
        {&deCH, "31.02.24", QDate()},
        {&deCH, "31.12", QDate()},
        {&deCH, "31.12.245", QDate()},
        {&deCH, "31122", QDate()},
        {&deCH, "3112245", QDate()},
        {&deCH, "31.12.24x", QDate()},
        {&deCH, "", QDate()},
        {&enUS, "12/31/24", QDate(2024, 12, 31)},
        {&enUS, "1/2/24", QDate(2024, 1, 2)},
        {&enUS, "123124", QDate(2024, 12, 31)},
        // Month first: 31/12/24 has no month 31.
        {&enUS, "311224", QDate()},
        {&frFR, "31/12/2024", QDate(2024, 12, 31)},
        {&frFR, "31/12/24", QDate(2024, 12, 31)},
        {&svSE, "241231", QDate(2024, 12, 31)},
        {&svSE, "2024-12-31", QDate(2024, 12, 31)},
    };
    // Rows show that surrounding spaces are trimmed and that any of '.', '/', '-' may separate.
    // Six bare digits are read in the locale's own order: "241231" in Swedish is 24-12-31. An ISO
    // yyyy-MM-dd text is read in every locale. Impossible days, missing years, three-digit years,
    // five or seven bare digits and trailing letters are refused.
    for (const auto &c : cases) {
        EXPECT_EQ(Forms::readDate(QString::fromUtf8(c.text), *c.locale, 2025), c.expected)
            << c.locale->name().toStdString() << " " << c.text;
    }
}

// The locales of the users and of the test machines: day first with dots
// or slashes, month first, year first, and C, whose own short form names
// the month.
const char *const listedLocales[] = {"C", "en_US", "en_GB", "fr_FR", "fr_CH", "de_DE", "de_CH", "it_CH", "ja_JP"};

TEST(ReadDate, OneTableOverLocalesAndTexts)
{
    // Rows are expected to be refused where their column holds none.
    const QDate none;
    const QDate ides(2025, 3, 14);
    const QDate leap(2024, 2, 29);
    // Expected per locale kind: day first (all but en_US and ja_JP), en_US
    // (month first), ja_JP (year first).
    const struct { const char *text; QDate dayFirst, enUS, jaJP; } texts[] = {
        {"14.03.2025", ides, none, none},
        {"14-03-25", ides, none, QDate(2014, 3, 25)},
        {"14/3/2025", ides, none, none},
        {"14,3,25", ides, none, QDate(2014, 3, 25)},
        {"140325", ides, none, QDate(2014, 3, 25)},
        {"3/14/25", none, ides, none},
        {"2025-03-14", ides, ides, ides},
        {"2025.3.14", ides, ides, ides},
        {"25/03/14", QDate(2014, 3, 25), none, ides},
        {"29.02.2024", leap, none, none},
        {"02/29/24", none, leap, none},
        {"2024-02-29", leap, leap, leap},
        {"29.02.2023", none, none, none},
        {"2023-02-29", none, none, none},
        {"31.04.2025", none, none, none},
        {"14.03.202", none, none, none},
        {"14.03.5", none, none, QDate(2014, 3, 5)},
        {"14.03", none, none, none},
        {"14 Mar 2025", none, none, none},
        {"1403202", none, none, none},
        // Digits of another script read as digits.
        {"\u0661\u0664/\u0660\u0663/\u0662\u0660\u0662\u0665", ides, none, none},
    };
    for (const char *name : listedLocales) {
        const QLocale locale(QString::fromLatin1(name));
        const QLatin1StringView kind(name);
        for (const auto &t : texts) {
            // Locales are grouped only by name, so C and all other listed locales are checked as
            // day-first.
            const QDate expected = kind == "en_US" ? t.enUS : kind == "ja_JP" ? t.jaJP : t.dayFirst;
            EXPECT_EQ(Forms::readDate(QString::fromUtf8(t.text), locale, 2025), expected) << name << " " << t.text;
        }
        // What the application writes comes back.
        for (const QDate &date : {ides, leap, QDate(1999, 12, 31)}) {
            for (const QString &written : {Forms::shortDate(date, locale), Forms::abbreviatedDate(date, locale),
                                           Forms::fieldDate(date, locale, 2025)})
                EXPECT_EQ(Forms::readDate(written, locale, 2025), date) << name << " " << written.toStdString();
        }
    }
}

TEST(ReadDate, SaysHowTheTextWasTyped)
{
    // yearDigits is 0 when the text gives no date, 2 or 4 otherwise. sixDigits marks
    // separator-free input. mayGrow says whether typing more could still change the date.
    const struct { const QLocale *locale; const char *text; int yearDigits; bool sixDigits, mayGrow; } cases[] = {
        {&frFR, "14.03.20", 2, false, true},
        {&frFR, "14.03.20.", 2, false, false},
        {&frFR, "14.03.2025", 4, false, false},
        {&frFR, "140325", 2, true, false},
        {&frFR, "2025-03-1", 4, false, true},
        {&frFR, "2025-03-14", 4, false, false},
        {&enUS, "3/1", 0, false, false},
        {&enUS, "3/14/25", 2, false, true},
        {&enUS, "12/1/2025", 4, false, false},
    };
    for (const auto &c : cases) {
        // In these rows mayGrow is true only when the text ends in a digit and more digits could
        // still follow. "14.03.20" can grow to "14.03.2025", and "2025-03-1" (1 March) can grow to
        // "2025-03-14". A trailing separator or a complete four-digit year ends the growth.
        const Forms::TypedDate typed = Forms::readTypedDate(QString::fromUtf8(c.text), *c.locale, 2025);
        EXPECT_EQ(typed.date.isValid(), c.yearDigits != 0) << c.text;
        EXPECT_EQ(typed.yearDigits, c.yearDigits) << c.text;
        EXPECT_EQ(typed.sixDigits, c.sixDigits) << c.text;
        EXPECT_EQ(typed.mayGrow, c.mayGrow) << c.text;
    }
}

TEST(ReadDate, ReadsBackWhatIsWrittenInEveryLocale)
{
    // A fixed seed keeps the random dates the same on every run.
    std::mt19937 random(20250314);
    const qint64 first = QDate(1, 1, 1).toJulianDay();
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    std::uniform_int_distribution<qint64> anyDay(first, last);
    std::uniform_int_distribution<qint64> nearNow(QDate(1900, 1, 1).toJulianDay(), QDate(2150, 12, 31).toJulianDay());
    auto check = [&](const QLocale &locale, int count) {
        const QString sep = BVModule::GetDateSep(locale);
        ASSERT_FALSE(sep.isEmpty()) << locale.name().toStdString();
        const QDate edges[] = {QDate(2024, 2, 29), QDate(2001, 1, 1), QDate(1890, 5, 1), QDate(2150, 12, 31)};
        // Negative indexes pick the four edge dates first; after that, odd draws cover years 1 to
        // 9999 and even draws cover 1900 to 2150.
        for (int i = -4; i < count; ++i) {
            const QDate date = i < 0 ? edges[i + 4] : QDate::fromJulianDay(i % 2 ? anyDay(random) : nearNow(random));
            // fieldDate and displayDate are called without a year here, so the year is supplied by
            // the defaults of Forms.
            const QString field = Forms::fieldDate(date, locale);
            ASSERT_EQ(Forms::readDate(field, locale), date) << locale.name().toStdString() << " " << field.toStdString();
            ASSERT_EQ(Forms::readDate(Forms::displayDate(date, locale), locale), date) << locale.name().toStdString();
            ASSERT_EQ(Forms::readDate(Forms::abbreviatedDate(date, locale), locale), date) << locale.name().toStdString();
            // The field's text holds the separator, so the field keeps it.
            ASSERT_TRUE(field.contains(sep)) << locale.name().toStdString() << " " << field.toStdString();
            for (const QChar c : field)
                ASSERT_FALSE(c.isLetter()) << locale.name().toStdString() << " " << field.toStdString();
        }
    };
    for (const char *name : listedLocales)
        check(QLocale(QString::fromLatin1(name)), 2000);
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        check(locale, 40);
}

TEST(ShortDates, WriteWhatShortDateWritesInEveryLocale)
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<qint64> anyDay(QDate(1, 1, 1).toJulianDay(), QDate(9999, 12, 31).toJulianDay());
    const QDate edges[] = {QDate(2005, 1, 1),  QDate(2024, 12, 31), QDate(2009, 10, 9), QDate(1000, 1, 1),
                           QDate(999, 12, 31), QDate(9999, 12, 31), QDate(2000, 2, 29), QDate()};
    auto check = [&](const QLocale &locale, int count) {
        // A ShortDates object is built once per locale and reused for every date.
        const Forms::ShortDates dates(locale);
        // Edge dates include an invalid date and the years 999, 1000 and 9999, where year widths
        // change.
        for (int i = -int(std::size(edges)); i < count; ++i) {
            const QDate date = i < 0 ? edges[i + int(std::size(edges))] : QDate::fromJulianDay(anyDay(random));
            ASSERT_EQ(dates.text(date), Forms::shortDate(date, locale))
                << locale.name().toStdString() << " " << date.toString(Qt::ISODate).toStdString();
        }
    };
    // Arabic and Persian digits, names and quoted letters go through the
    // locale; the others are written directly.
    for (const char *name : {"C", "fr_FR", "en_US", "de_CH", "ar_EG", "fa_IR", "bg_BG", "ja_JP", "hi_IN", "he_IL"})
        check(QLocale(QString::fromLatin1(name)), 300);
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        check(locale, 20);
}

// sqlDate and sqlDateTime use zero-padded ISO forms.
TEST(SqlDate, CountsOnlyTenCharacterTexts)
{
    EXPECT_EQ(Forms::sqlDate(QDate(2019, 1, 15)), QStringLiteral("2019-01-15"));
    EXPECT_EQ(Forms::sqlDateTime(QDateTime(QDate(2019, 1, 15), QTime(8, 5, 3))), QStringLiteral("2019-01-15 08:05:03"));
    EXPECT_EQ(Forms::fromSqlDate(QStringLiteral("2019-01-15")), QDate(2019, 1, 15));
    // fromSqlDate accepts only the exact ten-character yyyy-MM-dd form; an unpadded month, a
    // trailing time or an empty text gives an invalid date.
    EXPECT_FALSE(Forms::fromSqlDate(QStringLiteral("2019-1-15")).isValid());
    EXPECT_FALSE(Forms::fromSqlDate(QStringLiteral("2019-01-15 08:05:03")).isValid());
    EXPECT_FALSE(Forms::fromSqlDate(QString()).isValid());
}

TEST(Amounts, FormatBothPatterns)
{
    // display groups thousands with the locale's group mark, while search does not group; both use
    // two decimals and the locale's decimal mark. An amount below 1 in size has no leading zero,
    // as in ".50" and "-.50".
    const struct { const QLocale *locale; double value; const char *display; const char *search; } cases[] = {
        {&enUS, 0, ".00", ".00"},
        {&enUS, 0.5, ".50", ".50"},
        {&enUS, -12.5, "-12.50", "-12.50"},
        {&enUS, -0.5, "-.50", "-.50"},
        {&enUS, -0.004, ".00", ".00"},
        {&enUS, 999.999, "1,000.00", "1000.00"},
        {&enUS, 123456.78, "123,456.78", "123456.78"},
        {&enUS, 1234567.891, "1,234,567.89", "1234567.89"},
        {&deCH, 1234.5, "1\u2019234.50", "1234.50"},
        {&frFR, 1234.5, "1\u202F234,50", "1234,50"},
        {&deDE, -1234.5, "-1.234,50", "-1234,50"},
        {&svSE, -3, "-3,00", "-3,00"},
        // Exact halves of a cent round away from zero; 2.675 is stored below the half.
        {&enUS, 0.125, ".13", ".13"},
        {&enUS, -1234.625, "-1,234.63", "-1234.63"},
        {&enUS, 2.675, "2.67", "2.67"},
        {&enUS, 1e15 + 0.125, "1,000,000,000,000,000.13", "1000000000000000.13"},
        {&enUS, std::numeric_limits<double>::quiet_NaN(), ".00", ".00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Forms::amountDisplay(c.value, *c.locale), QString::fromUtf8(c.display)) << c.value;
        EXPECT_EQ(Forms::amountSearch(c.value, *c.locale), QString::fromUtf8(c.search)) << c.value;
    }
}

// The digits are those of QString::number(|x|, 'f', 2) for any amount.
TEST(Amounts, DigitsMatchQtRounding)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(0, 1e7);
    // One AmountFormat for en_US serves all 200000 values.
    const Forms::AmountFormat format(enUS);
    for (int i = 0; i < 200000; ++i) {
        double value = spread(random);
        // A third of the draws are kept as drawn; the rest are snapped to thousandths or eighths.
        // Eighths such as .125 are exact binary halves of a cent, so they test tie rounding.
        if (i % 3 == 1)
            value = std::round(value * 1000) / 1000;
        else if (i % 3 == 2)
            value = std::round(value * 8) / 8;
        const QString expected = QString::number(value, 'f', 2);
        const QString search = format.search(value);
        // search omits the leading zero below 1, so one is added before comparing with Qt's text.
        ASSERT_EQ(value < 1 ? QLatin1Char('0') + search : search, expected) << value;
    }
}

// A typed amount is read as the user means it, or refused: never as another
// number. NaN stands for refused.
TEST(Amounts, ReadsATypedAmountOnlyAsItIsMeant)
{
    const double no = std::numeric_limits<double>::quiet_NaN();
    const QLocale c = QLocale::c();
    // The columns give the result for fr_FR, C and en_US; NaN rows must be refused.
    const struct { const char *text; double fr; double c; double en; } cases[] = {
        {"1.234,56", 1234.56, 1234.56, 1234.56},
        {"1234,56", 1234.56, 1234.56, 1234.56},
        {"1234.56", 1234.56, 1234.56, 1234.56},
        {"1,234.56", 1234.56, 1234.56, 1234.56},
        {"1 234,56", 1234.56, 1234.56, 1234.56},
        {"1\u202F234,56", 1234.56, 1234.56, 1234.56},
        {"1'234.50", 1234.5, 1234.5, 1234.5},
        // A lone mark before three digits: the locale says which it is, or nothing does.
        {"1.234", no, 1.234, 1.234},
        {"1,234", 1.234, 1234, 1234},
        {"12,5", 12.5, 12.5, 12.5},
        {"12.", 12, 12, 12},
        {".5", 0.5, 0.5, 0.5},
        {"-12.5", -12.5, -12.5, -12.5},
        {"+7", 7, 7, 7},
        {"1.234.567", 1234567, 1234567, 1234567},
        {"1,234,567.8", 1234567.8, 1234567.8, 1234567.8},
        {"1234,567", 1234.567, no, no},
        {"1,2345", 1.2345, no, no},
        {"1,23.4", no, no, no},
        {"1.2.3", no, no, no},
        {"12 34", no, no, no},
        {"12abc", no, no, no},
        {"1..2", no, no, no},
        {".", no, no, no},
        {"'", no, no, no},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
    };
    for (const auto &k : cases) {
        const QString text = QString::fromUtf8(k.text);
        for (const auto &[locale, expected] :
             {std::pair{&frFR, k.fr}, std::pair{&c, k.c}, std::pair{&enUS, k.en}}) {
            const std::optional<double> read = Forms::readAmount(text, *locale);
            // A refused read must give an empty optional; EXPECT_EQ then compares an engaged
            // optional with the plain double.
            if (std::isnan(expected))
                EXPECT_FALSE(read) << k.text << " " << locale->name().toStdString() << " read as " << read.value_or(0);
            else
                EXPECT_EQ(read, expected) << k.text << " " << locale->name().toStdString();
        }
    }
    EXPECT_EQ(Forms::readAmount(QStringLiteral("1\u2019234.50"), deCH), 1234.5);
    // In German '.' is the group mark, so "1.234" is 1234.
    EXPECT_EQ(Forms::readAmount(QStringLiteral("1.234"), deDE), 1234);
    // The Unicode minus sign U+2212 is read as a sign.
    EXPECT_EQ(Forms::readAmount(QStringLiteral("\u22123,00"), svSE), -3);
}

// What the editor writes into the field is read back as the value, in every
// locale Qt knows.
TEST(Amounts, ReadBackWhatIsShown)
{
    const double values[] = {0, 0.5, -0.01, -12.5, 100, 1234.5, 999999.99, -1234567.89};
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        for (const double value : values) {
            for (const QString &shown : {Forms::amountDisplay(value, locale), Forms::amountSearch(value, locale)}) {
                const std::optional<double> read = Forms::readAmount(shown, locale);
                ASSERT_TRUE(read) << locale.name().toStdString() << " " << shown.toStdString();
                // ASSERT_DOUBLE_EQ tolerates the last-bit differences of decimal parsing while
                // still refusing any other number.
                ASSERT_DOUBLE_EQ(*read, value) << locale.name().toStdString() << " " << shown.toStdString();
            }
        }
    }
}

TEST(LeadingNumber, ReadsOnlyTheNumberThatBeginsTheText)
{
    const struct { const char *text; double value; } cases[] = {
        {"24 mois", 24}, {"12.7", 12.7}, {"-3", -3}, {"  5x", 5}, {"x12", 0}, {"", 0}, {"1e5", 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Forms::leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(AddMonths, ClampsTheDayToTheTargetMonth)
{
    const struct { QDate from; int months; QDate to; } cases[] = {
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
        {QDate(2023, 1, 31), 1, QDate(2023, 2, 28)},
        {QDate(2024, 2, 29), 12, QDate(2025, 2, 28)},
        {QDate(2024, 3, 15), 24, QDate(2026, 3, 15)},
        {QDate(2024, 11, 30), 3, QDate(2025, 2, 28)},
        {QDate(2024, 3, 15), 0, QDate(2024, 3, 15)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Forms::addMonths(c.from, c.months), c.to) << c.from.toString().toStdString();
}

TEST(ItemSearch, JoinsTenFieldsAndFoldsTheWhole)
{
    ItemSearchValues values;
    values.category = QStringLiteral("Auto");
    values.tags = QStringLiteral("Garage</tags>\u00C9t\u00E9");
    values.company = QStringLiteral("Garage d'\u00C9t\u00E9");
    values.reference = QStringLiteral("R-1");
    values.date = QDate(2024, 3, 15);
    values.amount = -12.5;
    values.currency = QStringLiteral("CHF");
    values.detail = QStringLiteral("Line 1\nLine 2");
    // The fields are joined in a fixed order and the whole is folded: "d'Été" becomes "dete". The
    // date uses the en_US short date and the amount uses the search pattern. The sixth and ninth
    // fields are empty here.
    EXPECT_EQ(ItemSearch::build(values, enUS),
              QStringLiteral("auto|garage</tags>ete|garage dete|r-1|3/15/24||-12.50|chf||line 1\nline 2"));
}

TEST(ItemSearch, KeepsNineSeparatorsWhenFieldsAreEmpty)
{
    // Even with every value empty there are ten fields; the zero amount writes as ".00".
    EXPECT_EQ(ItemSearch::build(ItemSearchValues(), deCH), QStringLiteral("||||||.00|||"));
    ItemSearchValues values;
    values.company = QStringLiteral("A|B");
    values.contractDate = QDate(2025, 6, 30);
    // A '|' inside a value becomes a space before joining, and the contract date fills the ninth
    // field.
    EXPECT_EQ(ItemSearch::build(values, deCH), QStringLiteral("||a b||||.00||30.06.25|"));
}

TEST(ItemSearch, ABarInsideAValueCannotShiftTheFields)
{
    ItemSearchValues values;
    values.category = QStringLiteral("|x|");
    values.tags = QStringLiteral("a|b</tags>c");
    values.detail = QStringLiteral("d||e");
    const QStringList fields = ItemSearch::build(values, deCH).split(u'|');
    // Splitting on '|' must always give exactly ten fields.
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields.at(0), QStringLiteral(" x "));
    EXPECT_EQ(fields.at(1), QStringLiteral("a b</tags>c"));
    EXPECT_EQ(fields.at(9), QStringLiteral("d  e"));
}

// A field made anew in a stored search text gives what the builder gives
// for the row with that value, whatever the other fields hold: folding
// never joins letters across a "|" (a field ending in "a", "o" or "u"
// before one starting with "e", accents, apostrophes, bars in a value).
TEST(ItemSearch, AFieldMadeAnewAgreesWithTheWholeBuiltAnew)
{
    // The samples hold letters that fold across a boundary ("a" then "E"), accents, apostrophes,
    // bars and the tags marker, each placed before, after and beside another field. That gives 343
    // combinations.
    const QStringList samples = {QString(), QStringLiteral("a"), QStringLiteral("E"), QStringLiteral("Été|x"),
                                 QStringLiteral("l'eau</tags>Œuvre"), QStringLiteral(" Ue "), QStringLiteral("ÀÉ")};
    for (const QString &before : samples) {
        for (const QString &after : samples) {
            for (const QString &neighbour : samples) {
                ItemSearchValues values;
                values.category = neighbour;
                values.tags = before;
                values.company = neighbour;
                values.detail = QStringLiteral("Note");
                const QString stored = ItemSearch::build(values, deCH);
                ItemSearchValues tagged = values;
                tagged.tags = after;
                // withField rebuilds the tags field from its new value alone, and must match
                // building the whole row again.
                EXPECT_EQ(ItemSearch::withField(stored, 1, after), ItemSearch::build(tagged, deCH))
                    << before.toStdString() << " -> " << after.toStdString() << " beside " << neighbour.toStdString();
                ItemSearchValues categorised = values;
                categorised.category = after;
                EXPECT_EQ(ItemSearch::withField(stored, 0, after), ItemSearch::build(categorised, deCH));
            }
        }
    }
    // A text of another form is built anew by the caller.
    EXPECT_FALSE(ItemSearch::withField(QStringLiteral("auto|a"), 1, QStringLiteral("b")));
    EXPECT_FALSE(ItemSearch::withField(QString(), 0, QStringLiteral("b")));
    EXPECT_FALSE(ItemSearch::withField(QStringLiteral("a|b|c|d|e|f|g|h|i|j|k"), 1, QStringLiteral("b")));
    // With exactly ten fields the last one is replaced, and the new value is folded too: "Z"
    // becomes "z".
    EXPECT_EQ(ItemSearch::withField(QStringLiteral("a|b|c|d|e|f|g|h|i|j"), 9, QStringLiteral("Z")),
              QStringLiteral("a|b|c|d|e|f|g|h|i|z"));
}

TEST(ItemSearch, StoredDatesCountOnlyWithTenCharacters)
{
    // fromStored takes dates as stored texts: the ten-character "2024-03-15" becomes a date, but
    // "2024-3-5" does not.
    const ItemSearchValues values = ItemSearch::fromStored(
        QStringLiteral("Cat"), QString(), QStringLiteral("Co"), QString(), QStringLiteral("2024-03-15"),
        QString(), 1234.5, QStringLiteral("EUR"), QStringLiteral("2024-3-5"), QString());
    // The ninth field stays empty because its stored date had fewer than ten characters; the
    // amount uses the German decimal comma.
    EXPECT_EQ(ItemSearch::build(values, deDE), QStringLiteral("cat||co||15.03.24||1234,50|eur||"));
}

} // namespace
