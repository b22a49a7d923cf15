#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "doclist/doclistport.h"
#include "doclist/listkeys.h"
#include "kit/windowcontroller.h"

class CategoryList;
class ListReload;

// The document list: the sort and the selection, the totals line and the
// currency pop-up, the field captions and hidden columns, the header and
// context menus, the display modes and the list's keys. Its reload and batch
// loader are its ListReload's (doclist/listreload.h).
class DocListController : public FolderController<DocListControls>, public DocListPort
{
    Q_OBJECT

public:
    DocListController(WindowShell &shell, DocListControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~DocListController() override;

    void setDefaultCurrency(const QString &code) override { m_DefaultCurrency = code; }
    // Connects the list's events, its two timers, the view buttons, the
    // currency pop-up and icon, and the session's news of records, to their
    // handlers; called once after the controls are made (later calls do
    // nothing).
    void SubConnectDocList();
    void SubReadItem() override;
    void SubReadItemAfterRun() override;
    void giveBackAfterRun() override;
    // The categories the File menu and the context menu list: the open
    // archive's, read off the window's thread ahead of the menus (when an
    // opening ends and on the session's news of categories); none while
    // they are being read (categoriesRead tells the end); empty while no
    // archive is open.
    std::optional<QStringList> menuCategories();
    void afterListShown(std::function<void()> step) override;
    void afterListComplete(std::function<void()> step) override;
    void afterRowsDrawn(std::function<void()> step) override;
    // Stops the list's reads and waits for their threads: nothing of them
    // arrives after this.
    void stopWorkers();
    void SubClearUserSort() override;
    // The five field captions of the open archive.
    const QString &Var_Company() const override { return m_Var_Company; }
    const QString &Var_Reference() const override { return m_Var_Reference; }
    const QString &Var_Category() const override { return m_Var_Category; }
    const QString &Var_Date() const override { return m_Var_Date; }
    const QString &Var_Date2() const override { return m_Var_Date2; }
    // The File menu's items that the list's selection enables, for the
    // shell's enabling pass while the list holds the focus.
    ListKeys::MenuStates BVListItems_EnableMenuItems() const;
    // Merges the selected records into the first one in list order and opens
    // it in the editor; the merge is written only by the editor's save.
    void SubGroupItems();
    void SubCurrencyTotal() override;
    void PopupCurrency_Change() override;
    void SubInit() override;
    void SubDBSaveLabel(int field, const QString &caption) override;
    void SubSelectView(int place) override;
    qint64 displayMode() const override;
    qint64 selectedCount() const override;
    std::optional<DocRow::Cells> currentRow() const override;
    QVector<SelectedRow> selectedRows() const override;
    QVector<qint64> selectedIds() const override;
    QVector<QPair<qint64, QString>> selectedIdsWith(qint64 column) const override;
    bool rowsComing() const override;
    void clearSelection() override;
    void selectRecord(const QString &id) override;
    void SubFocusList() override;
    void setViewMode(qint64 mode) override;
    void SubRedrawViewButtons() override;
    void SubResetList() override;
    void forgetPicture(const QString &id) override;
    void setFolderIcon(const QString &code, const QImage &icon) override;
    QString currency() const override;
    void setCurrency(const QString &code) override;
    void resetCurrency() override;
    QStringList currencyRows() const override;
    void setCurrencyRows(const QStringList &codes) override;
    DocListSettings settings() const override { return m_settings; }
    void settingsRead(const SettingsValues &values) override { m_settings = values; }
    void applyHeldSettings() override;
    void takeHeldSettings() override;
    void setDragWriting(bool writing) override;
    void startListDrag(QMimeData *data, const QPixmap &picture) override;
    void SubDragEnded() override;
    void SubHideRename() override;

signals:
    void categoriesRead();
    // The category field's caption, read from the open archive (the File
    // menu's category submenu carries it).
    void categoryCaptionRead(const QString &caption);

private:
    // Context menu (doclistcontroller_menu.cpp). A contextual click on a row
    // shows the trash menu or the record menu of the selection and runs the
    // chosen entry by its tag; `text` is its caption, `target` the exact
    // path of a copy target.
    void SubListContextMenu(qint64 row);
    void SubListMenuAction(qint64 row, const QString &tag, const QString &text, const QString &target);
    // The list's news of changed records: one record is rewritten in place
    // (ListReload::SubReadSavedItem), news of more reloads the list.
    void SubRecordsChanged(const QList<qint64> &ids);
    // The archive closed: the list's row reader goes, and the steps and
    // reads asked of its opening are dropped.
    void sessionClosed();
    // Events of BVListItems.
    void BVListItems_HeaderPressed(qint64 column, bool descending);
    // The one place where the window follows the list's selection.
    void BVListItems_Change();
    void BVListItems_DoubleClick(qint64 row);
    void BVListItems_HeaderMenu(qint64 column, qint64 x, qint64 y);
    void BVListItems_ModeChanged();
    bool BVListItems_KeyDown(const QString &key);
    void BVListItems_CellClick(qint64 row);
    // The header menu's entry `tag` for the heading `column` clicked at x, y
    // (list coordinates); a rename stores `caption` unless it equals the
    // heading but for letter case.
    void SubHeaderMenuAction(qint64 column, qint64 x, qint64 y, const QString &tag);
    void SubHeaderRename(qint64 column, const QString &caption);
    // The currency pop-over and the currency pop-up's codes.
    void PopupCurrencyInfo_MouseEnter();
    void PopupCurrencyInfo_MouseExit();
    void SubAddcurrency(const QStringList &codes);
    // Captions and hidden columns, read from the open archive and stored in it.
    void SubDBReadLabel();
    void SubDBSaveLabel();
    void SubDBReadHideColumn();
    void SubDBSaveHideColumn();
    // The view buttons.
    void ButtonViewlist_Action();
    void ButtonViewTable_Action();
    void ButtonViewGrid_Action();

    DocListSettings m_settings = Settings::beforeReading();
    std::unique_ptr<ListReload> m_reload;
    CategoryList *MenuCategories = nullptr;
    QString m_DefaultCurrency;
    QString m_Var_Company;
    QString m_Var_Reference;
    QString m_Var_Category;
    QString m_Var_Date;
    QString m_Var_Date2;
};
