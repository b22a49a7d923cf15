#pragma once

#include <QString>

// The desktop's handling of documents.
namespace Desktop {

// Opens a local file in the desktop's default application; false when the
// path is no existing file or nothing could open it.
bool openFile(const QString &path);

} // namespace Desktop
