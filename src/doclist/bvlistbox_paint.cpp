/*
 * Paints the document list through BVGfx from what BVListModel holds: the canvas as a table
 * (DisplayMode 0), as rows with a preview picture (1) or as a grid of thumbnails (2), plus the
 * column header and the scroller track. paintList clears PictID, works out a Frame from the scroll
 * value and canvas size, stores its grid and row range in the model and hands it to the mode's
 * painter. The painters queue in PictID the rows whose pictures are not cached, and modes 1 and 2
 * then call requestRows. Table widths are made by widthPass only while NewWidth is set, either
 * from settleWidths or from the table's own paint. The arithmetic sits in functions of plain
 * values further down.
 */
#include "doclist/bvlistbox_paint.h"

#include "doclist/bvlistbox_gfx.h"
#include "doclist/bvlistbox_model.h"
#include "doclist/docrow.h"
#include "kit/languages.h"
#include "kit/pictures.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using bvlist::towardZero;
using namespace DocRow;

namespace bvpaint {

namespace {

// Compares the whole cell, ignoring case, so "x" and "X" both count as the mark but " X" does not.
bool isMark(const QString &cell, const char *mark)
{
    return cell.compare(QLatin1String(mark), Qt::CaseInsensitive) == 0;
}

// Turns the icon names that contractColumn returns into pictures; any other name gives a null
// image.
QImage iconNamed(const QString &name)
{
    if (name == QLatin1String("IcCheck"))
        return Pictures::IcCheck();
    if (name == QLatin1String("IcHistory"))
        return Pictures::IcHistory();
    if (name == QLatin1String("IcWarning"))
        return Pictures::IcWarning();
    if (name == QLatin1String("IcDel"))
        return Pictures::IcDel();
    return {};
}

// Left edge of table column k.
qint64 columnLeft(const BVListModel &m, int k)
{
    // Sums the widths of columns 0 to k-1, so column 0 starts at 0 and a column whose width is 0
    // takes no room.
    qint64 x = 0;
    for (int i = 0; i < k; ++i)
        x += m.ColWidth[size_t(i)];
    return x;
}

// The current list index counts as selected even when the selection set does not hold it.
bool rowSelected(const BVListModel &m, qint64 row)
{
    return m.ListIndex() == row || m.Selected(row);
}

// A selected row is grey while the window is inactive, red in the trash.
void setSelectionColor(BVGfx &g, const Environment &env, bool trash)
{
    // An inactive window wins over the trash, so a selected trash row is grey and not red while
    // the window is in the background.
    if (!env.appActive)
        g.setForeColor(182, 182, 182);
    else if (trash)
        g.setForeColor(200, 50, 50);
    else
        g.setForeColor(140, 168, 200);
}

// The page curl and the red page-count badge over the lower right corner of
// a picture drawn at (px, top) scaled by s.
void drawPages(BVGfx &g, qint64 pages, double px, double top, double width, double height, double s,
               qint64 badgeSize)
{
    // Without a curl picture only the badge is drawn.
    const QImage curl = Pictures::PicCurl();
    if (!curl.isNull()) {
        const QRectF r = Pictures::curlRect(QRectF(px, top, width, height), curl.width(), s);
        g.DrawPicture(curl, r.x(), r.y(), r.width(), r.height(), 0, 0, curl.width(), curl.height());
    }
    g.setTextSize(double(badgeSize));
    g.setBold(true);
    const QString t = QString::number(pages);
    const double tw = g.StringWidth(t);
    const qint64 bh = towardZero(g.StringHeight(t, 128));
    // The badge is at least twice badgeSize wide, wider for long counts: badgeSize 9 and a count
    // 14 wide give max(18, 21) = 21, and toff = 1 + 3.5 centres the text at 4.
    const qint64 bw = towardZero(std::max(2.0 * double(badgeSize), 1.5 * tw));
    const qint64 toff = towardZero(1 + (double(bw) - tw) / 2);
    // The badge sticks out 6 pixels past the picture's right edge and sits 6 pixels above its
    // bottom edge.
    const qint64 bx = towardZero(px + width - double(bw) + 6);
    const qint64 by = towardZero(top + height - double(bh) - 6);
    g.setForeColor(192, 12, 12);
    // A darker rim one pixel larger on each side goes down first; the lighter badge is filled over
    // it.
    g.FillRoundRect(bx - 1, by - 1, bw + 2, bh + 2, badgeSize, 1.5 * double(badgeSize));
    g.setForeColor(200, 50, 50);
    g.FillRoundRect(bx, by, bw, bh, badgeSize, 1.5 * double(badgeSize));
    g.setForeColor(255, 255, 255);
    g.DrawString(t, bx + toff, by + badgeSize);
}

// --- table

void widthPass(BVGfx &g, BVListModel &m)
{
    // Does nothing unless widths are due and the row store has exactly ListColumns columns.
    if (!m.NewWidth || m.Items.ColumnCount() != DocRow::ListColumns)
        return;
    // The sample has 7 characters, so this is one average character width in the current font.
    const double cw = g.StringWidth(QStringLiteral("AHZ-069")) / 7;
    std::array<double, DocRow::ListColumns> headings{};
    // Heading 0 stays 0 because textWidths gives the folder column a fixed width.
    for (size_t i = 1; i < headings.size(); ++i)
        headings[i] = g.StringWidth(m.Heading[i]);
    // Text widths first, then the canvas width left over is shared, then the model gets both the
    // array and its comma-separated form.
    ColumnWidths widths = textWidths(cw, headings, m.TextLen, m.HideColumn);
    shareFreeWidth(widths, m.HideColumn, g.Width());
    m.publishColumnWidths(widths, publishedWidths(widths));
}

} // namespace

void settleWidths(BVGfx &g, BVListModel &m)
{
    // Only the table has column widths to settle.
    if (m.DisplayMode != 0)
        return;
    // The same font and size as paintList sets, so the widths match the ones the table's paint
    // would measure.
    g.setTextFont(QStringLiteral("System"));
    g.setTextSize(0);
    widthPass(g, m);
}

namespace {

void paintTable(BVGfx &g, BVListModel &m, const Frame &f, const Environment &env)
{
    // The same pass settleWidths runs; if the header painted first it already settled the widths.
    widthPass(g, m);
    const qint64 rowHeight = m.RowHeight;
    // Centres the text vertically in the row: a text 12 high in a row of 20 gives (12 + 20) / 2 -
    // 2 = 14.
    const qint64 baseline = towardZero((g.StringHeight(QStringLiteral("App"), 100) + double(rowHeight)) / 2 - 2);
    const qint64 w = g.Width();
    std::array<qint64, DocRow::ListColumns> left{};
    for (int k = 0; k < DocRow::ListColumns; ++k)
        left[size_t(k)] = columnLeft(m, k);
    auto right = [&](int k) { return left[size_t(k)] + m.ColWidth[size_t(k)]; };

    qint64 counter = 0;
    for (qint64 r = f.startPos; r <= f.endPos; ++r, ++counter) {
        // Rows are placed by their place in the frame, shifted up by rowOffset, so the first row
        // can start above the canvas.
        const qint64 y = counter * rowHeight - f.rowOffset;
        // Odd rows are darker with a light line at their top; the colour left set is then used for
        // the bottom line of either kind of row.
        if (r & 1) {
            g.setForeColor(236, 238, 240);
            g.FillRect(0, y, w, rowHeight);
            g.setForeColor(242, 244, 248);
            g.DrawLine(0, y, w, y);
            g.setForeColor(226, 228, 230);
        } else {
            g.setForeColor(250, 250, 250);
            g.FillRect(0, y, w, rowHeight);
            g.setForeColor(238, 238, 238);
        }
        g.DrawLine(0, y + rowHeight - 1, w, y + rowHeight - 1);
        // Frame rows past the end of the list still get their stripe, so the empty part of the
        // canvas looks like more rows.
        if (r < 0 || r >= m.ListCount())
            continue;

        const bool selected = rowSelected(m, r);
        const bool trash = isMark(m.Cell(r, CellInTrash), "X");
        if (selected) {
            setSelectionColor(g, env, trash);
            g.FillRect(0, y, w, rowHeight);
        } else if (!m.HideColumn[8]) {
            const QString state = m.Cell(r, CellContractState);
            if (state == QLatin1String("3")) {
                g.setForeColor(255, 204, 102, 127);
                g.FillRect(left[8], y, m.ColWidth[8], rowHeight);
            }
            if (state == QLatin1String("4")) {
                g.setForeColor(255, 102, 102, 127);
                g.FillRect(left[8], y, m.ColWidth[8], rowHeight);
            }
        }
        if (selected)
            g.setForeColor(255, 255, 255);
        else if (trash)
            g.setForeColor(255, 0, 0);
        else
            g.setForeColor(0, 0, 0);

        const QString folder = m.Cell(r, CellFolder);
        if (m.dicIcon.contains(folder))
            g.DrawRetina(m.dicIcon.value(folder), 6, y + 2);

        const qint64 textY = y + baseline;
        // Every text stays in its column, whatever its length makes of it.
        const auto inColumn = [&](int k) {
            return g.Clip(double(left[size_t(k)]), double(y), double(m.ColWidth[size_t(k)]), double(rowHeight));
        };
        // Text positions are given relative to the clipped column, so the baseline is taken from
        // the row top.
        const qint64 cellY = textY - y;
        // Cells 1 to 5 are the texts of columns 1 to 5.
        for (int k = 1; k <= 5; ++k) {
            // A reference column of 12 or less would leave no width for the text once the 6-pixel
            // margins are taken.
            if (k == 2 && m.ColWidth[2] <= 12)
                continue;
            // Only columns 3 to 5 can be hidden here; columns 1 and 2 are always drawn.
            if (k >= 3 && m.HideColumn[size_t(k)])
                continue;
            inColumn(k)->DrawString(m.Cell(r, k), 6, cellY, m.ColWidth[size_t(k)] - 12, true);
        }

        // Amount: the currency code at the left, the amount against the right edge.
        {
            const auto cell = inColumn(6);
            const QString currency = m.Cell(r, CellCurrency);
            cell->DrawString(currency, 6, cellY);
            const QString amount = m.Cell(r, CellAmount);
            // Room for the amount is the column less the currency and three 6-pixel gaps: column
            // 200 and currency 24 give 158; an amount 80 wide is drawn at 200 - 80 - 6 = 114, one
            // 170 wide is drawn from 36, limited to 158.
            const double room = double(m.ColWidth[6]) - 18 - g.StringWidth(currency);
            if (g.StringWidth(amount) <= room)
                cell->DrawString(amount, double(m.ColWidth[6]) - g.StringWidth(amount) - 6, cellY);
            else if (room > 0)
                cell->DrawString(amount, double(m.ColWidth[6]) - room - 6, cellY, towardZero(room), true);
        }

        const QString warranty = m.Cell(r, CellWarrantyEnd);
        // The check icon when CellWarrantyRuns is "X", otherwise IcDel, 25 pixels in from the
        // column's right edge.
        if (!warranty.isEmpty() && !m.HideColumn[7]) {
            inColumn(7)->DrawString(warranty, 6, cellY);
            g.DrawRetina(isMark(m.Cell(r, CellWarrantyRuns), "X") ? Pictures::IcCheck() : Pictures::IcDel(),
                         right(7) - 25, y + 2);
        }

        const QString contract = m.Cell(r, CellContractDate);
        if (!contract.isEmpty() && !m.HideColumn[8]) {
            // An unknown state gives an empty mark: no icon and no text.
            const ContractMark mark = contractColumn(contract, m.Cell(r, CellContractState));
            if (!mark.icon.isEmpty())
                g.DrawRetina(iconNamed(mark.icon), left[8] + 4, y + 2);
            if (mark.smallFont)
                g.setTextFont(QStringLiteral("SmallSystem"));
            inColumn(8)->DrawString(mark.text, 24, cellY);
            // Resets the font after each row so the small font of one contract text does not carry
            // into the next row.
            g.setTextFont(QStringLiteral("System"));
        }
    }

    g.setForeColor(203, 203, 203);
    // Drawn after all rows so the column lines lie over the stripes and the selection; hidden
    // columns can put two lines at the same x.
    for (int k = 1; k <= 7; ++k)
        g.DrawLine(right(k), 0, right(k), g.Height());
}

// --- rows with preview

void paintTextBlock(BVGfx &g, BVListModel &m, qint64 r, qint64 y, qint64 textLeft, qint64 labelWidth,
                    bool selected, const Environment &env)
{
    const qint64 w = g.Width();
    const qint64 rowHeight = m.RowHeight;
    g.setForeColor(227, 227, 227);
    // A separator across the text side of the row, stopping 32 short of the right edge.
    g.DrawLine(textLeft, y, w - 32, y);

    if (selected)
        g.setForeColor(248, 248, 248);
    else if (isMark(m.Cell(r, CellInTrash), "X"))
        g.setForeColor(227, 63, 63);
    else
        g.setForeColor(63, 63, 63);

    // The reference is drawn bold because the caller left bold on after the company name; bold is
    // switched off just after it.
    g.setTextSize(18);
    g.DrawString(m.Cell(r, CellReference), textLeft, y + 55, w - textLeft - 12, true);
    g.setBold(false);
    g.setTextSize(12);

    // Values line up labelWidth to the right of the labels, behind a ":  " prefix.
    const qint64 valueX = textLeft + labelWidth;
    const QString prefix = QStringLiteral(":  ");
    g.DrawString(Languages::text(Languages::Cons_TypeDoc), textLeft, y + 80);
    // Without a folderText function the folder line shows only the prefix.
    g.DrawString(prefix + (env.folderText ? env.folderText(m.Cell(r, CellFolder)) : QString()), valueX, y + 80);
    g.DrawString(m.Heading[3], textLeft, y + 94);
    g.DrawString(prefix + m.Cell(r, CellCategory), valueX, y + 94, w - textLeft - labelWidth - 12, true);
    g.DrawString(m.Heading[4], textLeft, y + 108);
    g.DrawString(prefix + m.Cell(r, CellDate), valueX, y + 108);
    g.DrawString(m.Heading[5], textLeft, y + 122);
    g.DrawString(prefix + m.Cell(r, CellDate2), valueX, y + 122);

    const QString status = contractStatus(m.Cell(r, CellContractDate), m.Cell(r, CellContractState));
    // Rows under 182 high put the second block in a column at x 480 beside the first block; taller
    // rows put it below the first block at textLeft.
    const SecondBlock b = secondBlock(rowHeight, y, textLeft);
    g.DrawString(m.Heading[7], b.x, b.ya);
    g.DrawString(prefix + m.Cell(r, CellWarrantyEnd), b.x + labelWidth, b.ya);
    g.DrawString(m.Heading[8], b.x, b.yb);
    g.DrawString(prefix + status, b.x + labelWidth, b.yb);
    g.DrawString(Languages::text(Languages::Cons_Detail), b.x, b.yc);

    const QString id = m.Cell(r, CellID);
    const qint64 detailWidth = w - b.x - labelWidth - 32;
    // The detail is drawn only when RowDetail has text for the row and the block has room both
    // across and down.
    if (m.RowDetail.contains(id) && detailWidth > 0 && b.detailHeight > 0) {
        // The clip starts 14 above the label's baseline, so a first line drawn at 14 inside it
        // lines up with the label.
        auto area = g.Clip(b.x + labelWidth, b.yc - 14, detailWidth, b.detailHeight);
        area->DrawString(prefix + m.RowDetail.value(id), 0, 14, detailWidth, false);
    }
}

// A row whose data has not arrived shows the empty frame of a record
// without preview and no note; it is queued for the read after the paint.
void paintPreviewRows(BVGfx &g, BVListModel &m, const Frame &f, const Environment &env)
{
    const qint64 w = g.Width();
    const qint64 rowHeight = m.RowHeight;
    g.setForeColor(250, 250, 250);
    // Clears the whole canvas first, as the rows paint only parts of their area.
    g.FillRect(0, 0, w, g.Height());
    // Clearing NewWidth here means widthPass does nothing until the flag is set again.
    m.NewWidth = false;
    g.setBold(false);
    g.setTextSize(12);
    // The label width comes from one label's text at size 12, not bold, plus 6.
    const qint64 labelWidth = towardZero(g.StringWidth(Languages::text(Languages::Cons_TypeDoc)) + 6);
    // The badge scales with the row: a row height of 182 gives 13.
    const qint64 badgeSize = towardZero(double(rowHeight) / 14);

    qint64 counter = 0;
    for (qint64 r = f.startPos; r <= f.endPos; ++r, ++counter) {
        const qint64 y = counter * rowHeight - f.rowOffset;
        const bool isRow = r >= 0 && r < m.ListCount();
        const bool selected = isRow && rowSelected(m, r);
        if (selected) {
            const bool trash = isMark(m.Cell(r, CellInTrash), "X");
            setSelectionColor(g, env, trash);
            // The band leaves the row's top pixel line alone and gets a darker outline.
            g.FillRect(0, y + 1, w, rowHeight - 1);
            if (trash)
                g.setForeColor(162, 12, 12);
            else
                g.setForeColor(124, 152, 184);
            g.DrawRect(0, y + 1, w, rowHeight - 1);
        }
        if (!isRow)
            continue;

        g.setForeColor(136, 136, 136);
        const QString id = m.Cell(r, CellID);
        // A row with no cached picture is queued under its id with "X" appended.
        if (!m.RowPicture.contains(id))
            m.PictID.insert(id + QLatin1Char('X'), r);
        const QImage picture = m.RowPicture.value(id);
        if (picture.isNull()) {
            // Without a picture an empty frame stands in, 32 in from the left and 16 from the top.
            g.DrawRect(32, y + 16, rowHeight - 64, rowHeight - 32);
        } else {
            // The picture is fitted in a square box as wide as the row is high, at the left edge.
            const Fit fit = fitPicture(picture.width(), picture.height(), rowHeight, 0, rowHeight);
            g.DrawPicture(picture, fit.px, y + fit.py, fit.width, fit.height, 0, 0, picture.width(),
                          picture.height());
            g.DrawRect(fit.px, y + fit.py, fit.width, fit.height);
            // The badge shows only for documents of more than one page; a missing count is 0.
            const qint64 pages = m.RowDoc.value(id, 0);
            if (pages > 1)
                drawPages(g, pages, fit.px, double(y + fit.py), fit.width, fit.height, fit.scale, badgeSize);
        }

        // The light panel artwork would wash out the selected band under white text.
        if (!selected)
            g.DrawPicture(Pictures::PicListMask(), rowHeight, y, w - rowHeight - 32, rowHeight - 80, 0, 0, 128, 512);

        const qint64 textLeft = rowHeight + 12;
        const QString company = m.Cell(r, CellCompany);
        g.setTextSize(18);
        g.setBold(true);
        const QString amount = m.Cell(r, CellCurrency) + QStringLiteral("  ") + m.Cell(r, CellAmount);
        // The amount is measured at 18 bold, its final size, before the size changes to 24 for the
        // company name.
        const qint64 amountWidth = towardZero(g.StringWidth(amount) + 16);
        g.setTextSize(24);
        const qint64 nameWrap = w - textLeft - amountWidth - 32;
        // The amount follows the company name 42 pixels after its start, but never past the right
        // edge: width 1000, textLeft 194, name 200, amount 120 give min(880, 436) = 436.
        const qint64 ax = towardZero(std::min(double(w - amountWidth), double(textLeft + 42) + g.StringWidth(company)));
        // Each text over its shadow: white on the selected band (the name's
        // shadow a step further off), black elsewhere.
        const int ink = selected ? 255 : 0;
        const int shade = selected ? 63 : 192;
        const int nameShadow = selected ? 2 : 1;
        g.setForeColor(shade, shade, shade);
        g.DrawString(company, textLeft + nameShadow, y + 32 + nameShadow, nameWrap, true);
        g.setForeColor(ink, ink, ink);
        g.DrawString(company, textLeft, y + 32, nameWrap, true);
        g.setTextSize(18);
        g.setForeColor(shade, shade, shade);
        g.DrawString(amount, ax + 1, y + 33);
        g.setForeColor(ink, ink, ink);
        g.DrawString(amount, ax, y + 32);
        paintTextBlock(g, m, r, y, textLeft, labelWidth, selected, env);
    }
}

// --- grid

// Cells without data show the placeholder and are queued for the read
// after the paint ("17X"); rows of the frame below the canvas are queued
// too ("17"), after them.
void paintGrid(BVGfx &g, BVListModel &m, const Frame &f, const Environment &env)
{
    const qint64 rowHeight = m.RowHeight;
    const qint64 height = g.Height();
    // A dark grey ground shows between the thumbnails.
    g.setForeColor(102, 102, 102);
    g.FillRect(0, 0, g.Width(), height);
    const qint64 badgeSize = towardZero(double(rowHeight) / 14);
    // At least 1, so the loop always advances and a grid row holds at least one cell.
    const qint64 gd = std::max<qint64>(1, f.gridDivision);

    qint64 counter = 0;
    // Each pass is one grid row of gd cells; counter counts grid rows for the y position.
    for (qint64 rowStart = f.startPos; rowStart <= f.endPos; rowStart += gd, ++counter) {
        const qint64 y = counter * rowHeight - f.rowOffset;
        // A grid row is visible when any part of it overlaps the canvas vertically.
        const bool visible = -rowHeight < y && y < height;
        for (qint64 i = rowStart; i < rowStart + gd; ++i) {
            if (i < 0 || i >= m.ListCount())
                continue;
            const QString id = m.Cell(i, CellID);
            const qint64 x = (i - rowStart) * f.gridWidth;
            // Grid rows outside the canvas draw nothing; only their missing pictures are queued,
            // under the bare id.
            if (!visible) {
                if (!m.RowPicture.contains(id))
                    m.PictID.insert(id, i);
                continue;
            }
            // An id that is cached with a null picture shows the placeholder but is not queued
            // again.
            const bool cached = m.RowPicture.contains(id);
            const QImage picture = m.RowPicture.value(id);
            if (picture.isNull()) {
                const QImage placeholder = Pictures::PicNoDoc();
                if (!placeholder.isNull()) {
                    const Fit fit = fitPicture(placeholder.width(), placeholder.height(), rowHeight, x, f.gridWidth);
                    g.DrawPicture(placeholder, fit.px, y + fit.py, fit.width, fit.height, 0, 0, placeholder.width(),
                                  placeholder.height());
                }
                if (!cached)
                    m.PictID.insert(id + QLatin1Char('X'), i);
                continue;
            }
            const Fit fit = fitPicture(picture.width(), picture.height(), rowHeight, x, f.gridWidth);
            const double top = double(y + fit.py);
            // The selection is a rounded plate reaching 6 pixels beyond the picture on each side.
            if (rowSelected(m, i)) {
                if (env.appActive)
                    g.setForeColor(82, 138, 218);
                else
                    g.setForeColor(182, 182, 182);
                g.FillRoundRect(fit.px - 6, top - 6, fit.width + 12, fit.height + 12, 6, 6);
            } else {
                // Unselected thumbnails get 3 or 4 copies, each one pixel further down and right;
                // shadowLayers never goes past 4, so the index stays inside the table.
                static constexpr int transparency[] = {128, 164, 192, 212};
                for (int d = 1; d <= shadowLayers(rowHeight); ++d) {
                    g.setForeColor(64, 64, 64, transparency[d - 1]);
                    g.FillRect(fit.px + d, top + d, fit.width, fit.height);
                }
            }
            g.DrawPicture(picture, fit.px, top, fit.width, fit.height, 0, 0, picture.width(), picture.height());
            g.setForeColor(64, 64, 64);
            g.DrawRect(fit.px, top, fit.width, fit.height);
            const qint64 pages = m.RowDoc.value(id, 0);
            if (pages > 1)
                drawPages(g, pages, fit.px, top, fit.width, fit.height, fit.scale, badgeSize);
        }
    }
}

} // namespace

Frame paintFrame(qint64 mode, qint64 width, qint64 height, qint64 scrollValue, qint64 rowHeight)
{
    Frame f;
    // A row height of 0 or less returns endPos -1 below startPos 0, so no painter draws a row.
    if (rowHeight <= 0)
        return f;
    const double h = double(rowHeight);
    // As many cells as whole row heights fit across, at least one: 500 / 128 gives 3 cells of 166.
    f.gridDivision = towardZero(std::max(1.0, double(width) / h));
    f.gridWidth = towardZero(double(width) / double(f.gridDivision));
    const qint64 gd = f.gridDivision;
    // In the grid, rows are positions of cells: startPos is one grid row above the scrolled-to
    // one, so that row lies above the canvas and is only queued; endPos reaches two grid rows
    // below. Height 300, scroll 448, row height 128 and 3 cells give 6 to 21.
    if (mode == 2) {
        const qint64 k = qint64(std::floor(double(scrollValue) / h));
        f.startPos = std::max<qint64>(0, k * gd - gd);
        f.endPos = towardZero(std::ceil(double(height) / h) * double(gd) + double(f.startPos) + 2.0 * double(gd));
        f.rowOffset = towardZero(double(scrollValue) - std::floor(double(f.startPos) * h / double(gd)));
    } else {
        // One extra row past the canvas covers a part row at the bottom.
        f.startPos = qint64(std::floor(double(scrollValue) / h));
        f.endPos = qint64(std::ceil(double(height) / h)) + f.startPos + 1;
        f.rowOffset = scrollValue - f.startPos * rowHeight;
    }
    return f;
}

ColumnWidths textWidths(double charWidth, const std::array<double, DocRow::ListColumns> &headingWidth,
                        const std::array<qint64, 13> &textLen, const std::array<bool, 13> &hideColumn)
{
    ColumnWidths w{};
    // A charWidth of 7 and a company text of 20 characters give 20 x 7 + 32 = 172.
    w[0] = 32;
    w[1] = towardZero(double(textLen[1]) * charWidth + 32);
    for (size_t i = 2; i <= 5; ++i)
        w[i] = towardZero(double(textLen[i]) * charWidth + 16);
    for (size_t i = 6; i <= 8; ++i)
        w[i] = towardZero(double(textLen[i]) * charWidth + 48);
    // The caps apply before the heading minimum, so a wide heading can still widen the category or
    // amount past its cap.
    w[3] = std::min<qint64>(240, w[3]);
    // A huge amount is elided rather than squeezing company and reference away.
    w[6] = std::min<qint64>(AmountWidthCap, w[6]);
    for (size_t i = 1; i <= 8; ++i) {
        w[i] = towardZero(std::max(double(w[i]), headingWidth[i] + 24));
        if (hideColumn[i])
            w[i] = 0;
    }
    // Uses the date column after hiding, so a hidden date column gives no minimum.
    if (!hideColumn[8])
        w[8] = std::max(w[8], w[4]);
    return w;
}

void shareFreeWidth(ColumnWidths &w, const std::array<bool, 13> &hideColumn, qint64 canvasWidth)
{
    auto freeWidth = [&] { return canvasWidth - w[0] - w[3] - w[4] - w[5] - w[6] - w[7] - w[8]; };
    qint64 free = freeWidth();
    // The category column is cut to 140 only when the room left over is smaller than it; a hidden
    // category column is already 0.
    if (free < w[3]) {
        if (!hideColumn[3])
            w[3] = std::min<qint64>(140, w[3]);
        free = freeWidth();
    }
    const double half = double(free) / 2;
    // When company and reference fit, the reference takes all that is left, at least 1; when they
    // are exactly as wide as the room, neither changes.
    if (w[1] + w[2] < free) {
        w[2] = std::max<qint64>(1, free - w[1]);
    } else if (w[1] + w[2] > free) {
        // Otherwise a column narrower than half keeps its width and the other takes the rest; two
        // wide ones split the room evenly. A negative room makes them negative until the clamp
        // below.
        if (double(w[1]) < half)
            w[2] = free - w[1];
        else if (double(w[2]) < half)
            w[1] = free - w[2];
        else
            w[1] = w[2] = towardZero(half);
    }
    // A canvas narrower than the other columns leaves no room, not less.
    for (qint64 &width : w)
        width = std::max<qint64>(0, width);
}

QString publishedWidths(const ColumnWidths &widths)
{
    // Every column is written, hidden ones as 0, in column order.
    QStringList parts;
    for (qint64 w : widths)
        parts << QString::number(w);
    return parts.join(QLatin1Char(','));
}

ContractMark contractColumn(const QString &cell8, const QString &cell14)
{
    ContractMark mark;
    // State "1" shows a text and no date, in the small font; "2" and "3" show the date; "4" shows
    // the date, or a text in the small font when the date is blank.
    if (cell14 == QLatin1String("1")) {
        mark = {QStringLiteral("IcCheck"), Languages::text(Languages::Cons_Ongoing), true};
    } else if (cell14 == QLatin1String("2")) {
        mark = {QStringLiteral("IcHistory"), cell8, false};
    } else if (cell14 == QLatin1String("3")) {
        mark = {QStringLiteral("IcWarning"), cell8, false};
    } else if (cell14 == QLatin1String("4")) {
        mark = {QStringLiteral("IcDel"), cell8, false};
        if (cell8.trimmed().isEmpty())
            mark = {QStringLiteral("IcDel"), Languages::text(Languages::Cons_Expired), true};
    }
    return mark;
}

QString contractStatus(const QString &cell8, const QString &cell14)
{
    // Without a date nothing is shown, even for state "1"; a date of only spaces passes this test
    // and gives the expired text under state "4".
    if (cell8.isEmpty())
        return {};
    if (cell14 == QLatin1String("1"))
        return Languages::text(Languages::Cons_Ongoing);
    if (cell14 == QLatin1String("2"))
        return Languages::text(Languages::Cons_OngoingUntil) + QLatin1Char(' ') + cell8;
    if (cell14 == QLatin1String("3"))
        return Languages::text(Languages::Cons_ToCancel) + QLatin1Char(' ') + cell8;
    if (cell14 == QLatin1String("4")) {
        if (cell8.trimmed().isEmpty())
            return Languages::text(Languages::Cons_Expired);
        return Languages::text(Languages::Cons_ExpiredOn) + QLatin1Char(' ') + cell8;
    }
    return {};
}

Fit fitPicture(qint64 pw, qint64 ph, qint64 rowHeight, qint64 boxLeft, qint64 boxWidth)
{
    Fit fit;
    // A picture with no pixels gives a zero fit, which draws nothing.
    if (pw <= 0 || ph <= 0)
        return fit;
    // The square leaves 8 pixels on every side; small pictures are scaled up as well as large ones
    // scaled down.
    const double box = double(rowHeight - 16);
    fit.scale = std::min(box / double(pw), box / double(ph));
    fit.width = double(pw) * fit.scale;
    fit.height = double(ph) * fit.scale;
    fit.px = towardZero(double(boxLeft) + (double(boxWidth) - fit.width) / 2);
    fit.py = towardZero((double(rowHeight) - fit.height) / 2);
    return fit;
}

int shadowLayers(qint64 rowHeight)
{
    return rowHeight > 384 ? 4 : 3;
}

SecondBlock secondBlock(qint64 rowHeight, qint64 rowTop, qint64 textLeft)
{
    if (rowHeight < 182)
        return {480, rowTop + 80, rowTop + 94, rowTop + 108, rowHeight - 100};
    return {textLeft, rowTop + 136, rowTop + 150, rowTop + 164, rowHeight - 142};
}

void paintList(BVGfx &g, BVListModel &m, const Environment &env)
{
    // The queue holds only this paint's requests.
    m.PictID.clear();
    const Frame f = paintFrame(m.DisplayMode, g.Width(), g.Height(), m.ScrollValue, m.RowHeight);
    // The frame's grid and row range stay in the model after the paint.
    m.GridDivision = f.gridDivision;
    m.GridWidth = f.gridWidth;
    m.startPos = f.startPos;
    m.endPos = f.endPos;
    g.setTextFont(QStringLiteral("System"));
    g.setTextSize(0);

    if (m.DisplayMode == 0)
        paintTable(g, m, f, env);
    if (m.DisplayMode == 1)
        paintPreviewRows(g, m, f, env);
    if (m.DisplayMode == 2)
        paintGrid(g, m, f, env);
    // Only the preview rows and the grid ask for row data; the table queues nothing.
    if (m.DisplayMode > 0)
        m.requestRows();

    // The top shadow is left out in the table; the bottom shadow is drawn in every mode.
    if (m.DisplayMode > 0)
        g.DrawPicture(Pictures::PicShaTop(), 0, 0, g.Width(), 8, 0, 0, 16, 8);
    g.DrawPicture(Pictures::PicShaBot(), 0, g.Height() - 8, g.Width(), 8, 0, 0, 16, 8);
}

void paintHeader(BVGfx &g, const BVListModel &m)
{
    const qint64 w = g.Width(), h = g.Height();
    g.setForeColor(224, 224, 224);
    g.FillRect(0, 0, w, h);
    g.setBold(true);
    g.setTextSize(11);
    qint64 x = 0;
    // Stops at whichever is shorter, the store's columns or the width array.
    const qint64 columns = std::min<qint64>(m.Items.ColumnCount(), qint64(m.ColWidth.size()));
    for (qint64 i = 0; i < columns; ++i) {
        // A hidden column takes no room: x does not advance.
        if (m.HideColumn[size_t(i)])
            continue;
        const qint64 width = m.ColWidth[size_t(i)];
        const qint64 direction = m.Items.ColumnSortDirection(i);
        // A sorted column needs a nonzero direction as well as being the SortedColumn.
        const bool sorted = m.SortedColumn == i && direction != 0;
        if (sorted) {
            g.setForeColor(192, 192, 192);
            g.FillRect(x, 0, width, h - 1);
        }
        // Each heading is drawn one pixel lower in light grey, then in near black over it.
        g.setForeColor(232, 232, 232);
        g.DrawString(m.Heading[size_t(i)], x + 7, 18, width, true);
        g.setForeColor(16, 16, 16);
        g.DrawString(m.Heading[size_t(i)], x + 7, 17, width, true);
        x += width;
        // The sort arrow sits 12 pixels in from the column's right edge, which x now holds.
        if (m.SortedColumn == i && direction == -1)
            g.DrawRetina(Pictures::IcDown(), x - 12, 10);
        else if (m.SortedColumn == i && direction == 1)
            g.DrawRetina(Pictures::IcUp(), x - 12, 10);
        // The separator is drawn at the column's right edge, except after a sorted column.
        if (!sorted)
            g.DrawPicture(m.SepHeader, x, 0);
    }
    g.DrawPicture(Pictures::PicShaTop(), 0, 0, w, 8, 0, 0, 16, 8);
    g.setForeColor(132, 132, 132);
    g.DrawLine(0, h - 1, w, h - 1);
}

void paintTrack(BVGfx &g, const BVListModel &m)
{
    // The 16 x 5 track picture is stretched over the full height of a 16-pixel strip.
    if (m.DisplayScrollBack)
        g.DrawPicture(Pictures::PicScrollBack(), 0, 0, 16, g.Height(), 0, 0, 16, 5);
}

} // namespace bvpaint
