/*
 * Checks the currency catalogue in the Qt resources. Every non-empty line must be three capitals,
 * a tab and a name with no tab or carriage return, and there must be more than 100 lines. The test
 * also requires a few common codes, codes in sorted order and no repeated code.
 */
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The currency catalogue shipped with the application: "CODE<TAB>name" lines.
TEST(CurrencyList, EveryLineIsACodeATabAndAName)
{
    QFile file(QStringLiteral(":/CurrencyList.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after a final newline. The layout pattern rejects a
    // carriage return, so a file with CRLF line ends would fail.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 100);
    const QRegularExpression layout(QStringLiteral("^[A-Z]{3}\\t[^\\t\\r]+$"));
    QStringList codes;
    for (const QString &line : lines) {
        EXPECT_TRUE(layout.match(line).hasMatch()) << line.toStdString();
        codes << line.left(3);
    }
    for (const char *code : {"EUR", "CHF", "USD", "GBP"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
    QStringList sorted = codes;
    sorted.sort();
    // The codes must already be in QStringList::sort order, which compares case-sensitively.
    EXPECT_EQ(codes, sorted);
    // removeDuplicates returns how many entries it removed, so 0 means each code appears once.
    EXPECT_EQ(codes.removeDuplicates(), 0);
}
