#include "archive/firstrecord.h"

#include <QStringList>

#include "app/bvmodule.h"
#include "app/forms.h"
#include "archive/database.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"

namespace FirstRecord {
namespace {

QString recordName(const QString &lightVersion) { return QStringLiteral("Brovik Kartovex V") + lightVersion; }

} // namespace

QString searchText(const QDate &date, const QString &lightVersion, const QLocale &locale, const QString &lang)
{
    const QStringList fields = {Languages::Cons_Help(lang), recordName(lightVersion), Languages::Cons_HelpItem(lang),
                                Forms::shortDate(date, locale), QStringLiteral("00.00"), QStringLiteral("CHF")};
    return BVModule::SubStringReplace(fields.join(u'|'));
}

bool write(Database &db, const QDateTime &now, const QString &lightVersion, const Page &page, const QLocale &locale,
           const QString &lang)
{
    const QString savepoint = QStringLiteral("guide");
    const bool begun = !db.inTransaction();
    bool ok = db.Savepoint(savepoint)
              && db.InsertRecord(QStringLiteral("Item"),
                                 {{QStringLiteral("Typ"), QStringLiteral("DO")},
                                  {QStringLiteral("SaveDate"), now},
                                  {QStringLiteral("Name"), recordName(lightVersion)},
                                  {QStringLiteral("Info"), Languages::Cons_HelpItem(lang)},
                                  {QStringLiteral("Category"), Languages::Cons_Help(lang)},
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
    const qint64 id = ok ? db.LastRowID() : 0;
    ok = ok
         && db.InsertRecord(QStringLiteral("Scan"), {{QStringLiteral("ItemID"), id},
                                                     {QStringLiteral("Page"), qint64(1)},
                                                     {QStringLiteral("Preview"), page.preview},
                                                     {QStringLiteral("Image"), page.image},
                                                     {QStringLiteral("Typ"), page.typ},
                                                     {QStringLiteral("FileName"), page.fileName}})
         && db.InsertRecord(QStringLiteral("DocIndex"), {{QStringLiteral("ItemID"), id}, {QStringLiteral("OCR"), page.text}})
         && db.ReleaseSavepoint(savepoint) && db.Commit();
    if (ok)
        return true;
    const QString message = db.ErrorMessage();
    db.RollbackToSavepoint(savepoint);
    if (begun)
        db.Rollback();
    BVMsg::Error(Languages::Cons_Error(), message);
    return false;
}

} // namespace FirstRecord
