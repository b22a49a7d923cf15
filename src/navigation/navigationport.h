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

// What the other parts of the window ask of the navigation controller.
class NavigationPort
{
public:
    virtual QMap<QString, QString> &Var_Book() = 0;  // navigation: folder code -> name
    virtual QMap<QString, int> &Var_Option() = 0;  // navigation: folder code -> sub-folder option
    virtual QMap<QString, bool> &Var_Total() = 0;  // navigation: folder code -> amounts count in totals
    // The navigation rows and behaviour on ListDB, attached at first use.
    virtual class NavList *navigationList() = 0;
    // The filters of the document list: the condition of the row marked "1"
    // (all data when none is), and the date condition of the row marked "2",
    // joined to it with AND; the date condition is empty while the trash is
    // the record filter.
    virtual struct SqlCondition activeRecordCondition() = 0;
    virtual struct SqlCondition activeDateCondition() = 0;
    // Code of the row marked "1"; "" when none is.
    virtual QString activeRecordCode() = 0;
    // The folder dictionaries beside Var_Book, Var_Option and Var_Total.
    virtual QMap<QString, QColor> &Var_Color() = 0;
    virtual QMap<QString, QImage> &Var_Icon() = 0;
    // Folder codes by name: the order of the folder rows and of the File
    // menu's folder items.
    virtual QStringList &BookOrder() = 0;
    // Counts every row on CountReads, off the window's thread; the numbers
    // are written when they arrive. Counts that nothing changed since are
    // kept in CountCache (used on that worker's thread only).
    virtual void SubListTotalItems() = 0;
    virtual std::shared_ptr<ReadWorker> &CountReads() = 0;
    virtual void SubRefresh() = 0;
    virtual void SubConfirmDel() = 0;
    virtual void SubRecoverTrash() = 0;
    virtual void SubConfirmDelFromTrash() = 0;
    virtual void SubConfirmEmptyTrash() = 0;
    // Folders.
    virtual QString SubFolderText(const QString &code) = 0;
    virtual void SubDBReadBook() = 0;

protected:
    ~NavigationPort() = default;
};
