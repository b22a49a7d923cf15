// The synchronisation controller: the File menu's command.

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>

#include "app/settings.h"
#include "archive/archivenames.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/filetypesdb.h"
#include "archive/openingcheck.h"
#include "archive/worker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "kit/runprogress.h"
#include "sync/synccontroller.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "sync/winsync.h"
#include "archive/archiveport.h"
#include "editor/editorport.h"

void SyncController::SubDBSync()
{
    // A run into the open archive would share it with the index worker's
    // writes or its page check, or with a merge that is waiting for its save.
    // Without an open archive there is nothing to synchronise with.
    if (ports.archive->archiveBusy() || ports.editor->RecordGroup() || session->inTransaction() || session->file().isEmpty()
        || partnerChecking()) {
        Beep::sound();
        return;
    }
    const QString suggested = QStringLiteral("BrovikKartovexDB");
    const QString start = m_settings.DBSyncPath.isEmpty() ? suggested : QDir(m_settings.DBSyncPath).filePath(suggested);
    const QString chosen = Dialogs::getOpenFileName(shell.dialogOwner(), Languages::text(Languages::Cons_Sync), start,
                                                    FileTypesDB::kartovexdb().filter());
    const QFileInfo file(chosen);
    if (chosen.isEmpty() || !ArchiveNames::isArchiveFile(chosen))
        return;
    // An archive cannot be its own partner.
    if (Backup::sameFile(chosen, session->file())) {
        BVMsg::Error(Languages::text(Languages::Cons_Sync),
                     Languages::text(WinSync::Cons_SyncWithItself) + QStringLiteral("\r")
                         + QDir::toNativeSeparators(file.absoluteFilePath()),
                     shell.dialogOwner());
        return;
    }
    // A damaged partner is refused before its upgrade could write to it. Its
    // pages are checked off the window's thread, the user's input held
    // meanwhile; the answer counts only while the opening under way lasts.
    auto done = std::make_shared<std::atomic<int>>(0);
    auto *progress = new RunProgress(shell.dialogOwner(), Languages::text(Languages::Cons_Sync),
                                     Languages::text(Languages::Cons_Sync) + QLatin1Char(' ')
                                         + ArchiveNames::baseName(file.fileName()),
                                     1, done);
    m_PartnerCheck = new Worker(progress);
    m_PartnerCheck->start([chosen](const Worker::Cancel &cancel) { return OpeningCheck::run(chosen, &cancel); },
                          [this, progress, chosen, opening = session->ticket()](const Result<OpeningCheck::Checked> &sound) {
                              progress->finish();
                              m_PartnerCheck = nullptr;
                              if (opening.lasts())
                                  openPartner(chosen, sound);
                          });
}

bool SyncController::partnerChecking() const { return m_PartnerCheck != nullptr; }

void SyncController::openPartner(const QString &chosen, const Result<OpeningCheck::Checked> &sound)
{
    if (!sound) {
        BVMsg::Error(sound.error().title, sound.error().text, shell.dialogOwner());
        return;
    }
    // An upgrade that goes over the partner's records runs beside the window.
    ports.archive->SubDBCheckVersion(chosen, [this, chosen, opening = session->ticket()](bool usable) {
        if (!opening.lasts())
            return;
        if (!usable) {
            BVMsg::Error(Languages::text(Languages::Cons_Sync), Languages::text(Languages::Cons_RestoreError1),
                         shell.dialogOwner());
            return;
        }
        // Each synchronisation builds its window anew.
        WinSync window(*this);
        window.SubOpen(chosen);
        m_settings.DBSyncPath = QDir::toNativeSeparators(QFileInfo(chosen).absolutePath());
    });
}

SyncController::SyncController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports)
    : WindowController(shell, session, ports)
{
}

SyncController::~SyncController() = default;
