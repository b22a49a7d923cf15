#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include "archive/databaserecord.h"

// The add/edit form as plain values, read from the controls at the moment of
// saving. A date the editor does not hold is an invalid QDate.
struct RecordForm
{
    QString docType{};        // EditorController::DocType, the folder code
    QString tags{};           // the tag field's value: names joined by "</tags>"
    QString category{};
    QString company{};
    QString reference{};
    QString dateText{};       // text of the document date field
    QDate invoiceDate{};      // EditorController::InvoiceDate
    QString date2Text{};      // text of the second date field
    QDate invoiceDate2{};     // EditorController::InvoiceDate2
    QString amountText{};
    QString currency{};       // the currency pop-up's selected code
    bool warranty = false;    // the warranty box
    QString warrantyText{};   // the duration field's text, in months
    int contractState = 0;    // ContractState 0..4, the contract pop-up's row
    QString contractDateText{}; // text of the contract date field
    QDate contractDate{};     // EditorController::ContractDate
    QString detail{};         // the detail note, line breaks included
};

// The columns of an Item row as a save writes them. Dates left invalid are
// not held (see the writers for how each is stored).
struct ItemRow
{
    QString typ;
    QDateTime saveDate;
    QString tags;
    QString category;
    QString name;
    QString info;
    QDate itemDate;
    QDate itemDate2;
    double amount = 0;
    QString currency;
    bool warranty = false;
    qint64 warrantyTime = 0;
    QDate wrDate;       // held only with the warranty box set and a document date
    int contractTyp = 0;
    QDate contractDate; // held only for contract states 2 to 4 with a date
    QString detail;
    QString search;
};

namespace RecordRules {

// One line: every CR and every LF becomes one blank; nothing is trimmed.
//   "a\r\nb" -> "a  b"
QString cleanField(const QString &text);

// Whether the form may be saved: a checked intake row, a company and a
// reference (a text of blanks counts as filled), a document date that was
// read as a date, and for contract states 2 and 3 a contract date too.
bool saveAllowed(const RecordForm &form, bool anyPageChecked);

// The warranty duration of a text: its leading number cut towards zero
// ("24 mois" -> 24, "12.7" -> 12, "-24" -> -24, "x" -> 0).
qint64 warrantyMonths(const QString &text);

// The duration in words beside the warranty field: 0 -> "Indéterminée",
// above 12 and a multiple of 12 -> years ("24" -> "2 ans"), else months
// ("12" -> "12 mois", "-24" -> "-24 mois").
QString labelMonth(const QString &warrantyText, const QString &lang = {});

// A field whose text a save could not store as the form shows it.
struct UnreadField
{
    enum Kind { Date2, Amount, ContractDate };
    Kind kind;
    QString text; // as typed
};
// The fields, in form order, whose text reads as no value: the second date,
// and the contract date of states 2 to 4, typed but read as no date; the
// amount where the shared reader refuses it (Forms::readAmount). Empty when
// the form is stored as it shows. A save refuses a form with any.
//   date2Text "14.03.2025" in en_US -> [Date2 "14.03.2025"]
//   amountText "1.234" in fr_FR -> [Amount "1.234"]    "1234,56" -> []
QVector<UnreadField> unreadFields(const RecordForm &form, const QLocale &locale = QLocale());

// The Item row of the form: category, company and reference cleaned, tags
// and detail as typed, the amount read by the shared locale-aware reader
// (an amount it refuses is 0; the save refuses such a form, see unreadFields),
// the warranty end the document date plus the duration, the contract date
// only for states 2 to 4, and the search text built from these values.
ItemRow itemRow(const RecordForm &form, const QDateTime &now, const QLocale &locale = QLocale());

// The search text of a row's values (the one shared builder).
QString searchText(const ItemRow &row, const QLocale &locale = QLocale());

// The typed columns a new record is inserted with. ItemDate, ItemDate2 and
// WRDate are left out when not held (they stay NULL); ContractDate is NULL.
DatabaseRecord newItemRecord(const ItemRow &row);

} // namespace RecordRules

// The rows of the form's folder pop-up: one per folder, in the order given
// (the navigation's, by name), tagged "SelFolder|" + code; a separator ("-",
// no tag); the row that makes a new folder, tagged "AddNew".
namespace FolderPopup {

struct Row
{
    QString text;
    QString tag;
};
struct Folder
{
    QString code;
    QString name;
};
QVector<Row> rows(const QVector<Folder> &folders, const QString &addFolderText);

// Field n (from 1) of a row tag split at "|": ("SelFolder|07", 2) -> "07".
QString tagField(const QString &tag, int n);

// The folder a new record starts in when nothing else chooses one.
inline const QString DefaultCode = QStringLiteral("IN");

// The row to select after a rebuild: the remembered folder code, else the
// code of the active navigation row, matched by the tag's second field
// (ignoring case); else the row of DefaultCode; row 0 when none matches.
int selection(const QVector<Row> &rows, const QString &remembered, const QString &navigationCode);

} // namespace FolderPopup
