#include "archive/quickcheck.h"

#include <QStringList>

#include "archive/database.h"
#include "kit/languages.h"

namespace QuickCheck {

QString run(const QString &file, int maxLines)
{
    Database db(file);
    db.setReadOnly(true);
    if (!db.Connect())
        return db.ErrorMessage();
    QStringList lines;
    const bool read = db.SQLSelectEach(QStringLiteral("PRAGMA quick_check(%1)").arg(std::max(1, maxLines)), {},
                                       [&lines](const RecordSet &row) {
                                           lines.append(row.text(0));
                                           return true;
                                       });
    // The check may stop on a page it cannot read after listing others: what
    // it found so far is kept, its error last.
    if (!read)
        lines.append(db.ErrorMessage());
    return lines.join(u'\n');
}

QString Cons_ArchiveUnreadable(const QString &lang)
{
    return Languages::text(QStringLiteral("Main.Cons_ArchiveUnreadable"),
                           QStringLiteral("La base de données n'a pas pu être lue."), lang);
}

QString Cons_QuickCheck(const QString &lang)
{
    return Languages::text(QStringLiteral("Main.Cons_QuickCheck"),
                           QStringLiteral("Vérification du fichier (PRAGMA quick_check) :"), lang);
}

} // namespace QuickCheck
