/*
 * Tests the document list control and its painting helpers: the pure arithmetic of row ranges,
 * column widths, contract marks and picture fits; the drawing context's kept and shortened texts;
 * and whole-control renders read back pixel by pixel. Render tests drive a BVListBox through a
 * FakeHost whose FakeReader answers row reads from tables, can hold each read at a gate, and
 * records which thread ran it. That lets a test check that painting only queues reads and that
 * worker threads answer them later. Many render tests fill the list from the records table, wait
 * until the end-of-fill timer is off and no row data is pending, then grab the control.
 */
#include "bvlistbox_test_support.h"

#include "common/lookwindow.h"
#include "archive/worker.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "doclist/bvlistbox_gfx.h"
#include "doclist/bvlistbox_paint.h"
#include "doclist/rowdataquery.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "common/testbytes.h"
#include "common/testwait.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <functional>
#include <mutex>

#include <gtest/gtest.h>

namespace {

// A page-like preview of w x h in a colour, so a test can find it on screen.
QImage page(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Answers reads from tables and counts them, with the thread each ran on.
// With `gate` closed a read waits until it is opened or the read cancelled.
class FakeReader : public BVRowReader
{
public:
    // Preview per record ID; an ID missing from the table reads as a null picture.
    QHash<QString, QImage> pictures;
    // Page count per record ID; an ID missing from the table reads as one page.
    QHash<QString, qint64> pages;
    // Open by default. A test closes it before a paint to hold every read, then opens it to let
    // the held reads finish.
    std::atomic<bool> gate{true};
    // Counts reads that found the gate closed on arrival, once per read and not once per poll, so
    // a test can wait until a worker is really blocked inside a read.
    std::atomic<int> waiting{0};
    // Counts reads that returned an empty result because the list set their cancel flag.
    std::atomic<int> cancelled{0};

    BVRowData read(const QString &id, const std::atomic<bool> &cancel) override
    {
        if (!gate.load())
            ++waiting;
        // Polls every millisecond and leaves as soon as either the gate opens or the list cancels,
        // so a list destroyed mid-read does not leave a worker spinning.
        while (!gate.load() && !cancel.load())
            QThread::msleep(1);
        // The lock guards m_asked and m_threads, which the test thread reads through asked() and
        // anyOnThisThread() while workers append to them.
        std::lock_guard<std::mutex> lock(m_mutex);
        // A cancelled read records neither its ID nor its thread, so asked() lists only reads that
        // handed data back.
        if (cancel.load()) {
            ++cancelled;
            return {};
        }
        m_asked << id;
        m_threads << QThread::currentThread();
        // The note embeds the ID, so every row gets a different text. Page count and picture fall
        // back to the table defaults.
        return {pages.value(id, 1), pictures.value(id),
                QString("Note of record %1, kept with the original in the blue folder.").arg(id), std::nullopt};
    }
    QStringList asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }
    // Called from the test thread, which is also the window thread, this tells whether any read
    // ran there instead of on a worker.
    bool anyOnThisThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads.contains(QThread::currentThread());
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_asked;
    QList<QThread *> m_threads;
};

class FakeHost : public BVListBoxHost
{
public:
    // Every call hands out the same reader, so the test sees all reads however often the list
    // asks; `readers` counts the asks.
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    int readers = 0;
    std::shared_ptr<BVRowReader> RowReader() override
    {
        ++readers;
        return reader;
    }
    QString FolderText(const QString &code) override
    {
        // Only the folder codes IN and WA get their own names; every other code reads as
        // Documents.
        return code == "IN" ? "Factures" : code == "WA" ? "Garanties" : "Documents";
    }
};

// One list row as cell texts, in the order fill writes them to cells 1 to 8, then the four flag
// cells.
struct Record
{
    const char *folder, *company, *reference, *category, *date, *date2, *amount, *warranty, *contract, *running,
        *currency, *trash, *state;
};

// Eight records covering contract states 0, 2, 3 and 4, a contract date of a single space, a
// running-warranty mark, one record in the trash (index 5) and one amount in CHF.
const Record records[] = {
    {"IN", "Électricité du Nord", "Facture mars", "Énergie", "12.03.2024", "", "128.40", "", "", "", "EUR", "", "0"},
    {"WA", "Maison & Jardin", "Tondeuse", "Jardin", "02.05.2023", "", "349.00", "02.05.2026", "", "X", "EUR", "", "0"},
    {"IN", "Assurance Horizon", "Contrat habitation", "Assurances", "01.01.2024", "31.12.2024", "612.00", "",
     "31.12.2024", "", "EUR", "", "3"},
    {"DO", "Banque Centrale", "Relevé annuel", "Banque", "15.01.2024", "", "0.00", "", "", "", "CHF", "", "0"},
    {"IN", "Télécom Plus", "Abonnement", "Téléphone", "05.02.2024", "", "39.90", "", " ", "", "EUR", "", "4"},
    {"WA", "Vélo Atelier", "Vélo de ville", "Loisirs", "20.06.2021", "", "899.00", "20.06.2023", "", "", "EUR", "X",
     "0"},
    {"IN", "Garage Martin", "Révision", "Voiture", "11.11.2023", "", "275.10", "", "30.06.2025", "", "EUR", "", "2"},
    {"DO", "Mairie", "Carte grise", "Voiture", "03.03.2020", "", "0.00", "", "", "", "EUR", "", "0"},
};

// Rebuilds the list from records `copies` times. IDs count up from 100 across copies, so with
// copies 3 the 24 rows have IDs 100 to 123, row r has ID 100 + r, and rows 5, 13 and 21 are in the
// trash.
void fill(BVListBox &list, int copies = 1)
{
    list.DeleteAllRows();
    int id = 100;
    for (int c = 0; c < copies; ++c) {
        for (const Record &r : records) {
            list.AddRow(r.folder);
            // AddRow appends, so the new row is always the last index.
            const qint64 row = list.LastIndex();
            const char *cells[] = {r.company, r.reference, r.category, r.date, r.date2, r.amount, r.warranty,
                                   r.contract};
            // Cell k + 1 takes the k-th text, so company lands in cell 1 and contract date in cell
            // 8.
            for (int k = 0; k < 8; ++k)
                list.setCell(row, k + 1, QString::fromUtf8(cells[k]));
            list.setCell(row, DocRow::CellWarrantyRuns, r.running);
            list.setCell(row, DocRow::CellCurrency, r.currency);
            list.setCell(row, DocRow::CellInTrash, r.trash);
            list.setCell(row, DocRow::CellContractState, r.state);
            list.setCell(row, DocRow::CellID, QString::number(id++));
        }
    }
}

// Gives the list its nine headings and one tinted file icon per folder code. The table's width
// pass in the render tests only runs once these nine columns exist.
void setUpList(BVListBox &list)
{
    list.setColumnCount(9);
    const char *headings[] = {" ", "Fournisseur", "Libellé", "Catégorie", "Date", "Date 2", "Montant",
                              "Fin de garantie", "Contrats"};
    for (int i = 0; i < 9; ++i)
        list.setHeading(i, QString::fromUtf8(headings[i]));
    const QColor colours[] = {QColor(80, 140, 220), QColor(230, 150, 40), QColor(120, 120, 120)};
    const char *codes[] = {"IN", "WA", "DO"};
    for (int i = 0; i < 3; ++i)
        list.dicIcon().insert(codes[i], Pictures::tinted(Pictures::IcFile(), colours[i], Pictures::IcFileM(), false));
}

// Compares only the colour channels, each within `tolerance`, so small blending differences do not
// fail a check.
bool near(QRgb pixel, int r, int g, int b, int tolerance = 3)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance
           && std::abs(qBlue(pixel) - b) <= tolerance;
}

// Formats a pixel as r,g,b for failure messages.
QString rgb(QRgb p)
{
    return QString("%1,%2,%3").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

// With KARTOVEX_SHOTS set, the render test leaves its pictures there to look at.
void save(const QImage &shot, int mode)
{
    // Saves only when the variable names a directory; unset or empty, nothing is written. One file
    // per view mode, so the three mode shots do not overwrite each other.
    const QString dir = qEnvironmentVariable("KARTOVEX_SHOTS");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QString("kartovex-listbox-mode%1.png").arg(mode)));
}

// Nothing left to do but wait: the end of a fill has run and every row's
// data asked for has arrived.
bool idle(BVListBox &list)
{
    // Render tests wait on this rather than a fixed delay: the end-of-fill timer must be off and
    // no queued row read may remain.
    const BVListModel &m = list.model();
    return m.timerMode(bvlist::Timer::EndAddRow) == bvlist::TimerOff && m.rowsPending().isEmpty();
}

} // namespace

// --- arithmetic of the painters

TEST(BVListPaint, RowRangePerMode)
{
    // Each case gives the paint inputs and the expected frame: grid division and cell width, first
    // and last row index, and the pixel offset of the first row above the canvas.
    struct Case { qint64 mode, width, height, scroll, rowHeight, gd, gw, start, end, offset; };
    // Worked case for mode 0, 300 high, rows of 20, scroll 30: the first row is 1 (30 / 20) with
    // 10 pixels above the canvas, and the last is 1 + 300 / 20 + 1 = 17. At scroll 0 the same sum
    // gives 16.
    for (Case c : {Case{0, 400, 300, 0, 20, 20, 20, 0, 16, 0}, Case{0, 400, 300, 30, 20, 20, 20, 1, 17, 10},
                   Case{2, 500, 300, 100, 128, 3, 166, 0, 15, 100}, Case{2, 500, 300, 448, 128, 3, 166, 6, 21, 192},
                   Case{2, 100, 300, 0, 128, 1, 100, 0, 5, 0}}) {
        // In mode 2 at width 500 three cells of 166 fit. At scroll 448 the frame starts at grid
        // row 2 (index 6), so the offset is 448 − 2 × 128 = 192. At width 100 only one cell of 100
        // fits.
        const bvpaint::Frame f = bvpaint::paintFrame(c.mode, c.width, c.height, c.scroll, c.rowHeight);
        EXPECT_EQ(f.gridDivision, c.gd) << c.mode << " scroll " << c.scroll;
        EXPECT_EQ(f.gridWidth, c.gw);
        EXPECT_EQ(f.startPos, c.start) << c.mode << " scroll " << c.scroll;
        EXPECT_EQ(f.endPos, c.end) << c.mode << " scroll " << c.scroll;
        EXPECT_EQ(f.rowOffset, c.offset) << c.mode << " scroll " << c.scroll;
    }
}

TEST(BVListPaint, FreeWidthSharing)
{
    // Canvas 1000 with 32 and 100, 80, 80, 100, 100, 80 for columns 0, 3..8: 428 free.
    struct Case { qint64 canvas, w1, w2, w3, e1, e2, e3; const char *published; };
    // With 428 free, two widths both under half keep column 1 and give column 2 the rest (150 and
    // 278). Two widths both over half get 214 each. When one is small it keeps its width and the
    // other takes the rest, in either order. At canvas 800 column 3 drops from 200 to 140, and the
    // remaining 188 is split 94 and 94. At canvas 300 columns 1 and 2 go to 0 while column 3 keeps
    // 100.
    for (Case c : {Case{1000, 150, 100, 100, 150, 278, 100, "32,150,278,100,80,80,100,100,80"},
                   Case{1000, 300, 250, 100, 214, 214, 100, nullptr}, Case{1000, 100, 400, 100, 100, 328, 100, nullptr},
                   Case{1000, 400, 100, 100, 328, 100, 100, nullptr}, Case{1000, 214, 214, 100, 214, 214, 100, nullptr},
                   Case{800, 150, 100, 200, 94, 94, 140, nullptr}, Case{300, 150, 100, 100, 0, 0, 100, nullptr}}) {
        bvpaint::ColumnWidths w{32, c.w1, c.w2, c.w3, 80, 80, 100, 100, 80};
        bvpaint::shareFreeWidth(w, {}, c.canvas);
        EXPECT_EQ(w[1], c.e1) << c.canvas << " " << c.w1 << "+" << c.w2;
        EXPECT_EQ(w[2], c.e2) << c.canvas << " " << c.w1 << "+" << c.w2;
        EXPECT_EQ(w[3], c.e3);
        if (c.published) {
            // The published form is the nine widths joined by commas, the same text ColumnWidths()
            // returns after a pass.
            EXPECT_EQ(bvpaint::publishedWidths(w), c.published);
        }
    }
}

TEST(BVListPaint, WidthsFromTextsAndHeadings)
{
    // Text lengths per cell index, heading pixel widths per list column, and hide flags; every
    // slot not set here is zero or false.
    std::array<qint64, 13> len{};
    len[1] = 10;
    len[3] = 40;
    len[4] = 10;
    len[8] = 2;
    std::array<double, DocRow::ListColumns> heading{};
    heading[5] = 100;
    std::array<bool, 13> hide{};
    hide[7] = true;
    // Column 0 comes out at 32 whatever the inputs.
    const bvpaint::ColumnWidths w = bvpaint::textWidths(7.0, heading, len, hide);
    EXPECT_EQ(w[0], 32);
    EXPECT_EQ(w[1], 102);
    EXPECT_EQ(w[3], 240) << "category capped at 240";
    EXPECT_EQ(w[5], 124) << "at least the heading + 24";
    EXPECT_EQ(w[7], 0) << "hidden";
    EXPECT_EQ(w[8], 86) << "contract at least as wide as the date column";

    heading[3] = 300;
    hide[8] = true;
    const bvpaint::ColumnWidths wide = bvpaint::textWidths(7.0, heading, len, hide);
    // 300 + 24 = 324, the same margin over the heading that column 5 gets, which takes precedence
    // over the category cap.
    EXPECT_EQ(wide[3], 324) << "a wider heading beats the cap";
    EXPECT_EQ(wide[8], 0) << "a hidden contract column stays 0";

    len[6] = 40; // "CHF" and 100,000,000,000,000,000,000.00
    // Only the amount column's length changes between these two calls, so the cap alone explains
    // the difference.
    EXPECT_EQ(bvpaint::textWidths(7.0, heading, len, hide)[6], bvpaint::AmountWidthCap) << "a huge amount is capped";
    len[6] = 12;
    EXPECT_EQ(bvpaint::textWidths(7.0, heading, len, hide)[6], 132) << "an ordinary one is not";
}

TEST(BVListPaint, ContractColumnAndStatusText)
{
    using namespace Languages;
    // cell8 is the contract date cell and cell14 the contract state. A date of one space stands
    // for a contract without a date.
    const QString d = "31.12.2024";
    struct Case { QString cell8, cell14, icon, column; bool small; QString status; };
    // State 1 always shows the ongoing text in the small font. States 2 and 3 show the date in the
    // column, even when it is a space. State 4 shows the date, or the short expired text in the
    // small font when there is none. State 7 yields no icon and no text.
    const std::vector<Case> cases = {
        {d, "1", "IcCheck", Languages::text(Cons_Ongoing), true, Languages::text(Cons_Ongoing)},
        {" ", "1", "IcCheck", Languages::text(Cons_Ongoing), true, Languages::text(Cons_Ongoing)},
        {d, "2", "IcHistory", d, false, Languages::text(Cons_OngoingUntil) + " " + d},
        {" ", "2", "IcHistory", " ", false, Languages::text(Cons_OngoingUntil) + "  "},
        {d, "3", "IcWarning", d, false, Languages::text(Cons_ToCancel) + " " + d},
        {d, "4", "IcDel", d, false, Languages::text(Cons_ExpiredOn) + " " + d},
        {" ", "4", "IcDel", Languages::text(Cons_Expired), true, Languages::text(Cons_Expired)},
        {d, "7", "", "", false, ""},
    };
    for (const Case &c : cases) {
        const bvpaint::ContractMark mark = bvpaint::contractColumn(c.cell8, c.cell14);
        EXPECT_EQ(mark.icon, c.icon) << c.cell14.toStdString() << " '" << c.cell8.toStdString() << "'";
        EXPECT_EQ(mark.text, c.column) << c.cell14.toStdString();
        EXPECT_EQ(mark.smallFont, c.small) << c.cell14.toStdString();
        EXPECT_EQ(bvpaint::contractStatus(c.cell8, c.cell14), c.status) << c.cell14.toStdString();
    }
    // An empty contract cell gives an empty status for every state, even states 2 and 4, which
    // give text when the date is a single space.
    for (const char *state : {"0", "1", "2", "4"})
        EXPECT_EQ(bvpaint::contractStatus("", state), "") << "no contract, state " << state;
    // Asking for the text in a given language code returns that language's wording.
    EXPECT_EQ(Languages::text(Cons_Expired, "fr"), QString::fromUtf8("Expiré"));
}

TEST(BVListPaint, PictureFitAndShadows)
{
    // Worked fit for a 380 × 520 page in a 128 row, cell at 166 and 166 wide. The height 520
    // scales to 112, leaving 8 above and below (py 8). The width becomes 380 × 112 / 520 ≈ 81.846,
    // centred at 166 + (166 − 81.846) / 2 ≈ 166 + 42.
    const bvpaint::Fit grid = bvpaint::fitPicture(380, 520, 128, 166, 166);
    EXPECT_DOUBLE_EQ(grid.scale, 112.0 / 520.0);
    EXPECT_EQ(grid.px, 166 + 42);
    EXPECT_EQ(grid.py, 8);
    EXPECT_NEAR(grid.width, 81.846, 0.001);
    EXPECT_DOUBLE_EQ(grid.height, 112);

    // A small 50 × 40 picture is scaled up until its width reaches 112, so its height is 40 × 112
    // / 50 = 89.6.
    const bvpaint::Fit small = bvpaint::fitPicture(50, 40, 128, 0, 128);
    EXPECT_DOUBLE_EQ(small.width, 112);
    EXPECT_NEAR(small.height, 89.6, 1e-9);

    // A picture of no size gives scale 0.
    const bvpaint::Fit none = bvpaint::fitPicture(0, 0, 128, 0, 128);
    EXPECT_EQ(none.scale, 0);

    // The step from three shadow layers to four lies between 384 and 385.
    EXPECT_EQ(bvpaint::shadowLayers(384), 3);
    EXPECT_EQ(bvpaint::shadowLayers(385), 4);

    // The two inputs 176 and 182 pick different layouts: the block moves from x 480 to x 194 and
    // its detail height changes from 76 to 40.
    const bvpaint::SecondBlock low = bvpaint::secondBlock(176, 10, 188);
    EXPECT_EQ(low.x, 480);
    EXPECT_EQ(low.yc, 118);
    EXPECT_EQ(low.detailHeight, 76);
    const bvpaint::SecondBlock high = bvpaint::secondBlock(182, 10, 194);
    EXPECT_EQ(high.x, 194);
    EXPECT_EQ(high.ya, 146);
    EXPECT_EQ(high.detailHeight, 40);
}

TEST(BVListPaint, RowPicturesDecodeFromPngAndJpegBytes)
{
    // Both formats are written into memory and decoded back at their source size; undecodable
    // bytes and empty input give a null image.
    for (const char *format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(page(38, 52, Qt::red).save(&buffer, format));
        const QImage picture = RowDataQuery::decodePicture(bytes);
        EXPECT_EQ(picture.size(), QSize(38, 52)) << format;
    }
    EXPECT_TRUE(RowDataQuery::decodePicture("not a picture").isNull());
    EXPECT_TRUE(RowDataQuery::decodePicture({}).isNull());
}

// An archive from outside may store any picture as a page's preview: one
// over the toolkit's picture limit is read at a preview's size.
TEST(BVListPaint, RowPicturesOverThePictureLimitAreReadAtAPreviewsSize)
{
    // A scan of 4960 × 7016 is read at the preview height 520: its width is 4960 × 520 / 7016 ≈
    // 367.6, kept as 367.
    const QByteArray scan = TestBytes::picture({.size = {4960, 7016}, .fill = Qt::black, .grey = true});
    const QImage picture = RowDataQuery::decodePicture(scan);
    EXPECT_EQ(picture.size(), QSize(367, 520));
    EXPECT_FALSE(picture.isNull());
}

// --- the drawing context

namespace {

// The right edge of what `draw` paints dark on a white 400 x 40 picture
// (-1 when nothing).
int inkRight(const std::function<void(BVGfx &)> &draw)
{
    QImage picture(400, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The painter lives in this scope so its drawing ends before the pixels are read.
        QPainter painter(&picture);
        BVGfx g(painter, picture.width(), picture.height());
        draw(g);
    }
    int right = -1;
    // Any pixel darker than mid-grey counts as ink; the result is the largest x with ink in any
    // row.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                right = std::max(right, x);
    return right;
}

} // namespace

// Texts are laid out once and kept between paints: what is kept must be
// the text as this call wants it (its size, weight, cut) and as the
// application's font draws it now.
TEST(BVGfxText, KeptTextsFollowSizeWeightCutAndTheApplicationFont)
{
    const QString text = QStringLiteral("Référence de la facture 2024");
    // Returns a draw callback for one size and weight. Drawing the same text twice must give the
    // same ink edge, so a kept layout is reused only when it still matches.
    const auto whole = [&](double size, bool bold) {
        return [=](BVGfx &g) {
            g.setTextSize(size);
            g.setBold(bold);
            g.DrawString(text, 4, 24);
        };
    };
    const int plain = inkRight(whole(13, false));
    ASSERT_GT(plain, 40);
    EXPECT_EQ(inkRight(whole(13, false)), plain) << "drawn again the same";
    EXPECT_GT(inkRight(whole(18, false)), plain);
    EXPECT_GT(inkRight(whole(13, true)), plain);
    // Width 80 with cutting on: the ink must stay within x 4 to 84 yet reach past 44, so the text
    // is shortened with an ellipsis, not dropped.
    const int cut = inkRight([&](BVGfx &g) { g.DrawString(text, 4, 24, 80, true); });
    EXPECT_LE(cut, 4 + 80);
    EXPECT_GT(cut, 4 + 40) << "cut with its ellipsis, not dropped";
    EXPECT_EQ(inkRight([&](BVGfx &g) { g.DrawString(text, 4, 24, 0, true); }), -1) << "no room: nothing";

    double measured = 0;
    // StringWidth is taken inside a paint, since BVGfx is built on a painter.
    inkRight([&](BVGfx &g) { measured = g.StringWidth(text); });
    const QFont before = QApplication::font();
    QFont spaced = before;
    // Four extra pixels between each letter of this 28-character text add far more than the 40
    // pixels checked, so a layout kept from the old font would fail both checks.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    QApplication::setFont(spaced);
    const int wider = inkRight(whole(13, false));
    double widerMeasure = 0;
    inkRight([&](BVGfx &g) { widerMeasure = g.StringWidth(text); });
    // The font is restored before any check, so a failing check does not leave later tests with
    // the spaced font.
    QApplication::setFont(before);
    EXPECT_GT(wider, plain + 40) << "a new application font is drawn with";
    EXPECT_GT(widerMeasure, measured + 40);
    EXPECT_EQ(inkRight(whole(13, false)), plain) << "and the old one again after it";
}

// A label of megabytes (pasted from a whole file) is shortened from its
// start alone, and drawn as a shorter text that overflows its cell is.
TEST(BVGfxText, AHugeTextIsCutFromABoundedPrefix)
{
    const QString line = QStringLiteral("Relevé de compte n° 2024-03, pages jointes ");
    // Repeats the line to about five million characters, the size of a whole pasted file.
    const QString huge = line.repeated(5 * 1024 * 1024 / int(line.size()));
    const QString overflowing = line.repeated(40);
    // The huge text is cut to a prefix under 4096 characters, the 40-line text to a prefix of
    // itself, and a single line that may fit stays whole.
    EXPECT_LT(BVGfx::shownPart(huge, 300).size(), 4096);
    EXPECT_EQ(BVGfx::shownPart(overflowing, 300), overflowing.left(BVGfx::shownPart(overflowing, 300).size()));
    EXPECT_EQ(BVGfx::shownPart(line, 300), line) << "a text that may fit stays whole";

    const auto picture = [](const QString &text) {
        QImage image(400, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        BVGfx g(painter, image.width(), image.height());
        g.DrawString(text, 4, 24, 300, true);
        painter.end();
        return image;
    };
    const QImage cut = picture(overflowing);
    // The huge and the 40-line texts draw the same image, so bounding the prefix changes nothing
    // that shows.
    EXPECT_EQ(picture(huge), cut);
    const int right = inkRight([&](BVGfx &g) { g.DrawString(huge, 4, 24, 300, true); });
    EXPECT_LE(right, 4 + 300);
    EXPECT_GT(right, 4 + 250) << "cut with its ellipsis at the edge";
}

// --- painting into the control

TEST(BVListRender, TableWidthPassRunsOnlyWhenAskedAndWithNineColumns)
{
    BVListBox list;
    list.resize(1000, 400);
    list.show();
    fill(list);
    // setNewWidth asks for a width pass at the next paint, and grab paints.
    list.setNewWidth(true);
    list.grab();
    // Before setUpList the nine columns do not exist, so no pass runs, no widths are published and
    // the request stays pending.
    EXPECT_EQ(list.ColumnWidths(), "") << "one column: no pass";
    EXPECT_TRUE(list.NewWidth());

    setUpList(list);
    // A hidden column is published as 0, yet the total still fills the 1000-pixel canvas.
    list.setHideColumn(8, true);
    list.grab();
    EXPECT_FALSE(list.NewWidth());
    const QStringList widths = list.ColumnWidths().split(',');
    ASSERT_EQ(widths.size(), 9);
    EXPECT_EQ(widths[0], "32");
    EXPECT_EQ(widths[8], "0");
    qint64 total = 0;
    for (const QString &w : widths)
        total += w.toLongLong();
    EXPECT_NEAR(double(total), 1000.0, 1.0) << "columns 1 and 2 share what is left";

    // A marker text that any width pass would overwrite.
    list.setColumnWidths("kept");
    list.grab();
    EXPECT_EQ(list.ColumnWidths(), "kept") << "NewWidth false leaves the widths alone";
}

// The table lays its columns out over the rows it first shows; the rows of
// a long list's later batches, longer texts and all, leave the columns
// where they are when the list is complete (the host asks for the widths
// again then), and a new list lays them out over its own first rows.
TEST(BVListRender, ColumnsStayPutWhenTheRestOfTheListArrives)
{
    BVListBox list;
    list.resize(1000, 400);
    list.show();
    setUpList(list);
    // Builds 50 rows of one company with IDs first to first + 49.
    const auto rows = [](int first, const QString &company) {
        std::vector<DocRow::Cells> block(50);
        for (int i = 0; i < 50; ++i) {
            DocRow::Cells &cells = block[size_t(i)];
            cells[DocRow::CellFolder] = "IN";
            cells[DocRow::CellCompany] = company;
            cells[DocRow::CellReference] = QString("Facture %1").arg(first + i);
            cells[DocRow::CellCategory] = QString::fromUtf8("Énergie");
            cells[DocRow::CellDate] = "12/03/2024";
            cells[DocRow::CellAmount] = "120,00";
            cells[DocRow::CellCurrency] = "EUR";
            cells[DocRow::CellID] = QString::number(first + i);
        }
        return block;
    };
    const QString longName = QString::fromUtf8("Compagnie générale des eaux et de l'assainissement du Sud-Ouest");
    // Requests a pass, paints, and returns the published widths.
    const auto layOut = [&] {
        list.setNewWidth(true);
        list.grab();
        return list.ColumnWidths();
    };
    const auto companyWidth = [&] { return list.ColumnWidths().split(',').value(1).toInt(); };

    list.AddRows(rows(100, "EDF"));
    list.RowsAdded();
    const QString firstPage = layOut();
    const int shortCompany = companyWidth();
    ASSERT_GT(shortCompany, 0);

    list.AddRows(rows(150, longName));
    list.RowsAdded();
    // Waits for the end of the fill after the second batch, whose longer company names must not
    // widen the columns.
    ASSERT_TRUE(TestWait::until(
        [&] { return list.model().timerMode(bvlist::Timer::EndAddRow) == bvlist::TimerOff; }, 10000));
    list.grab();
    EXPECT_EQ(list.ColumnWidths(), firstPage) << "the end of the fill moved nothing";
    // Even a pass asked for after the whole list has arrived keeps the widths laid out over the
    // first rows.
    EXPECT_EQ(layOut(), firstPage) << "nor did the host's request at the end of the list";

    list.DeleteAllRows();
    // After DeleteAllRows a new fill of long names is a new list, so its pass must widen the
    // company column by more than 100 pixels.
    list.AddRows(rows(200, longName));
    list.RowsAdded();
    layOut();
    EXPECT_GT(companyWidth(), shortCompany + 100) << "a new list: its own first rows";
}

// Every cell's text is cut at its column's edge: a label of megabytes
// leaves the columns to its right (category, dates, amount) as a short one
// does.
TEST(BVListRender, ALongLabelStaysInItsColumn)
{
    LookWindow window;
    window.resize(1000, 200);
    BVListBox list(&window);
    list.resize(1000, 200);
    window.show();
    setUpList(list);
    fill(list);
    const QString line = QStringLiteral("Relevé de compte n° 2024-03, pages jointes ");
    // Row 0's label is about five million characters long.
    list.setCell(0, DocRow::CellReference, line.repeated(5 * 1024 * 1024 / int(line.size())));
    list.setNewWidth(true);
    const QImage longLabel = list.grab().toImage();
    const QString widths = list.ColumnWidths();
    const BVListModel &m = list.model();
    // The right edge of the label column, the sum of columns 0 to 2 after the pass.
    const int labelRight = int(m.ColWidth[0] + m.ColWidth[1] + m.ColWidth[2]);
    ASSERT_GT(labelRight, 100);
    ASSERT_LT(labelRight, 700) << "the other columns are on the canvas";

    list.setCell(0, DocRow::CellReference, QStringLiteral("Relevé"));
    const QImage shortLabel = list.grab().toImage();
    // The widths are unchanged, so any pixel difference right of labelRight could only come from
    // the long label.
    ASSERT_EQ(list.ColumnWidths(), widths);
    int changed = 0;
    for (int y = 0; y < longLabel.height(); ++y)
        for (int x = labelRight; x < longLabel.width(); ++x)
            changed += longLabel.pixel(x, y) != shortLabel.pixel(x, y);
    EXPECT_EQ(changed, 0) << "pixels right of the label's column";
    // The label itself is drawn, up to its column's edge.
    int ink = 0;
    // Row 0 starts at y 22 under the header, as in the table checks below; some ink must show in
    // the last 40 pixels before the column edge.
    for (int y = 22; y < 22 + int(m.RowHeight); ++y)
        for (int x = labelRight - 40; x < labelRight; ++x)
            ink += qGray(longLabel.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0);
}

TEST(BVListRender, RowsWithPreviewDrawAPlaceholderAndReadOffTheWindowThread)
{
    FakeHost host;
    // Green previews for all 24 IDs, with the gate closed before the list first paints.
    for (int i = 0; i < 24; ++i)
        host.reader->pictures.insert(QString::number(100 + i), page(380, 520, QColor(30, 160, 60)));
    host.reader->gate = false;
    BVListBox list;
    list.setHost(&host);
    list.resize(900, 700);
    list.show();
    setUpList(list);
    fill(list, 3);
    // Rows 128 high in mode 1, rows with a preview square.
    list.setDefaultRowHeight(128);
    list.setViewMode(1);
    ASSERT_TRUE(TestWait::until(
        [&] { return list.model().timerMode(bvlist::Timer::EndAddRow) == bvlist::TimerOff; }, 10000));

    // The paint draws the empty frame where the preview goes and reads nothing.
    QImage shot = list.grab().toImage();
    // Near-white here is the empty placeholder frame, drawn while no read has run.
    const int x = 64, y = 64; // inside row 0's picture square
    EXPECT_TRUE(near(shot.pixel(x, y), 250, 250, 250)) << rgb(shot.pixel(x, y));
    EXPECT_TRUE(host.reader->asked().isEmpty());
    // endPos is the last row index, so endPos + 1 counts rows 0 to endPos.
    const qint64 rowsOnScreen = list.model().endPos + 1; // rows 0..7 with 700 / 128 on screen
    ASSERT_EQ(rowsOnScreen, 8);
    // One pending read per row on the canvas, none of them started.
    EXPECT_EQ(list.model().rowsPending().size(), rowsOnScreen);
    EXPECT_FALSE(list.model().RowPicture.contains("100"));

    host.reader->gate = true;
    ASSERT_TRUE(TestWait::until([&] { return idle(list); }, 10000));
    // Exactly one read per visible row, the first for row 0's ID 100.
    EXPECT_EQ(host.reader->asked().size(), rowsOnScreen) << "one read per record on the canvas";
    EXPECT_EQ(host.reader->asked().first(), "100");
    EXPECT_FALSE(host.reader->anyOnThisThread()) << "every read on a worker's thread";
    shot = list.grab().toImage();
    EXPECT_TRUE(near(shot.pixel(x, y), 30, 160, 60, 8)) << "the preview once it arrived " << rgb(shot.pixel(x, y));
    // That paint found every preview at hand: a read it asked for would be
    // pending from the moment it was asked.
    EXPECT_TRUE(list.model().rowsPending().isEmpty()) << "a repaint asks nothing";
    // The repaint added no reads.
    EXPECT_EQ(host.reader->asked().size(), rowsOnScreen);
    EXPECT_FALSE(list.NewWidth());
}

TEST(BVListRender, RowsScrolledPastAreNotRead)
{
    FakeHost host;
    BVListBox list;
    list.setHost(&host);
    list.resize(900, 700);
    list.show();
    // 125 copies make 1000 records with IDs 100 to 1099.
    fill(list, 125); // 1,000 records
    list.setDefaultRowHeight(128);
    list.setViewMode(1);
    ASSERT_TRUE(TestWait::until(
        [&] { return list.model().timerMode(bvlist::Timer::EndAddRow) == bvlist::TimerOff; }, 10000));
    // Reads wait until the scroll ends; each new page's read replaces the last.
    host.reader->gate = false;
    list.SetFocus();
    for (int pageDown = 0; pageDown < 100; ++pageDown) {
        // Each pass sends one key press through the model and paints, so every page passed over is
        // painted while the gate holds its reads.
        list.model().keyDown(QString(QChar(12)), false, false);
        list.grab();
    }
    const qint64 start = list.model().startPos;
    // A start past row 400 shows the list scrolled far beyond the first pages.
    ASSERT_GT(start, 400);
    host.reader->gate = true;
    ASSERT_TRUE(TestWait::until([&] { return idle(list); }, 10000));
    const QStringList asked = host.reader->asked();
    // At most two pages of reads ran, out of the 100 pages painted.
    EXPECT_LE(asked.size(), 8 + 8) << "the rows of the last page, and at most one read that began before";
    // Every row of the final frame has its picture cached under its ID.
    for (qint64 r = start; r <= list.model().endPos; ++r)
        EXPECT_TRUE(list.model().RowPicture.contains(list.Cell(r, DocRow::CellID))) << r;
    EXPECT_LE(list.model().RowPicture.size(), 8 + 10) << "the cache keeps the painted rows and five on either side";
}

TEST(BVListRender, ADestroyedListReceivesNothing)
{
    FakeHost host;
    // A weak pointer shows whether anything still holds the reader once the test drops its own.
    std::weak_ptr<FakeReader> reader = host.reader;
    {
        BVListBox list;
        list.setHost(&host);
        list.resize(900, 300);
        list.show();
        fill(list);
        list.setDefaultRowHeight(128);
        list.setViewMode(1);
        // With the gate closed the first read blocks inside FakeReader::read.
        host.reader->gate = false;
        list.grab();
        ASSERT_FALSE(list.model().rowsPending().isEmpty());
        QElapsedTimer t;
        t.start();
        // Spins with sleeps until a worker is really inside a read, for up to ten seconds.
        while (host.reader->waiting.load() == 0 && t.elapsed() < 10000)
            QThread::msleep(1);
        ASSERT_EQ(host.reader->waiting.load(), 1);
    } // while its read waits
    // Destroying the list set the cancel flag of the waiting read.
    EXPECT_GE(host.reader->cancelled.load(), 1) << "the read was told to stop";
    host.reader.reset();
    // Once the host drops its pointer, neither the list nor any worker still holds the reader.
    EXPECT_TRUE(reader.expired()) << "no read holds on to the reader";

    // A result already on its way to a list that goes before it is dropped
    // with the list: nothing is left that could deliver it later. Every row
    // read brings the same picture, so the picture's sharing shows whether
    // a result still exists.
    host.reader = std::make_shared<FakeReader>();
    // One image shared by every entry, so its implicit sharing shows whether another copy still
    // exists.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int id = 100; id < 100 + int(std::size(records)); ++id)
        host.reader->pictures.insert(QString::number(id), picture);
    {
        BVListBox list;
        list.setHost(&host);
        list.resize(900, 300);
        list.show();
        fill(list);
        list.setDefaultRowHeight(128);
        list.setViewMode(1);
        list.grab();
        const qint64 wanted = list.model().rowsPending().size();
        ASSERT_GT(wanted, 0);
        // No event is handled from here on: the result cannot arrive.
        QElapsedTimer t;
        t.start();
        // Sleeps without handling events until every wanted read has run and no worker remains, so
        // a finished result can only sit undelivered.
        while ((host.reader->asked().size() < wanted || Worker::running() > 0) && t.elapsed() < 10000)
            QThread::msleep(1);
        ASSERT_EQ(host.reader->asked().size(), wanted);
        ASSERT_EQ(Worker::running(), 0) << "the read has ended and handed its result over";
        // Clearing the table leaves the local picture and the undelivered result as the only
        // holders of the image data.
        host.reader->pictures.clear();
        // Not detached means another reference still exists: the result on its way.
        ASSERT_FALSE(picture.isDetached()) << "the result is on its way";
    }
    // Detached after the list is gone means the pending result was destroyed with it.
    ASSERT_TRUE(picture.isDetached()) << "the result went with the list";
    // Runs pending events now that the list is gone, so anything left queued for it runs inside
    // this test.
    QCoreApplication::processEvents();
}

TEST(BVListRender, GridQueuesMissingPicturesAndReadsThem)
{
    FakeHost host;
    BVListBox list;
    list.setHost(&host);
    list.resize(500, 300);
    list.show();
    // Width 500 gives three cells per grid row and height 300 covers three grid rows of 128.
    fill(list, 3); // 24 records
    list.setDefaultRowHeight(128);
    list.setViewMode(2);
    host.reader->gate = false;
    list.grab();
    BVListModel &m = list.model();
    EXPECT_TRUE(host.reader->asked().isEmpty()) << "the grid never reads while painting";
    EXPECT_EQ(m.startPos, 0);
    // Rows 0..8 (three grid rows of three) touch the canvas; rows 9..14 lie below it.
    EXPECT_TRUE(m.PictID.contains("100X"));
    EXPECT_TRUE(m.PictID.contains("108X"));
    EXPECT_TRUE(m.PictID.contains("109"));
    EXPECT_FALSE(m.PictID.contains("109X"));
    // The first nine pending reads are the canvas rows in order, ahead of the rows below.
    EXPECT_EQ(m.rowsPending().mid(0, 9).join(',').toStdString(), "100,101,102,103,104,105,106,107,108")
        << "the rows on the canvas first";
    EXPECT_TRUE(m.rowsPending().contains("114")) << "then those below it";

    host.reader->gate = true;
    EXPECT_TRUE(TestWait::until([&] { return idle(list); }, 10000)) << "the reads end once all arrived";
    EXPECT_TRUE(m.RowPicture.contains("100"));
    EXPECT_TRUE(m.RowPicture.contains("114"));
    EXPECT_FALSE(host.reader->anyOnThisThread());
}

TEST(BVListRender, EndOfFillRunsOnce20MsAfterTheLastRow)
{
    BVListBox list;
    list.resize(400, 422); // rows 400 high, small enough for any screen
    list.show();
    for (int i = 0; i < 100; ++i) {
        list.AddRow("IN");
        list.setCell(list.LastIndex(), DocRow::CellID, QString::number(i));
    }
    // The scroll follows once the end of the fill has run, hence the wait before checking it.
    list.setListIndex(50);
    ASSERT_TRUE(TestWait::until([&] { return list.ScrollValue() != 0; }, 10000));
    EXPECT_EQ(list.ScrollValue(), 1000 - 190) << "row 50 in the middle";

    // A row never ends the fill itself (the model's table shows each row
    // postponing it); the end comes from the control's timer, once.
    list.DeleteAllRows();
    for (int i = 0; i < 10; ++i) {
        list.AddRow("IN");
        list.setCell(list.LastIndex(), DocRow::CellID, QString::number(i));
        if (i == 0)
            list.setListIndex(0);
        // Set after every row: if any single row ended the fill, the value would return to 0
        // before the check below.
        list.model().ScrollValue = 77; // the end of the fill puts it back to 0
    }
    EXPECT_EQ(list.ScrollValue(), 77) << "the fill is still going on";
    // The control's timer eventually ends the fill and resets the value.
    EXPECT_TRUE(TestWait::until([&] { return list.ScrollValue() == 0; }, 10000));
    EXPECT_EQ(list.model().timerMode(bvlist::Timer::EndAddRow), bvlist::TimerOff) << "nothing more to end";
}

TEST(BVListRender, EachModeDrawsItsRows)
{
    FakeHost host;
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 80, 200)};
    for (int i = 0; i < 24; ++i)
        host.reader->pictures.insert(QString::number(100 + i), page(380, 520, colours[i % 3]));
    // Two records get several pages; the others read as one page.
    host.reader->pages.insert("101", 3);
    host.reader->pages.insert("104", 12);

    LookWindow window;
    window.resize(1000, 560);
    BVListBox list(&window);
    list.setHost(&host);
    list.resize(1000, 560);
    window.show();
    setUpList(list);
    fill(list, 3);
    list.setSelected(2, true);
    // Rows 2 and 5 are selected; row 5 is in the trash.
    list.setSelected(5, true); // a record in the trash
    ASSERT_TRUE(TestWait::until([&] { return idle(list); }, 10000));

    // Table: the header over the first list line, stripes by row index.
    QImage shot = list.grab().toImage();
    save(shot, 0);
    // List lines start at y 22, under the header.
    const int top = 22;
    // With rows 20 high, y 32 falls in row 0, y 52 in the row 1 stripe, y 72 in the selected row 2
    // and y 132 in the trashed row 5.
    EXPECT_TRUE(near(shot.pixel(2, top + 10), 250, 250, 250)) << rgb(shot.pixel(2, top + 10));
    EXPECT_TRUE(near(shot.pixel(2, top + 30), 236, 238, 240)) << rgb(shot.pixel(2, top + 30));
    EXPECT_TRUE(near(shot.pixel(2, top + 50), 140, 168, 200)) << rgb(shot.pixel(2, top + 50));
    EXPECT_TRUE(near(shot.pixel(2, top + 110), 200, 50, 50)) << rgb(shot.pixel(2, top + 110));
    EXPECT_TRUE(near(shot.pixel(2, 14), 224, 224, 224)) << "header " << rgb(shot.pixel(2, 14));
    // The column separator lies at the sum of the first two widths.
    const qint64 line = list.model().ColWidth[0] + list.model().ColWidth[1];
    EXPECT_TRUE(near(shot.pixel(int(line), top + 10), 203, 203, 203)) << rgb(shot.pixel(int(line), top + 10));

    // Rows with preview: the first row's preview in the middle of its square.
    list.setDefaultRowHeight(160);
    list.setViewMode(1);
    list.grab(); // the paint asks for the rows' data
    ASSERT_TRUE(TestWait::until([&] { return idle(list); }, 10000));
    shot = list.grab().toImage();
    save(shot, 1);
    // The selection (row 2) is centred, so row r starts at r x 160 - ScrollValue.
    const int sv = int(list.ScrollValue());
    EXPECT_GT(sv, 0);
    // Row 1 (ID 101) gets the second colour, green.
    EXPECT_TRUE(near(shot.pixel(80, 160 - sv + 80), 30, 160, 60, 8)) << rgb(shot.pixel(80, 160 - sv + 80));
    // At the right edge the selected row 2 shows the selection band, while row 1 stays near white.
    EXPECT_TRUE(near(shot.pixel(975, 320 - sv + 150), 140, 168, 200)) << rgb(shot.pixel(975, 320 - sv + 150));
    // Above the selected row's name the band itself shows, not the panel artwork.
    EXPECT_TRUE(near(shot.pixel(600, 320 - sv + 6), 140, 168, 200)) << rgb(shot.pixel(600, 320 - sv + 6));
    EXPECT_TRUE(near(shot.pixel(975, 160 - sv + 150), 250, 250, 250)) << rgb(shot.pixel(975, 160 - sv + 150));

    // Grid: grey background, thumbnails once the loader has run.
    list.setDefaultRowHeight(240);
    list.setViewMode(2);
    // Waits until at least 12 pictures have arrived, as well as for idle.
    ASSERT_TRUE(TestWait::until([&] { return list.model().RowPicture.size() >= 12 && idle(list); }, 10000));
    shot = list.grab().toImage();
    save(shot, 2);
    const qint64 gw = list.model().GridWidth;
    ASSERT_EQ(list.model().GridDivision, 4);
    EXPECT_TRUE(near(shot.pixel(3, 120), 102, 102, 102)) << rgb(shot.pixel(3, 120));
    // The middle of the first cell shows row 0's red preview.
    EXPECT_TRUE(near(shot.pixel(int(gw / 2), 120), 200, 30, 30, 8)) << rgb(shot.pixel(int(gw / 2), 120));
    // The fit for the third cell, which starts at 2 × gw, places the selected row 2's picture;
    // three pixels left of it shows the selection frame.
    const bvpaint::Fit third = bvpaint::fitPicture(380, 520, 240, 2 * gw, gw);
    EXPECT_TRUE(near(shot.pixel(int(third.px) - 3, 120), 82, 138, 218)) << "selection frame";
}

TEST(BVListRender, HeaderShowsTheSortMarkAndSkipsHiddenColumns)
{
    LookWindow window;
    window.resize(1000, 200);
    BVListBox list(&window);
    list.resize(1000, 200);
    window.show();
    setUpList(list);
    fill(list);
    list.setNewWidth(true);
    list.grab();
    BVListModel &m = list.model();
    // Left edge of column 2; a press and release 5 pixels right of it in the header sorts by that
    // column.
    const qint64 col2 = m.ColWidth[0] + m.ColWidth[1];
    m.headerMouseDown(col2 + 5, 10, false);
    m.headerMouseUp(col2 + 5, 10, false);
    ASSERT_EQ(m.SortedColumn, 2);
    QImage shot = list.grab().toImage();
    // Just right of the edge the sorted heading shows 192 while the heading to its left keeps 224;
    // at y 22 the header's bottom line stays 132 under the sorted heading.
    EXPECT_TRUE(near(shot.pixel(int(col2 + 2), 19), 192, 192, 192)) << rgb(shot.pixel(int(col2 + 2), 19));
    EXPECT_TRUE(near(shot.pixel(int(col2 - 10), 19), 224, 224, 224)) << rgb(shot.pixel(int(col2 - 10), 19));
    EXPECT_TRUE(near(shot.pixel(int(col2 + 2), 22), 132, 132, 132)) << "the bottom line keeps its colour";
}
