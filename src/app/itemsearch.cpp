/*
 * Builds the ten-field Item.Search text of an item and rewrites one field of such a text. build
 * formats dates and the amount through Forms, blanks any "|" so the field count holds, then folds
 * the joined text once; withField treats one value the same way and splices it between the
 * existing separators. fromStored turns a row's SQL date texts into dates for build.
 */
#include "app/itemsearch.h"

#include "app/bvmodule.h"
#include "app/forms.h"

#include <QStringList>

namespace ItemSearch {

QString build(const ItemSearchValues &values, const QLocale &locale)
{
    QStringList fields = {
        values.category,
        values.tags,
        values.company,
        values.reference,
        Forms::shortDate(values.date, locale),
        Forms::shortDate(values.date2, locale),
        Forms::amountSearch(values.amount, locale),
        values.currency,
        Forms::shortDate(values.contractDate, locale),
        values.detail,
    };
    // A "|" inside a value (a pasted tag, a category) would shift the
    // fields after it.
    for (QString &field : fields)
        field.replace(u'|', u' ');
    return BVModule::SubStringReplace(fields.join(u'|'));
}

std::optional<QString> withField(const QString &stored, int field, const QString &value)
{
    constexpr int kFields = 10;
    // A text without exactly nine separators is refused, so the scan below finds every "|" it
    // counts.
    if (field < 0 || field >= kFields || stored.count(u'|') != kFields - 1)
        return std::nullopt;
    qsizetype start = 0;
    // Each step moves just past the next separator: for field 2 of "a|b|c|...", start ends at 4.
    for (int f = 0; f < field; ++f)
        start = stored.indexOf(u'|', start) + 1;
    qsizetype end = stored.indexOf(u'|', start);
    // The last field has no "|" after it and runs to the end.
    if (end < 0)
        end = stored.size();
    QString made = value;
    made.replace(u'|', u' ');
    // Only the new value is folded; the text around it stays as stored.
    return stored.left(start) + BVModule::SubStringReplace(made) + stored.mid(end);
}

ItemSearchValues fromStored(const QString &category, const QString &tags, const QString &company,
                            const QString &reference, const QString &itemDate,
                            const QString &itemDate2, double amount, const QString &currency,
                            const QString &contractDate, const QString &detail)
{
    ItemSearchValues values;
    values.category = category;
    values.tags = tags;
    values.company = company;
    values.reference = reference;
    values.date = Forms::fromSqlDate(itemDate);
    values.date2 = Forms::fromSqlDate(itemDate2);
    values.amount = amount;
    values.currency = currency;
    values.contractDate = Forms::fromSqlDate(contractDate);
    values.detail = detail;
    return values;
}

} // namespace ItemSearch
