#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <memory>

class IndexWorker;
class Worker;

// What the intake controller keeps between its calls.
struct IntakeState
{
    bool ListScanManualSort = false;   // rows reordered by hand: no sort until the next reset
    qint64 TotalSelectedScan = 0;      // ticked rows as last counted
    // The scan folder's documents (folder/name) already said to be passed over.
    QSet<QString> ToldSkipped;
    // The receiver of the intake list's row changes. It goes with this state,
    // before the window's widgets, so the list's last changes while it is
    // taken down reach no window.
    std::unique_ptr<QObject> RowsWatch = std::make_unique<QObject>();
    // The text-index rebuild (IntakeController::ThreadDocIndex_Start).
    std::unique_ptr<IndexWorker> IndexRun;
    // The picked files being read off the window's thread
    // (IntakeController::ButtonAddScan_Action): every path of the picks not
    // yet listed, in order, the reading (a Worker of the controller) and its
    // progress at the foot of the intake list.
    QStringList Picking;
    Worker *PickReads = nullptr;
    QPointer<QWidget> PickProgress;
    // The preview of a row not drawn yet, made off the window's thread by the
    // text program (IntakeController::SubSetPreview): the reading (a Worker
    // of the controller; a newer row's start ends it) and the file it reads.
    Worker *PreviewReads = nullptr;
    QString PreviewPath;
};
