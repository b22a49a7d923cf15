// The output controller's copy of records into another archive file.

#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <memory>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/archivesession.h"
#include "archive/openingcheck.h"
#include "archive/worker.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/runprogress.h"
#include "platform/beep.h"
#include "output/outputcontroller.h"
#include "output/copyto.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "kit/windowcontrols.h"
#include "navigation/navigationport.h"

void OutputController::SubCopyItemsTo(const QString &target, std::function<void(const Result<void> &result)> then)
{
    // The run's moment is taken before anything else, the check included.
    const QDateTime now = QDateTime::currentDateTime();
    const QString file = CopyTo::targetFile(ports.archive->archiveFolder(), target);
    // The open archive is closed, or about to be replaced.
    if (ports.archive->fileStepRunning()) {
        Beep::sound();
        return;
    }
    // A target that takes no write is refused before its check and the
    // panel, in words that name it.
    if (OpeningCheck::readOnly(file)) {
        then(Error{Languages::fillFirst(Languages::text(CopyTo::Cons_TargetReadOnly), u"$$",
                                        ArchiveNames::baseName(QFileInfo(file).fileName()))});
        return;
    }

    CopyTo::Request request;
    request.now = now;
    request.book = ports.navigation->Var_Book();
    // The rows are made from the selection on the copy's thread.
    const auto selected =
        std::make_shared<const QVector<QPair<qint64, QString>>>(ports.docList->selectedIdsWith(DocRow::CellFolder));

    auto done = std::make_shared<std::atomic<int>>(0);
    auto *progress = new RunProgress(shell.dialogOwner(), Languages::text(Languages::Cons_CopyTo),
                                     Languages::text(Languages::Cons_CopyTo) + QLatin1Char(' ')
                                         + ArchiveNames::baseName(QFileInfo(file).fileName()),
                                     int(selected->size()), done);
    // A damaged target is refused before its upgrade or the copy writes to
    // it. Its pages are checked off the window's thread, the input held by
    // the panel from now on; the answer counts only while the opening under
    // way lasts.
    auto *check = new Worker(progress);
    check->start([file](const Worker::Cancel &cancel) { return OpeningCheck::run(file, &cancel); },
                 [this, progress, file, request, selected, done, then, opening = session->ticket()](
                     const Result<OpeningCheck::Checked> &sound) {
                     if (!opening.lasts()) {
                         progress->finish();
                         return;
                     }
                     if (!sound) {
                         progress->finish();
                         then(sound.error());
                         return;
                     }
                     copyChecked(file, request, selected, progress, done, then);
                 });
}

void OutputController::copyChecked(const QString &file, const CopyTo::Request &request,
                                   const std::shared_ptr<const QVector<QPair<qint64, QString>>> &selected,
                                   RunProgress *progress,
                                   const std::shared_ptr<std::atomic<int>> &done,
                                   const std::function<void(const Result<void> &)> &then)
{
    // As for the check's answer: it counts only while the opening lasts.
    ports.archive->SubDBCheckVersion(file, [this, progress = QPointer<RunProgress>(progress), file, request, selected, done, then,
                                            opening = session->ticket()](bool usable) {
        if (!progress)
            return;
        if (!opening.lasts()) {
            progress->finish();
            return;
        }
        if (!usable) {
            progress->finish();
            // Only a sound file of an earlier version wants opening to be raised;
            // any other refusal names its own cause.
            const ArchiveCheck::Result checked = ArchiveCheck::examine(file);
            then(Error{checked.usable() ? Languages::text(Languages::Cons_VersError)
                                        : ArchiveCheck::reason(checked, ArchiveNames::baseName(QFileInfo(file).fileName()))});
            return;
        }
        // The open archive is read through a connection of the run's own, so the
        // window goes on drawing. The run goes with the panel, at the latest with
        // the window: it is then cancelled (the target keeps nothing of it) and
        // waited for.
        auto *copy = new Worker(progress);
        copy->start(
            [source = session->file(), file, request, selected, done](const Worker::Cancel &cancel) {
                CopyTo::Request run = request;
                run.rows.reserve(selected->size());
                for (const auto &[id, folder] : *selected)
                    run.rows.append({folder, QString::number(id)});
                run.done = done.get();
                run.cancel = &cancel;
                return CopyTo::run(source, file, run);
            },
            [progress = progress.data(), then](const Result<CopyTo::Copied> &copied) {
                progress->finish();
                then(copied ? Result<void>() : Result<void>(copied.error()));
            });
    });
}

void OutputController::CopyTo_Action(const QString &target)
{
    SubCopyItemsTo(target, [this, target](const Result<void> &copied) {
        if (copied)
            BVMsg::Ok(Languages::text(Languages::Cons_CopyToOK),
                      ArchiveNames::baseName(ports.archive->settings().LastOpenDB) + QStringLiteral(" -> ")
                          + ArchiveNames::baseName(QFileInfo(target).fileName()),
                      shell.dialogOwner());
        else if (ArchiveCheck::isDamage(copied.error()))
            // Damaged pages of the open archive, met while it was read.
            ports.archive->SubArchiveReadFailed(copied.error());
        else
            BVMsg::Error(copied.error().title.isEmpty() ? Languages::text(Languages::Cons_Error) : copied.error().title,
                         copied.error().text, shell.dialogOwner());
    });
}

OutputController::OutputController(WindowShell &shell, OutputControls &ui, ArchiveSession &session, ControllerPorts &ports)
    : FolderController(shell, ui, session, ports), m_shareRun(new Worker(this))
{
}

OutputController::~OutputController() = default;
