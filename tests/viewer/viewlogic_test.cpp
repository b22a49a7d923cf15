/*
 * Checks the ViewLogic helpers with fixed inputs and expected values: page stepping and button
 * state, the page label, the marker-based detail text, the ordered detail entries built from a
 * record, the ticks that close and open the preview, wheel and drag clamping, and the menu
 * entries. No widget or database is involved, so each expectation depends only on the arguments
 * passed in.
 */
#include "viewer/viewlogic.h"

#include <gtest/gtest.h>

using namespace ViewLogic;

TEST(ViewLogic, PageButtonsAndStepsThroughThreePages)
{
    // Each row is the current page of three, whether Previous and Next are enabled there, and
    // where one step back or forward lands; nullopt means the step is refused at that end.
    const struct { qint64 page; bool previous, next; std::optional<qint64> back, forward; } cases[] = {
        {1, false, true, std::nullopt, 2},
        {2, true, true, 1, 3},
        {3, true, false, 2, std::nullopt},
    };
    for (const auto &c : cases) {
        const PageButtons b = pageButtons(c.page, 3);
        EXPECT_EQ(b.previous, c.previous) << c.page;
        EXPECT_EQ(b.next, c.next) << c.page;
        EXPECT_EQ(stepPage(c.page, 3, -1), c.back) << c.page;
        EXPECT_EQ(stepPage(c.page, 3, +1), c.forward) << c.page;
    }
    // A record without pages (not counted) never moves and enables nothing.
    EXPECT_FALSE(pageButtons(0, 0).previous);
    EXPECT_FALSE(pageButtons(0, 0).next);
    EXPECT_EQ(stepPage(0, 0, +1), std::nullopt);
    // A single page behaves like the last page of three: stepping forward from page 1 of 1 is
    // refused.
    EXPECT_EQ(stepPage(1, 1, +1), std::nullopt);
}

TEST(ViewLogic, PageLabel)
{
    EXPECT_EQ(pageLabel(QStringLiteral("Document"), 2, 5), QStringLiteral("Document 2/5"));
    // Zero counts are still printed as "0/0" rather than dropping the numbers.
    EXPECT_EQ(pageLabel(QStringLiteral("Document"), 0, 0), QStringLiteral("Document 0/0"));
}

TEST(ViewLogic, PreviewDetailTextParsing)
{
    // The end marker comes from detailEndOfLine, so these cases follow whatever marker the parser
    // uses; the join check below shows it written out as "</EndOfLine>".
    const QString eol = detailEndOfLine();
    // A piece up to each end marker is split at its first "</sep>" into label and value; text
    // after the last end marker, or text with no end marker at all, gives no entry.
    const struct { QString text; QVector<DetailEntry> entries; } cases[] = {
        {QStringLiteral("Dossier</sep>Factures") + eol, {{QStringLiteral("Dossier"), QStringLiteral("Factures")}}},
        // A second marker ends the value.
        {QStringLiteral("a</sep>1</sep>x") + eol, {{QStringLiteral("a"), QStringLiteral("1")}}},
        // An empty value, a value with a line break, and text after the last end.
        {QStringLiteral("Date</sep>") + eol + QStringLiteral("Fichier</sep>a.pdf\nb.jpg") + eol + QStringLiteral("tail"),
         {{QStringLiteral("Date"), QString()}, {QStringLiteral("Fichier"), QStringLiteral("a.pdf\nb.jpg")}}},
        // A piece without the separator is a label with an empty value.
        {QStringLiteral("alone") + eol, {{QStringLiteral("alone"), QString()}}},
        {QString(), {}},
        {QStringLiteral("no end</sep>x"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDetail(c.text), c.entries) << c.text.toStdString();

    const QVector<DetailEntry> entries = {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QString()}};
    // joinDetail writes label, "</sep>", value and the end marker for every entry, even when the
    // value is empty, so parsing the joined text gives back the same entries.
    EXPECT_EQ(joinDetail(entries), QStringLiteral("A</sep>1</EndOfLine>B</sep></EndOfLine>"));
    EXPECT_EQ(parseDetail(joinDetail(entries)), entries);
}

namespace {

// Every field is filled so the builder emits all eleven entries; the tests clear fields from this
// copy to see which entries drop out.
DetailInput fullInput()
{
    DetailInput in;
    in.labelLastChange = QStringLiteral("LastChange");
    in.labelFolder = QStringLiteral("Folder");
    in.labelCategory = QStringLiteral("Category");
    in.labelTags = QStringLiteral("Tags");
    in.labelDate = QStringLiteral("Date");
    in.labelDate2 = QStringLiteral("Date2");
    in.labelAmount = QStringLiteral("Amount");
    in.labelWarrantyEnd = QStringLiteral("WarrantyEnd");
    in.labelContract = QStringLiteral("Contract");
    in.labelDetail = QStringLiteral("Detail");
    in.labelFile = QStringLiteral("File");
    in.category = QStringLiteral("Car");
    in.date = QStringLiteral("12.03.2024");
    in.date2 = QStringLiteral("01.04.2024");
    in.amount = QStringLiteral("1'234.50");
    in.currency = QStringLiteral("CHF");
    in.warrantyEnd = QStringLiteral("12.03.2026");
    in.contract = QStringLiteral("30.06.2025");
    in.haveItem = true;
    in.saveDate = QStringLiteral("2024-03-12 10:00:00");
    // Tags are stored joined by "</tags>"; the builder shows them as "a, b, c".
    in.tags = QStringLiteral("a</tags>b</tags>c");
    in.detail = QStringLiteral("note");
    in.folderName = QStringLiteral("Factures");
    in.fileNames = {QStringLiteral("a.pdf"), QStringLiteral("b.jpg")};
    return in;
}

// Only the labels are collected, so order and presence can be compared without the values.
QStringList labels(const QVector<DetailEntry> &entries)
{
    QStringList l;
    for (const DetailEntry &e : entries)
        l << e.label;
    return l;
}

} // namespace

TEST(ViewLogic, DetailBuilderFullRecordInFixedOrder)
{
    // The expected order is fixed by the builder, not by the order the fields are set in; index 3
    // is Tags, 6 Amount and 10 File.
    const QVector<DetailEntry> e = detailEntries(fullInput());
    EXPECT_EQ(labels(e), QStringList({"LastChange", "Folder", "Category", "Tags", "Date", "Date2", "Amount",
                                      "WarrantyEnd", "Contract", "Detail", "File"}));
    EXPECT_EQ(e[3].value, QStringLiteral("a, b, c"));
    // The Amount value is currency, two spaces, then amount: "CHF" + "  " + "1'234.50".
    EXPECT_EQ(e[6].value, QStringLiteral("CHF  1'234.50"));
    // File names are joined with a line break, the same break the detail parser keeps inside a
    // value.
    EXPECT_EQ(e[10].value, QStringLiteral("a.pdf\nb.jpg"));
}

TEST(ViewLogic, DetailBuilderLeavesOutWhatIsMissing)
{
    DetailInput in = fullInput();
    in.date2.clear();
    in.warrantyEnd = QStringLiteral("  ");   // blank: no limited warranty
    in.contract = QStringLiteral(" ");       // a contract without a valid date
    in.date.clear();
    in.folderName.reset();                   // folder deleted
    in.fileNames = {QString(), QStringLiteral("b.jpg")};   // first name empty: no file entry
    in.haveItem = false;                     // the Item query gave nothing
    const QVector<DetailEntry> e = detailEntries(in);
    // Date and amount are always there, the date even when empty.
    EXPECT_EQ(labels(e), QStringList({"Category", "Date", "Amount"}));
    // Date sits at index 1 after Category, with an empty value.
    EXPECT_EQ(e[1].value, QString());

    in.currency.clear();
    in.amount.clear();
    in.category.clear();
    // With category, currency and amount all cleared, Amount is still the last entry and its value
    // is only the two spaces that separate currency from amount.
    EXPECT_EQ(detailEntries(in).last().value, QStringLiteral("  "));
}

TEST(ViewLogic, ClosingFrom418TakesFourTicks)
{
    // Each tick lowers the height by 100 until the next value would reach the 18-pixel title bar:
    // 418, 318, 218, 118, then 18 with finished set.
    const QVector<Tick> expected = {{318, false}, {218, false}, {118, false}, {18, true}};
    qint64 h = 418;
    for (const Tick &want : expected) {
        const Tick t = hideStep(h);
        EXPECT_EQ(t, want) << h;
        h = t.height;
    }
    // 60 - 100 would go below 18, so the step lands on 18 and reports finished at once.
    EXPECT_EQ(hideStep(60), (Tick{18, true}));
}

TEST(ViewLogic, OpeningEndsAtEveryWidth)
{
    // Each row lists the heights returned tick by tick from 18 until a tick reports finished.
    const struct { qint64 width; QVector<qint64> heights; } cases[] = {
        {300, {118, 218, 318}},
        {220, {118, 218, 301}},
        {180, {118, 218}},
        // Too narrow ever to be taller than wide: ends at the cap, never below 18.
        {0, {18}},
        {-5, {18}},
        {10, {18}},
    };
    for (const auto &c : cases) {
        qint64 h = 18;
        QVector<qint64> got;
        // The 20-tick limit turns a step that never finishes into a failed comparison instead of
        // an endless loop.
        for (int tick = 0; tick < 20; ++tick) {
            const Tick t = showStep(c.width, h);
            got << t.height;
            h = t.height;
            if (t.finished)
                break;
        }
        EXPECT_EQ(got, c.heights) << "width " << c.width;
    }
}

TEST(ViewLogic, WheelAndDragClamps)
{
    // pos is the text's offset, 0 or negative; the new offset is pos - d clamped to [area - text,
    // 0]: -280 - 50 = -330 is clamped to 200 - 500 = -300, and +30 from the top clamps to 0.
    const struct { qint64 pos, d, area, text, want; } wheel[] = {
        {0, 30, 200, 100, 0},       // a text shorter than the area stays at the top
        {0, -30, 200, 500, 0},      // never scrolled above the top
        {0, 30, 200, 500, -30},
        {-280, 50, 200, 500, -300}, // stops with the text's end at the area's end
    };
    for (const auto &c : wheel)
        EXPECT_EQ(wheelScroll(c.pos, c.d, c.area, c.text), c.want) << c.pos << " " << c.d;

    // anchor = screen y at the press + height at the press (500 + 200).
    EXPECT_EQ(dragHeight(700, 450, 600), 250);
    EXPECT_EQ(dragHeight(700, -1000, 600), 600);   // far up: the greatest height
    EXPECT_EQ(dragHeight(700, 2000, 600), 18);     // far down: the title bar

    // Only the case with the first two flags set and the third clear allows a drag.
    EXPECT_TRUE(dragAllowed(true, true, false));
    EXPECT_FALSE(dragAllowed(true, true, true));
    EXPECT_FALSE(dragAllowed(true, false, false));
    EXPECT_FALSE(dragAllowed(false, true, false));
}

TEST(ViewLogic, MenuEntriesFollowTheState)
{
    // Seven entries: two checkable, a separator, two checkable, a separator, then the show/hide
    // toggle.
    const QVector<MenuModel::Entry> open = menuEntries(true, false, true);
    ASSERT_EQ(open.size(), 7);
    EXPECT_EQ(open[0].tag, QStringLiteral("ShowPreview"));
    EXPECT_TRUE(open[0].checked);
    EXPECT_FALSE(open[1].checked);
    EXPECT_TRUE(open[2].isSeparator());
    EXPECT_TRUE(open[5].isSeparator());
    EXPECT_FALSE(open[3].checked);
    EXPECT_TRUE(open[4].checked);
    EXPECT_EQ(open[6].tag, QStringLiteral("Hide"));
    EXPECT_EQ(open[6].text, QStringLiteral("Masquer l'aperçu"));

    // Every argument is flipped from the call above, so entries 1 and 3 become checked and the
    // toggle switches from Hide to Show with its text.
    const QVector<MenuModel::Entry> closed = menuEntries(false, true, false);
    EXPECT_TRUE(closed[1].checked);
    EXPECT_TRUE(closed[3].checked);
    EXPECT_EQ(closed[6].tag, QStringLiteral("Show"));
    EXPECT_EQ(closed[6].text, QStringLiteral("Afficher l'aperçu"));
}
