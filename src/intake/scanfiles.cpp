#include "intake/scanfiles.h"


#include "app/bvmodule.h"
#include "intake/docfiles.h"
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

// Read in-process with the PDF library: no external program is run, so a
// file name can never reach a shell.
QString SubExtractText(const QString &path)
{
    return BVModule::SubStringReplace(DocFiles::pdfText(path));
}

QString SubExtractTextAside(const QString &path, const std::atomic<bool> &cancel)
{
    return BVModule::SubStringReplace(DocFiles::pdfText(path, &cancel));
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
