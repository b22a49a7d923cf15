#pragma once

#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>

#include <QColor>
#include <QDate>

#include "app/settings.h"
#include "archive/tagdictionary.h"
#include "platform/result.h"

class ArchiveSession;
class Database;
class QTimer;
// State that only one folder's share of Main uses, declared in that folder.
struct DocListState;
struct EditorState;
struct IntakeState;
struct NavigationState;
struct ViewerState;
namespace IndexRebuild { struct Rebuilt; }
namespace ListQuery { class RowReader; struct BatchRead; struct Input; }
namespace NavCounts { class Cache; }
class ReadWorker;

// Controls of the main window (mainwindow group below).
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class QTreeWidget;
class Anchors;
class BVCalender;
class BVListBox;
class BVSearchField;
class BVSwitch;
class Button;
class MenuButton;
class MenuSplitter;
class RetinaCanvas;
class Splitter;
class VSplit;
class Canvas;
class DocView;
class PagePanel;
class RoundRectangle;
class BVEditLabel;
class BVInfoList;
class BVPreview;
class BVRename;
class BVSearchResult;
class BVTags;
#include "kit/windowcontroller.h"
#include "output/outputport.h"

class OutputController : public WindowController, public OutputPort
{
    Q_OBJECT

public:
    OutputController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~OutputController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static OutputController *current();
    static QWidget *dialogWindow();

    // Export: WinExport over the selected records; the File menu opens it
    // within the window, the list's context menu without a parent.
    void SubExport(bool withinMain = true) override;
    // Copies the selected records of the document list, with their folders,
    // pages and text, into the archive file `target` (a file name of the
    // archive folder, the extension may be left out, or a full path), then
    // calls `then` with its result, a failure's text to be shown. The copy runs
    // off the window's thread: the window keeps drawing, the user's clicks
    // and keys are dropped until its end, and a window closed meanwhile
    // cancels it (the target keeps nothing of it; `then` is not called).
    void SubCopyItemsTo(const QString &target, std::function<void(const Result<void> &result)> then);
    // The document list's "CopyTo" menu item: the copy, then its result shown.
    void CopyTo_Action(const QString &target) override;
    // Connects the toolbar's print and share buttons and the list's drag-out.
    void SubConnectPrintShare();
    // The print window over the selected records (toolbar, File menu, list menu).
    void ButtonPrint_Action() override;
    // Empties the print folder (or a given temporary folder), or makes it
    // when missing; a link in its place or in it is removed, never followed.
    void SubDelPrint() override;
    void SubDelFolder(const QString &folder);
    // The share menu under its toolbar button, and what one of its rows
    // ("Email", "ShowDoc", "ShowZip") does with the selected pages.
    void ButtonShare_Action();
    void SubShare(const QString &tag);
    // A new message in the desktop's mail composer, `file` attached ("" for none).
    void SubSendEmail(const QString &file);
    // Drags the selected rows' pages out of the list as files (32 rows at most).
    void BVListItems_DragDocument(qint64 x, qint64 y);
};
