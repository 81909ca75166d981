/*
 * Tests SerialQueue. Tasks added with async run one at a time in the order they were added. sync
 * blocks until its task is done, and runs inline when called from a task on the same queue. drain
 * and drainFor wait for queued work, drainFor with a time limit. Destroying the queue runs
 * whatever is still queued.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/SerialQueue.h"

namespace vanto {
namespace {

TEST(SerialQueueTests, RunsTasksOneAtATimeInOrder) {
    SerialQueue queue("com.vanto.test", QualityOfService::userInteractive);
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // running counts tasks in progress, so a nonzero count on entry means two tasks
            // overlapped.
            if (running.fetch_add(1) != 0) overlapped = true;
            // order has no lock; that holds only while tasks never overlap, which is what this
            // test checks.
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue.drain();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(SerialQueueTests, SyncWaitsAndRunsInlineOnItsOwnQueue) {
    SerialQueue queue("com.vanto.test.sync", QualityOfService::utility);
    int value = 0;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // The nested sync on the same queue runs at once, so value is 1 before the outer task adds
        // 1.
        queue.sync([&] { value = 1; });  // would deadlock if it waited for itself
        value += 1;
    });
    EXPECT_EQ(value, 2);
    // Outside any task the caller is not on the queue.
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTests, ManyProducersAndDestructionRunEverything) {
    std::atomic<int> count{0};
    {
        SerialQueue queue("com.vanto.test.producers", QualityOfService::background);
        std::vector<std::thread> producers;
        for (int t = 0; t < 8; ++t) {
            // 8 producers each add 500 tasks at the same time: 4000 in all.
            producers.emplace_back([&] {
                for (int i = 0; i < 500; ++i) queue.async([&] { count.fetch_add(1); });
            });
        }
        for (auto& p : producers) p.join();
    }  // the destructor runs what was queued
    EXPECT_EQ(count.load(), 4000);
}

TEST(SerialQueueTests, DrainForGivesUpOnASlowTaskAndAThrowingTaskDoesNotStopTheQueue) {
    SerialQueue queue("com.vanto.test.slow", QualityOfService::userInitiated);
    std::atomic<bool> release{false};
    // The throwing task comes first; the tasks after it must still run.
    queue.async([] { throw 1; });
    queue.async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // The second task spins until released, so the short drain runs out of time and returns false.
    EXPECT_FALSE(queue.drainFor(0.05));
    release = true;
    // Once released, the queue empties well within the longer limit.
    EXPECT_TRUE(queue.drainFor(5));
    int after = 0;
    queue.sync([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace vanto
