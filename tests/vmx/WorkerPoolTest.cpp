// The pool that spreads slices over threads: runs follow each other with no pause, so a helper that is
// still leaving one run while the next starts must neither take the next run's items nor run an item
// of its own run twice.
#include <gtest/gtest.h>

#include "common/WorkerPool.h"

#include <atomic>
#include <vector>

namespace {

TEST(WorkerPool, EveryItemOnceOnAWorkerOfItsOwn)
{
    struct Case {
        int threads;
        int items;
    };
    for (const Case c : {Case{1, 5}, Case{2, 1}, Case{2, 2}, Case{2, 68}, Case{3, 7}, Case{4, 135}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.items << " items");
        vmx::WorkerPool pool(c.threads);
        ASSERT_EQ(pool.threads(), c.threads);
        std::vector<std::atomic<int>> busy(static_cast<size_t>(c.threads));
        std::atomic<int> clashes{0};
        std::atomic<int> badWorkers{0};
        for (int run = 0; run < 300; ++run) {
            std::vector<std::atomic<int>> calls(static_cast<size_t>(c.items));
            pool.run(c.items, [&](int item, int worker) {
                if (worker < 0 || worker >= c.threads) {
                    ++badWorkers;
                    return;
                }
                if (busy[static_cast<size_t>(worker)].exchange(1) != 0)
                    ++clashes;
                // Long enough for the other threads to take part, and counted at the end, so that
                // a run returning before its last items are done shows.
                std::atomic<int> spin{0};
                while (spin.fetch_add(1, std::memory_order_relaxed) < 2000) {
                }
                ++calls[static_cast<size_t>(item)];
                busy[static_cast<size_t>(worker)] = 0;
            });
            for (int i = 0; i < c.items; ++i)
                ASSERT_EQ(calls[static_cast<size_t>(i)].load(), 1) << "run " << run << ", item " << i;
        }
        EXPECT_EQ(badWorkers.load(), 0);
        EXPECT_EQ(clashes.load(), 0);
    }
}

TEST(WorkerPool, NoItemsCallsNothing)
{
    vmx::WorkerPool pool(2);
    bool called = false;
    pool.run(0, [&](int, int) { called = true; });
    EXPECT_FALSE(called);
}

} // namespace
