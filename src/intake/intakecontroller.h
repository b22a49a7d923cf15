#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>

#include "intake/intakeport.h"
#include "kit/windowcontroller.h"
#include "platform/result.h"

class IntakeList;
class QPainter;
struct IntakeRow;
struct IntakeState;
namespace DocFiles { struct FileRead; }
namespace PickedFiles { struct Picked; }
namespace IndexRebuild { struct Rebuilt; }

// The intake: the intake list of the add page, the scan folder and its poll,
// picked and dropped files, the scanner button, removing intake files, and
// the text-index worker's start and end.
class IntakeController : public FolderController<IntakeControls>, public IntakePort
{
    Q_OBJECT

public:
    IntakeController(WindowShell &shell, IntakeControls &ui, ArchiveSession &session, ControllerPorts &ports);
    ~IntakeController() override;

    void SubForgetScanPath(const QString &path) override { m_DicScanPath.remove(path); }
    void SubForgetScanPaths() override { m_DicScanPath.clear(); }
    // Progress of the text-index rebuild (ThreadDocIndex_Start); the close
    // waits for its end.
    int ThreadIndexMax() const override { return m_ThreadIndexMax.load(); }
    int ThreadIndexValue() const override { return m_ThreadIndexValue.load(); }
    void setIndexProgress(int value, int maximum) override
    {
        m_ThreadIndexMax = maximum;
        m_ThreadIndexValue = value;
    }
    void setNoMsg(bool quiet) override { m_NoMsg = quiet; }
    int scanRowCount() const override;
    QVector<IntakeRow> scanRows() const override;
    std::optional<IntakeRow> selectedScanRow() const override;
    int checkedScanCount() const override;
    void SubAddScanRow(const IntakeRow &row) override;
    void SubKeepScanText(const QString &path, const QString &text) override;
    FirstRecord::Page ownFilePage(const QString &path, const QByteArray &bytes) override;
    void setSelfDraged(bool dragging) override { m_SelfDraged = dragging; }
    // Connects the intake list, its buttons and badge, the poll, the window's
    // and the document view's drops and the worker's end; once, after the
    // controls are made (a second call does nothing).
    void SubConnectIntake();
    void SubReadScanList(bool selectFirst) override;
    void SubUpdateScanList() override;
    void HTMLScan_FilesDropped(const QStringList &paths) override;
    void SubClearScanSelection() override;
    void SubRemoveScanRow(int index) override;
    void SubClearScanRows() override;
    void SubSelectFirstScanRow() override;
    void SubFocusScanList(Qt::FocusReason reason) override;
    void SubRedrawPicImport() override;
    // Starts the rebuild of the text index on a connection of its own; false,
    // and nothing started, while a rebuild runs or its end step is pending.
    // One the user asked for is marked in the archive before it reads a
    // page, so the next opening resumes it if it is cut short.
    bool ThreadDocIndex_Start(bool userAsked = false) override;
    // From the start of a rebuild until its end step ran.
    bool ThreadDocIndex_Running() const override;
    // Ends a running rebuild early; the old index stays.
    void ThreadDocIndex_Cancel() override;
    void stopRebuild() override;

private:
    // Drops the picked files being read: none of them is listed.
    void PickCancel();
    void TimerScan_Action();
    void SubSortListScan();
    // Adds a picked or dropped file (its path; "" for none) ticked or not.
    // Returns why a file of an accepted type was not taken (its name and the
    // reason), for the caller's one message; "" otherwise.
    QString SubAddScanFile(const QString &path, bool check);
    // Picks files in the file dialog; they are read (looked at, drawn) off
    // the window's thread and join the list when all are read.
    void ButtonAddScan_Action();
    void ButtonOpenScan_Action();
    // The items dropped on the window, in order: each a local file's path,
    // or "" for an item that is no file.
    void Event_DropObject(const QStringList &items);
    void SubSetPreview();
    void SubCountSelectedScan();
    // After every change of ticks or rows made by the user: Save checked
    // again, the record's pages marked changed when the list held more than
    // one row, the ticks counted.
    void SubScanListChanged(qint64 rowsBefore);
    // The row's file moved to the trash (the menu's Delete) and its row gone.
    void SubDelScan(qint64 row);
    void ListScan_Change();
    void ListScan_CellAction(qint64 row, qint64 column);
    void ListScan_DoubleClick();
    void ListScan_GotFocus();
    void ListScan_ContextualMenuAction(const QString &tag);
    void ListScan_DragReorderRows(qint64 newPosition);
    void ListScan_MouseMove(qint64 x, qint64 y);
    void ListScan_MouseExit();
    void CanvasPicImport_Paint(QPainter &g);
    void ButtonOCRHelp_Action();
    // The end step, on the window's thread.
    void ThreadDocIndex_End(const Result<IndexRebuild::Rebuilt> &result);
    // The JPEG preview of a file of our own, or the placeholder PNG with a
    // warning; made in this process.
    QByteArray SubOpenScanPreview(const QString &path);
    // The intake list, to change.
    IntakeList *ownList() const;
    static QString takeFile(IntakeController &m, const QString &native, const DocFiles::FileRead &found, qint64 limit,
                            bool check, const QByteArray &preview = {}, const QString &text = {});
    static void takePicked(IntakeController &m, int pickedCount, const QVector<PickedFiles::Picked> &picked);
    static void startPick(IntakeController &m, const QStringList &paths);
    static void showRowPreview(IntakeController &m, IntakeList &list, int row);
    // The preview of a row's file not drawn yet is read off the window's
    // thread; when it arrives, the rows of that file keep it and the panel
    // shows it if one of them is still shown.
    static void readRowPreview(IntakeController &m, const QString &path);
    static void rowPreviewMade(IntakeController &m, const QString &path, const QByteArray &preview);
    static void appendScanRows(IntakeController &m, const QVector<IntakeRow> &rows);

    // The paths already in the intake list.
    QMap<QString, QString> m_DicScanPath;
    std::atomic<int> m_ThreadIndexMax{0};
    std::atomic<int> m_ThreadIndexValue{0};
    bool m_NoMsg = false;
    bool m_SelfDraged = false;
    // Released before the progress counters.
    std::unique_ptr<IntakeState> m_intakeState;
};
