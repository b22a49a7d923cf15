#pragma once

#include <QPair>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "app/settings.h"
#include "kit/windowcontroller.h"
#include "output/copyto.h"
#include "output/outputport.h"
#include "platform/result.h"

class QWidget;
class RunProgress;
class ReadWorker;
class Worker;

// What leaves the archive: export, printing, the share menu, pages dragged
// out of the list, and records copied into another archive file.
class OutputController : public FolderController<OutputControls>, public OutputPort
{
    Q_OBJECT

public:
    OutputController(WindowShell &shell, OutputControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~OutputController() override;

    // Export: WinExport over the selected records; the File menu opens it
    // within the window, the list's context menu without a parent.
    void SubExport(bool withinMain = true) override;
    // The document list's "CopyTo" menu item: the copy, then its result shown.
    void CopyTo_Action(const QString &target) override;
    // Connects the toolbar's print and share buttons and the list's drag-out.
    void SubConnectPrintShare();
    // The print window over the selected records (toolbar, File menu, list menu).
    void ButtonPrint_Action() override;
    // Empties the print folder, or makes it when missing; a link in its
    // place or in it is removed, never followed.
    void SubDelPrint() override;
    void SubStopRuns() override;
    // Drags the selected rows' pages out of the list as files (32 rows at
    // most). The files are written off the window's thread; the drag starts
    // once they are, while the opening lasts and the mouse button is held.
    void BVListItems_DragDocument(qint64 x, qint64 y) override;
    void enablePrintShare(bool print, bool share) override;
    OutputSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }

private:
    // Copies the selected records of the document list, with their folders,
    // pages and text, into the archive file `target` (a file name of the
    // archive folder, the extension may be left out, or a full path), then
    // calls `then` with its result, a failure's text to be shown. The check
    // of the target's pages and the copy run off the window's thread: the
    // window keeps drawing, the user's clicks and keys are dropped until
    // their end, and a close or a quit signal meanwhile stops them (the
    // target keeps nothing of it; `then` is not called; the close tells the
    // copy not made, ArchiveSession::stopCommands), as does the end of the
    // opening before the check answered.
    void SubCopyItemsTo(const QString &target, std::function<void(const Result<void> &result)> then);
    // The share menu under its toolbar button, and what one of its rows
    // ("Email", "ShowDoc", "ShowZip") does with the selected pages. The
    // pages are copied off the window's thread behind a progress panel
    // (Escape cancels); the chosen row acts once they are all copied, never
    // after a cancel or a close.
    void ButtonShare_Action();
    void SubShare(const QString &tag);
    // A new message in the desktop's mail composer, `file` attached ("" for none).
    void SubSendEmail(const QString &file);
    // The export and print windows keep the pattern and the fit they used.
    friend class WinExport;
    friend class WinPrint;
    OutputSettings m_settings = Settings::beforeReading();
    // Writes the files of a drag.
    std::shared_ptr<ReadWorker> m_dragWrites;
    // The copying of the share menu and its panel.
    Worker *m_shareRun = nullptr;
    QPointer<RunProgress> m_shareProgress;
};
