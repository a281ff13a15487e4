// The pipeline's pieces: the bounded queue between stages and the work stage's pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

#include "BoundedQueue.h"
#include "StagePool.h"

namespace tavrel::batch_detail {
namespace {

// The producer never holds more than the budget in the queue (one item always fits), the
// consumer gets every item in order, and a close lets it drain what is left.
TEST(BoundedQueue, StaysWithinItsBudgetAndDrainsAfterClose) {
    const struct {
        const char* name;
        std::size_t items;
        // `most`: the highest bytes seen queued or waiting to be: what the queue may hold,
        // and the one item its producer has in hand.
        std::uint64_t budget, bytes, most;
    } cases[] = {
        {"item count", 2, 1000, 10, 30},
        {"byte budget", 100, 35, 10, 40},
        {"item larger than the budget", 100, 5, 10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedQueue<int> queue(c.items, c.budget);
        std::atomic<std::uint64_t> queued{0};
        std::uint64_t most = 0;
        std::jthread producer([&](std::stop_token stop) {
            for (int i = 0; i < 50; ++i) {
                queued += c.bytes;  // counted before the push, so `most` bounds from above
                if (!queue.Push(i, c.bytes, stop)) return;
            }
            queue.Close();
        });
        std::vector<int> got;
        while (auto item = queue.Pop({})) {
            most = std::max(most, queued.load() - c.bytes);  // the pushed ones, this one taken
            queued -= c.bytes;
            got.push_back(*item);
            std::this_thread::yield();
        }
        ASSERT_EQ(got.size(), 50u);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);
        EXPECT_LE(most, c.most);
    }
}

// A full queue does not hold its producer past a stop; a stopped consumer gets nothing.
TEST(BoundedQueue, StopReleasesAWaitingProducerAndConsumer) {
    BoundedQueue<int> queue(1, 100);
    ASSERT_TRUE(queue.Push(1, 1, {}));
    std::jthread producer([&](std::stop_token stop) { EXPECT_FALSE(queue.Push(2, 1, stop)); });
    producer.request_stop();
    producer.join();
    EXPECT_EQ(queue.Pop({}), 1);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(queue.Pop(stopped.get_token()), std::nullopt);
}

// Every job runs once on some worker, commits come in order, and after a commit says no only
// the jobs already started are committed: for any number of threads.
TEST(StagePool, CommitsInOrderAndStopsStartingWhenACommitSaysNo) {
    constexpr std::size_t kJobs = 200;
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        StagePool pool(threads);
        for (std::size_t stop_after : {kJobs, std::size_t{37}}) {
            std::vector<std::atomic<int>> runs(kJobs);
            std::vector<int> results(kJobs, -1);
            std::vector<std::size_t> committed;
            pool.RunOrdered(
                kJobs,
                [&](std::size_t j, std::size_t worker) {
                    ASSERT_LT(worker, pool.workers());
                    ++runs[j];
                    results[j] = static_cast<int>(j * 3);
                },
                [&](std::size_t j) {
                    EXPECT_EQ(results[j], static_cast<int>(j * 3));
                    committed.push_back(j);
                    return committed.size() < stop_after;
                },
                {});
            for (std::size_t i = 0; i < committed.size(); ++i) EXPECT_EQ(committed[i], i);
            std::size_t ran = 0;
            for (std::size_t j = 0; j < kJobs; ++j) {
                EXPECT_LE(runs[j].load(), 1) << j;
                ran += runs[j].load();
            }
            // Whatever started was committed; after a "no" at most the window more.
            EXPECT_EQ(ran, committed.size());
            if (stop_after < kJobs) {
                EXPECT_LE(committed.size(), stop_after + pool.Window());
            } else {
                EXPECT_EQ(committed.size(), kJobs);
            }
        }
    }
}

TEST(StagePool, AStopRequestedBeforeStartsNoJob) {
    StagePool pool(2);
    std::stop_source stop;
    stop.request_stop();
    int runs = 0;
    pool.RunOrdered(
        10, [&](std::size_t, std::size_t) { ++runs; }, [](std::size_t) { return true; },
        stop.get_token());
    EXPECT_EQ(runs, 0);
}

// A commit that throws (out of memory) leaves RunOrdered only once no job of that list is in
// a pool thread's hands, and the pool runs the next list as usual.
TEST(StagePool, ACommitThatThrowsLeavesNoJobRunning) {
    StagePool pool(2);
    std::atomic<int> running{0};
    const auto work = [&](std::size_t, std::size_t) {
        ++running;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
    };
    EXPECT_THROW(pool.RunOrdered(50, work,
                                 [&](std::size_t j) -> bool {
                                     if (j == 3) throw std::bad_alloc();
                                     return true;
                                 },
                                 {}),
                 std::bad_alloc);
    EXPECT_EQ(running.load(), 0);
    int commits = 0;
    pool.RunOrdered(5, work, [&](std::size_t) { return ++commits > 0; }, {});
    EXPECT_EQ(commits, 5);
}

}  // namespace
}  // namespace tavrel::batch_detail
