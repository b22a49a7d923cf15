/*
 * Checks the PrefsRules helpers without any window: how many steps the height animation takes, how
 * the selected icon is recoloured, how dropped currency codes are filtered, how dragged rows are
 * reordered, the guard against removing every currency, and the mapping from stored numbers to
 * pop-up rows.
 */
#include <gtest/gtest.h>

#include "preferences/prefsrules.h"

// Ticks from one page's height to another's, as the animation counts them.
TEST(PrefsRules, HeightAnimationLandsOnTheTargetAndEnds)
{
    const int heights[] = {560, 390, 410, 495};
    // ticks[from][to] is symmetric: 560 to 390 takes 9 ticks, and so does 390 to 560. The diagonal
    // is 1, so a tick that starts at its target ends at once.
    const int ticks[4][4] = {{1, 9, 8, 4}, {9, 1, 2, 6}, {8, 2, 1, 5}, {4, 6, 5, 1}};
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            int height = heights[from];
            int count = 0;
            PrefsRules::HeightStep step;
            do {
                step = PrefsRules::heightTick(height, heights[to]);
                height = step.height;
                ++count;
            } while (!step.ended && count < 100);
            EXPECT_EQ(count, ticks[from][to]) << heights[from] << " -> " << heights[to];
            EXPECT_EQ(height, heights[to]);
        }
    }
}

TEST(PrefsRules, SelectedPictureIsTheDarkShapeInBlue)
{
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 0, 255));
    source.setPixel(1, 0, qRgba(255, 255, 255, 255));
    source.setPixel(2, 0, qRgba(0, 0, 0, 0));
    // Opaque black comes out opaque blue. Opaque white and a fully transparent pixel both come out
    // with alpha 0.
    const QImage blue = PrefsRules::selectedPicture(source);
    EXPECT_EQ(blue.pixel(0, 0), qRgba(12, 122, 254, 255));
    EXPECT_EQ(qAlpha(blue.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(blue.pixel(2, 0)), 0) << "a transparent pixel lies on white";
}

// A drop adds each code once whatever its case, upper-cased, and nothing
// that is not a three-letter code (such a text would become the default
// currency and reach the settings file).
TEST(PrefsRules, CurrencyDropIsDeduplicatedIgnoringCaseAndTakesOnlyCodes)
{
    // Against EUR and CHF already present, "usd" and "USD" add one USD. "eur" and "CHF" add
    // nothing. "word" and "a<b" are rejected, and " gbp " gives GBP.
    EXPECT_EQ(PrefsRules::codesToAppend({"EUR", "CHF"}, {"usd", "eur", "USD", "word", "a<b", " gbp ", "CHF"}),
              QStringList({"USD", "GBP"}));
    EXPECT_TRUE(PrefsRules::codesToAppend({"EUR"}, {"Eur", "EUR"}).isEmpty());
    EXPECT_EQ(PrefsRules::currencyCode("E1R"), "");
    EXPECT_EQ(PrefsRules::currencyCode("EURO"), "");
}

TEST(PrefsRules, DraggedRowsLandInTheGapInTheirOrder)
{
    const QStringList rows = {"EUR", "CHF", "USD", "GBP"};
    EXPECT_EQ(PrefsRules::movedRows(rows, {1}, 0), QStringList({"CHF", "EUR", "USD", "GBP"}));
    // EUR and USD move to gap 4, the end, and keep their order after CHF and GBP. The start is 2,
    // their first index in the result.
    EXPECT_EQ(PrefsRules::movedRows(rows, {0, 2}, 4), QStringList({"CHF", "GBP", "EUR", "USD"}));
    EXPECT_EQ(PrefsRules::movedRows(rows, {3}, 1), QStringList({"EUR", "GBP", "CHF", "USD"}));
    EXPECT_EQ(PrefsRules::movedRows(rows, {1}, 2), rows) << "dropped beside itself";
    EXPECT_EQ(PrefsRules::movedRowsStart({0, 2}, 4), 2);
}

TEST(PrefsRules, DeletingEveryCurrencyIsRefused)
{
    // A removal is refused when the first count equals the second. A first count of 0 is allowed.
    EXPECT_FALSE(PrefsRules::removalAllowed(3, 3));
    EXPECT_FALSE(PrefsRules::removalAllowed(1, 1));
    EXPECT_TRUE(PrefsRules::removalAllowed(2, 5));
    EXPECT_TRUE(PrefsRules::removalAllowed(0, 2)) << "nothing selected removes nothing, silently";
}

TEST(PrefsRules, StoredNumbersPickThePopupRow)
{
    // Stored -1 maps to row 4 of 5, and 7 has no row. Rows 3 and 4 both store -1.
    EXPECT_EQ(PrefsRules::mailClientRow(-1, 5), 4) << "none shows as the last row";
    EXPECT_EQ(PrefsRules::mailClientRow(7, 5), std::nullopt);
    EXPECT_EQ(PrefsRules::rowForSetting(5, 2), std::nullopt);
    EXPECT_EQ(PrefsRules::rowForSetting(1, 2), 1);
    EXPECT_EQ(PrefsRules::mailClientValue(2), 2);
    EXPECT_EQ(PrefsRules::mailClientValue(3), -1);
    EXPECT_EQ(PrefsRules::mailClientValue(4), -1);
}
