#include "intake/pickedfiles.h"

#include <QDir>
#include <QFileInfo>

#include "app/bvmodule.h"
#include "intake/scantype.h"

namespace PickedFiles {

QVector<Picked> read(const QStringList &paths, const QSet<QString> &listed, qint64 maxBytes,
                     const std::atomic<bool> &cancel, std::atomic<int> *done)
{
    QVector<Picked> picked;
    int last = -1;
    for (const QString &path : paths) {
        if (cancel.load())
            return picked;
        Picked file;
        const QString native = path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        if (!native.isEmpty() && !listed.contains(native) && ScanType::accepts(native)) {
            file.path = native;
            file.found = DocFiles::examine(file.path, maxBytes);
            if (file.found.status == DocFiles::FileRead::Ok) {
                file.preview = DocFiles::makePreview(file.path);
                last = int(picked.size());
            }
        }
        picked.append(file);
        if (done)
            ++*done;
    }
    if (last >= 0)
        picked[last].text = BVModule::SubStringReplace(DocFiles::pdfText(picked[last].path, &cancel));
    return picked;
}

} // namespace PickedFiles
