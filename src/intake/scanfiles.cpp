#include "intake/scanfiles.h"

#include "app/bvmodule.h"
#include "intake/docfiles.h"
#include "intake/pickedfiles.h"

namespace ScanFiles {

QByteArray SubMakePreview(const QString &path, bool *placeholder)
{
    const std::atomic<bool> never{false};
    const PickedFiles::Preview made = PickedFiles::preview(path, never);
    if (placeholder)
        *placeholder = made.placeholder;
    return made.bytes;
}

// A file from outside is read by the text program, in a process of its own
// with bounds of memory and time (the path goes to it through its input,
// never through a shell).
QString SubExtractText(const QString &path)
{
    const std::atomic<bool> never{false};
    return PickedFiles::text(path, never);
}

QString SubExtractTextAside(const QString &path, const std::atomic<bool> &cancel)
{
    return PickedFiles::text(path, cancel);
}

QString SubExtractPdfText(const QByteArray &pdf)
{
    return BVModule::SubStringReplace(DocFiles::pdfTextOf(pdf));
}

QString SubClearOCR(const QString &text)
{
    return DocFiles::clearOCR(text);
}

} // namespace ScanFiles
