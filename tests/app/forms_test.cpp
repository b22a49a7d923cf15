#include "app/forms.h"
#include "app/itemsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

const QLocale deCH(QStringLiteral("de_CH"));   // dd.MM.yy, "." and "’"
const QLocale enUS(QStringLiteral("en_US"));   // M/d/yy, "." and ","
const QLocale frFR(QStringLiteral("fr_FR"));   // dd/MM/yyyy, "," and U+202F
const QLocale deDE(QStringLiteral("de_DE"));   // dd.MM.yy, "," and "."
const QLocale svSE(QStringLiteral("sv_SE"));   // yyyy-MM-dd, "," and U+00A0, minus U+2212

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
    EXPECT_EQ(Forms::shortDate(QDate(), deCH), QString());
    EXPECT_EQ(Forms::abbreviatedDate(QDate(1999, 12, 31), deCH), QStringLiteral("31.12.1999"));
    EXPECT_EQ(Forms::abbreviatedDate(QDate(1999, 12, 31), enUS), QStringLiteral("12/31/1999"));
    EXPECT_EQ(Forms::displayDate(QDate(2099, 1, 5), enUS), QStringLiteral("1/5/99"));
    EXPECT_EQ(Forms::displayDate(QDate(1999, 1, 5), enUS), QStringLiteral("1/5/1999"));
    EXPECT_EQ(Forms::displayDate(QDate(2100, 1, 5), deCH), QStringLiteral("05.01.2100"));
}

TEST(ReadDate, ReadsTypedDatesPerLocale)
{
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
    for (const auto &c : cases) {
        EXPECT_EQ(Forms::readDate(QString::fromUtf8(c.text), *c.locale, 2025), c.expected)
            << c.locale->name().toStdString() << " " << c.text;
    }
}

TEST(ReadDate, ReadsBackWhatIsShown)
{
    const QDate dates[] = {QDate(2024, 2, 29), QDate(2001, 1, 1), QDate(1890, 5, 1), QDate(2150, 12, 31)};
    for (const QLocale *locale : {&deCH, &enUS, &frFR, &svSE}) {
        for (const QDate &date : dates) {
            EXPECT_EQ(Forms::readDate(Forms::displayDate(date, *locale), *locale), date)
                << locale->name().toStdString() << " " << date.toString().toStdString();
        }
    }
}

TEST(SqlDate, CountsOnlyTenCharacterTexts)
{
    EXPECT_EQ(Forms::sqlDate(QDate(2019, 1, 15)), QStringLiteral("2019-01-15"));
    EXPECT_EQ(Forms::sqlDateTime(QDateTime(QDate(2019, 1, 15), QTime(8, 5, 3))), QStringLiteral("2019-01-15 08:05:03"));
    EXPECT_EQ(Forms::fromSqlDate(QStringLiteral("2019-01-15")), QDate(2019, 1, 15));
    EXPECT_FALSE(Forms::fromSqlDate(QStringLiteral("2019-1-15")).isValid());
    EXPECT_FALSE(Forms::fromSqlDate(QStringLiteral("2019-01-15 08:05:03")).isValid());
    EXPECT_FALSE(Forms::fromSqlDate(QString()).isValid());
}

TEST(Amounts, FormatBothPatterns)
{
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
    const Forms::AmountFormat format(enUS);
    for (int i = 0; i < 200000; ++i) {
        double value = spread(random);
        if (i % 3 == 1)
            value = std::round(value * 1000) / 1000;
        else if (i % 3 == 2)
            value = std::round(value * 8) / 8;
        const QString expected = QString::number(value, 'f', 2);
        const QString search = format.search(value);
        ASSERT_EQ(value < 1 ? QLatin1Char('0') + search : search, expected) << value;
    }
}

TEST(Amounts, ReadTypedTextLeniently)
{
    const struct { const QLocale *locale; const char *text; double value; } cases[] = {
        {&enUS, "1,234.50", 1234.5},
        {&enUS, "-12.5", -12.5},
        {&enUS, " 12 ", 12},
        {&enUS, "1'234.5", 1234.5},
        {&enUS, "1 234.5", 1234.5},
        {&enUS, ".5", 0.5},
        {&enUS, "12abc", 12},
        {&enUS, "1.2.3", 1.2},
        {&enUS, "abc", 0},
        {&enUS, "", 0},
        {&deCH, "1\u2019234.50", 1234.5},
        {&deCH, "1'234.50", 1234.5},
        {&frFR, "1\u00A0234,50", 1234.5},
        {&frFR, "12,5", 12.5},
        {&deDE, "1.234,50", 1234.5},
        {&svSE, "\u22123,00", -3},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Forms::readAmount(QString::fromUtf8(c.text), *c.locale), c.value) << c.text;
}

TEST(Amounts, ReadBackWhatIsShown)
{
    const double values[] = {0, 0.5, -0.01, -12.5, 100, 999999.99, -1234567.89};
    for (const QLocale *locale : {&deCH, &enUS, &frFR, &deDE, &svSE}) {
        for (const double value : values) {
            EXPECT_DOUBLE_EQ(Forms::readAmount(Forms::amountDisplay(value, *locale), *locale), value)
                << locale->name().toStdString() << " " << value;
            EXPECT_DOUBLE_EQ(Forms::readAmount(Forms::amountSearch(value, *locale), *locale), value)
                << locale->name().toStdString() << " " << value;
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
    EXPECT_EQ(ItemSearch::build(values, enUS),
              QStringLiteral("auto|garage</tags>ete|garage dete|r-1|3/15/24||-12.50|chf||line 1\nline 2"));
}

TEST(ItemSearch, KeepsNineSeparatorsWhenFieldsAreEmpty)
{
    EXPECT_EQ(ItemSearch::build(ItemSearchValues(), deCH), QStringLiteral("||||||.00|||"));
    ItemSearchValues values;
    values.company = QStringLiteral("A|B");
    values.contractDate = QDate(2025, 6, 30);
    EXPECT_EQ(ItemSearch::build(values, deCH), QStringLiteral("||a|b||||.00||30.06.25|"));
}

TEST(ItemSearch, StoredDatesCountOnlyWithTenCharacters)
{
    const ItemSearchValues values = ItemSearch::fromStored(
        QStringLiteral("Cat"), QString(), QStringLiteral("Co"), QString(), QStringLiteral("2024-03-15"),
        QString(), 1234.5, QStringLiteral("EUR"), QStringLiteral("2024-3-5"), QString());
    EXPECT_EQ(ItemSearch::build(values, deDE), QStringLiteral("cat||co||15.03.24||1234,50|eur||"));
}

} // namespace
