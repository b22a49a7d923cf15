#pragma once

#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

#include "preferences/prefsquery.h"

// The rules behind the preferences window, free of widgets.
namespace PrefsRules {

// The window's content height for each page: options, currencies,
// settings, archive.
inline constexpr std::array<int, 4> kPageHeights{560, 390, 410, 495};

// One tick of the window's height animation: 20 toward the target; the
// step that would pass the target lands on it and ends the animation, so
// a step landing exactly on it ends only at the next tick:
//   (560, 495) -> 540 going on ... (500, 495) -> 495 ended
//   (390, 410) -> 410 going on;  (410, 410) -> 410 ended
struct HeightStep
{
    int height = 0;
    bool ended = false;
};
HeightStep heightTick(int height, int target);
// Ticks after which the animation ends even when the window never took
// the heights it was given.
inline constexpr int kMaxHeightTicks = 60;

// The selected picture of a toolbar item: the source drawn on white, its
// darkness the opacity of the blue (12, 122, 254): black -> opaque blue,
// white and transparent -> transparent.
QImage selectedPicture(const QImage &source);

// A currency code the personal list accepts: three letters, upper-cased,
// blanks around ignored; "" for anything else:
//   "chf" -> "CHF"   " usd\n" -> "USD"   "EURO" -> ""   "a<b" -> ""   "E1R" -> ""
QString currencyCode(const QString &text);

// The codes a drop appends to the personal list `rows`, in the drop's order:
// each dropped text that is a currency code (currencyCode) and not yet among
// the rows or the codes before it, ignoring letter case:
//   rows {"EUR", "CHF"}, dropped {"usd", "eur", "USD", "word"} -> {"USD"}
QStringList codesToAppend(const QStringList &rows, const QStringList &dropped);

// The rows after the rows at `selected` (ascending) were dragged, in their
// order, to the gap before row `target` (rows.size(): after the last):
//   {A,B,C,D}, selected {1}, target 0 -> {B,A,C,D}
//   {A,B,C,D}, selected {0,2}, target 4 -> {B,D,A,C}
QStringList movedRows(const QStringList &rows, const QList<int> &selected, int target);
// Where the moved rows start afterwards: target less the moved rows before it.
int movedRowsStart(const QList<int> &selected, int target);

// Backspace or Delete removes the selected rows unless every row is
// selected (one selected row of a one-row list included): the list keeps
// at least one currency.
bool removalAllowed(int selectedRows, int rows);

// The list of all currencies: one (code, description) per line of
// "CODE<TAB>description" (CR or LF line ends); empty lines are skipped, a
// line without a tab is a code without description.
QVector<QPair<QString, QString>> currencyCatalogue(const QString &text);

// The personal list a pop-up's rows give: those of exactly three characters.
QStringList personalRows(const QStringList &popupRows);

// The row a pop-up shows for a stored number when the window opens:
// 0..rows-1 that row; -1 no row (-1); anything else nullopt: the row its
// own opening selected stays.
std::optional<int> rowForSetting(int value, int rows);
// The mail client's rows store their index, the rows after the third -1;
// a stored -1 shows as the last row.
int mailClientValue(int row);
std::optional<int> mailClientRow(int value, int rows);

} // namespace PrefsRules
