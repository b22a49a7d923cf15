/*
 * Each class in StandIn implements one port with the least a controller test needs: calls a test
 * checks are recorded in public fields (counters, lists of names, the last settings read), queries
 * answer from fields the test fills, and the rest do nothing or return an empty value. Steps
 * handed to the list's after-hooks run at once, and the archive's version check calls its
 * continuation with true, so code waiting on them finishes inside the call. DocList and Intake
 * read rows from a list control the test may point them at; with none they answer no rows.
 * Settings read are kept and handed back by settings().
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QColor>
#include <QImage>
#include <QMap>

#include "app/settings.h"
#include "archive/archiveport.h"
#include "archive/sqlcondition.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistport.h"
#include "intake/intakelist.h"
#include "intake/intakeport.h"
#include "navigation/navigationport.h"
#include "preferences/preferencesport.h"

// Stand-ins for the ports a controller on the controller host asks: they
// keep what they were asked, and answer what the test sets.
namespace StandIn {

// The list: reloads, the heading sort and the cleared selections.
class DocList : public DocListPort
{
public:
    void setDefaultCurrency(const QString &code) override { defaultCurrency = code; }
    // Both reload entry points bump the same counter, so a test counting reloads cannot tell which
    // of the two was called.
    void SubReadItem() override { ++reloads; }
    void SubReadItemAfterRun() override { ++reloads; }
    void giveBackAfterRun() override {}
    // The three after-hooks run `step` inside the call rather than later, so whatever the caller
    // queued behind the list is done by the time its own call returns.
    void afterListShown(std::function<void()> step) override { step(); }
    void afterListComplete(std::function<void()> step) override { step(); }
    void afterRowsDrawn(std::function<void()> step) override { step(); }
    // Nothing here sets `sort`; a test puts a value in first to see this empty it.
    void SubClearUserSort() override { sort.clear(); }
    // All five Var_ getters return the one `caption` field, so setting it sets every one of them
    // at once.
    const QString &Var_Company() const override { return caption; }
    const QString &Var_Reference() const override { return caption; }
    const QString &Var_Category() const override { return caption; }
    const QString &Var_Date() const override { return caption; }
    const QString &Var_Date2() const override { return caption; }
    void SubCurrencyTotal() override {}
    void PopupCurrency_Change() override {}
    void SubInit() override {}
    void SubDBSaveLabel(int, const QString &) override {}
    void SubSelectView(int) override {}
    // Without a list both the display mode and the selection count answer 0.
    qint64 displayMode() const override { return list ? list->DisplayMode() : 0; }
    qint64 selectedCount() const override { return list ? list->SelCount() : 0; }
    std::optional<DocRow::Cells> currentRow() const override
    {
        // A negative ListIndex means no current row and answers nullopt, as a missing list does.
        if (!list || list->ListIndex() < 0)
            return std::nullopt;
        return cellsOf(list->ListIndex());
    }
    QVector<SelectedRow> selectedRows() const override
    {
        QVector<SelectedRow> rows;
        // The `list &&` in the loop condition makes a missing list give an empty vector; with a
        // list of 3 rows where rows 0 and 2 are selected, the result holds row 0 then row 2, each
        // with its cells.
        for (qint64 row = 0; list && row < list->ListCount(); ++row)
            if (list->Selected(row))
                rows.append({row, cellsOf(row)});
        return rows;
    }
    // The id queries answer empty whether or not `list` is set, unlike selectedRows.
    QVector<qint64> selectedIds() const override { return {}; }
    QVector<QPair<qint64, QString>> selectedIdsWith(qint64) const override { return {}; }
    bool rowsComing() const override { return false; }
    void clearSelection() override { ++selectionsCleared; }
    void selectRecord(const QString &) override {}
    void SubFocusList() override {}
    void setViewMode(qint64) override {}
    void SubRedrawViewButtons() override {}
    void SubResetList() override {}
    void forgetPicture(const QString &) override {}
    void setFolderIcon(const QString &, const QImage &) override {}
    QString currency() const override { return {}; }
    void setCurrency(const QString &) override {}
    void resetCurrency() override {}
    QStringList currencyRows() const override { return {}; }
    void setCurrencyRows(const QStringList &) override {}
    DocListSettings settings() const override { return settingsHeld; }
    // The values read are kept and settings() returns them, so a test sees what was read; before
    // any read, settings() answers Settings::beforeReading().
    void settingsRead(const SettingsValues &values) override { settingsHeld = values; }
    void applyHeldSettings() override {}
    void takeHeldSettings() override {}
    void setDragWriting(bool) override {}
    void startListDrag(QMimeData *, const QPixmap &) override {}
    void SubDragEnded() override {}
    void SubHideRename() override {}

    // The list control whose rows it answers with; none unless the test sets one.
    const BVListBox *list = nullptr;
    // Counts calls to SubReadItem and SubReadItemAfterRun together.
    int reloads = 0;
    int selectionsCleared = 0;
    QString sort;
    QString defaultCurrency;
    QString caption;
    DocListSettings settingsHeld = Settings::beforeReading();

private:
    // Reads cells 0 to CellsPerRow - 1 of `row` from `list`; it dereferences the list, so each
    // caller checks it is set first.
    DocRow::Cells cellsOf(qint64 row) const
    {
        DocRow::Cells cells;
        for (int c = 0; c < DocRow::CellsPerRow; ++c)
            cells[size_t(c)] = list->Cell(row, c);
        return cells;
    }
};

// The archive controller: the files it is asked to open, the failed reads
// it is told of; every version check passes.
class Archive : public ArchivePort
{
public:
    // The completion step is dropped and never called; only the name is kept, in call order.
    void SubDBOpen(const QString &name, std::function<void()>) override { opened << name; }
    void openListedArchive(const QString &fileName) override { listed << fileName; }
    QString archiveFolder() const override { return folder; }
    ArchiveSettings settings() const override { return settingsHeld; }
    void settingsRead(const SettingsValues &values) override { settingsHeld = values; }
    void settleArchiveFolder() override {}
    void archiveFolderFound(const QString &found) override { foundFolders << found; }
    void defaultFolderChosen() override { ++defaultsChosen; }
    void archiveFolderChosen(const QString &chosen) override { chosenFolders << chosen; }
    void maintenancePassRan() override { ++passesRan; }
    void SubCheckLastOpenDB(const QString &) override {}
    // Calls `then(true)` before returning, so the code after a version check runs inside this
    // call.
    void SubDBCheckVersion(const QString &, std::function<void(bool)> then) override { then(true); }
    void SubUpdateDBIndex(std::function<void()>) override {}
    bool indexRebuildRunning() const override { return false; }
    bool archiveChecking() const override { return false; }
    bool archiveBusy() const override { return false; }
    bool fileStepRunning() const override { return false; }
    // Every busy, running or refusal query here answers false, so a controller never waits on the
    // archive or is refused by it.
    bool refuseWrite() override { return false; }
    bool closeAfterFileWork() override { return false; }
    void SubEnableArchiveButton() override {}
    // Only the error's text is kept, in call order.
    void SubArchiveReadFailed(const Error &error) override { readFailures << error.text; }
    void SubArchiveDamaged(const Error &) override {}
    // Answers `readError`, which only the test sets; it does not follow the failures recorded in
    // readFailures.
    const QString &ArchiveReadError() const override { return readError; }

    QStringList opened;
    QStringList listed; // chosen in a menu of archive files
    QStringList readFailures;
    QString readError;
    // The archive folder and the settings it answers; the folders the
    // folder windows found or chose, and their Default presses.
    QString folder;
    ArchiveSettings settingsHeld = Settings::beforeReading();
    QStringList foundFolders;
    QStringList chosenFolders;
    int defaultsChosen = 0;
    int passesRan = 0;
};

// The navigation: the folders the test sets, in the order it gives; the
// folder window asked for is counted.
class Navigation : public NavigationPort
{
public:
    // Var_Book answers the same map that setFolders fills, so the names it gives and SubFolderText
    // agree.
    const QMap<QString, QString> &Var_Book() const override { return book; }
    const QMap<QString, bool> &Var_Total() const override { return total; }
    void SubCategoriesCaption(const QString &) override {}
    void SubClearRows() override {}
    SqlCondition activeRecordCondition() override { return {}; }
    SqlCondition activeDateCondition() override { return {}; }
    QString activeRecordCode() override { return {}; }
    const QMap<QString, QColor> &Var_Color() const override { return color; }
    const QMap<QString, QImage> &Var_Icon() const override { return icon; }
    const QStringList &BookOrder() const override { return order; }
    void SubListTotalItems() override {}
    void SubRefresh() override {}
    void SubConfirmDel() override {}
    void SubRecoverTrash() override {}
    void SubConfirmDelFromTrash() override {}
    void SubConfirmEmptyTrash() override {}
    void SubRemoveSelection() override {}
    void ButtonDelete_Action() override {}
    // An unknown code gives an empty string through QMap::value.
    QString SubFolderText(const QString &code) override { return book.value(code); }
    void SubRefreshBranch(const QString &, bool) override {}
    void SubDBReadBook() override {}
    void SubFocusList() override {}
    // Only counts the requests for the add-folder window; no window is made.
    void SubOpenWinAddFolderLater() override { ++folderWindows; }

    // Folder code -> name, kept in `order`.
    void setFolders(const QVector<QPair<QString, QString>> &folders)
    {
        // Both are cleared so a second call replaces the folders rather than adding to them; for
        // {{"a","Bills"},{"b","Tax"}}, book maps a to Bills and b to Tax and order is [a, b]. A
        // code given twice keeps its later name in book but appears twice in order.
        book.clear();
        order.clear();
        for (const auto &[code, name] : folders) {
            book.insert(code, name);
            order << code;
        }
    }

    // A QMap iterates sorted by code; `order` is what keeps the sequence the test gave.
    QMap<QString, QString> book;
    QMap<QString, bool> total;
    QMap<QString, QColor> color;
    QMap<QString, QImage> icon;
    QStringList order;
    int folderWindows = 0;
};

// The intake: no rows unless the test sets the list it answers with; the
// texts kept are noted.
class Intake : public IntakePort
{
public:
    void SubForgetScanPath(const QString &) override {}
    void SubForgetScanPaths() override {}
    // The index thread's progress answers 0 of 0.
    int ThreadIndexMax() const override { return 0; }
    int ThreadIndexValue() const override { return 0; }
    void setIndexProgress(int, int) override {}
    void setNoMsg(bool) override {}
    // Each row query goes to `list` when it is set and otherwise answers no rows.
    int scanRowCount() const override { return list ? list->ListCount() : 0; }
    QVector<IntakeRow> scanRows() const override { return list ? list->Rows() : QVector<IntakeRow>(); }
    std::optional<IntakeRow> selectedScanRow() const override
    {
        if (!list || list->ListIndex() < 0)
            return std::nullopt;
        // The row at the list's current index; a negative index answers nullopt, as a missing list
        // does.
        return list->Row(list->ListIndex());
    }
    int checkedScanCount() const override { return list ? list->CheckedCount() : 0; }
    void SubAddScanRow(const IntakeRow &) override {}
    // Only the path is kept; the text itself is dropped.
    void SubKeepScanText(const QString &path, const QString &) override { keptTexts << path; }
    FirstRecord::Page ownFilePage(const QString &, const QByteArray &) override { return {}; }
    void setSelfDraged(bool) override {}
    void SubReadScanList(bool) override {}
    void SubUpdateScanList() override {}
    // Starting the index thread always answers false, and it never reports running.
    bool ThreadDocIndex_Start(bool) override { return false; }
    bool ThreadDocIndex_Running() const override { return false; }
    void ThreadDocIndex_Cancel() override {}
    void stopRebuild() override {}
    void SubClearScanSelection() override {}
    void SubRemoveScanRow(int) override {}
    void SubClearScanRows() override {}
    void SubSelectFirstScanRow() override {}
    void SubFocusScanList(Qt::FocusReason) override {}
    void SubRedrawPicImport() override {}
    void HTMLScan_FilesDropped(const QStringList &) override {}

    const IntakeList *list = nullptr;
    QStringList keptTexts;
};

// The preferences: the choices the test sets; its window is never shown.
class Preferences : public PreferencesPort
{
public:
    // The window calls do nothing, so asking for a preferences window leaves no trace here.
    void SubWinPrefsConfig() override {}
    void SubWinPrefsCurrency() override {}
    void SubWinPrefsDBInfo() override {}
    void SubCloseWinPrefs() override {}
    PreferencesSettings settings() const override { return settingsHeld; }
    void settingsRead(const SettingsValues &values) override { settingsHeld = values; }

    PreferencesSettings settingsHeld = Settings::beforeReading();
};

} // namespace StandIn
