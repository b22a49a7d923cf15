/*
 * Unit tests for the pure rules behind a record editor's fields: key filters, reading and
 * rewriting typed dates per locale, filling an empty date on leave, the calendar button zone, sign
 * keys in amounts, the amount echo, the warranty menu, note height, save badges, file-name bar
 * geometry, drag-and-drop targets and numeric text. Each test walks a constant case table, calls a
 * static FieldRules function and streams the inputs into the failure message so a failing row
 * names itself. The date tests take their separator from BVModule::GetDateSep and pass 2025 as the
 * reference year, so two-digit years resolve the same on every run. The amount and warranty tests
 * also check round trips through Forms and RecordRules.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "editor/fieldrules.h"
#include "editor/recordform.h"
#include "common/printers.h"

namespace {

// The three locales differ in the ways the tables probe: deCH writes dates with dots and groups
// digits with an apostrophe, enUS puts the month first with slashes, and frFR puts the day first
// with slashes and groups with a narrow space.
const QLocale deCH(QStringLiteral("de_CH"));
const QLocale enUS(QStringLiteral("en_US"));
const QLocale frFR(QStringLiteral("fr_FR"));

// Builds a one-character string from a UTF-16 code, so control keys such as 8 or 127 can sit in
// the same table as printable keys.
QString key(char16_t code) { return QString(QChar(code)); }

TEST(FieldRules, KeyFiltersOfDateAndAmountFields)
{
    // Slash and backslash pass only the date filter, while plus, apostrophe and space pass only
    // the amount filter. The empty string and the two-character "12" pass neither, so both filters
    // expect exactly one character.
    const struct { QString key; bool date; bool amount; } cases[] = {
        {QStringLiteral("0"), true, true},   {QStringLiteral("9"), true, true},  {QStringLiteral("."), true, true},
        {QStringLiteral(","), true, true},   {QStringLiteral("-"), true, true},  {QStringLiteral("/"), true, false},
        {QStringLiteral("\\"), true, false}, {QStringLiteral("+"), false, true}, {QStringLiteral("'"), false, true},
        {QStringLiteral(" "), false, true},  {QStringLiteral("a"), false, false}, {QStringLiteral("e"), false, false},
        {key(8), true, true},    // Backspace
        {key(9), true, true},    // Tab
        {key(13), true, true},   // Return
        {key(27), true, true},   // Escape
        {key(28), true, true},   // left arrow
        {key(29), true, true},   // right arrow
        {key(30), false, false}, // up arrow
        {key(31), false, false}, // down arrow
        {key(127), false, true}, // forward Delete
        {QString(), false, false},
        {QStringLiteral("12"), false, false},
    };
    for (const auto &c : cases) {
        // The streamed code is the key's first UTF-16 unit, or 0 for the empty key, since at(0) on
        // an empty string would be out of range.
        EXPECT_EQ(FieldRules::dateKeyPasses(c.key), c.date) << int(c.key.isEmpty() ? 0 : c.key.at(0).unicode());
        EXPECT_EQ(FieldRules::amountKeyPasses(c.key), c.amount) << int(c.key.isEmpty() ? 0 : c.key.at(0).unicode());
    }
}

TEST(FieldRules, DateTextPerLocaleIsReadAndRewrittenOnlyWithoutTheSeparator)
{
    // The C locale is expected to read and write dates as day/month/year with slashes and a
    // four-digit year, as frFR does for six digits.
    const QLocale c = QLocale::c();
    const QLocale jaJP(QStringLiteral("ja_JP"));
    // editing: the field has the focus; rewrite: what it is to show instead.
    const struct { const QLocale *locale; const char *text; bool editing; QDate date; const char *rewrite; } cases[] = {
        // Six digits read in the order of the short date, and take it at once.
        {&deCH, "311224", true, QDate(2024, 12, 31), "31.12.24"},
        {&deCH, "010224", true, QDate(2024, 2, 1), "01.02.24"},
        {&enUS, "123124", true, QDate(2024, 12, 31), "12/31/24"},
        {&frFR, "140325", true, QDate(2025, 3, 14), "14/03/2025"},
        {&c, "140325", true, QDate(2025, 3, 14), "14/03/2025"},
        {&jaJP, "250314", true, QDate(2025, 3, 14), "2025/03/14"},
        {&enUS, "311224", true, QDate(), ""},   // no month 31: the digits stay
        {&deCH, "31122", true, QDate(), ""},    // five digits get no separators
        {&deCH, "3112245", true, QDate(), ""},  // nor seven
        // With the separator the text stays as typed, short form or not.
        {&deCH, "1.2.24", false, QDate(2024, 2, 1), ""},
        {&deCH, "31.12.2024", false, QDate(2024, 12, 31), ""},
        {&deCH, "2024.12.31", false, QDate(2024, 12, 31), ""},
        {&enUS, "1/2/24", false, QDate(2024, 1, 2), ""},
        {&frFR, "14/03/20", true, QDate(2020, 3, 14), ""},
        // Other separators read, then the locale's form with the year as typed.
        {&deCH, "31/12/24", false, QDate(2024, 12, 31), "31.12.24"},
        {&deCH, "31/12/2024", false, QDate(2024, 12, 31), "31.12.2024"},
        {&enUS, "12-31-24", false, QDate(2024, 12, 31), "12/31/24"},
        {&frFR, "14.03.2025", true, QDate(2025, 3, 14), "14/03/2025"},
        {&frFR, "14-03-2025", true, QDate(2025, 3, 14), "14/03/2025"},
        {&frFR, "14.3.25", false, QDate(2025, 3, 14), "14/03/25"},
        {&frFR, "2025-03-14", true, QDate(2025, 3, 14), "14/03/2025"},
        {&c, "14.03.2025", true, QDate(2025, 3, 14), "14/03/2025"},
        {&jaJP, "2025-03-14", true, QDate(2025, 3, 14), "2025/03/14"},
        // A text that may still grow waits while the user types.
        {&frFR, "14.03.20", true, QDate(2020, 3, 14), ""},
        {&frFR, "14.03.20", false, QDate(2020, 3, 14), "14/03/20"},
        {&frFR, "2025-03-1", true, QDate(2025, 3, 1), ""},
        {&frFR, "2025-03-1", false, QDate(2025, 3, 1), "01/03/2025"},
        {&enUS, "3-14-25", true, QDate(2025, 3, 14), ""},
        {&c, "14.03.20.", true, QDate(2020, 3, 14), "14/03/20"},
        // Not dates.
        {&deCH, "31.02.24", false, QDate(), ""},
        {&enUS, "13/1/24", false, QDate(), ""},
        {&frFR, "14.03.202", true, QDate(), ""},
        {&deCH, "", false, QDate(), ""},
        // The two-digit year lands within 79 years before and 20 after 2025.
        {&deCH, "311245", true, QDate(2045, 12, 31), "31.12.45"},
        {&deCH, "311246", true, QDate(1946, 12, 31), "31.12.46"},
        {&enUS, "1/1/46", false, QDate(1946, 1, 1), ""},
    };
    // With 2025 as the reference year, a two-digit year lands between 1946 and 2045: "311245"
    // gives 2045, but "311246" gives 1946.
    for (const auto &k : cases) {
        const QString sep = BVModule::GetDateSep(*k.locale);
        // A null date means the text is not a date. An empty rewrite means the field keeps its
        // text as it is.
        const FieldRules::DateText read =
            FieldRules::readDateField(QString::fromUtf8(k.text), sep, k.editing, *k.locale, 2025);
        // The locale name and the raw text are streamed so a failing row can be found among cases
        // that share a locale.
        EXPECT_EQ(read.date, k.date) << k.locale->name().toStdString() << " " << k.text;
        EXPECT_EQ(read.rewrite, QString::fromUtf8(k.rewrite)) << k.locale->name().toStdString() << " " << k.text;
    }
}

// The field as the user types into it key by key: each text is read, and a
// rewrite replaces it before the next key lands.
TEST(FieldRules, TypingADateWithDotsEndsAsThatDate)
{
    // Typing these keys spells 14.03.2025. In the slash locales the dots are foreign separators,
    // and in the dot locales they are the locale's own.
    const char *const keys[] = {"1", "4", ".", "0", "3", ".", "2", "0", "2", "5"};
    const struct { const char *locale; const char *shown; } locales[] = {
        {"C", "14/03/2025"},     {"en_GB", "14/03/2025"}, {"fr_FR", "14/03/2025"}, {"fr_CH", "14.03.2025"},
        {"de_DE", "14.03.2025"}, {"de_CH", "14.03.2025"}, {"it_CH", "14.03.2025"},
    };
    // Each locale starts from an empty field, so no text or result carries over from the locale
    // before.
    for (const auto &l : locales) {
        const QLocale locale(QString::fromLatin1(l.locale));
        const QString sep = BVModule::GetDateSep(locale);
        QString text;
        FieldRules::DateText read;
        for (const char *key : keys) {
            text += QLatin1String(key);
            // Editing is true throughout, as when the field has the focus, so any text that may
            // still grow is left unrewritten.
            read = FieldRules::readDateField(text, sep, true, locale, 2025);
            // No rewrite before the year is whole.
            if (text.size() < 10) {
                EXPECT_TRUE(read.rewrite.isEmpty()) << l.locale << " " << text.toStdString();
            }
            // Feeding the rewrite back as the new text copies the widget replacing its contents
            // before the next key arrives. In the slash locales this happens once, at the tenth
            // key.
            if (!read.rewrite.isEmpty())
                text = read.rewrite;
        }
        EXPECT_EQ(text, QString::fromLatin1(l.shown)) << l.locale;
        // Read holds the result of the last key only, which must already be the complete date.
        EXPECT_EQ(read.date, QDate(2025, 3, 14)) << l.locale;
        // The rewritten text reads the same and stays.
        const FieldRules::DateText again = FieldRules::readDateField(text, sep, true, locale, 2025);
        EXPECT_EQ(again.date, QDate(2025, 3, 14)) << l.locale;
        EXPECT_TRUE(again.rewrite.isEmpty()) << l.locale;
    }
}

TEST(FieldRules, OnlyAKeyboardLeaveFillsAnEmptyDateField)
{
    // The field fills only when it is empty, no mouse button is down, and the focus leaves by Tab,
    // Backtab or another non-mouse, non-popup reason.
    const struct { const char *text; bool mouseDown; Qt::FocusReason reason; bool fills; } cases[] = {
        {"", false, Qt::TabFocusReason, true},
        {"", false, Qt::BacktabFocusReason, true},
        {"", false, Qt::OtherFocusReason, true},
        {"", false, Qt::MouseFocusReason, false},
        {"", false, Qt::PopupFocusReason, false},   // the calendar took the focus
        {"", true, Qt::OtherFocusReason, false},
        {"x", false, Qt::TabFocusReason, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldRules::fillsTodayOnLeave(QString::fromUtf8(c.text), c.mouseDown, c.reason), c.fills) << c.reason;
}

TEST(FieldRules, CalendarButtonZoneHasStrictEdges)
{
    // For a 120 by 20 area the zone is strictly inside 100 < x < 120 and 0 < y < 20; every
    // boundary value is excluded.
    const struct { int x, y; bool inside; } cases[] = {
        {100, 10, false}, {101, 10, true}, {119, 10, true}, {120, 10, false},
        {110, 0, false},  {110, 1, true},  {110, 19, true}, {110, 20, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FieldRules::inButtonZone(c.x, c.y, 120, 20), c.inside) << c.x << "," << c.y;
}

TEST(FieldRules, SignKeysSetTheSignAtTheFront)
{
    // Start and length give the selection, consumed says the key was swallowed, and caret is where
    // the cursor lands. For "12.50" with "2.5" selected, a minus first removes the selection to
    // leave "10" and then prefixes the sign, giving "-10" with the caret at 2. A plus on unsigned
    // text is swallowed but changes nothing, and a digit is not swallowed.
    const struct { const char *text; int start, length; const char *key; bool consumed, changed; const char *result; int caret; } cases[] = {
        {"12.50", 2, 0, "-", true, true, "-12.50", 3},
        {"-12.50", 3, 0, "-", true, true, "12.50", 2},
        {"-12.50", 0, 0, "-", true, true, "12.50", 0},
        {"12.50", 0, 0, "+", true, false, "", 0},
        {"-12.50", 4, 0, "+", true, true, "12.50", 3},
        {"12.50", 1, 3, "-", true, true, "-10", 2},
        {"", 0, 0, "-", true, true, "-", 1},
        // A selection holding the sign takes it along; no digit is lost.
        {"-12.50", 0, 2, "-", true, true, "2.50", 0},
        {"-12.50", 0, 6, "+", true, true, "", 0},
        {"12.50", 2, 0, "5", false, false, "", 0},
    };
    for (const auto &c : cases) {
        const FieldRules::SignKey sign =
            FieldRules::signKey(QString::fromUtf8(c.text), c.start, c.length, QString::fromUtf8(c.key));
        EXPECT_EQ(sign.consumed, c.consumed) << c.text << " " << c.key;
        EXPECT_EQ(sign.changed, c.changed) << c.text << " " << c.key;
        // Result text and caret are only defined when the text changed, so unchanged rows check
        // just the two flags.
        if (c.changed) {
            EXPECT_EQ(sign.text, QString::fromUtf8(c.result)) << c.text << " " << c.key;
            EXPECT_EQ(sign.caret, c.caret) << c.text << " " << c.key;
        }
    }
}

TEST(FieldRules, AmountEchoShowsWhatTheSaveReads)
{
    // A null echo: the text is refused, and the label says so.
    const struct { const QLocale *locale; const char *typed; const char *echo; } cases[] = {
        {&enUS, "1234.5", "1,234.50"},   {&enUS, "-12.5", "-12.50"}, {&enUS, "", ".00"},
        {&enUS, "-", ".00"},             {&enUS, "12abc", nullptr},  {&deCH, "1'234.5", "1\u2019234.50"},
        {&deCH, "-0.5", "-.50"},         {&frFR, "1234,5", "1\u202F234,50"},
        {&frFR, "1 234,56", "1\u202F234,56"}, {&frFR, "1.234,56", "1\u202F234,56"}, {&frFR, "1.234", nullptr},
    };
    for (const auto &c : cases) {
        const FieldRules::AmountEcho echo = FieldRules::amountEcho(QString::fromUtf8(c.typed), *c.locale);
        EXPECT_EQ(echo.readable, c.echo != nullptr) << c.typed;
        // A refused text shows a fixed French message in place of an amount.
        EXPECT_EQ(echo.text, c.echo ? QString::fromUtf8(c.echo) : QStringLiteral("Montant illisible")) << c.typed;
    }

    // What the loader writes into the field comes back unchanged in the
    // echo and as the same amount in the save.
    for (const QLocale *locale : {&frFR, &deCH, &enUS}) {
        // Zero, a fraction below one, negatives and a six-digit amount cover the sign and grouping
        // paths in each locale.
        for (const double amount : {0.0, 0.5, -12.5, 1234.56, -987654.32}) {
            // The text the loader shows must be a fixed point of amountEcho and must also parse
            // back to the same number on save.
            const QString shown = Forms::amountDisplay(amount, *locale);
            EXPECT_EQ(FieldRules::amountEcho(shown, *locale).text, shown) << locale->name().toStdString() << " " << amount;
            // Only amountText is filled in, and itemRow gets a null QDateTime, so the amount is
            // the only value compared.
            RecordForm form;
            form.amountText = shown;
            EXPECT_DOUBLE_EQ(RecordRules::itemRow(form, QDateTime(), *locale).amount, amount)
                << locale->name().toStdString() << " " << amount;
        }
    }
}

TEST(FieldRules, WarrantyMenuEntriesAreLabelledAsTheirDuration)
{
    const QVector<FieldRules::DurationEntry> menu = FieldRules::warrantyMenu(QStringLiteral("fr"));
    // Size is asserted rather than expected, because the index checks below would read past the
    // end of a shorter menu.
    ASSERT_EQ(menu.size(), 26);
    EXPECT_EQ(menu.at(0).caption, QStringLiteral("Indéterminée"));
    EXPECT_EQ(menu.at(0).months, 0);
    EXPECT_EQ(menu.at(12).caption, QStringLiteral("12 mois"));
    EXPECT_EQ(menu.at(13).caption, QStringLiteral("18 mois"));
    EXPECT_EQ(menu.at(14).months, -1);
    EXPECT_EQ(menu.at(15).caption, QStringLiteral("2 ans"));
    EXPECT_EQ(menu.at(15).months, 24);
    EXPECT_EQ(menu.at(23).months, 120);
    EXPECT_EQ(menu.at(24).months, 180);
    EXPECT_EQ(menu.at(25).caption, QStringLiteral("20 ans"));
    EXPECT_EQ(menu.at(25).months, 240);
    // Choosing an entry writes its months; the label then reads its caption.
    for (const FieldRules::DurationEntry &entry : menu) {
        // Entries with negative months, such as entry 14, are skipped, so the label check covers
        // only entries that carry a duration.
        if (entry.months >= 0) {
            EXPECT_EQ(RecordRules::labelMonth(QString::number(entry.months), QStringLiteral("fr")), entry.caption);
        }
    }
}

TEST(FieldRules, DetailNoteIsOneLineWhileBlank)
{
    // Empty text or whitespace only (spaces, newline, return, tab) gives height 22; any visible
    // character gives 140.
    EXPECT_EQ(FieldRules::detailHeight(QString()), 22);
    EXPECT_EQ(FieldRules::detailHeight(QStringLiteral("  \n\r\t ")), 22);
    EXPECT_EQ(FieldRules::detailHeight(QStringLiteral(" x ")), 140);
}

TEST(FieldRules, SaveBadgesFollowTheSaveCheck)
{
    // The inputs are company, reference, whether a date is set, a state number, whether a contract
    // date is set, and whether a file is attached. The last four columns are the expected company,
    // reference, date and file badges.
    const struct { const char *company, *reference; bool date; int state; bool contract; bool file;
                   bool c, r, d, f; } cases[] = {
        {"", "", false, 0, false, false, false, false, false, false},
        {" ", " ", true, 0, false, true, true, true, true, true},   // blanks count as filled
        {"A", "B", true, 2, false, true, true, true, false, true},  // running until: needs the contract date
        {"A", "B", true, 3, false, true, true, true, false, true},
        {"A", "B", true, 3, true, true, true, true, true, true},
        {"A", "B", true, 4, false, true, true, true, true, true},   // expired: asks for none
        {"A", "B", true, 1, false, true, true, true, true, true},
        {"A", "B", false, 0, true, true, true, true, false, true},
    };
    // The date badge fails when the date is missing, or for states 2 and 3 without a contract
    // date. States 1 and 4 ask for no contract date.
    for (const auto &c : cases) {
        const FieldRules::SaveBadges b = FieldRules::saveBadges(QString::fromUtf8(c.company), QString::fromUtf8(c.reference),
                                                                c.date, c.state, c.contract, c.file);
        EXPECT_EQ(b.company, c.c);
        EXPECT_EQ(b.reference, c.r);
        EXPECT_EQ(b.date, c.d) << "state " << c.state;
        EXPECT_EQ(b.files, c.f);
    }
}

TEST(FieldRules, FileNameIsCentredOrShortenedFromThirtyPixels)
{
    // The cases fit x = max(30, (bar − text) / 2) and width = min(text + 20, bar − 40), both
    // truncated. For bar 535 and text 474.9: x = max(30, 30.05) = 30 and width = min(494.9, 495) →
    // 494. For bar 40 the width drops to 0.
    const struct { int bar; double text; int x; int width; } cases[] = {
        {535, 100, 217, 120}, {535, 474.9, 30, 494}, {535, 900, 30, 495}, {100, 10, 45, 30}, {40, 5, 30, 0},
    };
    for (const auto &c : cases) {
        const FieldRules::NameBar bar = FieldRules::nameBar(c.bar, c.text);
        EXPECT_EQ(bar.x, c.x) << c.bar << " " << c.text;
        EXPECT_EQ(bar.width, c.width) << c.bar << " " << c.text;
    }
}

TEST(FieldRules, DraggedTextFocusesTheFieldUnderThePointer)
{
    // The form as laid out (window coordinates), before any scrolling.
    FieldRules::DragForm form;
    // Each rect is given as left, top, width and height.
    form.category = QRect(422, 183, 210, 20);
    form.company = QRect(422, 248, 350, 22);
    form.reference = QRect(422, 278, 350, 22);
    form.date = QRect(422, 308, 120, 20);
    form.amount = QRect(422, 368, 120, 22);
    form.warranty = QRect(554, 398, 80, 20);
    form.dateContract = QRect(644, 428, 100, 20);
    form.detail = QRect(422, 458, 350, 140);
    using T = FieldRules::DragTarget;
    // Hits are strictly inside each field's band, so (422, 190) on the category's left edge
    // misses. The amount and warranty fields take only numeric text.
    const struct { int x, y; bool numeric; bool warrantyShown, contractShown; T target; } cases[] = {
        {423, 184, false, true, true, T::Category},
        {422, 190, false, true, true, T::IntakeList},   // on the left edge
        {500, 183, false, true, true, T::IntakeList},   // on the top edge
        {500, 204, false, true, true, T::Category},     // a pixel below the 20-pixel field
        {500, 205, false, true, true, T::IntakeList},   // the band ends at 22
        {700, 190, false, true, true, T::IntakeList},   // right of the category field
        {700, 260, false, true, true, T::Company},
        {700, 290, false, true, true, T::Reference},
        {450, 315, false, true, true, T::Date},
        {450, 345, false, true, true, T::IntakeList},   // the second date is no target
        {450, 375, true, true, true, T::Amount},
        {450, 375, false, true, true, T::IntakeList},   // letters over the amount
        {600, 405, true, true, true, T::Warranty},
        {600, 405, false, true, true, T::IntakeList},
        {600, 405, true, false, true, T::IntakeList},   // a hidden field takes nothing
        {700, 435, false, true, true, T::DateContract},
        {700, 435, false, true, false, T::IntakeList},
        {500, 590, false, true, true, T::Detail},       // the note uses its own height
        {500, 598, false, true, true, T::IntakeList},
    };
    // The same form is reused across cases, so both visibility flags are set again on every row.
    for (const auto &c : cases) {
        form.warrantyVisible = c.warrantyShown;
        form.dateContractVisible = c.contractShown;
        EXPECT_EQ(FieldRules::dragTarget(form, c.x, c.y, c.numeric), c.target) << c.x << "," << c.y;
    }
}

TEST(FieldRules, NumericTextIsAPlainSignedDecimal)
{
    // Accepted text is an optional single sign, digits and at most one dot or comma, with
    // surrounding spaces trimmed. Exponents, inner spaces, a doubled sign and a second separator
    // are refused.
    const std::pair<const char *, bool> cases[] = {
        {"12", true},   {" -12.50 ", true}, {"+3", true},    {"3,5", true}, {".5", true},   {"12.", true},
        {"", false},    {" ", false},       {"1e5", false},  {"12a", false}, {"abc", false}, {"1.2.3", false},
        {"--1", false}, {"1 000", false},
    };
    for (const auto &[text, numeric] : cases)
        EXPECT_EQ(FieldRules::isNumericText(QString::fromUtf8(text)), numeric) << text;
}

} // namespace
