#pragma once

#include <atomic>

#include <QByteArray>
#include <QString>

// Document files as the window reads them. None shows a message, and a
// failed read is never taken for an empty page.
namespace ScanFiles {

// The preview of a file from outside the archive, made by the text program
// within its bounds, never a message: the placeholder (`*placeholder` set)
// for a file that cannot be drawn or goes over the bounds. Off the window's thread.
QByteArray SubMakePreview(const QString &path, bool *placeholder);
// The folded text of every page of a PDF; "" for other files, never a message.
QString SubExtractText(const QString &path);
// The same off the window's thread: a set `cancel` ends it early with "".
QString SubExtractTextAside(const QString &path, const std::atomic<bool> &cancel);
// The folded text of a PDF's bytes ("" when they are no PDF), read in this
// process: for our own files only (the user guide) and the stand-ins of tests.
// Pages from outside go to kartovex-pdftext (PdfTextProcess).
QString SubExtractPdfText(const QByteArray &pdf);
QString SubClearOCR(const QString &text);

} // namespace ScanFiles
