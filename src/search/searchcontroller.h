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

class SearchController : public WindowController
{
    Q_OBJECT

public:
    SearchController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~SearchController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static SearchController *current();
    static QWidget *dialogWindow();

    // Connects the search field's events to the handlers below; once, after
    // the controls are made (a second call does nothing).
    void SubConnectSearch();
    // Every change of the search text reloads the list.
    void BVSearchField1_Search();
    // The clear button: no selection, no heading sort, and a reload when the
    // text is empty.
    void BVSearchField1_Delete();
    // The magnifier's menu: metadata or full-text search (SearchAll), and the
    // other archive files of the archive folder that also hold matches. It
    // opens at once; the other files, searched off the window's thread
    // (OtherArchives::matchingEntries), come into it when the search ends.
    void BVSearchField1_Menu(BVSearchField *field);
};
