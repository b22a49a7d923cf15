#include "doclist/bvlistbox_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// The store's row runs are std::vector buffers: the program's operator
// delete is replaced here so that a test can count the large buffers a
// thread releases while it watches.
namespace {

constexpr std::size_t kLarge = 100 * 1024;
thread_local bool t_watching = false;
std::atomic<int> g_largeReleasedWatched{0};

void release(void *p, std::size_t size)
{
    if (t_watching && size >= kLarge)
        g_largeReleasedWatched.fetch_add(1);
    std::free(p);
}

} // namespace

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t size) noexcept { release(p, size); }

TEST(BVListRows, ALongListIsNeverFreedOnTheThreadThatEmptiesIt)
{
    // Which thread lets go of the rows last is a race: many rounds give
    // the freeing thread many chances to finish first.
    const QString shared = QStringLiteral("Garage Dupont");
    BVRowStore s;
    for (int round = 0; round < 100; ++round) {
        std::vector<BVRowStore::Cells> run(6000);
        for (BVRowStore::Cells &cells : run)
            cells[0] = shared;
        s.AddRows(std::move(run));
        t_watching = true;
        s.DeleteAllRows();
        t_watching = false;
        ASSERT_EQ(s.ListCount(), 0);
    }
    EXPECT_EQ(g_largeReleasedWatched.load(), 0);
}
