#include "doclist/labels.h"

#include <QStringList>

#include "app/settings.h"
#include "archive/database.h"
#include "archive/writerun.h"
#include "kit/languages.h"

namespace {

const QString kHideColumn = QStringLiteral("#HideColumn");

// The first row's Value of a Config name; "" when there is none.
QString firstValue(Database &db, const QString &name)
{
    auto rs = db.SQLSelect(QStringLiteral("SELECT Value FROM Config where Name=?"), {name});
    return rs && !rs->atEnd() ? rs->text(0) : QString();
}

} // namespace

namespace Labels {

QString configName(Field field)
{
    static const char *const names[FieldCount] = {"#LabelCompany", "#LabelReference", "#LabelCategory", "#LabelDate",
                                                  "#LabelDate2"};
    return QString::fromLatin1(names[field]);
}

Captions builtIn(const QString &lang)
{
    return {Languages::text(Languages::Cons_Company, lang), Languages::text(Languages::Cons_Reference, lang),
            Languages::text(Languages::Cons_Category, lang), Languages::text(Languages::Cons_Date, lang),
            Languages::text(Languages::Cons_Date, lang) + QStringLiteral(" 2")};
}

Captions read(Database &db)
{
    Captions captions = builtIn();
    if (!db.Connect())
        return captions;
    for (int f = 0; f < FieldCount; ++f) {
        const QString stored = firstValue(db, configName(Field(f)));
        if (!stored.isEmpty())
            captions[size_t(f)] = stored;
    }
    return captions;
}

bool save(Database &db, const Captions &captions)
{
    if (!db.Connect())
        return false;
    const Captions defaults = builtIn();
    const auto writeCaptions = [&] {
        for (int f = 0; f < FieldCount; ++f) {
            const QString name = configName(Field(f));
            if (!db.SQLExecute(QStringLiteral("DELETE from Config where Name=?"), {name}))
                return false;
            const QString caption = captions[size_t(f)].trimmed();
            if (caption.isEmpty() || caption.compare(defaults[size_t(f)], Qt::CaseInsensitive) == 0)
                continue;
            if (!db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), name},
                                                            {QStringLiteral("Value"), caption}}))
                return false;
        }
        return true;
    };
    return commitRun(db, runInSavepoint(db, QStringLiteral("labels"), writeCaptions)).ok;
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
    for (size_t k = 0; k < hidden.size() && qsizetype(k) < fields.size(); ++k)
        hidden[k] = Settings::checkBool(fields.at(qsizetype(k)));
    return hidden;
}

Flags read(Database &db)
{
    if (!db.Connect())
        return {};
    return parse(firstValue(db, kHideColumn));
}

bool save(Database &db, const Flags &hidden)
{
    if (!db.Connect())
        return false;
    const QString value = compose(hidden);
    const auto writeFlags = [&] {
        if (!db.SQLExecute(QStringLiteral("UPDATE Config SET Value=? where Name=?"), {value, kHideColumn}))
            return false;
        if (db.ChangedRows() > 0)
            return true;
        return db.InsertRecord(QStringLiteral("Config"), {{QStringLiteral("Name"), kHideColumn},
                                                          {QStringLiteral("Value"), value}});
    };
    return commitRun(db, runInSavepoint(db, QStringLiteral("hidecolumn"), writeFlags)).ok;
}

} // namespace HiddenColumns
