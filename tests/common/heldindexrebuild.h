#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include "intake/indexworker.h"
#include "intake/intakestate.h"
#include "common/standinprograms.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "intake/intakecontroller.h"

// A text-index rebuild of the window that goes on until release() (or its
// cancel) and then ends with nothing done: what the window refuses while a
// rebuild runs can be tried meanwhile. Window tests only (needs the hub).
//   HeldIndexRebuild rebuild(*main);
//   main->SubDBOpen("second");        // refused: a rebuild runs
//   ASSERT_TRUE(rebuild.release());
class HeldIndexRebuild
{
public:
    explicit HeldIndexRebuild(TestWindow &m) : m_main(m)
    {
        auto run = std::make_shared<IndexWorker>(
            [](const IndexRebuild::Result &) {},
            [gate = m_gate](const IndexRebuild::Options &options) {
                while (!gate->load() && !options.cancel->load())
                    QThread::msleep(1);
                IndexRebuild::Rebuilt result;
                result.outcome = IndexRebuild::Rebuilt::Cancelled;
                return IndexRebuild::Result(result);
            });
        m.intake().useIndexRun(run);
        run->startRun(QString(), m_folder.path(), nullptr, nullptr);
    }
    ~HeldIndexRebuild() { release(); }
    HeldIndexRebuild(const HeldIndexRebuild &) = delete;
    HeldIndexRebuild &operator=(const HeldIndexRebuild &) = delete;

    // Lets the run end; true once the window sees no rebuild any more.
    bool release()
    {
        m_gate->store(true);
        return QTest::qWaitFor([this] { return !m_main.intake().ThreadDocIndex_Running(); }, 10000);
    }

private:
    TestWindow &m_main;
    QTemporaryDir m_folder;
    std::shared_ptr<std::atomic<bool>> m_gate = std::make_shared<std::atomic<bool>>(false);
};

// While this lives, the window's rebuilds run as usual but wait at their
// first page until they are cancelled: the text program, a stand-in here
// (standinprograms.h), takes the page and never answers, so a cut, a kill or
// a quit always lands mid-run. Make it before the rebuild starts, on an
// archive with a PDF page; `parentFolder` holds the stand-in.
//   RebuildsHeldAtTheirFirstPage held;
//   main->archive().SubDBOpen("KartovexDB");   // its rebuild stays under way
class RebuildsHeldAtTheirFirstPage
{
public:
    explicit RebuildsHeldAtTheirFirstPage(const QString &parentFolder = QDir::tempPath()) : m_programs(parentFolder)
    {
        m_programs.add(QStringLiteral("kartovex-pdftext"), "read -r n\nexec sleep 600");
    }

private:
    StandInPrograms m_programs;
};
