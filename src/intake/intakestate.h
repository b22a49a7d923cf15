#pragma once

#include <QtGlobal>

#include <memory>

class IndexThread;

// What the intake's share of Main keeps between its calls.
struct IntakeState
{
    bool ListScanManualSort = false;   // rows reordered by hand: no sort until the next reset
    qint64 TotalSelectedScan = 0;      // ticked rows as last counted
    // The worker behind Main::ThreadDocIndex.
    std::shared_ptr<IndexThread> IndexRun;
};
