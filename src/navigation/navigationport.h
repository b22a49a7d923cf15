#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QColor;
class QImage;
class ReadWorker;
struct SqlCondition;

// What the other parts of the window ask of the navigation controller.
class NavigationPort
{
public:
    virtual const QMap<QString, QString> &Var_Book() const = 0;  // folder code -> name
    virtual const QMap<QString, bool> &Var_Total() const = 0;  // folder code -> amounts count in totals
    // The Categories row shows `caption` (the category field's caption).
    virtual void SubCategoriesCaption(const QString &caption) = 0;
    // The navigation list empties: no archive is open.
    virtual void SubClearRows() = 0;
    // The filters of the document list: the condition of the row marked "1"
    // (all data when none is), and the date condition of the row marked "2",
    // joined to it with AND; the date condition is empty while the trash is
    // the record filter.
    virtual SqlCondition activeRecordCondition() = 0;
    virtual SqlCondition activeDateCondition() = 0;
    // Code of the row marked "1"; "" when none is.
    virtual QString activeRecordCode() = 0;
    // Folder code -> colour, and folder code -> icon.
    virtual const QMap<QString, QColor> &Var_Color() const = 0;
    virtual const QMap<QString, QImage> &Var_Icon() const = 0;
    // Folder codes by name: the order of the folder rows and of the File
    // menu's folder items.
    virtual const QStringList &BookOrder() const = 0;
    // Counts every row on CountReads, off the window's thread; the numbers
    // are written when they arrive. Counts that nothing changed since are
    // kept in CountCache (used on that worker's thread only).
    virtual void SubListTotalItems() = 0;
    // Redraws the navigation rows and the window.
    virtual void SubRefresh() = 0;
    // The trash commands: the document list's selection moved to the trash,
    // taken back out of it or deleted for good, and the whole trash emptied;
    // all but the taking back ask first.
    virtual void SubConfirmDel() = 0;
    virtual void SubRecoverTrash() = 0;
    virtual void SubConfirmDelFromTrash() = 0;
    virtual void SubConfirmEmptyTrash() = 0;
    // The selected records removed: those in the trash for good, the others
    // into it, each group after its own question.
    virtual void SubRemoveSelection() = 0;
    // The list's delete button: the selected records by the current row's
    // kind, deleted for good when it is in the trash, else moved into it,
    // after the question.
    virtual void ButtonDelete_Action() = 0;
    // The display name of the folder `code` (Book::folderText).
    virtual QString SubFolderText(const QString &code) = 0;
    // Rebuilds the rows of the branch `branch` ("TAG", "CAT") in place when
    // it is open (once they are read, off the window's thread, for a branch
    // whose rows come from the records), the list keeping its scroll position, and marks its active
    // row again by its name (with selectBranchRow, the branch row when none
    // of its rows stays active); the document list is read again when that
    // changed the active row's filter.
    virtual void SubRefreshBranch(const QString &branch, bool selectBranchRow = false) = 0;
    // Reads the folders of the open archive into the folder dictionaries.
    virtual void SubDBReadBook() = 0;
    // The navigation list takes the focus.
    virtual void SubFocusList() = 0;
    // The folder window opens once the handler under way has returned.
    virtual void SubOpenWinAddFolderLater() = 0;

protected:
    ~NavigationPort() = default;
};
