// The main window's start-up, its settings file and its shutdown.

#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/app.h"
#include "app/cachescleanup.h"
#include "app/settings.h"
#include "archive/archivenames.h"
#include "archive/backup.h"
#include "archive/notapplied.h"
#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "kit/bvmsg.h"
#include "kit/languages.h"
#include "app/appcontroller.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "intake/indexworker.h"
#include "intake/intakeport.h"
#include "kit/windowshell.h"
#include "navigation/navigationport.h"
#include "output/outputport.h"
#include "preferences/preferencesport.h"
#include "search/searchport.h"
#include "sync/syncport.h"
#include "viewer/viewerport.h"

namespace {

// How long a close waits for the writes in line before it stops them.
constexpr int kWritesWaitMs = 600;


void checkDetailLinks(AppController &m) { m.ports.editor->SubCheckDetailURL(); }
void redrawNavigation(AppController &m) { m.ports.navigation->SubRefresh(); }
void focusSearchField(AppController &m) { m.ports.search->SubFocusSearch(); }
// The preferences window's own closing waits for a maintenance run that
// holds the archive file.
void closePreferences(AppController &m) { m.ports.preferences->SubCloseWinPrefs(); }
void closeTagWindow(AppController &m) { m.ports.editor->SubCloseWinTags(); }
void hidePreviewPanel(AppController &m) { m.ports.viewer->SubHidePreview(); }
void markViewButton(AppController &m, int mode) { m.ports.docList->SubSelectView(mode); }
void useFullTextIcon(AppController &m) { m.ports.search->SubUseFullTextIcon(); }

// The settings whose live value is held by a control: into the controls
// after the file is read, and back before it is written, each by the owner
// of its control.
void applyHeldSettings(AppController &m)
{
    m.shell.applyHeldSettings();
    m.ports.editor->applyHeldSettings();
    m.ports.docList->applyHeldSettings();
    // The slider of the display mode sets the list's row height and shows.
    const int displayMode = m.ports.docList->settings().DisplayMode;
    if (displayMode == 1) {
        m.shell.SliderSizeM1_ValueChanged();
        m.shell.showSizeSlider(1);
    } else if (displayMode == 2) {
        m.shell.SliderSizeM2_ValueChanged();
        m.shell.showSizeSlider(2);
    }
    markViewButton(m, displayMode);
    m.ports.docList->setViewMode(displayMode);
    m.ports.viewer->applyHeldSettings();
}

void takeHeldSettings(AppController &m)
{
    m.shell.takeHeldSettings();
    m.ports.editor->takeHeldSettings();
    m.ports.docList->takeHeldSettings();
    m.ports.viewer->takeHeldSettings();
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QRect mainAvailableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1346 + 100, 978 + 100);
}

QString settingsFile()
{
    return App::AppPath.isEmpty() ? QString()
                                  : QDir(App::AppPath).filePath(QStringLiteral("Configurations.plist"));
}

} // namespace

void AppController::Event_Open()
{
    shell.MoveByBackground(false);
    shell.setTitle(QStringLiteral("Brovik Kartovex"));
    session->setFile(QString());
    ports.viewer->SubNoPageText(false);
    // Which drops are taken (ScanType.All files, text) is decided where they arrive.
    shell.takeDrops();
    ports.editor->SubReadDateSep();
    SubConfigRead();
    // What a text-index rebuild killed half-way left in the caches folder.
    IndexRebuild::removeLeftovers(App::CachesPath);

    m_TimerOpenMode = 1;
    m_TimerOpen->start();
}

void AppController::TimerOpen_Action()
{
    for (const QString &done : std::exchange(m_UnfinishedRestores, {}))
        BVMsg::Warning(Languages::text(Languages::Cons_Restore), done, shell.dialogOwner());
    // Changes a quit ended before they were written, the last time.
    if (const QStringList lost = NotApplied::take(App::AppPath); !lost.isEmpty())
        BVMsg::Warning(Languages::text(Languages::Cons_Error), NotApplied::message(lost), shell.dialogOwner());
    // No step looks at the outcome of the opening: without an archive the
    // window still ends its start-up. The first pass waits for the opening,
    // which a large file's check may end later.
    ports.archive->SubDBOpen(ports.archive->settings().LastOpenDB, [this] {
        if (ports.archive->settings().LastIndexUpdate.trimmed().isEmpty())
            ports.archive->SubUpdateDBIndex();
    });
    shell.SubIconAndText();
    checkDetailLinks(*this);
    shell.showActive(true);
    shell.SubResize();
    ports.docList->setViewMode(ports.docList->displayMode());
    focusSearchField(*this);
    ports.docList->SubFocusList();
    ports.archive->SubEnableArchiveButton();
    ports.docList->SubRedrawViewButtons();
    m_TimerOpenMode = 0;
}

void AppController::SubActivationChanged(bool active)
{
    shell.showActive(active);
    redrawNavigation(*this);
    shell.SubResize();
}

SettingsValues AppController::heldSettings() const
{
    SettingsValues values;
    static_cast<ShellSettings &>(values) = shell.settings();
    static_cast<ArchiveSettings &>(values) = ports.archive->settings();
    static_cast<DocListSettings &>(values) = ports.docList->settings();
    static_cast<EditorSettings &>(values) = ports.editor->settings();
    static_cast<ViewerSettings &>(values) = ports.viewer->settings();
    static_cast<SearchSettings &>(values) = ports.search->settings();
    static_cast<OutputSettings &>(values) = ports.output->settings();
    static_cast<SyncSettings &>(values) = ports.sync->settings();
    static_cast<PreferencesSettings &>(values) = ports.preferences->settings();
    return values;
}

void AppController::SubConfigRead()
{
    // A. Defaults, over what the window's folders hold.
    const QRect frame = Settings::defaultFrame(mainAvailableArea());
    SettingsValues read = heldSettings();
    Settings::startReading(read, frame);
    shell.placeSidebarDivider(read.MainSepV);

    // B, C. The file, entry by entry in file order.
    const QString path = settingsFile();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_FirstRun = true;
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            file.close();
            for (const Settings::Entry &entry : Settings::entries(text)) {
                Settings::apply(read, entry);
                const QString &key = Settings::keys()[entry.key];
                if (key == QLatin1String("ShowPreview") && !read.ShowPreview)
                    hidePreviewPanel(*this);
                else if (key == QLatin1String("SearchAll") && read.SearchAll)
                    useFullTextIcon(*this);
            }
        }
    }

    m_FileLastOpenDB = read.LastOpenDB;

    // D2. The first currency code is the default one.
    if (!read.Currency.isEmpty())
        ports.docList->setDefaultCurrency(read.Currency.first());

    // D3. A folder of the user's own for the archives: the archive
    // controller keeps its settings and settles the folder.
    ports.archive->settingsRead(read);
    ports.archive->settleArchiveFolder();
    const QString archiveFolder = ports.archive->archiveFolder();

    // A restore cut off between its renames is finished or undone before
    // the archive to open is chosen (its file may be missing meanwhile) and
    // before its staged copy would go as a leftover; then what a backup or
    // restore killed half-way left beside its files.
    m_UnfinishedRestores.clear();
    for (const Backup::Unfinished &done :
         Backup::settleUnfinishedRestores(archiveFolder, Backup::keptLedgerIn(App::AppPath)))
        m_UnfinishedRestores.append(Backup::unfinishedText(done));
    Backup::removeLeftovers(Backup::ledgerIn(App::AppPath), archiveFolder);

    // D6. The archive to open. A log's, a journal's or its index's name is
    // never an archive's: SQLite would delete what it holds.
    QString lastOpen = ArchiveNames::lastArchive(archiveFolder, read.LastOpenDB);
    if (lastOpen.isEmpty()) {
        Settings::migrateLegacyArchive(App::AppPath, archiveFolder);
        lastOpen = QStringLiteral("KartovexDB.kartovexdb");
        read.IconAndText = false;
    }
    ports.archive->SubCheckLastOpenDB(lastOpen);

    // D7. The frame, where a screen can show it.
    read.MainFrame = Settings::placedFrame(read.MainFrame, frame, shell.windowGeometry().topLeft(), availableAreas());
    shell.settingsRead(read);
    shell.SubResizeToMemo();
    if (read.MainMax)
        shell.zoomWindow();

    // D8. The scanner program.
    if (read.ScanAppPath.isEmpty())
        read.ScanAppPath = Settings::defaultScannerApp();

    // Every other folder keeps its part.
    ports.docList->settingsRead(read);
    ports.editor->settingsRead(read);
    ports.viewer->settingsRead(read);
    ports.search->settingsRead(read);
    ports.output->settingsRead(read);
    ports.sync->settingsRead(read);
    ports.preferences->settingsRead(read);

    // D1, D2, D4, D5: the date picker, the currency pop-up, the list's
    // display mode and the preview panel take their values.
    applyHeldSettings(*this);
}

void AppController::SubConfigWrite()
{
    const bool zoomed = shell.windowZoomed();
    if (!zoomed && !shell.windowFullScreen())
        shell.SubWinReadFrame();
    takeHeldSettings(*this);
    const SettingsValues values = heldSettings();
    const QString path = settingsFile();
    if (path.isEmpty())
        return;
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString text = Settings::text(values, executable, App::BVVersion.FullVersion);
    // The old file stays when the new one cannot be written completely.
    const Result<void> written = Settings::writeFile(path, text);
    if (!written)
        BVMsg::Error(Languages::text(Languages::Cons_Error),
                     QDir::toNativeSeparators(path) + QStringLiteral(": ") + written.error().text, shell.dialogOwner());
    else
        m_FileLastOpenDB = values.LastOpenDB;
}

void AppController::SubOpenArchiveChanged()
{
    // Written at once, not only at the close: a start after a crash opens
    // the archive that was in use.
    if (ports.archive->settings().LastOpenDB != m_FileLastOpenDB)
        SubConfigWrite();
}

bool AppController::Event_CancelClose(bool)
{
    // A save still writing ends first; the window then closes.
    if (ports.editor->SubCloseAfterSave())
        return true;
    // So does a backup's or a restore's step on its files.
    m_CloseAfterFileWork = ports.archive->closeAfterFileWork();
    if (m_CloseAfterFileWork)
        return true;
    // A command on a worker of its own (a copy into another archive, a move
    // into a folder) stops at once, rolled back whole, as its panel says;
    // it is told with the writes in line.
    session->stopCommands();
    // So do the writes in line, for a moment: most end within it. Those
    // still going then are stopped and rolled back whole, so a quit never
    // waits for a write over every record of a large archive, and the user
    // is told which changes were not made.
    if (session->writingAside()) {
        if (!m_CloseAfterWrites) {
            shell.showWaitPointer(Qt::WaitCursor);
            QTimer::singleShot(kWritesWaitMs, this, [this] {
                if (m_CloseAfterWrites)
                    session->stopAside();
            });
        }
        m_CloseAfterWrites = true;
        // Those that fail are told once, when the last has ended.
        session->gatherFailures(true);
        return true;
    }
    // A rebuild of the text index stops before its next page and writes
    // nothing; the archive keeps its mark, so the next opening starts it
    // again (and tells the user of a rebuild they had started).
    if (ports.intake->ThreadDocIndex_Running()) {
        ports.intake->ThreadDocIndex_Cancel();
        ports.intake->stopRebuild();
    }
    return false;
}

void AppController::requestSessionClose()
{
    ports.intake->ThreadDocIndex_Cancel();
    ports.output->SubStopRuns();
    // Before the dialogs end: a synchronisation's window ends with its run.
    session->stopCommands();
    const QPointer<AppController> self(this);
    shell.closeForSession([self] {
        if (!self) {
            QApplication::quit();
            return;
        }
        // The cancelled run stops before its next page; it is waited for
        // here, as the window will not be there for its end step.
        self->ports.intake->stopRebuild();
        if (!self->shell.askToClose() && !self->ports.editor->closingAfterSave()
            && !self->closingAfterWrites() && !self->m_CloseAfterFileWork)
            QApplication::quit();
    });
}

void AppController::Event_Close()
{
    // The commands a close stopped when no write was in line.
    tellUnsaved();
    // Nothing of a share still copying is handed on, or written after the clean-up.
    ports.output->SubStopRuns();
    closePreferences(*this);
    closeTagWindow(*this);
    // A failed write has shown its message; the clean-up goes on.
    SubConfigWrite();
    SubDelCaches();
    ports.output->SubDelPrint();
    SubDelKartovexFiles(true);
    session->close();
}

void AppController::closeAfterWrites()
{
    if (!m_CloseAfterWrites)
        return;
    m_CloseAfterWrites = false;
    shell.endWaitPointer();
    session->gatherFailures(false);
    tellUnsaved();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A quit signal's close that the window still refuses (an index
            // run) ends the program as it would have without the writes.
            if (!shell.askToClose() && shell.sessionClosing() && !ports.editor->closingAfterSave()
                && !m_CloseAfterWrites)
                QApplication::quit();
        },
        Qt::QueuedConnection);
}

void AppController::tellUnsaved()
{
    // One message for every change that could not be saved; a quit signal
    // leaves no time for it, so the next start tells it.
    const ArchiveSession::Unsaved unsaved = session->takeUnsaved();
    if (unsaved.changes.isEmpty())
        return;
    if (shell.sessionClosing()) {
        NotApplied::note(App::AppPath, session->file(), unsaved.changes);
        return;
    }
    QString text = Languages::text(WriteFailure::Cons_NotSavedAtClose);
    for (const QString &change : unsaved.changes)
        text += QStringLiteral("\r– ") + change;
    QStringList causes;
    if (!unsaved.first.text.isEmpty() || unsaved.first.code != 0)
        causes << WriteFailure::message(unsaved.first);
    if (unsaved.stopped)
        causes << Languages::text(NotApplied::Cons_StoppedAtClose);
    BVMsg::Error(Languages::text(Languages::Cons_Error), text + QStringLiteral("\r\r") + causes.join(u'\r'),
                 shell.dialogOwner());
}

void AppController::SubDelCaches()
{
    CachesCleanup::emptyFolder(App::CachesPath);
}

void AppController::SubDelRebuildCaches()
{
    CachesCleanup::emptyAfterRebuild(App::CachesPath, {ports.viewer ? ports.viewer->shownFile() : QString()});
}

void AppController::SubDelKartovexFiles(bool withZipFiles)
{
    if (App::CachesPath.isEmpty())
        return;
    if (withZipFiles)
        CachesCleanup::removeZipFiles(App::CachesPath);
    CachesCleanup::emptyOrMakeFolder(QDir(App::CachesPath).filePath(QStringLiteral("KartovexFiles")));
}

AppController::AppController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports)
    : WindowController(shell, session, ports), m_TimerOpen(new QTimer(this))
{
    // The deferred start-up, switched on when the window opens: it runs as
    // soon as the shown window's event loop turns, with no wait of its own.
    m_TimerOpen->setObjectName(QStringLiteral("TimerOpen"));
    m_TimerOpen->setSingleShot(true);
    m_TimerOpen->setInterval(0);
    connect(m_TimerOpen, &QTimer::timeout, this, [this] {
        // The opening's readers would share the processors with the window's
        // first paint, and the display taking that picture in would leave the
        // window unanswered meanwhile: the opening waits for it once.
        if (!std::exchange(m_waitedForPicture, true) && this->shell.waitForFirstPicture([this] { m_TimerOpen->start(); }))
            return;
        TimerOpen_Action();
    });
    connect(&session, &ArchiveSession::asideWritesEnded, this, &AppController::closeAfterWrites);
}

AppController::~AppController() = default;
