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
#include "archive/usercommand.h"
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

namespace {

// A copy under way: its panel, which holds the input throughout, the worker
// of the target's check and of the run, the records treated, and the
// session's hold of it (a close stops it and tells it).
struct CopyUnderWay
{
    QPointer<RunProgress> progress;
    QPointer<Worker> worker;
    std::shared_ptr<std::atomic<int>> done;
    std::shared_ptr<ArchiveSession::CommandRun> command;

    // Ended by itself: the panel goes, `then` hears the result.
    void end(ArchiveSession &session, const std::function<void(const Result<void> &)> &then,
             const Result<void> &result) const
    {
        session.endCommand(command);
        if (progress)
            progress->finish();
        then(result);
    }
};

// Once the target's pages passed: its version checked (raised when earlier,
// beside the window when that goes over its records), then the copy of the
// `selected` records (ID and folder code).
void copyChecked(OutputController &m, const QString &file, const CopyTo::Request &request,
                 const std::shared_ptr<const QVector<QPair<qint64, QString>>> &selected, const CopyUnderWay &copy,
                 const std::function<void(const Result<void> &)> &then)
{
    // As for the check's answer: it counts only while the opening lasts,
    // and not once a close stopped the copy.
    m.ports.archive->SubDBCheckVersion(file, [&m, file, request, selected, copy, then,
                                              opening = m.session->ticket()](bool usable) {
        if (!copy.progress || copy.command->stopped())
            return;
        if (!opening.lasts()) {
            copy.end(*m.session, [](const Result<void> &) {}, {});
            return;
        }
        if (!usable) {
            // Only a sound file of an earlier version wants opening to be raised;
            // any other refusal names its own cause.
            const ArchiveCheck::Result checked = ArchiveCheck::examine(file);
            copy.end(*m.session, then,
                     Error{checked.usable() ? Languages::text(Languages::Cons_VersError)
                                            : ArchiveCheck::reason(checked, ArchiveNames::baseName(QFileInfo(file).fileName()))});
            return;
        }
        // The open archive is read through a connection of the run's own, so the
        // window goes on drawing. The run goes with the panel, at the latest with
        // the window: it is then cancelled (the target keeps nothing of it) and
        // waited for.
        copy.worker->start(
            [source = m.session->file(), file, request, selected, done = copy.done,
             command = copy.command](const Worker::Cancel &cancel) {
                CopyTo::Request run = request;
                run.rows.reserve(selected->size());
                for (const auto &[id, folder] : *selected)
                    run.rows.append({folder, QString::number(id)});
                run.done = done.get();
                run.cancel = &cancel;
                const Result<CopyTo::Copied> copied = CopyTo::run(source, file, run);
                if (copied)
                    command->applied();
                return copied;
            },
            [&m, copy, then](const Result<CopyTo::Copied> &copied) {
                copy.end(*m.session, then, copied ? Result<void>() : Result<void>(copied.error()));
            });
    });
}

} // namespace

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
    const QString targetName = ArchiveNames::baseName(QFileInfo(file).fileName());
    // A target that takes no write is refused before its check and the
    // panel, in words that name it.
    if (OpeningCheck::readOnly(file)) {
        then(Error{Languages::fillFirst(Languages::text(CopyTo::Cons_TargetReadOnly), u"$$", targetName)});
        return;
    }

    CopyTo::Request request;
    request.now = now;
    request.book = ports.navigation->Var_Book();
    // The rows are made from the selection on the copy's thread.
    const auto selected =
        std::make_shared<const QVector<QPair<qint64, QString>>>(ports.docList->selectedIdsWith(DocRow::CellFolder));

    CopyUnderWay copy;
    copy.done = std::make_shared<std::atomic<int>>(0);
    copy.progress = new RunProgress(shell.dialogOwner(), Languages::text(Languages::Cons_CopyTo),
                                    Languages::text(Languages::Cons_CopyTo) + QLatin1Char(' ') + targetName,
                                    int(selected->size()), copy.done);
    copy.worker = new Worker(copy.progress);
    copy.command = session->startCommand(UserCommand::copyTo(selected->size(), targetName),
                                         [progress = copy.progress, worker = copy.worker] {
                                             if (worker)
                                                 worker->stop();
                                             if (progress)
                                                 progress->finish();
                                         });
    // A damaged target is refused before its upgrade or the copy writes to
    // it. Its pages are checked off the window's thread, the input held by
    // the panel from now on; the answer counts only while the opening under
    // way lasts.
    copy.worker->start([file](const Worker::Cancel &cancel) { return OpeningCheck::run(file, &cancel); },
                       [this, file, request, selected, copy, then, opening = session->ticket()](
                           const Result<OpeningCheck::Checked> &sound) {
                           if (!opening.lasts()) {
                               copy.end(*session, [](const Result<void> &) {}, {});
                               return;
                           }
                           if (!sound) {
                               copy.end(*session, then, sound.error());
                               return;
                           }
                           copyChecked(*this, file, request, selected, copy, then);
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
