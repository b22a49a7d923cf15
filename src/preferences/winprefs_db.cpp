// The archive page of the preferences window: the open archive's figures,
// its maintenance run with the text-index rebuild, and the archive folder.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/settings.h"
#include "archive/archivecheck.h"
#include "archive/archivesession.h"
#include "archive/maintenance.h"
#include "archive/windbpath.h"
#include "archive/worker.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "preferences/preferencescontroller.h"
#include "platform/beep.h"
#include "preferences/prefsmaintenance.h"
#include "preferences/prefsrules.h"
#include "preferences/winprefs.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "intake/intakeport.h"

#include <malloc.h>

QString WinPrefs::SubFileSize(qint64 bytes) { return Languages::fileSize(bytes, QLocale()); }

QString WinPrefs::SubDBVersion() { return PrefsRules::archiveVersion(m_main.session->connection()); }

void WinPrefs::SubDBInfo()
{
    const QString file = m_main.session ? m_main.session->file() : QString();
    const QString colon = QStringLiteral(": ");
    if (file.isEmpty()) {
        for (QLabel *value : {LabelDBVersion, LabelDBName, LabelDBSize, LabelTotalItems, LabelTotalDoc})
            value->setText(colon);
        LabelDBPath->setText(QStringLiteral("-"));
        m_countedFile.clear();
        return;
    }
    const QFileInfo info(file);
    LabelDBVersion->setText(colon + SubDBVersion());
    LabelDBName->setText(colon + info.fileName());
    LabelDBSize->setText(colon + SubFileSize(info.size()));
    const QString folder = m_main.ports.archive->archiveFolder();
    LabelDBPath->setText(folder.isEmpty() ? QStringLiteral("-") : QDir::toNativeSeparators(folder));
    // The run waits for the open archive's page check: off until it answers.
    if (!maintenanceRunning() && !m_main.ports.archive->indexRebuildRunning())
        ButtonVacuum->setEnabled(!m_main.ports.archive->archiveChecking());
    countArchive(file);
}

void WinPrefs::countArchive(const QString &path)
{
    // Counting every record is whole-archive work: it runs off the window's
    // thread, on a connection of its own, and the labels follow when done.
    // Another archive's counts are not shown beside this one's name meanwhile.
    if (path != m_countedFile) {
        LabelTotalItems->setText(QStringLiteral(": "));
        LabelTotalDoc->setText(QStringLiteral(": "));
    }
    m_countedFile = path;
    m_countWorker->start([path](const Worker::Cancel &cancel) { return PrefsRules::countArchive(path, &cancel); },
                         [this, path](const PrefsRules::ArchiveCounts &counts) {
                             if (path != m_countedFile)
                                 return;
                             LabelTotalItems->setText(QStringLiteral(": ") + counts.records);
                             LabelTotalDoc->setText(QStringLiteral(": ") + counts.pages);
                             if (counts.failed && m_main.session && m_main.session->file() == path)
                                 m_main.ports.archive->SubArchiveReadFailed(*counts.failed);
                         });
}

bool WinPrefs::maintenanceRunning() const { return m_maintenance != nullptr; }

void WinPrefs::ButtonVacuum_Action()
{
    PreferencesController &m = m_main;
    const QString file = m.session ? m.session->file() : QString();
    if (file.isEmpty()) {
        BVMsg::Error(Languages::text(Languages::Cons_Error), QStringLiteral("No valid database found"),
                     m_main.shell.dialogOwner());
        SubDBInfo();
        return;
    }
    // The run rewrites the whole file: never under a rebuild or the page
    // check, nor while a merge waits for the editor's save.
    if (maintenanceRunning() || m.ports.archive->archiveBusy() || m.ports.editor->RecordGroup()) {
        Beep::sound();
        return;
    }
    if (m.ports.archive->refuseWrite())
        return;
    m_main.shell.showWaitPointer(Qt::BusyCursor);
    ButtonVacuum->setEnabled(false);
    ButtonDBFolder->setEnabled(false);
    ProgressBar1->setRange(0, ArchiveMaintenance::kSteps);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    m.ports.intake->setNoMsg(false);
    m.session->rollback();
    m_reindexAfterMaintenance = CheckDocIndex->isChecked();

    // Until the run ends only this window takes input: nothing else may
    // write to the file, switch archives or copy it meanwhile.
    const QPoint place = pos();
    hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    move(place);

    m_maintenance = std::make_shared<MaintenanceState>();
    // The run rewrites the file and is never cut short: its job does not
    // look at the cancel flag.
    m_maintenanceWorker->start(
        [file, run = m_maintenance, reindex = m_reindexAfterMaintenance](const Worker::Cancel &) {
            run->result = ArchiveMaintenance::run(file, &run->steps, reindex);
            // What the run freed goes back to the system (glibc keeps a
            // thread's freed memory otherwise).
            malloc_trim(0);
            return run->result;
        },
        [this](const Result<void> &result) { maintenanceEnded(result, true); });
    TimerUpdate->start();
}

void WinPrefs::waitForMaintenance()
{
    if (!m_maintenance)
        return;
    // Shutdown: the run ends, its result is taken here.
    m_maintenanceWorker->stop();
    const Result<void> result = m_maintenance->result;
    maintenanceEnded(result, false);
}

void WinPrefs::maintenanceEnded(const Result<void> &result, bool report)
{
    if (!m_maintenance)
        return;
    m_maintenance.reset();
    TimerUpdate->stop();
    PreferencesController &m = m_main;

    const QPoint place = pos();
    hide();
    setWindowModality(Qt::NonModal);
    show();
    move(place);
    m_main.shell.endWaitPointer();
    ButtonDBFolder->setEnabled(true);

    if (ArchiveMaintenance::passRan(result))
        m.ports.archive->maintenancePassRan();
    if (!report)
        return;
    // The pass commits the records it brings up to the rules on a
    // connection of its own: its news goes through the session, and the
    // list follows from it.
    const bool damaged = !result.ok() && (result.error().code & ArchiveMaintenance::Damaged);
    if (ArchiveMaintenance::passRan(result) && !damaged && m.session && m.session->isOpen()) {
        m.ports.docList->giveBackAfterRun();
        m.session->announce(ArchiveSession::Records, {});
    }

    bool following = false;
    if (result.ok() && m_reindexAfterMaintenance) {
        // The main window reports the rebuild's end.
        if (!m.ports.archive->indexRebuildRunning() && m.ports.intake->ThreadDocIndex_Start(true)) {
            followRebuild();
            following = true;
        }
    } else if (result.ok()) {
        BVMsg::Ok(Languages::text(Languages::Cons_DBIndexTitle), Languages::text(Languages::Cons_DBIndexOK),
                  DialogOwner(this));
    } else {
        const int stage = ArchiveMaintenance::stageOf(result.error());
        const QString title = stage == ArchiveMaintenance::Pass || stage == ArchiveMaintenance::PassNotRun
                                  ? Maintenance::errorTitle()
                                  : Languages::text(Languages::Cons_Error);
        // Damage closes the archive, as an opening refuses it.
        if (damaged)
            m.ports.archive->SubArchiveDamaged(ArchiveCheck::damageError(result.error().text, title));
        else
            BVMsg::Error(title, result.error().text, m_main.shell.dialogOwner());
    }
    if (!following) {
        ProgressBar1->hide();
        ButtonVacuum->setEnabled(true);
    }
    SubDBInfo();
}

void WinPrefs::followRebuild()
{
    // Both would close or rewrite the file the rebuild writes into.
    ButtonVacuum->setEnabled(false);
    ButtonDBFolder->setEnabled(false);
    ProgressBar1->setRange(0, std::max(1, m_main.ports.intake->ThreadIndexMax()));
    ProgressBar1->setValue(m_main.ports.intake->ThreadIndexValue());
    ProgressBar1->show();
    TimerUpdate->start();
}

void WinPrefs::TimerUpdate_Action()
{
    if (m_maintenance) {
        ProgressBar1->setValue(m_maintenance->steps.load());
        return;
    }
    const int maximum = std::max(1, m_main.ports.intake->ThreadIndexMax());
    const int value = std::min(m_main.ports.intake->ThreadIndexValue(), maximum);
    if (ProgressBar1->maximum() != maximum)
        ProgressBar1->setMaximum(maximum);
    if (ProgressBar1->value() != value)
        ProgressBar1->setValue(value);
    // The poll ends with the thread, not when the counters meet: the last
    // page is begun before the rebuild writes and commits.
    if (!m_main.ports.archive->indexRebuildRunning()) {
        TimerUpdate->stop();
        ProgressBar1->hide();
        ButtonVacuum->setEnabled(true);
        ButtonDBFolder->setEnabled(true);
    }
}

void WinPrefs::ButtonDBFolder_Action()
{
    PreferencesController &m = m_main;
    // The folder window closes the open archive; a rebuild would keep it from
    // being opened again.
    if (m.ports.archive->indexRebuildRunning() || maintenanceRunning() || m.session->writingAside()) {
        Beep::sound();
        return;
    }
    if (BVMsg::Ask(Languages::text(Cons_MoveDB1), Languages::text(Cons_MoveDB2), m_main.shell.dialogOwner())
        != QLatin1String("yes"))
        return;
    if (WinDBPath::ShowModal(m) != 2)
        return;
    m.ports.archive->SubDBOpen(m.ports.archive->settings().LastOpenDB, [self = QPointer<WinPrefs>(this)] {
        if (!self)
            return;
        self->m_main.ports.docList->SubReadItem();
        self->SubDBInfo();
    });
}
