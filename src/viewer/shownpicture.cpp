/*
 * Opens the file at `path` and reads it with Pictures::readShrunk under the byte bound and cancel
 * flag; a file that cannot be opened gives a null picture counted as damaged.
 */
#include "viewer/shownpicture.h"

#include <QFile>

namespace ShownPicture {

QImage read(const QString &path, QSize box, qint64 boundBytes, const std::atomic<bool> *cancel, Pictures::ReadCount *count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The count is reset before it is marked, so a reused count keeps nothing from an earlier
        // read.
        if (count) {
            *count = {};
            count->outcome = Pictures::ReadOutcome::Damaged;
        }
        return {};
    }
    Pictures::ReadBounds bounds;
    bounds.heldBytes = boundBytes;
    bounds.cancel = cancel;
    return Pictures::readShrunk(&file, box, bounds, count);
}

} // namespace ShownPicture
