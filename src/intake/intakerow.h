#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

// Where a row of the intake list came from.
namespace IntakeSource {
// A file of the watched scan folder; it may be deleted once it was saved.
inline constexpr QLatin1String Scan("SCAN");
// A file picked in a dialog or dropped on the window; never deleted.
inline constexpr QLatin1String Drag("DRAG");
// A stored page of the record being edited, written to the caches folder.
inline constexpr QLatin1String Cache("CACHE");
} // namespace IntakeSource

// One row of the intake list on the add page: a file waiting to become a
// page of the record on the form. The numbers are the list's cells.
struct IntakeRow
{
    bool checked = false;  // 0: the check box; checked rows are saved
    QString name{};        // 0: the file name shown
    QString path{};        // 1: the file's native path
    QString source{};      // 2: IntakeSource
    qint64 fileDate = 0;   // 3: the file's date in seconds
    QString type{};        // 4: file-type name ("application/pdf")
    QString storedName{};  // 5: the stored file name of a page being edited
    QString text{};        // 6: text already extracted from the file
    QByteArray preview{};  // 8: the cached preview
};
