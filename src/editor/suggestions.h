#pragma once

#include <QString>
#include <QStringList>

#include "editor/suggestionsquery.h"

// The form's suggestion pop-ups; the values they offer from earlier records
// are read by suggestionsquery.h.
namespace Suggestions {

// The tag names containing the typed text (trimmed, ignoring case), in the
// order of `keys`; all keys when it is empty.
QStringList tags(const QStringList &keys, const QString &typed);

// Whether a filled pop-up is shown under its field: not when its one row is
// what the field already holds (ignoring case).
bool offered(const QStringList &rows, const QString &fieldText);

// The highlighted row after an arrow key, for n rows and the highlighted
// row h (-1 for none): up gives max(0, h - 1), down min(n - 1, h + 1).
int rowAbove(int highlighted);
int rowBelow(int highlighted, int count);

} // namespace Suggestions
