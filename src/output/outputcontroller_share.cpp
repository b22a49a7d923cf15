// The toolbar's share menu: the selected pages mailed, shown in their folder
// or zipped.

#include <QAction>
#include <QDir>
#include <QMenu>

#include <atomic>
#include <memory>

#include "app/app.h"
#include "app/cachescleanup.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "kit/runprogress.h"
#include "output/outputcontroller.h"
#include "output/printcopies.h"
#include "output/sharefiles.h"
#include "output/winprint.h"
#include "platform/desktop.h"
#include "app/appport.h"
#include "doclist/doclistport.h"
#include "preferences/preferencesport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

void OutputController::ButtonShare_Action()
{
    if (!ui.ButtonShare->isEnabled())
        return;
    Owned<QMenu> menu(shell.dialogOwner());
    const PreferencesSettings choices = ports.preferences->settings();
    for (const ShareFiles::MenuRow &row : ShareFiles::menuRows(choices.UseSystemShare, choices.MailClient)) {
        if (row.text == QLatin1String("-"))
            menu.addSeparator();
        else
            menu.addAction(row.text)->setData(row.tag);
    }
    const QRect button = shell.windowRect(ui.ButtonShare);
    const QAction *chosen = menu.exec(shell.globalPoint(button.topLeft() + QPoint(-10, 38)));
    if (chosen)
        SubShare(chosen->data().toString());
}

void OutputController::SubShare(const QString &tag)
{
    const QVector<DocListPort::SelectedRow> rows = ports.docList->selectedRows();
    const QStringList ids = WinPrint::selectedIds(rows);
    const QStringList labels = WinPrint::selectedLabels(rows);
    if (App::CachesPath.isEmpty())
        return;
    const PreferencesSettings choices = ports.preferences->settings();
    const ShareFiles::Settings shareSettings{choices.UseSystemShare, choices.MailClient};
    const auto act = [this, tag, shareSettings](const QStringList &copies, const ShareFiles::Packed &packed) {
        const auto show = [this](const ShareFiles::Warning &warning) {
            BVMsg::Warning(warning.title, warning.text, shell.dialogOwner());
        };
        const auto warning = ShareFiles::act(
            tag, copies, packed, App::CachesPath, shareSettings, [this](const QString &file) { SubSendEmail(file); }, show);
        if (warning)
            show(*warning);
    };
    if (!session->open()) {
        ports.app->SubDelKartovexFiles(true);
        act({}, {});
        return;
    }

    SubStopRuns();
    auto done = std::make_shared<std::atomic<int>>(0);
    QString caption = Languages::text(Languages::Cons_Share);
    for (const ShareFiles::MenuRow &row : ShareFiles::menuRows(choices.UseSystemShare, choices.MailClient))
        if (row.tag == tag)
            caption = row.text;
    m_shareProgress = new RunProgress(shell.dialogOwner(), Languages::text(Languages::Cons_Share), caption,
                                      int(ids.size()), done);
    // The user's cancel does not wait for the copy: it stops at its next
    // record, and nothing of it is handed on.
    m_shareProgress->setCancel([this] {
        m_shareRun->cancel();
        if (m_shareProgress)
            m_shareProgress->finish();
    });
    PrintCopies::Run run;
    run.folder = QDir(App::CachesPath).filePath(ShareFiles::folderName());
    run.naming = PrintCopies::Naming::StoredFirst;
    // The pages are read through a connection of the run's own: a close of
    // the window or of the archive takes nothing from under the copying. The
    // zip is the run's too: a cancel or a quit stops it, and nothing is
    // handed on.
    struct Shared
    {
        Result<PrintCopies::Copies> copies;
        ShareFiles::Packed packed;
    };
    // The last share's copies and zips are let go of there too: each may be
    // a hundred megabytes.
    m_shareRun->start(
        [reader = session->workerConnection(), ids, run, done, tag, caches = App::CachesPath](const Worker::Cancel &cancel) {
            CachesCleanup::removeZipFiles(caches);
            CachesCleanup::emptyOrMakeFolder(run.folder);
            Shared shared{PrintCopies::copyAside(*reader, ids, run, *done, cancel), {}};
            if (shared.copies && !cancel)
                shared.packed = ShareFiles::intoShareFolder(ShareFiles::pack(tag, shared.copies->paths, caches, &cancel), caches,
                                                            [&run] { CachesCleanup::emptyOrMakeFolder(run.folder); });
            return shared;
        },
        [this, labels, act](const Shared &shared) {
            if (m_shareProgress)
                m_shareProgress->finish();
            const Result<PrintCopies::Copies> &outcome = shared.copies;
            if (!outcome) {
                WinPrint::showCopyError(shell.dialogOwner(), outcome.error().text, outcome.error().code);
                return;
            }
            if (!outcome->unreadable.isEmpty()) {
                WinPrint::showUnreadable(shell.dialogOwner(), labels, outcome->unreadable, outcome->readError);
                // A quit that came during the message ends the share there.
                if (shell.sessionClosing())
                    return;
            }
            act(outcome->paths, shared.packed);
        });
}

void OutputController::SubStopRuns()
{
    m_shareRun->stop();
    if (m_shareProgress)
        m_shareProgress->finish();
}

void OutputController::SubSendEmail(const QString &file)
{
    // The composer's answer comes back later: a failure is told then.
    Desktop::composeMail(ShareFiles::composerCommand(Languages::text(Languages::Cons_EmailSubject), file).arguments);
}
