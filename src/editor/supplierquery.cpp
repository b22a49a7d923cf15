/*
 * Runs the two reads of company detection on a Database through SQLSelectEach, passing each row's
 * columns to a visitor. eachStoredName reads the distinct Item names; eachPageWith joins records
 * to their stored page texts and keeps the pages that match bound LIKE patterns.
 */
#include "editor/supplierquery.h"

#include "archive/database.h"

namespace Supplier {

namespace {

const QString kSearchSelect = QStringLiteral(
    "SELECT Item.Name,DocIndex.OCR FROM Item LEFT OUTER JOIN DocIndex ON Item.ID=DocIndex.ItemID where ");
const QString kOneWord = QStringLiteral("(DocIndex.OCR like '%'||?||'%')");
const QString kThreeWords = QStringLiteral(
    "(DocIndex.OCR like '%'||?||'%' and (DocIndex.OCR like '%'||?||'%' or DocIndex.OCR like '%'||?||'%'))");

} // namespace

void eachStoredName(Database &db, const std::function<void(const QString &name)> &visit)
{
    // The callback returns true on every row, so the scan always runs to the end.
    db.SQLSelectEach(QStringLiteral("SELECT Name FROM Item group by Name"), {}, [&](const RecordSet &row) {
        visit(row.text(0));
        return true;
    });
}

void eachPageWith(Database &db, const QStringList &words,
                  const std::function<void(const QString &name, const QString &text)> &visit)
{
    QVariantList bound;
    for (const QString &word : words)
        bound.append(word);
    // Any word count other than one takes the three-word filter, whose three placeholders take the
    // list's words in order.
    db.SQLSelectEach(kSearchSelect + (words.size() == 1 ? kOneWord : kThreeWords), bound,
                     [&](const RecordSet &row) {
                         visit(row.text(0), row.text(1));
                         return true;
                     });
}

} // namespace Supplier
