// Dragging documents out of the document list.

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/app.h"
#include "archive/archivesession.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "output/outputcontroller.h"
#include "output/dragout.h"
#include "output/winprint.h"
#include "viewer/bvpreview.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"

namespace {

void startDrag(BVListBox *source, const DragOut::Drag &drag)
{
    if (DragOut::starter()) {
        DragOut::starter()(drag);
        return;
    }
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : drag.files)
        urls.append(QUrl::fromLocalFile(file));
    if (!urls.isEmpty())
        data->setUrls(urls);
    QDrag system(source);
    system.setMimeData(data);
    system.setPixmap(QPixmap::fromImage(drag.picture));
    system.setHotSpot(QPoint(0, 0));
    system.exec(Qt::CopyAction);
}

} // namespace

void OutputController::BVListItems_DragDocument(qint64 x, qint64 y)
{
    // Files dropped back on the window during the drag are ours: not taken
    // in. The flag falls on every way out.
    ports.intake->setSelfDraged(true);
    struct Reset
    {
        OutputController &m;
        ~Reset()
        {
            m.ui.BVListItems->setCursor(Qt::ArrowCursor);
            m.ports.intake->setSelfDraged(false);
        }
    } reset{*this};

    const QPoint position{int(x), int(y)};
    if (ui.BVListItems->SelCount() > DragOut::MaxFileRows) {
        startDrag(ui.BVListItems,
                  {{},
                   DragOut::messagePicture(Pictures::PicInfo(), Languages::text(Languages::Cons_DragExport),
                                           Languages::text(Languages::Cons_DragExportMsg)),
                   position});
        return;
    }
    if (App::CachesPath.isEmpty())
        return;
    const QString folder = QDir(App::CachesPath).filePath(DragOut::folderName());
    SubDelFolder(folder);
    if (!QFileInfo(folder).isDir())
        return;
    if (!session->open() || ui.BVListItems->SelCount() == 0)
        return;
    QStringList ids;
    for (qint64 row = 0; row < ui.BVListItems->ListCount(); ++row)
        if (row == ui.BVListItems->ListIndex() || ui.BVListItems->Selected(row))
            ids.append(ui.BVListItems->Cell(row, DocRow::CellID));
    QImage thumbnail;
    bool thumbnailTaken = false;
    const DragOut::Written written = DragOut::writeRecords(session->connection(), ids, folder, [&] {
        if (!thumbnailTaken && ui.BVPreview1) {
            thumbnail = ui.BVPreview1->PicPreview();
            thumbnailTaken = !thumbnail.isNull();
        }
    });
    if (written.failed()) {
        WinPrint::showCopyError(written.failedFile, written.errorCode);
        return;
    }
    const int count = int(written.files.size());
    const QImage picture = DragOut::filesPicture(Pictures::PicDragDoc(), thumbnail, count, written.extension);
    startDrag(ui.BVListItems, {count == 1 ? written.files : QStringList{folder}, picture, position});
}
