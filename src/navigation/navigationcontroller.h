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
#include "navigation/navigationport.h"

class NavigationController : public WindowController, public NavigationPort
{
    Q_OBJECT

public:
    NavigationController(WindowShell &shell, WindowControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~NavigationController() override;

    // The controller of the one main window (null before it is made or
    // after it is gone), and that window, the parent of the dialogs.
    static NavigationController *current();
    static QWidget *dialogWindow();

    QMap<QString, QString> &Var_Book() override { return m_Var_Book; }
    QMap<QString, QString> m_Var_Book;  // navigation: folder code -> name
    QMap<QString, int> &Var_Option() override { return m_Var_Option; }
    QMap<QString, int> m_Var_Option;  // navigation: folder code -> sub-folder option
    QMap<QString, bool> &Var_Total() override { return m_Var_Total; }
    QMap<QString, bool> m_Var_Total;  // navigation: folder code -> amounts count in totals
    // The navigation rows and behaviour on ListDB, attached at first use.
    class NavList *navigationList() override;
    // The filters of the document list: the condition of the row marked "1"
    // (all data when none is), and the date condition of the row marked "2",
    // joined to it with AND; the date condition is empty while the trash is
    // the record filter.
    struct SqlCondition activeRecordCondition() override;
    struct SqlCondition activeDateCondition() override;
    // Code of the row marked "1"; "" when none is.
    QString activeRecordCode() override;
    // The folder dictionaries beside Var_Book, Var_Option and Var_Total.
    QMap<QString, QColor> &Var_Color() override { return m_Var_Color; }
    QMap<QString, QColor> m_Var_Color;
    QMap<QString, QImage> &Var_Icon() override { return m_Var_Icon; }
    QMap<QString, QImage> m_Var_Icon;
    // Folder codes by name: the order of the folder rows and of the File
    // menu's folder items.
    QStringList &BookOrder() override { return m_BookOrder; }
    QStringList m_BookOrder;
    std::unique_ptr<NavigationState> navigationState; // navigation/navigationstate.h
    // Events of ListDB.
    bool ListDB_CellClick(int row, bool contextual);
    void ListDB_DoubleClick();
    void ListDB_ExpandRow(int row);
    void ListDB_CollapseRow(int row);
    void ListDB_Change();
    bool ListDB_KeyDown(const QString &key);
    void ListDB_CellAction(int row, int column);
    // Carries out the contextual menu's entry `tag` on the row.
    void SubNavigationAction(int row, const QString &tag);
    // Counts every row on CountReads, off the window's thread; the numbers
    // are written when they arrive. Counts that nothing changed since are
    // kept in CountCache (used on that worker's thread only).
    void SubListTotalItems() override;
    std::shared_ptr<ReadWorker> &CountReads() override { return m_CountReads; }
    std::shared_ptr<ReadWorker> m_CountReads;
    std::shared_ptr<NavCounts::Cache> CountCache;
    void SubRefresh() override;
    // Trash.
    void ButtonDelete_Action();
    void SubConfirmDel() override;
    void SubRecoverTrash() override;
    void SubConfirmDelFromTrash() override;
    void SubConfirmEmptyTrash() override;
    // Folders.
    QString SubFolderText(const QString &code) override;
    bool SubFolderOption(const QString &code);
    qint64 SubFolderValue(const QString &code);
    void SubDBReadBook() override;
    // The session's news of the folders: the folder list, in place when
    // only names or totals flags changed, and the document list.
    void SubFoldersChanged();
    // The folder dictionaries read from the archive; the rows built from them.
    void readBook();
    void buildBookRows();
    void SubDBSaveBook();
    void SubDeleteBook(const QString &code);
    void SubUpdateBookColor(const QString &code, qint64 colorCode);
    void TimerOpenWinAddFolder_Action();
};
