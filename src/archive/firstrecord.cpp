/*
 * Builds and writes the guide record of a new archive: an Item row, then a Scan row and a DocIndex
 * row tied to it by the Item's row id, all inside one savepoint that is committed as a whole.
 * searchText gathers the record's fields into the single search string stored with the Item.
 * isGuideName recognises the record's name later, whatever version wrote it.
 */
#include "archive/firstrecord.h"

#include <QStringList>

#include <algorithm>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/database.h"
#include "kit/languages.h"

namespace FirstRecord {
namespace {

// recordName and isGuideName share this prefix, so the name that is written and the name that is
// recognised stay in step.
const QString kNamePrefix = QStringLiteral("Brovik Kartovex V");

QString recordName(const QString &lightVersion) { return kNamePrefix + lightVersion; }

} // namespace

bool isGuideName(const QString &name)
{
    if (!name.startsWith(kNamePrefix))
        return false;
    // What follows the prefix must be only digits and dots, with exactly one dot: "4.6" and "."
    // pass, "4" and "4.6.1" fail, and an empty rest fails on the dot count.
    const QStringView version = QStringView(name).mid(kNamePrefix.size());
    return std::all_of(version.begin(), version.end(), [](QChar c) { return c.isDigit() || c == u'.'; })
           && version.count(u'.') == 1;
}

QString searchText(const QDate &date, const QString &lightVersion, const QLocale &locale, const QString &lang)
{
    const QStringList fields = {Languages::text(Languages::Cons_Help, lang),
                                recordName(lightVersion),
                                Languages::text(Languages::Cons_HelpItem, lang),
                                Forms::shortDate(date, locale),
                                QStringLiteral("00.00"),
                                QStringLiteral("CHF")};
    // The six fields are joined with '|' first, so SubStringReplace works on the whole line at
    // once.
    return BVModule::SubStringReplace(fields.join(u'|'));
}

Result<void> write(Database &db, const QDateTime &now, const QString &lightVersion, const Page &page,
                  const QLocale &locale, const QString &lang)
{
    // Returns false at the first insert that fails; the && chain keeps the later inserts from
    // running.
    const auto writeRows = [&] {
        const bool item =
            db.InsertRecord(QStringLiteral("Item"),
                            {{QStringLiteral("Typ"), QStringLiteral("DO")},
                             {QStringLiteral("SaveDate"), now},
                             {QStringLiteral("Name"), recordName(lightVersion)},
                             {QStringLiteral("Info"), Languages::text(Languages::Cons_HelpItem, lang)},
                             {QStringLiteral("Category"), Languages::text(Languages::Cons_Help, lang)},
                             {QStringLiteral("ItemDate"), now.date()},
                             {QStringLiteral("Amount"), 0.0},
                             {QStringLiteral("Currency"), QStringLiteral("CHF")},
                             {QStringLiteral("Warranty"), false},
                             {QStringLiteral("WarrantyTime"), qint64(0)},
                             {QStringLiteral("ContractTyp"), qint64(0)},
                             {QStringLiteral("ContractDate"), QVariant()},
                             {QStringLiteral("ToDel"), false},
                             {QStringLiteral("Detail"), QString()},
                             {QStringLiteral("Search"), searchText(now.date(), lightVersion, locale, lang)}});
        if (!item)
            return false;
        // It is read right after the Item insert and before any other insert, so it is the Item's
        // id that links the Scan and DocIndex rows.
        const qint64 id = db.LastRowID();
        return db.InsertRecord(QStringLiteral("Scan"), {{QStringLiteral("ItemID"), id},
                                                        {QStringLiteral("Page"), qint64(1)},
                                                        {QStringLiteral("Preview"), page.preview},
                                                        {QStringLiteral("Image"), page.image},
                                                        {QStringLiteral("Typ"), page.typ},
                                                        {QStringLiteral("FileName"), page.fileName}})
            && db.InsertRecord(QStringLiteral("DocIndex"),
                               {{QStringLiteral("ItemID"), id}, {QStringLiteral("OCR"), page.text}});
    };
    // writeRows runs inside the savepoint "guide" and its outcome goes to commitRun, so the three
    // rows are committed together or not at all.
    return commitRun(db, runInSavepoint(db, QStringLiteral("guide"), writeRows));
}

} // namespace FirstRecord
