#pragma once

#include <QStringList>
#include <Qt>

#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

#include "archive/firstrecord.h"
#include "intake/intakerow.h"

// What the other parts of the window ask of the intake controller.
class IntakePort
{
public:
    // The paths already in the intake list: one saved, or every one.
    virtual void SubForgetScanPath(const QString &path) = 0;
    virtual void SubForgetScanPaths() = 0;
    // Progress of the text-index rebuild (ThreadDocIndex_Start); the close
    // waits for its end.
    virtual int ThreadIndexMax() const = 0;
    virtual int ThreadIndexValue() const = 0;
    virtual void setIndexProgress(int value, int maximum) = 0;
    // A rebuild that ends without a database error shows no success message.
    virtual void setNoMsg(bool quiet) = 0;
    // What the others read of the intake list: how many rows it holds, every
    // row in order, the selected row (none without a selection), and how many
    // rows are ticked.
    virtual int scanRowCount() const = 0;
    virtual QVector<IntakeRow> scanRows() const = 0;
    virtual std::optional<IntakeRow> selectedScanRow() const = 0;
    virtual int checkedScanCount() const = 0;
    // A stored record's page joins the intake list as a row (the form loads
    // a record).
    virtual void SubAddScanRow(const IntakeRow &row) = 0;
    // The text read from the file `path` stays with its row, wherever the
    // row is now, unless the row holds a text already.
    virtual void SubKeepScanText(const QString &path, const QString &text) = 0;
    // The page of a file of our own (the user guide: `bytes`, written at
    // `path`) as an archive stores it: its preview, with a warning when only
    // the placeholder could be drawn, its type, its name and its folded text.
    virtual FirstRecord::Page ownFilePage(const QString &path, const QByteArray &bytes) = 0;
    // A drag out of the document list is under way (set by the drag-out):
    // drops on the window and the document view are ignored meanwhile.
    virtual void setSelfDraged(bool dragging) = 0;
    virtual void SubReadScanList(bool selectFirst) = 0;
    virtual void SubUpdateScanList() = 0;
    // Starts the rebuild of the text index on a connection of its own; false,
    // and nothing started, while a rebuild runs or its end step is pending.
    // One the user asked for is marked in the archive before it reads a
    // page, so the next opening resumes it if it is cut short.
    virtual bool ThreadDocIndex_Start(bool userAsked = false) = 0;
    // From the start of a rebuild until its end step ran.
    virtual bool ThreadDocIndex_Running() const = 0;
    // Ends a running rebuild early; the old index stays.
    virtual void ThreadDocIndex_Cancel() = 0;
    // Ends a running rebuild early and waits for its thread: nothing of it
    // runs after this (its end step is not delivered).
    virtual void stopRebuild() = 0;
    // The intake list's changes that the form asks for: no row selected or
    // current; the row `index` removed; every row removed; the first row
    // current; the focus taken (by `reason`).
    virtual void SubClearScanSelection() = 0;
    virtual void SubRemoveScanRow(int index) = 0;
    virtual void SubClearScanRows() = 0;
    virtual void SubSelectFirstScanRow() = 0;
    virtual void SubFocusScanList(Qt::FocusReason reason) = 0;
    // The add page's picture of the folder drawn again (its colour changed).
    virtual void SubRedrawPicImport() = 0;
    // Files dropped on the document view of the add page.
    virtual void HTMLScan_FilesDropped(const QStringList &paths) = 0;

protected:
    ~IntakePort() = default;
};
