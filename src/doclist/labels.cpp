/*
 * Maps the five renamable fields to their Config names and built-in captions, and turns the
 * hidden-column flags into the "#HideColumn" text and back.
 */
#include "doclist/labels.h"

#include <QStringList>

#include "app/settings.h"
#include "kit/languages.h"

namespace Labels {

QString configName(Field field)
{
    // Indexed by Field, so this order must follow the enum, Company to Date2.
    static const char *const names[FieldCount] = {"#LabelCompany", "#LabelReference", "#LabelCategory", "#LabelDate",
                                                  "#LabelDate2"};
    return QString::fromLatin1(names[field]);
}

Captions builtIn(const QString &lang)
{
    // Date 2 has no text of its own: it is the Date caption with " 2" appended.
    return {Languages::text(Languages::Cons_Company, lang), Languages::text(Languages::Cons_Reference, lang),
            Languages::text(Languages::Cons_Category, lang), Languages::text(Languages::Cons_Date, lang),
            Languages::text(Languages::Cons_Date, lang) + QStringLiteral(" 2")};
}

} // namespace Labels

namespace HiddenColumns {

QString compose(const Flags &hidden)
{
    QStringList words;
    for (const bool flag : hidden)
        words << Settings::checkText(flag);
    return words.join(QLatin1Char(','));
}

Flags parse(const QString &value)
{
    Flags hidden{};
    const QStringList fields = value.split(QLatin1Char(','));
    // Reads no further than the shorter of the four flags and the split fields, so "1" alone hides
    // only the category column.
    for (size_t k = 0; k < hidden.size() && qsizetype(k) < fields.size(); ++k)
        hidden[k] = Settings::checkBool(fields.at(qsizetype(k)));
    return hidden;
}

} // namespace HiddenColumns
