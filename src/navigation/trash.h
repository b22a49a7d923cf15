#pragma once

#include <QStringList>
#include <QVector>

#include "navigation/trashstore.h"

// The trash: a record in it has Item.ToDel set and keeps everything else.
// Moving records in and out and deleting them are in trashstore.h.
namespace Trash {

// Record IDs from the list's ID cells; texts that are no number are left out.
QVector<qint64> ids(const QStringList &texts);

} // namespace Trash
