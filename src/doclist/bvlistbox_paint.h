#pragma once

#include <QString>

#include <array>
#include <functional>

#include "doclist/docrow.h"

class BVGfx;
class BVListModel;

// The painters of the document list: the list canvas in its three modes,
// the header and the scroller track. The arithmetic they rest on is kept in
// small functions of plain values so that it can be checked alone.
namespace bvpaint {

// The grid and the range of rows one paint lays out.
struct Frame
{
    qint64 gridDivision = 1;
    qint64 gridWidth = 0;
    qint64 startPos = 0;
    qint64 endPos = -1;
    // How far the top of row startPos (of its grid row) lies above the canvas.
    qint64 rowOffset = 0;
};
// Table and rows, RowHeight 20, canvas 300 high: scroll 0 -> rows 0..16,
// offset 0; scroll 30 -> start 1, offset 10. Grid, RowHeight 128, 500 wide:
// 3 cells of 166; scroll 448 -> start 6, offset 192.
Frame paintFrame(qint64 mode, qint64 width, qint64 height, qint64 scrollValue, qint64 rowHeight);

using ColumnWidths = std::array<qint64, DocRow::ListColumns>;
constexpr qint64 AmountWidthCap = 200;

// Column widths from the longest texts and the headings (before the free
// width is shared): 32 for the folder; company TextLen x cw + 32; reference,
// category (at most 240), dates + 16; amount (at most AmountWidthCap; a longer
// amount is elided), warranty, contract + 48; each
// at least its heading + 24; hidden columns 0; the contract column at least
// as wide as the date column.
ColumnWidths textWidths(double charWidth, const std::array<double, DocRow::ListColumns> &headingWidth,
                        const std::array<qint64, 13> &textLen, const std::array<bool, 13> &hideColumn);
// Gives the canvas width left by columns 0 and 3 to 8 to the company and
// reference columns (the category column shrinks to 140 first when that
// room is smaller than it). No width ends below 0.
//   free 428 with 150 + 100 -> 150, 278;  300 + 250 -> 214, 214
//   100 + 400 -> 100, 328;  400 + 100 -> 328, 100
void shareFreeWidth(ColumnWidths &widths, const std::array<bool, 13> &hideColumn, qint64 canvasWidth);
// "32,150,278,100,80,80,100,100,80"
QString publishedWidths(const ColumnWidths &widths);

// The contract column of the table: icon name, text and whether the text
// uses the small font.
struct ContractMark
{
    QString icon;
    QString text;
    bool smallFont = false;
};
ContractMark contractColumn(const QString &cell8, const QString &cell14);
// The contract line of a row with preview ("" without a contract).
QString contractStatus(const QString &cell8, const QString &cell14);

// A picture of pw x ph pixels fitted to a square of rowHeight - 16 and
// centred in a box boxWidth wide starting at boxLeft and rowHeight high.
struct Fit
{
    double scale = 0;
    qint64 px = 0;
    qint64 py = 0;
    double width = 0;
    double height = 0;
};
// 380 x 520 at 128 in a cell of 166 at x: scale 112/520, px x + 42, py 8.
Fit fitPicture(qint64 pw, qint64 ph, qint64 rowHeight, qint64 boxLeft, qint64 boxWidth);

// Shadow layers under an unselected thumbnail: 4 above a row height of 384.
int shadowLayers(qint64 rowHeight);

// Where the second block of labelled lines of a row with preview goes.
struct SecondBlock
{
    qint64 x = 0;
    qint64 ya = 0;
    qint64 yb = 0;
    qint64 yc = 0;
    qint64 detailHeight = 0;
};
SecondBlock secondBlock(qint64 rowHeight, qint64 rowTop, qint64 textLeft);

// What the painters ask of the window around the list.
struct Environment
{
    bool appActive = true;
    // The display name of a folder code.
    std::function<QString(const QString &)> folderText;
};

void paintList(BVGfx &g, BVListModel &model, const Environment &env);
// The table's column widths made again for the rows it holds, when they are
// due (BVListModel::NewWidth), as the table's paint makes them. The header
// and the rows may paint in either order: whichever comes first settles the
// widths, so that both show the same ones in the same picture.
void settleWidths(BVGfx &g, BVListModel &model);
void paintHeader(BVGfx &g, const BVListModel &model);
// The track picture while the pointer is over the scroller strip.
void paintTrack(BVGfx &g, const BVListModel &model);

} // namespace bvpaint
