#pragma once

#include <QString>
#include <QStringList>

#include "app/appport.h"
#include "app/settings.h"
#include "kit/windowcontroller.h"

class QTimer;

// The window's start-up and shutdown: the opening and the deferred start,
// the close and its refusals, the settings file read and written, and the
// caches emptied.
class AppController : public WindowController, public AppPort, public LiveController<AppController>
{
    Q_OBJECT

public:
    AppController(WindowShell &shell, ArchiveSession &session, ControllerPorts &ports);
    ~AppController() override;

    void Event_Open();
    // True refuses the close: while the text-index worker has not ended,
    // and while a save, writes in line (ArchiveSession::writingAside) or a
    // backup's or a restore's file work are under way: the window then
    // closes once they have ended, the wait pointer shown meanwhile. A
    // command on a worker of its own (a copy, a move into a folder) is
    // stopped at once (ArchiveSession::stopCommands).
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    // A close request of the session (SIGTERM, SIGINT, SIGHUP, its end):
    // every open dialog and pop-over ends as cancelled, a running text-index
    // rebuild is cancelled (it writes nothing; the archive keeps its mark),
    // and so is a share that copies pages; a copy, a move into a folder and
    // a synchronisation are stopped, to be told at the next start with the
    // writes in line the close stops; then the window closes through
    // Event_Close. The user's own close still
    // waits for the rebuild.
    void requestSessionClose();
    // The settings file written from the parts the folders hold.
    void SubConfigWrite() override;
    void SubOpenArchiveChanged() override;
    void SubDelKartovexFiles(bool withZipFiles) override;
    void SubDelRebuildCaches() override;
    // The application became frontmost or left the front: the window's
    // controls take their active or inactive look, drawn again.
    void SubActivationChanged(bool active);
    // The deferred start's mode: 1 from the end of Event_Open to the end of
    // TimerOpen_Action (the start-up is under way: no currency totals yet),
    // else 0.
    int TimerOpenMode() const override { return m_TimerOpenMode; }
    bool FirstRun() const override { return m_FirstRun; }  // no settings file existed at this start
    void setFirstRun(bool firstRun) override { m_FirstRun = firstRun; }

private:
    // The settings file read at start (Event_Open): every folder keeps its
    // part of it.
    void SubConfigRead();
    // The settings as the window's folders hold them, each part from its
    // owner (app/settings.h).
    SettingsValues heldSettings() const;
    // A close waits for the writes in line.
    bool closingAfterWrites() const { return m_CloseAfterWrites; }
    void SubDelCaches();
    // One-shot deferred start, at the first turn of the event loop after
    // the window opened.
    void TimerOpen_Action();
    QTimer *m_TimerOpen = nullptr;
    int m_TimerOpenMode = 0;
    bool m_waitedForPicture = false;
    bool m_FirstRun = false;
    bool m_CloseAfterWrites = false;
    bool m_CloseAfterFileWork = false; // the archive closes the window after its file work
    // The last archive the settings file names, as read or last written.
    QString m_FileLastOpenDB;
    // What the start did with restores cut off before their end, told once
    // the window is there.
    QStringList m_UnfinishedRestores;
    // The writes in line have ended: the close that waited for them comes.
    void closeAfterWrites();
    // The changes a close stopped or saw fail (ArchiveSession::takeUnsaved),
    // told once: in a message, or at the next start after a quit signal.
    void tellUnsaved();
};
