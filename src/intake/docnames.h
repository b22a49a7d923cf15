#pragma once

#include <QByteArray>
#include <QString>

// Names of the temporary files a stored page becomes again (viewer, editor,
// export, print, share, drag-out). Pure functions.
namespace DocNames {

// Extension for a page's type name: the first token found anywhere in the
// name (case ignored) of jpeg, png, gif, tif, pic, pdf, bmp decides:
//   "image/jpeg" -> ".jpg", "IMAGE/PNG" -> ".png", "image/pict" -> ".pct",
//   "application/pdf" -> ".pdf", "image/x-bmp" -> ".bmp",
//   "image/jpg" -> "", "" -> "".
QString extension(const QString &typeName);

// Extension guessed from the first 25 bytes of a page's data (longer data is
// cut to 25): the extension of the type BVModule::SubFileType names for them,
// so a guessed type and its extension agree:
//   "%PDF-1.4" -> ".pdf", "GIF89a" -> ".gif", "\x89PNG" -> ".png", "BM.." -> ".bmp",
//   "II*\0" (TIFF) -> ".tif", JPEG data and anything else -> ".jpg".
QString findExtension(const QByteArray &data);

// Extension of a page file whatever its stored type: by type name, else
// guessed from the data, so it is never empty.
QString pageExtension(const QString &typeName, const QByteArray &data);

// Clears the name a page file is about to be written under, inside folder.
// The name is first reduced to its base name, so nothing outside folder is
// ever deleted or returned; "" when nothing of the name is left (""/"."/"..").
// An existing file is deleted; when it cannot be, the name gets "_1", "_2", ...
// before its last four characters (File_7.pdf -> File_7_1.pdf, ScanView.html ->
// ScanView._1html; a name shorter than four characters gets "_n" at its end),
// counting on past 9 until a free name is found.
QString checkFileName(const QString &folder, const QString &name);

} // namespace DocNames
