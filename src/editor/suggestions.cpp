/*
 * Pure helpers for the form's pop-ups: which tag names match the typed text, whether a pop-up
 * shows, and where an arrow key moves the highlight.
 */
#include "editor/suggestions.h"

#include <algorithm>

namespace Suggestions {

QStringList tags(const QStringList &keys, const QString &typed)
{
    const QString text = typed.trimmed();
    QStringList rows;
    for (const QString &key : keys) {
        if (text.isEmpty() || key.contains(text, Qt::CaseInsensitive))
            rows.append(key);
    }
    return rows;
}

bool offered(const QStringList &rows, const QString &fieldText)
{
    if (rows.isEmpty())
        return false;
    return !(rows.size() == 1 && rows.first().compare(fieldText, Qt::CaseInsensitive) == 0);
}

int rowAbove(int highlighted) { return std::max(0, highlighted - 1); }

// With nothing highlighted (-1) and 5 rows, down gives 0; with 0 rows it gives -1.
int rowBelow(int highlighted, int count) { return std::min(count - 1, highlighted + 1); }

} // namespace Suggestions
