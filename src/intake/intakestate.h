#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <memory>

class IndexWorker;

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
    std::shared_ptr<IndexWorker> IndexRun;
};
