#pragma once

#include <QColor>
#include <QDate>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kit/menumodel.h"
#include "kit/windowcontroller.h"
#include "navigation/navigationport.h"
#include "navigation/navrows.h"

class NavList;
class ReadWorker;
struct NavigationState;
struct SqlCondition;
namespace NavCounts { class Cache; }

// The navigation list and what its rows hold: the list's events and counts,
// the document list's filters, the trash commands, and the folders read,
// changed and looked up.
class NavigationController : public FolderController<NavigationControls>, public NavigationPort
{
    Q_OBJECT

public:
    NavigationController(WindowShell &shell, NavigationControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~NavigationController() override;

    const QMap<QString, QString> &Var_Book() const override { return m_Var_Book; }  // folder code -> name
    const QMap<QString, bool> &Var_Total() const override { return m_Var_Total; }  // folder code -> amounts count in totals
    void SubCategoriesCaption(const QString &caption) override;
    void SubClearRows() override;
    // The filters of the document list: the condition of the row marked "1"
    // (all data when none is), and the date condition of the row marked "2",
    // joined to it with AND; the date condition is empty while the trash is
    // the record filter.
    SqlCondition activeRecordCondition() override;
    SqlCondition activeDateCondition() override;
    // Code of the row marked "1"; "" when none is.
    QString activeRecordCode() override;
    // The folder dictionaries beside Var_Book and Var_Total.
    const QMap<QString, QColor> &Var_Color() const override { return m_Var_Color; }
    const QMap<QString, QImage> &Var_Icon() const override { return m_Var_Icon; }
    // Folder codes by name: the order of the folder rows and of the File
    // menu's folder items.
    const QStringList &BookOrder() const override { return m_BookOrder; }
    // What names a row across a rebuild of the rows: its code, its name (a
    // tag row's stored tag; the caption of a row that is no folder's own, as
    // a folder row's may be edited) and the code of the row it lies under.
    struct RowName
    {
        QString code;
        QString name;
        QString parent;
        bool operator==(const RowName &) const = default;
    };
    // Counts every row on CountReads, off the window's thread; the numbers
    // are written when they arrive. Counts that nothing changed since are
    // kept in CountCache (used on that worker's thread only).
    void SubListTotalItems() override;
    // Stops the counts' worker and waits for its thread.
    void stopWorkers();
    void SubRefresh() override;
    // Trash.
    void ButtonDelete_Action() override;
    void SubConfirmDel() override;
    void SubRecoverTrash() override;
    void SubConfirmDelFromTrash() override;
    // The File menu's and the list menu's removal, row by row: records in
    // the trash are deleted for good, the others moved into it; a selection
    // of both kinds asks about each and writes what was agreed to as one
    // run. The list then shows the first page.
    void SubRemoveSelection() override;
    void SubConfirmEmptyTrash() override;
    // Folders.
    QString SubFolderText(const QString &code) override;
    void SubDBReadBook() override;
    void SubFocusList() override;
    void SubOpenWinAddFolderLater() override;
    // The session's news of the folders: the folder list, in place when
    // only names or totals flags changed, and the document list.
    void SubFoldersChanged();
    void SubRefreshBranch(const QString &branch, bool selectBranchRow = false) override;
    // The session's news of the categories: the Categories branch, when open.
    void SubCategoriesChanged();

private:
    // The folder window adds its row through the list.
    friend class WinAddFolder;

    // The navigation rows and behaviour on ListDB, attached at first use; to
    // change (the controller's windows and tests).
    NavList *navigationList();
    // Events of ListDB. A contextual click on a folder of the user's own
    // shows its menu once the folder's records are counted (true: a menu
    // comes).
    bool ListDB_CellClick(int row, bool contextual);
    void ListDB_DoubleClick();
    void ListDB_ExpandRow(int row);
    // The sub-rows of `row`, read from the archive off the window's thread,
    // put under it in place of those it shows once they arrive (while the
    // opening lasts and the row is open), then `then`.
    void addSubRows(int row, std::function<void()> then = {});
    void ListDB_CollapseRow(int row);
    void ListDB_Change();
    bool ListDB_KeyDown(const QString &key);
    void ListDB_CellAction(int row, int column);
    // Carries out the contextual menu's entry `tag` on the row.
    void SubNavigationAction(int row, const QString &tag);
    bool SubFolderOption(const QString &code);
    qint64 SubFolderValue(const QString &code);
    // The folder dictionaries read from the archive; the rows built from them.
    void readBook();
    void buildBookRows();
    void SubDBSaveBook();
    void SubDeleteBook(const QString &code);
    void SubUpdateBookColor(const QString &code, qint64 colorCode);
    void TimerOpenWinAddFolder_Action();

    // Pops `menu` up at `at` and carries out the entry chosen on the row
    // named `clicked`, when it still stands; true when one was.
    bool popUpMenu(const QVector<MenuModel::Entry> &menu, const RowName &clicked, const QPoint &at);
    // The sub-rows of the row `code`: `arrived` at once for rows that read
    // nothing, else on the window's thread once that branch's reader
    // (m_BranchReads) has read them, while the opening lasts.
    void readSubRows(const QString &code, std::function<void(const QVector<NavRows::Row> &)> arrived);
    // SubRefreshBranch's end: the branch's rows replaced by `rows` when it is
    // open (none: left as they are), its active row marked again.
    void remarkBranch(const QString &branch, bool selectBranchRow, const std::optional<QVector<NavRows::Row>> &rows);

    QMap<QString, QString> m_Var_Book;
    QMap<QString, int> m_Var_Option;  // folder code -> sub-folder option
    QMap<QString, bool> m_Var_Total;
    QMap<QString, QColor> m_Var_Color;
    QMap<QString, QImage> m_Var_Icon;
    QStringList m_BookOrder;
    std::unique_ptr<NavigationState> navigationState; // navigation/navigationstate.h
    std::shared_ptr<ReadWorker> m_CountReads;
    std::shared_ptr<NavCounts::Cache> CountCache;
    // The readers of the branches' sub-rows, by branch code (upper case).
    std::map<QString, std::unique_ptr<ReadWorker>> m_BranchReads;
    // The reader of the count a folder's menu waits for.
    std::unique_ptr<ReadWorker> m_MenuReads;
};
