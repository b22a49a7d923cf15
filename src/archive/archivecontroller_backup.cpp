// The archive controller's archive files that the user drives:
// backup, restore and the toolbar's database menu.

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <utility>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/archivesession.h"
#include "archive/filetypesdb.h"
#include "archive/openingcheck.h"
#include "archive/quickcheck.h"
#include "archive/worker.h"
#include "archive/winadddb.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/menubutton.h"
#include "archive/archivecontroller.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/beep.h"
#include "platform/fileops.h"
#include "doclist/doclistport.h"
#include "intake/intakeport.h"
#include "kit/windowcontrols.h"
#include "kit/windowshell.h"

// The backup's and the restore's steps below reach the controller's file
// work, and the reopening after a restore, its refusals heard rather than
// shown.
struct FileSteps
{
    static void fileWork(ArchiveController &m,
                         std::function<std::function<void()>(const std::atomic<bool> &cancel)> work)
    {
        m.fileWork(std::move(work));
    }
    static void reopen(ArchiveController &m, const QString &name,
                       std::function<void(const QList<Error> &refusals)> then)
    {
        m.openHearing(name, std::move(then));
    }
};

namespace {

// Steps that belong to the list and the add page.
void reloadDocumentList(ArchiveController &m) { m.ports.docList->SubReadItem(); }
// The add page's form and intake list emptied and filled again from the scan folder.
void refillIntakeList(ArchiveController &m) { m.ports.intake->SubReadScanList(true); }

// The file of the open archive: the connection's own file when it has one
// (its exact name), else LastOpenDB in the archive folder.
QString openArchiveFile(const ArchiveController &m)
{
    const QString file = m.session ? m.session->file() : QString();
    return file.isEmpty() ? ArchiveNames::filePath(m.archiveFolder(), m.settings().LastOpenDB) : file;
}

// An archive is open: the connection has its file (a refused opening leaves it none).
bool archiveOpen(const ArchiveController &m) { return m.session && !m.session->file().isEmpty(); }

// A file error of a backup or restore, for the user: its cause in words and
// the file it concerns. The code goes to the log.
QString fileError(const char *operation, int code, const QString &file)
{
    qWarning("%s: file error %d on %s", operation, code, qUtf8Printable(file));
    return Backup::causeText(code) + QStringLiteral("\r") + QDir::toNativeSeparators(file);
}

// Why a chosen file cannot be restored; a file that is no archive at all
// keeps the message that asks for a backup.
QString restoreRefusal(const ArchiveCheck::Result &checked, const QString &chosen)
{
    if (checked.verdict == ArchiveCheck::Verdict::Foreign)
        return Languages::text(Languages::Cons_RestoreError1);
    return ArchiveCheck::reason(checked, QDir::toNativeSeparators(chosen));
}

void reopenAfterBackup(ArchiveController &m, const QString &archive, const QString &destination, const QString &name,
                       int code);

// The backup's copy, once the check of the archive has answered.
void copyChecked(ArchiveController &m, const QString &archive, const QString &destination,
                 const Result<OpeningCheck::Checked> &sound)
{
    if (!sound) {
        // A damaged archive takes the opening's road: closed, nothing more
        // written to it. One another program writes to stays open.
        const bool damaged = OpeningCheck::foundDamage(sound.error());
        if (damaged && archiveOpen(m) && Backup::sameFile(openArchiveFile(m), archive))
            m.SubArchiveDamaged({sound.error().text, sound.error().code, Languages::text(Languages::Cons_BackupError)});
        else
            BVMsg::Error(Languages::text(Languages::Cons_BackupError), sound.error().text, m.shell.dialogOwner());
        return;
    }
    // The archive changed or got busy while a large file was checked.
    if (m.fileBusy() || !archiveOpen(m) || !Backup::sameFile(openArchiveFile(m), archive)) {
        Beep::sound();
        return;
    }
    const QString name = QFileInfo(archive).fileName();
    m.session->close();
    // The copy runs beside the window; the archive opens again at its end.
    FileSteps::fileWork(m, [&m, archive, destination, name, ledger = Backup::ledgerIn(App::AppPath)](const std::atomic<bool> &) {
        const int code = Backup::backupFile(archive, destination, ledger);
        return std::function<void()>([&m, archive, destination, name, code] { reopenAfterBackup(m, archive, destination, name, code); });
    });
}

// The archive opened again after its copy, and the copy's outcome told.
void reopenAfterBackup(ArchiveController &m, const QString &archive, const QString &destination, const QString &name,
                       int code)
{
    m.SubDBOpen(name, [&m, archive, destination, code] {
        reloadDocumentList(m);
        if (code == Backup::OtherProgramWriting || code == Backup::OtherProgramOpen)
            BVMsg::Error(Languages::text(Languages::Cons_BackupError), fileError("backup", code, archive),
                         m.shell.dialogOwner());
        else if (code != FileOps::NoError)
            BVMsg::Error(Languages::text(Languages::Cons_BackupError), fileError("backup", code, destination),
                         m.shell.dialogOwner());
        else if (m.session->isOpen())
            BVMsg::Ok(Languages::text(Languages::Cons_BackupOK), QDir::toNativeSeparators(archive),
                      m.shell.dialogOwner());
        else // the copy was made; the opening has said why the archive did not open again
            BVMsg::Error(Languages::text(Languages::Cons_Error),
                         Languages::fillFirst(Languages::text(Backup::Cons_BackupNotReopened), u"$$",
                                              QDir::toNativeSeparators(destination))
                             + QStringLiteral("\r") + QDir::toNativeSeparators(archive),
                         m.shell.dialogOwner());
    });
}

} // namespace

void ArchiveController::SubBackupDB()
{
    // The index worker writes through the open connection: it is not closed
    // under it, nor under the page check. Without an open archive there is
    // nothing to copy.
    if (archiveBusy() || !archiveOpen(*this)) {
        Beep::sound();
        return;
    }
    QString destination =
        Dialogs::getSaveFileName(shell.dialogOwner(), Languages::text(Languages::Cons_Backup), m_settings.LastOpenDB,
                                 FileTypesDB::kartovexdb().filter());
    if (destination.isEmpty())
        return;
    // A name typed without any extension gets the archive extension, so the
    // restore dialog offers the backup.
    if (QFileInfo(destination).suffix().isEmpty())
        destination += ArchiveNames::extension();
    const QString archive = openArchiveFile(*this);
    if (!QFileInfo(archive).isFile()) {
        BVMsg::Error(Languages::text(Languages::Cons_BackupError), fileError("backup", FileOps::NotFound, archive),
                     shell.dialogOwner());
        return;
    }
    // Copying onto the open archive itself would destroy it.
    if (Backup::sameFile(archive, destination)) {
        BVMsg::Error(Languages::text(Languages::Cons_BackupError),
                     Languages::text(Backup::Cons_BackupOntoArchive) + QStringLiteral("\r")
                         + QDir::toNativeSeparators(destination),
                     shell.dialogOwner());
        return;
    }

    // A copy of a damaged archive would pass for a sound backup: the archive
    // is checked as an opening checks it, before anything is written at the
    // destination; a damaged one is refused and closed, as an opening
    // refuses it. A large file is checked beside the window, which goes on
    // meanwhile, and so is one with a journal beside it (another program's
    // live journal is waited for).
    if (QFileInfo(archive).size() > OpeningCheck::inlineLimit() || OpeningCheck::hasJournal(archive)) {
        auto *check = new Worker(this);
        check->start([archive](const Worker::Cancel &cancel) { return OpeningCheck::run(archive, &cancel); },
                     [this, check, archive, destination](const Result<OpeningCheck::Checked> &sound) {
                         check->deleteLater();
                         copyChecked(*this, archive, destination, sound);
                     });
        return;
    }
    copyChecked(*this, archive, destination, OpeningCheck::run(archive));
}

namespace {

void reopenAfterRestore(ArchiveController &m, const Backup::Restored &restored, const QString &chosen,
                        const QString &archive, const QString &name, bool replacedReadWhole);

// The restore once its staged copy is checked: the archive replaced by it
// and opened again.
void restoreStaged(ArchiveController &m, const Backup::Staged &staged, const QString &chosen, const QString &archive)
{
    // An archive whose records could not all be read may leave the earlier
    // ".old" as the last sound copy: that one is then kept.
    const bool replacedReadWhole = m.ArchiveReadError().isEmpty();
    const QString name = QFileInfo(archive).fileName();
    m.session->close();
    // The renames run beside the window (the replaced archive's journal may
    // be rolled back, another program waited for).
    FileSteps::fileWork(m, [&m, staged, chosen, archive, name, replacedReadWhole](const std::atomic<bool> &) {
        const Backup::Restored restored = Backup::restoreFile(staged, archive, Backup::keptLedgerIn(App::AppPath));
        return std::function<void()>([&m, restored, chosen, archive, name, replacedReadWhole] {
            reopenAfterRestore(m, restored, chosen, archive, name, replacedReadWhole);
        });
    });
}

// Whatever the restore did, the archive of that name is open again: the
// restored one, or after a failure the one it was to replace.
void reopenAfterRestore(ArchiveController &m, const Backup::Restored &restored, const QString &chosen,
                        const QString &archive, const QString &name, bool replacedReadWhole)
{
    FileSteps::reopen(m, name, [&m, name, restored, chosen, archive, replacedReadWhole](const QList<Error> &refusals) {
        if (restored.code == FileOps::NoError && !m.session->isOpen()) {
            // One message: the archive before is back, and why the restored
            // copy did not open; the words of a damaged archive would speak
            // of the sound one now in its place.
            const int undone = Backup::undoRestore(restored, archive);
            QString text = undone == FileOps::NoError ? Languages::text(Backup::Cons_RestoreNotOpened)
                                                      : fileError("restore", undone, archive);
            for (const Error &refusal : refusals)
                text += QStringLiteral("\r\r") + ArchiveCheck::restoredCopyCause(refusal.text);
            m.SubDBOpen(name, [&m, text] {
                reloadDocumentList(m);
                BVMsg::Error(Languages::text(Languages::Cons_RestoreError), text, m.shell.dialogOwner());
            });
            return;
        }
        for (const Error &refusal : refusals)
            BVMsg::Error(refusal.title, refusal.text, m.shell.dialogOwner());
        reloadDocumentList(m);

        if (restored.code != FileOps::NoError) {
            // Another program on the archive concerns the archive, not the chosen file.
            const bool archiveHeld =
                restored.code == Backup::OtherProgramWriting || restored.code == Backup::OtherProgramOpen;
            BVMsg::Error(Languages::text(Languages::Cons_RestoreError),
                         fileError("restore", restored.code, archiveHeld ? archive : chosen), m.shell.dialogOwner());
            return;
        }
        Backup::keepRestore(restored, archive, !replacedReadWhole, Backup::keptLedgerIn(App::AppPath));
        QString done = Languages::text(Languages::Cons_RestoreOK);
        // The replaced archive under another name than its ".old" one, and why.
        const QString kept = QFileInfo(restored.kept).fileName();
        if (!restored.left.isEmpty())
            done += QStringLiteral("\r")
                    + Languages::fillFirst(Languages::fillFirst(Languages::text(Backup::Cons_OldLeft), u"$$",
                                                                QFileInfo(restored.left).fileName()),
                                           u"##", kept);
        else if (kept != Backup::oldFileName(QFileInfo(archive).fileName()))
            done += QStringLiteral("\r") + Languages::fillFirst(Languages::text(Backup::Cons_ReplacedKeptAs), u"$$", kept);
        if (!replacedReadWhole && !restored.setAside.isEmpty())
            done += QStringLiteral("\r")
                    + Languages::fillFirst(Languages::text(Backup::Cons_EarlierOldKept), u"$$",
                                           QFileInfo(restored.setAside).fileName());
        BVMsg::Ok(Languages::text(Languages::Cons_Restore), done, m.shell.dialogOwner());
    });
}

// The restore once its chosen file is copied beside the archive and judged.
void restoreChecked(ArchiveController &m, const Backup::Staged &staged, const ArchiveCheck::Result &checked,
                    const QString &chosen, const QString &archive)
{
    if (staged.code != FileOps::NoError) {
        BVMsg::Error(Languages::text(Languages::Cons_RestoreError), fileError("restore", staged.code, chosen),
                     m.shell.dialogOwner());
        return;
    }
    if (!checked.usable()) {
        Backup::dropStaged(staged);
        BVMsg::Error(Languages::text(Languages::Cons_RestoreError), restoreRefusal(checked, chosen),
                     m.shell.dialogOwner());
        return;
    }
    // An upgrade that goes over the copy's records runs beside the window.
    m.SubDBCheckVersion(staged.file, [&m, staged, chosen, archive](bool usable) {
        if (!usable) {
            Backup::dropStaged(staged);
            BVMsg::Error(Languages::text(Languages::Cons_RestoreError), Languages::text(Languages::Cons_RestoreError1),
                         m.shell.dialogOwner());
            return;
        }
        // Nothing that writes to the archive may have started meanwhile, nor
        // may another file have taken its place.
        if (m.archiveBusy() || !archiveOpen(m) || m.session->file() != archive) {
            Backup::dropStaged(staged);
            Beep::sound();
            return;
        }
        restoreStaged(m, staged, chosen, archive);
    });
}

} // namespace

void ArchiveController::SubRestore()
{
    // Without an open archive there is nothing to replace; a restore then
    // would make an archive the user did not ask for. Not under a rebuild
    // or the page check.
    if (archiveBusy() || !archiveOpen(*this)) {
        Beep::sound();
        return;
    }
    // A restore replaces the archive's file in its folder: a file or a
    // folder that may not be written takes no restore, and the user is told
    // so before being asked anything.
    if (refuseWrite())
        return;
    if (BVMsg::Ask(Languages::text(Languages::Cons_ConfirmRestore), Languages::text(Languages::Cons_Caution),
                   shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    const QString chosen =
        Dialogs::getOpenFileName(shell.dialogOwner(), Languages::text(Languages::Cons_Restore), m_settings.LastOpenDB,
                                 FileTypesDB::kartovexdb().filter());
    // Only a regular file can be an archive (not a folder, nor a pipe that
    // would hold the copy up).
    if (chosen.isEmpty() || !ArchiveNames::isArchiveFile(chosen))
        return;
    const QString archive = openArchiveFile(*this);
    // The open archive cannot replace itself: it would first become its own ".old".
    if (Backup::sameFile(chosen, archive)) {
        BVMsg::Error(Languages::text(Languages::Cons_RestoreError),
                     Languages::text(Backup::Cons_RestoreFromArchive) + QStringLiteral("\r")
                         + QDir::toNativeSeparators(chosen),
                     shell.dialogOwner());
        return;
    }
    // The chosen file is only read: it is copied beside the archive (with a
    // journal a killed writer left, rolled back into the copy), and the copy
    // is judged as an opening reads it, every page included, then raised to
    // the current version, before anything is replaced by it.
    // Both read whole files: they run beside the window. A copy whose
    // answer will not come (the window closing) is removed at once.
    fileWork([this, chosen, archive](const std::atomic<bool> &cancel) {
        Backup::Staged staged = Backup::stageRestore(chosen, archive);
        ArchiveCheck::Result checked;
        if (staged.code == FileOps::NoError && !cancel)
            checked = ArchiveCheck::examine(staged.file);
        if (cancel)
            Backup::dropStaged(staged);
        return std::function<void()>([this, staged, checked, chosen, archive] { restoreChecked(*this, staged, checked, chosen, archive); });
    });
}

void ArchiveController::fileWork(std::function<std::function<void()>(const std::atomic<bool> &cancel)> work)
{
    m_FileWorkRunning = true;
    shell.showWaitPointer(Qt::WaitCursor);
    if (!m_FileWork)
        m_FileWork = new Worker(this);
    m_FileWork->start([work = std::move(work)](const Worker::Cancel &cancel) { return work(cancel); },
                      [this](const std::function<void()> &then) {
                          endFileWork();
                          if (std::exchange(m_CloseAfterFileWork, false)) {
                              shell.askToClose();
                              return;
                          }
                          then();
                      });
}

bool ArchiveController::refuseWrite()
{
    // The archive is closed, or about to be replaced: a write would be lost.
    if (fileWorkRunning()) {
        Beep::sound();
        return true;
    }
    if (!archiveReadOnly())
        return false;
    // In the words of every write the archive refuses.
    BVMsg::Error(Languages::text(Languages::Cons_Error), Languages::text(QuickCheck::Cons_ReadOnlyArchive),
                 shell.dialogOwner());
    return true;
}

bool ArchiveController::closeAfterFileWork()
{
    m_CloseAfterFileWork = fileWorkRunning();
    return m_CloseAfterFileWork;
}

void ArchiveController::endFileWork()
{
    if (!m_FileWorkRunning)
        return;
    m_FileWorkRunning = false;
    shell.endWaitPointer();
}

void ArchiveController::SubEnableArchiveButton()
{
    ui.ButtonDBOption->setEnabled(true);
    ui.ButtonDBOption->update();
}

void ArchiveController::SubConnectArchive()
{
    connect(ui.ButtonDBOption, &MenuButton::Action, this, &ArchiveController::ButtonDBOption_Action,
            Qt::UniqueConnection);
}

void ArchiveController::ButtonDBOption_Action()
{
    if (!ui.ButtonDBOption || !ui.ButtonDBOption->isEnabled())
        return;
    Owned<QMenu> menu(shell.dialogOwner());
    auto add = [&menu](const QString &text, const QString &tag) {
        QAction *action = menu.addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        action->setData(tag);
        return action;
    };
    // The index worker and the writes in line write to the open file: while
    // either runs, the entries that would switch or rename the archive are off.
    const bool fileFree = !fileBusy();
    add(Languages::text(Languages::Cons_CreateNewDB) + QStringLiteral("..."), QStringLiteral("New"))->setEnabled(fileFree);
    menu.addSeparator();
    // The open archive by its exact name: "MINE" beside "Mine" is another file.
    const QString openName = archiveOpen(*this) ? QFileInfo(session->file()).fileName() : m_settings.LastOpenDB;
    for (const QString &entry : ArchiveName::folderEntries(m_archiveFolder)) {
        // Only what can be opened: a file (or a link to one) whose name and
        // journal the folder can hold.
        if (!entry.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive)
            || !ArchiveNames::isArchiveFile(QDir(m_archiveFolder).filePath(entry))
            || !ArchiveNames::fitsFolder(m_archiveFolder, entry))
            continue;
        QAction *file = add(ArchiveNames::baseName(entry), QStringLiteral("File"));
        file->setEnabled(fileFree);
        // The file is opened by its exact name, never rebuilt from the caption.
        file->setProperty("fileName", entry);
        if (entry == openName) {
            file->setCheckable(true);
            file->setChecked(true);
        }
    }
    menu.addSeparator();
    // Only an open archive can be renamed.
    add(Languages::text(Languages::Cons_RenameDB), QStringLiteral("Rename"))->setEnabled(fileFree && archiveOpen(*this));
    add(Languages::text(Languages::Cons_ShowInFinder), QStringLiteral("Show"));

    const QPoint corner = shell.windowRect(ui.ButtonDBOption).topLeft() + QPoint(-10, 38);
    const QAction *chosen = menu.exec(shell.globalPoint(corner));
    if (!chosen)
        return;
    const QString tag = chosen->data().toString();
    if (tag == QLatin1String("Show")) {
        Desktop::openFolder(m_archiveFolder);
        return;
    }
    // A rebuild started, or writes went in line, while the menu was open.
    if (fileBusy()) {
        Beep::sound();
        return;
    }
    if (tag == QLatin1String("New"))
        WinAddDB::Open(*this, 0);
    else if (tag == QLatin1String("File"))
        openListedArchive(chosen->property("fileName").toString());
    // A rename writes the archive's folder: a read-only archive is told so
    // before the window opens.
    else if (tag == QLatin1String("Rename") && archiveOpen(*this) && !refuseWrite())
        WinAddDB::Open(*this, 1);
    if (shell.currentPage() == 2)
        refillIntakeList(*this);
}
