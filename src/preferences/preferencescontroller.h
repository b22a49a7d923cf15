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
#include "preferences/preferencesport.h"

class PreferencesController : public WindowController, public PreferencesPort
{
    Q_OBJECT

public:
    PreferencesController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~PreferencesController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static PreferencesController *current();
    static QWidget *dialogWindow();

    // The preferences window shown and brought to the front (Preferences
    // command, Window menu item), made when none is open.
    void SubOpenWinPrefs();
    // The same, on its settings page (scanner) or its currency page.
    void SubWinPrefsConfig() override;
    void SubWinPrefsCurrency() override;
    // Only while the window is open: its database page refreshed; the window closed.
    void SubWinPrefsDBInfo() override;
    void SubCloseWinPrefs() override;
    // The window is open: the Window menu shows its item "WindowPrefs" meanwhile.
    bool WinPrefsOpen() const;
};
