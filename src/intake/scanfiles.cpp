#include "intake/scanfiles.h"


#include "app/bvmodule.h"
#include "intake/docfiles.h"
#include "intake/pickedfiles.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"

namespace ScanFiles {
#include "kit/windowshell.h"

QByteArray SubOpenScanPreview(const QString &path, bool showWarning)
{
    bool placeholder = false;
    const QByteArray preview = DocFiles::makePreview(path, &placeholder);
    if (placeholder && showWarning)
        BVMsg::Warning(Languages::text(Languages::Cons_PreviewError), Languages::text(Languages::Cons_PreviewError1));
    return preview;
}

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
