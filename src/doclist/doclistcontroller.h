#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "doclist/doclistport.h"
#include "doclist/listkeys.h"
#include "kit/windowcontroller.h"

class AfterPaint;
class CategoryList;
class ReadWorker;
struct DocListState;
namespace ListQuery { struct Input; }

// The document list: its reload and batch loader, the sort and the
// selection, the totals line and the currency pop-up, the field captions
// and hidden columns, the header and context menus, the display modes and
// the list's keys.
class DocListController : public FolderController<DocListControls>, public DocListPort
{
    Q_OBJECT

public:
    DocListController(WindowShell &shell, DocListControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~DocListController() override;

    const QString &DefaultCurrency() const { return m_DefaultCurrency; }  // the first code of the currency pop-up
    void setDefaultCurrency(const QString &code) override { m_DefaultCurrency = code; }
    // currency -> sum of the listed records, and of the selected ones.
    const QMap<QString, double> &CurrencyTotal() const { return m_CurrencyTotal; }
    const QMap<QString, double> &CurrencySel() const { return m_CurrencySel; }
    // Connects the list's events, its two timers, the view buttons, the
    // currency pop-up and icon to their handlers; called once after the
    // controls are made (later calls do nothing).
    void SubConnectDocList();
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    void SubReadItem() override;
    void SubReadItemAfterRun() override;
    void giveBackAfterRun() override;
    // After a save of the record `id`: its row rewritten where it stands when
    // it keeps its place in the list, else the whole list reloaded.
    void SubReadSavedItem(const QString &id);
    // The list's answer to the session's news of changed records: one
    // record is rewritten in place (SubReadSavedItem), news of more reloads
    // the list.
    void SubRecordsChanged(const QList<qint64> &ids);
    // The categories the File menu and the context menu list: the open
    // archive's, read off the window's thread ahead of the menus (when an
    // opening ends and on the session's news of categories); none while
    // they are being read (categoriesRead tells the end); empty while no
    // archive is open.
    std::optional<QStringList> menuCategories();
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way. A step waiting for a reload of an archive that
    // is closed meanwhile never runs.
    void afterListShown(std::function<void()> step) override;
    void afterRowsDrawn(std::function<void()> step) override;
    // The archive closed: the steps and reads asked of its opening are
    // dropped (a newer opening's reload brings its own).
    void sessionClosed();
    // A reload's first page, the navigation counts, the tag names, a step
    // held behind the rows' paint or the loader's next batch are on their way,
    // or the list's reader warms its mapping.
    bool listWorkPending() const;
    // Stops the list's reads and waits for their threads: nothing of them
    // arrives after this.
    void stopWorkers();
    // The ID list's read is on its way.
    bool listReadPending() const;
    // The list's readers are let go once idle: the next reads connect anew
    // (the benchmark traces what a fresh connection runs).
    void dropReaders();
    void TimerUpdateSearch_Action();
    QString SubDefaultSort() const;
    // The list query of the window's filters, search text and sort as they stand.
    ListQuery::Input listQueryInput();
    // ORDER BY of the last heading click; "": the default sort.
    const QString &UserItemsSort() const { return m_UserItemsSort; }
    void SubClearUserSort() override;
    // The reload under way (doclist/docliststate.h), to read.
    const DocListState &listState() const { return *docListState; }
    // The clock the totals line's pace is kept by (tests set one).
    void setLinePaceClock(std::function<qint64()> clock);
    // The five field captions of the open archive.
    const QString &Var_Company() const override { return m_Var_Company; }
    const QString &Var_Reference() const override { return m_Var_Reference; }
    const QString &Var_Category() const override { return m_Var_Category; }
    const QString &Var_Date() const override { return m_Var_Date; }
    const QString &Var_Date2() const override { return m_Var_Date2; }
    // Events of BVListItems.
    void BVListItems_HeaderPressed(qint64 column, bool descending);
    void BVListItems_Change();
    void BVListItems_DoubleClick(qint64 row);
    void BVListItems_HeaderMenu(qint64 column, qint64 x, qint64 y);
    void BVListItems_ModeChanged();
    bool BVListItems_KeyDown(const QString &key);
    // The File menu's items that the list's selection enables, for the
    // shell's enabling pass while the list holds the focus.
    ListKeys::MenuStates BVListItems_EnableMenuItems() const;
    // Context menu (doclistcontroller_menu.cpp). A contextual click on a row
    // shows the trash menu or the record menu of the selection and runs the
    // chosen entry by its tag; `text` is its caption, `target` the exact
    // path of a copy target.
    void BVListItems_CellClick(qint64 row);
    void SubListContextMenu(qint64 row);
    void SubListMenuAction(qint64 row, const QString &tag, const QString &text, const QString &target);
    // Merges the selected records into the first one in list order and opens
    // it in the editor; the merge is written only by the editor's save.
    void SubGroupItems();
    // The header menu's entry `tag` for the heading `column` clicked at x, y
    // (list coordinates); a rename stores `caption` unless it equals the
    // heading but for letter case.
    void SubHeaderMenuAction(qint64 column, qint64 x, qint64 y, const QString &tag);
    void SubHeaderRename(qint64 column, const QString &caption);
    // Totals line, currency pop-over and the currency pop-up's codes.
    void SubCurrencyTotal() override;
    void PopupCurrencyInfo_MouseEnter();
    void PopupCurrencyInfo_MouseExit();
    void SubAddcurrency(const QStringList &codes);
    void PopupCurrency_Change() override;
    // After an archive opened: currencies, headings, captions, hidden columns.
    void SubInit() override;
    void SubDBReadLabel();
    void SubDBSaveLabel();
    void SubDBSaveLabel(int field, const QString &caption) override;
    void SubDBReadHideColumn();
    void SubDBSaveHideColumn();
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    void SubSelectView(int place) override;
    void ButtonViewlist_Action();
    void ButtonViewTable_Action();
    void ButtonViewGrid_Action();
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
    std::shared_ptr<ReadWorker> ListReads;
    // The upper half of the ID list, beside ListReads's lower half, on two
    // processors or more.
    std::shared_ptr<ReadWorker> HalfReads;
    // The controller's own helpers (doclistcontroller.cpp).
    friend struct DocListSteps;

    QVector<std::function<void()>> AfterListShown;
    AfterPaint *RowsDrawn = nullptr;
    std::unique_ptr<DocListState> docListState;
    CategoryList *MenuCategories = nullptr;
    QString m_DefaultCurrency;
    QMap<QString, double> m_CurrencyTotal;
    QMap<QString, double> m_CurrencySel;
    QString m_UserItemsSort;
    QString m_Var_Company;
    QString m_Var_Reference;
    QString m_Var_Category;
    QString m_Var_Date;
    QString m_Var_Date2;
};
