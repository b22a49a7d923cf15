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

// What the other parts of the window ask of the output controller.
class OutputPort
{
public:
    // Export: WinExport over the selected records; the File menu opens it
    // within the window, the list's context menu without a parent.
    virtual void SubExport(bool withinMain = true) = 0;
    // The document list's "CopyTo" menu item: the copy, then its result shown.
    virtual void CopyTo_Action(const QString &target) = 0;
    // The print window over the selected records (toolbar, File menu, list menu).
    virtual void ButtonPrint_Action() = 0;
    // Empties the print folder (or a given temporary folder), or makes it
    // when missing; a link in its place or in it is removed, never followed.
    virtual void SubDelPrint() = 0;

protected:
    ~OutputPort() = default;
};
