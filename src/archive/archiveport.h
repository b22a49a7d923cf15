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

// What the other parts of the window ask of the archive controller.
class ArchivePort
{
public:
    // Stamps the open archive's last change and commits.
    virtual void SubDBChanged() = 0;
    // Makes the archive file `name` of App::DBPath the open archive; refused
    // while the text index is being rebuilt.
    virtual void SubDBOpen(const QString &name) = 0;
    // Settles LastOpenDB at start when the named file has gone.
    virtual void SubCheckLastOpenDB(const QString &name) = 0;
    // Checks and upgrades the archive file at `file` through a connection of
    // its own; true when it may be used.
    virtual bool SubDBCheckVersion(const QString &file) = 0;
    // The maintenance pass over every record of the open archive, on a
    // thread and connection of its own (MaintenancePass); the window goes on.
    // Its end shows the errors, keeps the day in LastIndexUpdate, reloads
    // the list and then runs `then`. A call while a pass runs does nothing.
    virtual void SubUpdateDBIndex(std::function<void()> then = {}) = 0;
    // The text-index worker or the maintenance pass is running: the open
    // archive stays as it is.
    virtual bool indexRebuildRunning() const = 0;
    // A read of the open archive failed (its list, its counts, its opening):
    // the error is shown once per opening, with what PRAGMA quick_check
    // finds, and the status line says that the archive could not be read.
    virtual void SubArchiveReadFailed(const QString &error) = 0;
    virtual QString &ArchiveReadError() = 0;  // the first failed read since the opening; "" none

protected:
    ~ArchivePort() = default;
};
