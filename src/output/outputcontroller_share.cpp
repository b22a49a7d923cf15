// The toolbar's share menu: the selected pages mailed, shown in their folder
// or zipped.

#include <QAction>
#include <QDir>
#include <QMenu>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivesession.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "output/outputcontroller.h"
#include "output/printcopies.h"
#include "output/sharefiles.h"
#include "output/winprint.h"
#include "platform/desktop.h"
#include "platform/usercancel.h"
#include "app/appport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

void OutputController::ButtonShare_Action()
{
    if (!ui.ButtonShare->isEnabled())
        return;
    QMenu menu(shell.dialogParent());
    for (const ShareFiles::MenuRow &row : ShareFiles::menuRows(settings.UseSystemShare, settings.MailClient)) {
        if (row.text == QLatin1String("-"))
            menu.addSeparator();
        else
            menu.addAction(row.text)->setData(row.tag);
    }
    const QRect button = shell.windowRect(ui.ButtonShare);
    const QAction *chosen = menu.exec(ui.Surface->mapToGlobal(button.topLeft() + QPoint(-10, 38)));
    if (chosen)
        SubShare(chosen->data().toString());
}

void OutputController::SubShare(const QString &tag)
{
    const QStringList ids = WinPrint::selectedIds(*ui.BVListItems);
    ports.app->SubDelKartovexFiles(true);
    if (App::CachesPath.isEmpty())
        return;
    QStringList copies;
    if (session->open()) {
        UserCancel cancel;
        PrintCopies::Run run;
        run.folder = QDir(App::CachesPath).filePath(ShareFiles::folderName());
        run.naming = PrintCopies::Naming::StoredFirst;
        run.beforeRecord = [&cancel](qint64) { return !cancel.requested(); };
        const Result<PrintCopies::Copies> outcome = PrintCopies::copyRecords(session->connection(), ids, run);
        if (!outcome) {
            WinPrint::showCopyError(outcome.error().text, outcome.error().code);
            return;
        }
        if (outcome->cancelled)
            return;
        copies = outcome->paths;
    }
    const auto warning = ShareFiles::act(
        tag, copies, App::CachesPath, ShareFiles::Settings{settings.UseSystemShare, settings.MailClient},
        [this] { ports.app->SubDelKartovexFiles(false); }, [this](const QString &file) { SubSendEmail(file); });
    if (warning)
        BVMsg::Warning(warning->title, warning->text);
}

void OutputController::SubSendEmail(const QString &file)
{
    // The composer's answer comes back later: a failure is told then.
    Desktop::composeMail(ShareFiles::composerCommand(Languages::text(Languages::Cons_EmailSubject), file).arguments);
}
