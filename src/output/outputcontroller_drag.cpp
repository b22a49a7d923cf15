// Dragging documents out of the document list.

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "app/app.h"
#include "app/cachescleanup.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "doclist/docrow.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "output/outputcontroller.h"
#include "output/dragout.h"
#include "output/winprint.h"
#include "doclist/doclistport.h"
#include "viewer/viewerport.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"

namespace {

void startDrag(OutputController &m, const DragOut::Drag &drag)
{
    if (DragOut::starter()) {
        DragOut::starter()(drag);
        return;
    }
    // The button was let go while the files were written: no drag.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : drag.files)
        urls.append(QUrl::fromLocalFile(file));
    if (!urls.isEmpty())
        data->setUrls(urls);
    m.ports.docList->startListDrag(data, QPixmap::fromImage(drag.picture));
}

// The busy cursor of the list while a drag's files are written, put back
// once the writing ended whichever way: delivered, dropped because the
// opening ended or a newer drag came. The last holder may be the writing
// thread: the cursor is put back on the list's thread.
class BusyWhileWritten
{
public:
    explicit BusyWhileWritten(OutputController &m) : m_main(&m) { m.ports.docList->setDragWriting(true); }
    ~BusyWhileWritten()
    {
        QMetaObject::invokeMethod(
            qApp,
            [m = m_main] {
                if (m)
                    m->ports.docList->setDragWriting(false);
            },
            Qt::QueuedConnection);
    }
    BusyWhileWritten(const BusyWhileWritten &) = delete;
    BusyWhileWritten &operator=(const BusyWhileWritten &) = delete;

private:
    QPointer<OutputController> m_main;
};

} // namespace

void OutputController::BVListItems_DragDocument(qint64 x, qint64 y)
{
    // Files dropped back on the window during the drag are ours: not taken
    // in. The flag falls on every way out.
    struct Reset
    {
        OutputController &m;
        ~Reset()
        {
            m.ports.docList->SubDragEnded();
            m.ports.intake->setSelfDraged(false);
        }
    };

    const QPoint position{int(x), int(y)};
    if (ports.docList->selectedCount() > DragOut::MaxFileRows) {
        ports.intake->setSelfDraged(true);
        const Reset reset{*this};
        startDrag(*this,
                  {{},
                   DragOut::messagePicture(Pictures::PicInfo(), Languages::text(Languages::Cons_DragExport),
                                           Languages::text(Languages::Cons_DragExportMsg)),
                   position});
        return;
    }
    if (App::CachesPath.isEmpty())
        return;
    const QString folder = QDir(App::CachesPath).filePath(DragOut::folderName());
    if (!session->open())
        return;
    QStringList ids;
    for (const DocListPort::SelectedRow &row : ports.docList->selectedRows())
        ids.append(row.cells[DocRow::CellID]);
    const QImage thumbnail = ports.viewer->previewPicture();
    if (!m_dragWrites)
        m_dragWrites = std::make_shared<ReadWorker>();
    // The pages may be a hundred megabytes each: the last drag's let go of
    // and these written off the window's thread, the drag started once they
    // are.
    auto busy = std::make_shared<BusyWhileWritten>(*this);
    m_dragWrites->submit(*session, this, [this, ids, folder, thumbnail, position, busy](Database &reader, quint64) -> ReadWorker::Delivery {
        CachesCleanup::emptyOrMakeFolder(folder);
        if (ids.isEmpty() || !QFileInfo(folder).isDir())
            return [] {};
        bool anyRecord = false;
        const DragOut::Written written = DragOut::writeRecords(reader, ids, folder, [&] { anyRecord = true; });
        return [this, written, anyRecord, thumbnail, folder, position, busy] {
            ports.intake->setSelfDraged(true);
            const Reset reset{*this};
            if (written.failed()) {
                WinPrint::showCopyError(shell.dialogOwner(), written.failedFile, written.errorCode);
                return;
            }
            const int count = int(written.files.size());
            const QImage picture =
                DragOut::filesPicture(Pictures::PicDragDoc(), anyRecord ? thumbnail : QImage(), count, written.extension);
            startDrag(*this, {count == 1 ? written.files : QStringList{folder}, picture, position});
        };
    });
}
