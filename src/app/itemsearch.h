#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// The values an Item.Search text is built from, as stored in the row.
struct ItemSearchValues
{
    QString category;  // Item.Category
    QString tags;      // Item.Tags: tag names joined by "</tags>"
    QString company;   // Item.Name
    QString reference; // Item.Info
    QDate date;        // Item.ItemDate; invalid when the row has none
    QDate date2;       // Item.ItemDate2; invalid when the row has none
    double amount = 0; // Item.Amount
    QString currency;  // Item.Currency
    // Item.ContractDate: held only for contract states 2 to 4 with a date;
    // the editor passes what it stores, invalid otherwise.
    QDate contractDate;
    QString detail;    // Item.Detail, line breaks included
};

// The one builder of Item.Search, used by the editor's saves, the
// maintenance pass and the rebuild after a schema upgrade.
namespace ItemSearch {

// Ten fields joined by "|", nine separators even when fields are empty:
// category|tags|company|reference|date|date2|amount|currency|contract|detail
// with dates in the short form, the amount as "-######.00", a "|" inside a
// value written as a blank (so there are always ten fields), the whole text
// folded once by BVModule::SubStringReplace.
//   {category "Auto", company "Garage d'Été", date 15.03.24, amount -12.5,
//    currency "CHF"} -> "auto||garage dete||15.03.24||-12.50|chf||"
//   {tags "a|b</tags>c"} -> "|a b</tags>c|||||.00|||"
QString build(const ItemSearchValues &values, const QLocale &locale = QLocale());

// A search text build() made with its field `field` (0 the category, 1 the
// tags, ... 9 the detail) made anew of `value`, as build() makes a field (a
// "|" written as a blank, folded); the other fields as stored (folding never
// joins letters across a "|", so the whole comes out as build() gives it).
// Empty when `stored` has not ten fields (a text of an older version): the
// caller builds it anew from the row.
//   ("auto|a|garage||||.00|||", 1, "Été</tags>b|c") -> "auto|ete</tags>b c|garage||||.00|||"
//   ("auto|a", 1, "b") -> nullopt
std::optional<QString> withField(const QString &stored, int field, const QString &value);

// The values of a stored row whose dates are SQL texts: a date counts only
// when its text has exactly ten characters.
ItemSearchValues fromStored(const QString &category, const QString &tags, const QString &company,
                            const QString &reference, const QString &itemDate,
                            const QString &itemDate2, double amount, const QString &currency,
                            const QString &contractDate, const QString &detail);

} // namespace ItemSearch
