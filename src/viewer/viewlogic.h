#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "kit/menumodel.h"

// The viewer's rules as plain functions of plain values: page bounds, the
// preview panel's details and its state machine, the status texts of the
// document view. Nothing here touches a widget or a file.
namespace ViewLogic {

// --- pages of the shown record

// Enabled states of a pair of page buttons: back while above page 1,
// forward while below the page count.
//   (1, 3) -> back off, forward on   (2, 3) -> both on   (3, 3) -> back on, forward off
//   (0, 0) -> both off
struct PageButtons
{
    bool previous = false;
    bool next = false;
};
PageButtons pageButtons(qint64 actualPage, qint64 totalPage);

// The page after one step (delta -1 or +1), or nullopt when the step would
// leave 1..totalPage: (1, 3, -1) -> none, (1, 3, +1) -> 2, (3, 3, +1) -> none.
std::optional<qint64> stepPage(qint64 actualPage, qint64 totalPage, int delta);

// The page labels: "Document 2/5" for word "Document", page 2 of 5.
QString pageLabel(const QString &word, qint64 actualPage, qint64 totalPage);

// --- the details of a record (the panel's data mode)

// One entry of a detail text: a label and its value.
struct DetailEntry
{
    QString label;
    QString value;
    friend bool operator==(const DetailEntry &, const DetailEntry &) = default;
};

inline const QString &detailSeparator()
{
    static const QString text = QStringLiteral("</sep>");
    return text;
}
inline const QString &detailEndOfLine()
{
    static const QString text = QStringLiteral("</EndOfLine>");
    return text;
}

// The entries written one after the other, each as label, "</sep>", value,
// "</EndOfLine>":  {Dossier, Factures} -> "Dossier</sep>Factures</EndOfLine>".
QString joinDetail(const QVector<DetailEntry> &entries);

// The entries of a detail text: every piece a "</EndOfLine>" ends; the label
// before its first "</sep>", the value after it up to a second "</sep>"
// (a piece without "</sep>" is a label with an empty value):
//   "a</sep>1</EndOfLine>b</sep></EndOfLine>"  -> {a, 1}, {b, ""}
//   "a</sep>1</sep>x</EndOfLine>"              -> {a, 1}
//   "tail without end"                         -> none
QVector<DetailEntry> parseDetail(const QString &text);

// What the details of the selected record are made of: cells of its list row,
// its Item row when the query gave one, its folder's name when known, the
// stored file names of its pages in query order, and the captions.
struct DetailInput
{
    // Cells of the list row (the texts the list shows).
    QString category;      // 3
    QString date;          // 4
    QString date2;         // 5
    QString amount;        // 6
    QString warrantyEnd;   // 7
    QString contract;      // 8
    QString currency;      // 12
    // The Item row (SaveDate, Tags, Detail), when the query gave one.
    bool haveItem = false;
    QString saveDate;
    QString tags;          // stored form: names joined by "</tags>"
    QString detail;
    // The folder's name when the folder dictionary holds the record's code.
    std::optional<QString> folderName;
    // Scan.FileName of every page, in the order the query returned them.
    QStringList fileNames;
    // Labels.
    QString labelLastChange, labelFolder, labelCategory, labelTags, labelDate, labelDate2, labelAmount,
        labelWarrantyEnd, labelContract, labelDetail, labelFile;
};

// The entries in their fixed order, each only when its condition holds: last
// change, folder, category, tags ("a, b, c"), date (always), second date,
// amount (always: currency, two blanks, amount), warranty end and contract
// (when not blank), detail, files (one per line, when the first name is not
// empty; a later empty name leaves an empty line).
QVector<DetailEntry> detailEntries(const DetailInput &in);

// --- the preview panel's state machine

inline constexpr qint64 TitleHeight = 18;
inline constexpr qint64 AnimationStep = 100;
inline constexpr int AnimationPeriodMs = 50;
// Width of the title bar's strip that belongs to the menu button.
inline constexpr qint64 MenuZone = 26;

// One tick of an animation: the new height and whether the animation ends.
struct Tick
{
    qint64 height = 0;
    bool finished = false;
    friend bool operator==(const Tick &, const Tick &) = default;
};

// Closing: 100 less, never below 18; ends at 18 (418 -> 318, 218, 118, 18).
Tick hideStep(qint64 height);

// Opening: 100 more, capped at the height of a 380 x 520 page scaled to the
// width (width x 520 / 380, truncated); ends at the first step that makes the
// panel taller than wide. It also ends when the cap is reached, never below
// 18, so a panel too narrow to become taller than wide still ends:
//   width 300 from 18 -> 118, 218, 318 (ends);  220 -> 118, 218, 301 (ends);
//   180 -> 118, 218 (ends);  0 -> 18 (ends).
Tick showStep(qint64 width, qint64 height);

// The detail text's offset after a wheel movement d (positive downwards):
// never above 0, never below areaHeight - textHeight (a text shorter than the
// area stays at 0).
qint64 wheelScroll(qint64 scrollPos, qint64 d, qint64 areaHeight, qint64 textHeight);

// A title-bar drag in manual mode: the height for the pointer's vertical
// screen position, between 18 and the greatest height allowed.
qint64 dragHeight(qint64 anchor, qint64 screenY, qint64 maxHeight);

// Drags (and the hand pointers) only while the panel is enabled, open and
// sized by hand.
bool dragAllowed(bool enabled, bool isShow, bool isAutoResizing);

// The panel's menu: the seven entries: ShowPreview, ShowData, -, Auto, Manual, -, then Hide
// while the panel is open (or closing) and Show while it is closed (or opening).
QVector<MenuModel::Entry> menuEntries(bool isPreviewMode, bool isAutoResizing, bool isShow);

} // namespace ViewLogic
