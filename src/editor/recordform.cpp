/*
 * Turns the record form into a stored item row and its database record, and builds the folder
 * popup's rows. itemRow cleans the text fields, reads the amount and dates, and derives the
 * warranty end date; the search text is built last from the finished row. newItemRecord then maps
 * that row to named columns. saveAllowed and unreadFields decide, before saving, whether the form
 * is complete and which typed values could not be read. FolderPopup's rows carry tags of the form
 * "SelFolder|code", which selection reads back to find the row to preselect.
 */
#include "editor/recordform.h"

#include <cmath>

#include "app/forms.h"
#include "app/itemsearch.h"
#include "kit/languages.h"

namespace RecordRules {

// Each CR and LF becomes its own space, so "a\r\nb" gives "a  b" with two spaces.
QString cleanField(const QString &text)
{
    QString line = text;
    line.replace(QChar(u'\r'), QChar(u' '));
    line.replace(QChar(u'\n'), QChar(u' '));
    return line;
}

bool saveAllowed(const RecordForm &form, bool anyPageChecked)
{
    if (!anyPageChecked || form.company.isEmpty() || form.reference.isEmpty())
        return false;
    if (form.dateText.isEmpty() || !form.invoiceDate.isValid())
        return false;
    // Running until, and to cancel before, a date: that date is needed.
    if (form.contractState == 2 || form.contractState == 3)
        return !form.contractDateText.isEmpty() && form.contractDate.isValid();
    return true;
}

qint64 warrantyMonths(const QString &text)
{
    // Truncates toward zero, so a leading number of 18.9 gives 18 months and -1.5 gives -1.
    return qint64(std::trunc(Forms::leadingNumber(text)));
}

QString labelMonth(const QString &warrantyText, const QString &lang)
{
    const qint64 months = warrantyMonths(warrantyText);
    if (months == 0)
        return Languages::text(Languages::Cons_Undetermined, lang);
    const qint64 years = months / 12;
    // Only whole years above one year are shown in years: 24 gives "2" with the years text, while
    // 12 and 18 stay in months.
    if (months > 12 && months == years * 12)
        return QString::number(years) + u' ' + Languages::text(Languages::Cons_Years, lang);
    return QString::number(months) + u' ' + Languages::text(Languages::Cons_Month, lang);
}

QString searchText(const ItemRow &row, const QLocale &locale)
{
    ItemSearchValues values;
    values.category = row.category;
    values.tags = row.tags;
    values.company = row.name;
    values.reference = row.info;
    values.date = row.itemDate;
    values.date2 = row.itemDate2;
    values.amount = row.amount;
    values.currency = row.currency;
    values.contractDate = row.contractDate;
    values.detail = row.detail;
    return ItemSearch::build(values, locale);
}

ItemRow itemRow(const RecordForm &form, const QDateTime &now, const QLocale &locale)
{
    ItemRow row;
    row.typ = form.docType;
    row.saveDate = now;
    row.tags = form.tags;
    row.category = cleanField(form.category);
    row.name = cleanField(form.company);
    row.info = cleanField(form.reference);
    row.itemDate = form.invoiceDate;
    row.itemDate2 = form.invoiceDate2;
    // An amount that cannot be read is stored as 0; unreadFields reports it separately.
    row.amount = Forms::readAmount(form.amountText, locale).value_or(0);
    row.currency = form.currency;
    row.warranty = form.warranty;
    if (form.warranty) {
        row.warrantyTime = warrantyMonths(form.warrantyText);
        // An undetermined duration (0) ends on the document date itself.
        if (form.invoiceDate.isValid())
            row.wrDate = Forms::addMonths(form.invoiceDate, int(row.warrantyTime));
    }
    row.contractTyp = form.contractState;
    // Only contract states above 1 keep a contract date.
    if (form.contractState > 1 && form.contractDate.isValid())
        row.contractDate = form.contractDate;
    row.detail = form.detail;
    // Built after every other field is set, since searchText reads them from the row.
    row.search = searchText(row, locale);
    return row;
}

QVector<UnreadField> unreadFields(const RecordForm &form, const QLocale &locale)
{
    QVector<UnreadField> unread;
    // Blank or whitespace-only text is not reported, only non-blank text that failed to parse.
    if (!form.date2Text.trimmed().isEmpty() && !form.invoiceDate2.isValid())
        unread.append({UnreadField::Date2, form.date2Text});
    if (!Forms::readAmount(form.amountText, locale))
        unread.append({UnreadField::Amount, form.amountText});
    if (form.contractState > 1 && !form.contractDateText.trimmed().isEmpty() && !form.contractDate.isValid())
        unread.append({UnreadField::ContractDate, form.contractDateText});
    return unread;
}

DatabaseRecord newItemRecord(const ItemRow &row)
{
    DatabaseRecord record;
    record.append({QStringLiteral("Typ"), row.typ});
    record.append({QStringLiteral("SaveDate"), Forms::sqlDateTime(row.saveDate)});
    record.append({QStringLiteral("Tags"), row.tags});
    record.append({QStringLiteral("Category"), row.category});
    record.append({QStringLiteral("Name"), row.name});
    record.append({QStringLiteral("Info"), row.info});
    // Invalid dates leave their column out of the record entirely, whereas ContractDate is always
    // present and is null when invalid.
    if (row.itemDate.isValid())
        record.append({QStringLiteral("ItemDate"), Forms::sqlDate(row.itemDate)});
    if (row.itemDate2.isValid())
        record.append({QStringLiteral("ItemDate2"), Forms::sqlDate(row.itemDate2)});
    record.append({QStringLiteral("Amount"), row.amount});
    record.append({QStringLiteral("Warranty"), row.warranty});
    record.append({QStringLiteral("WarrantyTime"), row.warrantyTime});
    if (row.wrDate.isValid())
        record.append({QStringLiteral("WRDate"), Forms::sqlDate(row.wrDate)});
    record.append({QStringLiteral("Currency"), row.currency});
    record.append({QStringLiteral("ContractTyp"), qint64(row.contractTyp)});
    record.append({QStringLiteral("ContractDate"),
                   row.contractDate.isValid() ? QVariant(Forms::sqlDate(row.contractDate)) : QVariant()});
    record.append({QStringLiteral("ToDel"), false});
    record.append({QStringLiteral("Detail"), row.detail});
    record.append({QStringLiteral("Search"), row.search});
    return record;
}

} // namespace RecordRules

namespace FolderPopup {

QVector<Row> rows(const QVector<Folder> &folders, const QString &addFolderText)
{
    QVector<Row> result;
    for (const Folder &folder : folders)
        result.append({folder.name, QStringLiteral("SelFolder|") + folder.code});
    // The separator and the add entry always come after the folders; the separator's tag is empty.
    result.append({QStringLiteral("-"), QString()});
    result.append({addFolderText, QStringLiteral("AddNew")});
    return result;
}

QString tagField(const QString &tag, int n)
{
    // n is 1-based; a field past the end gives an empty string, as "AddNew" does for n=2.
    return tag.split(u'|').value(n - 1);
}

int selection(const QVector<Row> &rows, const QString &remembered, const QString &navigationCode)
{
    const QString chosen = remembered.isEmpty() ? navigationCode : remembered;
    // The remembered code is tried first, or the navigation code when nothing is remembered, then
    // DefaultCode. Empty codes are skipped so they cannot match the separator's or "AddNew"'s
    // empty second field. With no match, the first row is chosen.
    for (const QString &code : {chosen, DefaultCode}) {
        if (code.isEmpty())
            continue;
        for (int i = 0; i < rows.size(); ++i) {
            if (tagField(rows.at(i).tag, 2).compare(code, Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return 0;
}

} // namespace FolderPopup
