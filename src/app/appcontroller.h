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
#include "app/appport.h"

class AppController : public WindowController, public AppPort
{
    Q_OBJECT

public:
    AppController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~AppController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static AppController *current();
    static QWidget *dialogWindow();

    void Event_Open();
    void TimerOpen_Action();
    // True refuses the close: while the text-index worker has not ended.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    // A close request of the session (SIGTERM, SIGINT, SIGHUP, its end):
    // every open dialog and pop-over ends as cancelled, a running text-index
    // rebuild is cancelled (it writes nothing; the archive keeps its mark),
    // then the window closes through Event_Close. The user's own close still
    // waits for the rebuild.
    void requestSessionClose();
    void SubConfigRead();
    void SubConfigWrite() override;
    // The one conversion of stored Booleans: true -> "true"; "1" or "true"
    // in any letter case -> true, any other text -> false.
    static QString Check(bool value);
    static bool Check(const QString &value);
    void SubDelCaches();
    void SubDelKartovexFiles(bool withZipFiles) override;
    // The application became frontmost or left the front: redraw.
    void SubActivationChanged();
    // One-shot deferred start, at the first turn of the event loop after
    // the window opened. Its mode is 1 from the end of
    // Event_Open to the end of TimerOpen_Action (the start-up is under way:
    // no currency totals yet), else 0.
    QTimer *TimerOpen = nullptr;
    int &TimerOpenMode() override { return m_TimerOpenMode; }
    int m_TimerOpenMode = 0;
    bool &FirstRun() override { return m_FirstRun; }
    bool m_FirstRun = false;  // no settings file existed at this start
};
