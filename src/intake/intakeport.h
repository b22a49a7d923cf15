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

// What the other parts of the window ask of the intake controller.
class IntakePort
{
public:
    // Made empty by Event_Open; owned by the folders named.
    virtual QMap<QString, QString> &DicScanPath() = 0;  // intake: paths already in the intake list
    // Progress of the text-index rebuild (ThreadDocIndex_Start); the close
    // waits for its end.
    virtual std::atomic<int> &ThreadIndexMax() = 0;
    virtual std::atomic<int> &ThreadIndexValue() = 0;
    // A rebuild that ends without a database error shows no success message.
    virtual bool &NoMsg() = 0;
    // The intake list (ListScan, made as an IntakeList); its hover row is the
    // list's MouseOverListScan.
    virtual class IntakeList *scanList() const = 0;
    // A drag out of the document list is under way (set by the drag-out):
    // drops on the window and the document view are ignored meanwhile.
    virtual bool &SelfDraged() = 0;
    // The sort, the ticks counted and the text-index rebuild
    // (intake/intakestate.h); released before the progress counters.
    virtual std::unique_ptr<IntakeState> &intakeState() = 0;
    virtual void SubReadScanList(bool selectFirst) = 0;
    virtual void SubUpdateScanList() = 0;
    // Starts the rebuild of the text index on a connection of its own; false,
    // and nothing started, while a rebuild runs or its end step is pending.
    // One the user asked for is marked in the archive before it reads a
    // page, so the next opening resumes it if it is cut short.
    virtual bool ThreadDocIndex_Start(bool userAsked = false) = 0;
    // From the start of a rebuild until its end step ran.
    virtual bool ThreadDocIndex_Running() const = 0;
    // Ends a running rebuild early; the old index stays.
    virtual void ThreadDocIndex_Cancel() = 0;

protected:
    ~IntakePort() = default;
};
