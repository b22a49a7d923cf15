#include "doclist/bvlistbox_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

// Every row holds a reference to one shared text: that text is alone again
// exactly when the rows are gone. The freeing thread is held at its start
// until the emptying thread has looked, so nothing here is a race.
TEST(BVListRows, ALongListIsNeverFreedOnTheThreadThatEmptiesIt)
{
    const QString shared = QStringLiteral("Garage Dupont").repeated(2);
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::promise<std::thread::id> freeing;
    std::future<std::thread::id> freedOn = freeing.get_future();
    {
        BVRowStore s;
        s.setFreeingObserver([released, &freeing] {
            freeing.set_value(std::this_thread::get_id());
            released.wait();
        });
        std::vector<BVRowStore::Cells> run(6000);
        for (BVRowStore::Cells &cells : run)
            cells[0] = shared;
        s.AddRows(std::move(run));
        ASSERT_FALSE(shared.isDetached());

        s.DeleteAllRows();
        EXPECT_EQ(s.ListCount(), 0);
        // Still held: the rows were not freed before the emptying returned.
        EXPECT_FALSE(shared.isDetached());
        go.set_value();
        // The store waits for its freeing when it goes.
    }
    EXPECT_TRUE(shared.isDetached());
    ASSERT_EQ(freedOn.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_NE(freedOn.get(), std::this_thread::get_id());
}
