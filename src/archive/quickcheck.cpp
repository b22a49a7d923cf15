#include "archive/quickcheck.h"

#include <QStringList>

#include "archive/database.h"
#include "kit/languages.h"

namespace QuickCheck {

QString run(const QString &file, int maxLines, const std::atomic<bool> *cancel)
{
    Database db(file);
    db.setReadOnly(true);
    if (cancel)
        db.setCancel(cancel);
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

} // namespace QuickCheck
