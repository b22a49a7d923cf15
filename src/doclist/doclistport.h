#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

#include "doclist/docrow.h"

struct DocListSettings;
class QImage;
class QMimeData;
class QPixmap;
struct SettingsValues;

// What the other parts of the window ask of the doclist controller.
class DocListPort
{
public:
    virtual void setDefaultCurrency(const QString &code) = 0;  // the first code of the currency pop-up
    // Reloads the list: the ordered IDs of the records to show and the
    // first page are read on ListReads, off the window's thread, and shown
    // when they arrive (a newer reload stops an older one, whose rows are
    // never shown); the rest comes by TimerUpdateSearch in batches.
    virtual void SubReadItem() = 0;
    // The reload after a run over the whole archive: the memory that the
    // old rows free is handed back to the system, as the run's own was.
    virtual void SubReadItemAfterRun() = 0;
    // The same for the reload that the news of such a run brings: the memory
    // that the rows it empties free is handed back to the system.
    virtual void giveBackAfterRun() = 0;
    // Runs `step` once the newest reload's first page is shown; at once when
    // no reload is on its way.
    virtual void afterListShown(std::function<void()> step) = 0;
    // Runs `step` once the newest reload's rows are all in (its last batch
    // listed, or its read failed); at once when none are coming.
    virtual void afterListComplete(std::function<void()> step) = 0;
    // Runs `step` once the window has drawn the rows just written (a saved
    // row), so the reads it starts do not delay that paint.
    virtual void afterRowsDrawn(std::function<void()> step) = 0;
    // The list's own order again, instead of the last heading click's.
    virtual void SubClearUserSort() = 0;
    // The five field captions of the open archive.
    virtual const QString &Var_Company() const = 0;
    virtual const QString &Var_Reference() const = 0;
    virtual const QString &Var_Category() const = 0;
    virtual const QString &Var_Date() const = 0;
    virtual const QString &Var_Date2() const = 0;
    // Rewrites the totals line under the list.
    virtual void SubCurrencyTotal() = 0;
    // A currency chosen on the form's pop-up; its last entry opens the
    // preferences' currency page.
    virtual void PopupCurrency_Change() = 0;
    // After an archive opened: currencies, headings, captions, hidden columns.
    virtual void SubInit() = 0;
    // The caption of `field` (Labels::Field) becomes `caption`, and the five
    // are stored in the open archive.
    virtual void SubDBSaveLabel(int field, const QString &caption) = 0;
    // Display modes: place 0..2 the modes, 3 the document page, -1 none.
    virtual void SubSelectView(int place) = 0;
    // What the others read of the list: its display mode (0 list, 1 table,
    // 2 grid), how many rows are selected, the cells of the current row (the
    // first selected one; none without a selection), and the selected rows
    // top to bottom, each with its place in the list and its cells.
    virtual qint64 displayMode() const = 0;
    virtual qint64 selectedCount() const = 0;
    virtual std::optional<DocRow::Cells> currentRow() const = 0;
    struct SelectedRow
    {
        qint64 row = -1;
        DocRow::Cells cells;
    };
    virtual QVector<SelectedRow> selectedRows() const = 0;
    // The IDs of the selected records in list order; with the text of the
    // cell `column` of each.
    virtual QVector<qint64> selectedIds() const = 0;
    virtual QVector<QPair<qint64, QString>> selectedIdsWith(qint64 column) const = 0;
    // A reload's rows are still coming in (its first page or its batches):
    // the selection it puts back is not whole yet.
    virtual bool rowsComing() const = 0;
    // No row is selected or current.
    virtual void clearSelection() = 0;
    // The row of the record `id` becomes the current one when it is listed.
    virtual void selectRecord(const QString &id) = 0;
    virtual void SubFocusList() = 0;
    // The list shows display mode `mode` (0 list, 1 table, 2 grid).
    virtual void setViewMode(qint64 mode) = 0;
    // The view buttons drawn again (the window's start-up ended).
    virtual void SubRedrawViewButtons() = 0;
    // The list forgets its rows, columns and pictures (the archive closed).
    virtual void SubResetList() = 0;
    // The picture the list keeps of the record `id` is read again.
    virtual void forgetPicture(const QString &id) = 0;
    // The icon of the folder `code` in the list.
    virtual void setFolderIcon(const QString &code, const QImage &icon) = 0;
    // The currency pop-up: the code shown, `code` shown when listed, the
    // first code shown again; its rows, and new codes with the row that
    // opens the preferences' currency page after them.
    virtual QString currency() const = 0;
    virtual void setCurrency(const QString &code) = 0;
    virtual void resetCurrency() = 0;
    virtual QStringList currencyRows() const = 0;
    virtual void setCurrencyRows(const QStringList &codes) = 0;
    // The list's settings (DocListSettings: the display mode, the currency
    // codes), and its part of the settings file's values once they are read.
    virtual DocListSettings settings() const = 0;
    virtual void settingsRead(const SettingsValues &values) = 0;
    // The settings held by the list's controls (the currency codes, the
    // display mode): into them after the settings file is read, back before
    // it is written.
    virtual void applyHeldSettings() = 0;
    virtual void takeHeldSettings() = 0;
    // A drag out of the list: its busy cursor while the drag's files are
    // written (each true matched by a false), the drag itself, from the
    // list, with `data` (taken over) and `picture`, and the arrow pointer
    // again once it ended.
    virtual void setDragWriting(bool writing) = 0;
    virtual void startListDrag(QMimeData *data, const QPixmap &picture) = 0;
    virtual void SubDragEnded() = 0;
    // The heading's rename pop-over hides (a caption of the form is edited).
    virtual void SubHideRename() = 0;

protected:
    ~DocListPort() = default;
};
