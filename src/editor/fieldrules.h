#pragma once

#include <QDate>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QVector>

#include "kit/languages.h"

// The input rules of the add/edit form's fields as plain values, so they run
// without a window. Keys are one-character texts as the form's key handlers
// compare them: 8 Backspace, 9 Tab, 13 Return, 27 Escape, 28/29 left/right,
// 30/31 up/down, 127 forward Delete (see KeyText::of).
namespace FieldRules {

// Date fields: the fifteen characters "0123456789.,-/\" and every code below
// 30 pass; up, down, forward Delete, letters and blanks are refused.
//   "7" -> true   "/" -> true   "\x08" -> true   "\x1e" -> false
//   "\x7f" -> false   "a" -> false   " " -> false
bool dateKeyPasses(const QString &key);

// Amount field: the sixteen characters "0123456789' .,-+", forward Delete
// and every code below 30 pass.
//   "'" -> true   " " -> true   "\x7f" -> true   "e" -> false   "\x1f" -> false
bool amountKeyPasses(const QString &key);

// What a date field makes of its text: the date it reads (invalid: none)
// and the form the field is to show instead, when the text holds no date
// separator and is not already that form. Six bare digits take the short
// form (fieldDate); any other text keeps the year's width as typed, so a
// rewrite never lengthens a year. While the user is editing, a text that
// may still grow (Forms::TypedDate::mayGrow) is not rewritten yet.
//   de_CH, sep ".": "311224" -> 31.12.2024, rewrite "31.12.24"
//                   "1.2.24" -> 1.2.2024, kept as typed
//                   "31/12/2024" -> 31.12.2024, rewrite "31.12.2024"
//   fr_FR, sep "/": "140325" -> 14.3.2025, rewrite "14/03/2025"
//                   "14.03.20" editing -> 14.3.2020, kept; left -> "14/03/20"
//                   "2025-03-14" -> 14.3.2025, rewrite "14/03/2025"
//   en_US, sep "/": "311224" -> none (month 31), kept
struct DateText
{
    QDate date;
    QString rewrite;   // empty: the text stays as it is
};
DateText readDateField(const QString &text, const QString &dateSep, bool editing,
                       const QLocale &locale = QLocale(), int pivotYear = 0);

// Leaving an empty date field fills in today unless a mouse press moved the
// focus (the button held, or the toolkit naming the mouse or a pop-up, such
// as the calendar taking the focus, as the reason).
bool fillsTodayOnLeave(const QString &text, bool mouseDown, Qt::FocusReason reason);

// The calendar button at the right end of a date field: width - 20 < x <
// width and 0 < y < height, all strict.
bool inButtonZone(int x, int y, int width, int height);

// The minus and plus keys of the amount field set the sign at the front of
// the number wherever the caret stands. selectionStart is the caret when
// nothing is selected.
//   "12.50", caret 2, "-" -> "-12.50", caret 3
//   "-12.50", caret 0, "-" -> "12.50", caret 0
//   "12.50", "2.5" selected from 1, "-" -> "-10", caret 2
//   "12.50", "+" -> consumed, unchanged
// A selection that begins at the leading minus takes the sign with it:
//   "-12.50", "-1" selected from 0, "-" -> "2.50", caret 0
struct SignKey
{
    bool consumed = false;  // the key is not inserted
    bool changed = false;   // text and caret are to be written
    QString text;
    int caret = 0;
};
SignKey signKey(const QString &text, int selectionStart, int selectionLength, const QString &key);

// The amount beside the field: the text read by the one locale-aware reader
// the save uses, shown "-###,###.00"; a text it refuses shows a warning.
//   en_US "1234.5" -> "1,234.50"   "" -> ".00"   "-x" -> unreadable
//   fr_FR "1.234,56" -> "1 234,56"   "1.234" -> unreadable
struct AmountEcho
{
    QString text;
    bool readable = true;
};
AmountEcho amountEcho(const QString &text, const QLocale &locale = QLocale());
inline constexpr Languages::Text Cons_AmountUnread{u"Main.Cons_AmountUnread", u"Montant illisible"};
// Every text above, for the checks of the translation tables.
inline constexpr Languages::Text Texts[] = {Cons_AmountUnread};

// The warranty duration menu, in order: undetermined (0), 1 to 12 months,
// 18 months, a separator, 2 to 10 years, 15 and 20 years (tags in months).
struct DurationEntry
{
    QString caption;
    int months = -1;   // -1: the separator
};
QVector<DurationEntry> warrantyMenu(const QString &lang = {});

// The detail note's height: 22 while it holds nothing but white space, else 140.
int detailHeight(const QString &text);

// The lines of the save-information panel, each true when its badge shows
// the check: company and reference not empty (blanks count), a document
// date, and for contract states 2 and 3 a contract date too, a ticked file.
struct SaveBadges
{
    bool company = false;
    bool reference = false;
    bool date = false;
    bool files = false;
};
SaveBadges saveBadges(const QString &company, const QString &reference, bool hasInvoiceDate, int contractState,
                      bool hasContractDate, bool anyFileTicked);

// The file name in the bar over the add page's document, W pixels wide, for
// a name `textWidth` pixels wide: U = min(W - 60, width), X = (W - U) / 2,
// drawn within U + 20 pixels (longer names get an ellipsis).
//   W 535, width 100 -> x 217, within 120   W 535, width 900 -> x 30, within 495
struct NameBar
{
    int x = 0;
    int width = 0;
};
NameBar nameBar(int barWidth, double textWidth);

// Where text dragged over the form puts the keyboard focus.
enum class DragTarget { Category, Company, Reference, Date, Amount, Warranty, DateContract, Detail, IntakeList };

// The fields' rectangles in window coordinates, as they stand (the form's
// scrolling moves them).
struct DragForm
{
    QRect category, company, reference, date, amount, warranty, dateContract, detail;
    bool warrantyVisible = true;
    bool dateContractVisible = true;
};

// The first field, in the order category, company, reference, document
// date, amount (numeric text only), warranty duration (shown, numeric text
// only), contract date (shown), detail note, that holds the point: strictly
// inside horizontally and strictly inside a band of 22 pixels below its top
// (the note: its own height). The category, company, reference, date and
// amount fields and the note are measured from the company field's left
// edge. None holds: the intake list.
DragTarget dragTarget(const DragForm &form, int x, int y, bool numericText);

// Whether the whole text reads as a plain signed decimal number: blanks
// around it, a sign, digits with one point or comma. Letters never pass.
//   "12" -> true   " -12.50 " -> true   "3,5" -> true   "1e5" -> false   "" -> false
bool isNumericText(const QString &text);

} // namespace FieldRules
