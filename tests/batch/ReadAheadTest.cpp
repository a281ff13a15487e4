// The batch import's read-ahead: every job runs once, in whichever thread, its result and
// its failure reach the caller at its turn, and the helper stays within its window.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ReadAhead.h"

namespace tavrel::batch_detail {
namespace {

constexpr std::size_t kJobs = 40;

struct Record {
    std::array<std::atomic<int>, kJobs> runs{};
    std::array<int, kJobs> results{};
    std::atomic<int> highest_started{-1};
};

std::vector<ReadAhead::Job> Jobs(Record& r, std::uint64_t bytes, std::size_t failing = kJobs) {
    std::vector<ReadAhead::Job> jobs;
    for (std::size_t i = 0; i < kJobs; ++i) {
        jobs.push_back(
            {[&r, i, failing] {
                 int seen = r.highest_started.load();
                 while (static_cast<int>(i) > seen &&
                        !r.highest_started.compare_exchange_weak(seen, static_cast<int>(i))) {
                 }
                 ++r.runs[i];
                 if (i == failing) throw std::runtime_error("job failed");
                 r.results[i] = static_cast<int>(i * i);
             },
             bytes});
    }
    return jobs;
}

// Results in order, each job once, a failure thrown at its own turn only; while the caller
// dwells on a job, the helper starts nothing beyond its window (depth, then byte budget).
TEST(ReadAhead, JobsRunOnceAndTheHelperStaysInItsWindow) {
    const struct {
        const char* name;
        std::size_t depth;
        std::uint64_t budget, bytes;
        std::size_t window;  // jobs the helper may start beyond the one finished last
    } cases[] = {
        {"depth", 3, 1000, 1, 4},
        {"budget", 8, 20, 10, 1},  // the job finished last holds 10 of the 20
        {"one job larger than the budget", 2, 5, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        ReadAhead ahead(c.depth, c.budget);
        ahead.Start(Jobs(r, c.bytes, 17));
        for (std::size_t i = 0; i < kJobs; ++i) {
            if (i == 17) {
                EXPECT_THROW(ahead.Finish(i), std::runtime_error);
                continue;
            }
            ahead.Finish(i);
            EXPECT_EQ(r.results[i], static_cast<int>(i * i));
            if (i % 10 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_LE(r.highest_started.load(), static_cast<int>(i + c.window));
            }
        }
        for (std::size_t i = 0; i < kJobs; ++i) EXPECT_EQ(r.runs[i].load(), 1) << i;
    }
}

// A new list (the next block) drops what the last one did not finish: those jobs never run.
TEST(ReadAhead, ClearDropsTheJobsNotFinished) {
    Record first, second;
    ReadAhead ahead(2, 1000);
    ahead.Start(Jobs(first, 1));
    ahead.Finish(0);
    ahead.Clear();
    const int started = first.highest_started.load();
    ahead.Start(Jobs(second, 1));
    for (std::size_t i = 0; i < kJobs; ++i) ahead.Finish(i);
    EXPECT_LE(started, 3);
    EXPECT_EQ(first.highest_started.load(), started);
    for (std::size_t i = 0; i < kJobs; ++i) EXPECT_EQ(second.runs[i].load(), 1) << i;
}

}  // namespace
}  // namespace tavrel::batch_detail
