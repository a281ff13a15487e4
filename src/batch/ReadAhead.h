#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Jobs done ahead on a second thread, their results taken in order: the batch import's
// frames ahead of the one it imports (FramesAhead), whose files can be read and compared
// with the stored blocks while the batch's own thread encodes, writes or waits.
namespace tavrel::batch_detail {

class ReadAhead {
public:
    struct Job {
        std::function<void()> run;  // fills a result the caller owns; may throw
        std::uint64_t bytes = 0;    // memory its result holds until the caller is done with it
        bool done = false;          // its result is there already: `run` is never called
        // Run by the helper only (work the caller would rather not stop for); such a job
        // never runs where there is no helper, and never needs finishing.
        bool helper_only = false;
    };

    // At most `depth` jobs beyond the one the caller waits for, and results of at most
    // `byte_budget` bytes in hand at once (one job always may run, whatever its size). With
    // fewer than two processors, or when no thread can be started, every job runs on the
    // caller's thread when it is finished.
    ReadAhead(std::size_t depth, std::uint64_t byte_budget);
    // Waits for the job the helper has in hand; starts no other.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Drops the list of jobs once the helper is done with the job it has in hand: the jobs
    // not finished never run, and nothing the jobs use is touched any more.
    void Clear();
    // A new list of jobs (after Clear), finished in order from 0.
    void Start(std::vector<Job> jobs);
    // Job i (the next in order) has run when this returns: a job the helper has not started
    // runs here, and while the helper has job i in hand this thread runs the next jobs not
    // started (helper_only jobs aside) instead of waiting. The job's exception is thrown
    // here. The result of job i - 1 counts as given up.
    void Finish(std::size_t i);

private:
    enum class State { Waiting, Running, Done };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    void Help();
    // The first job not started in the window, if it may start now on the helper (or, with
    // `caller`, on the caller's thread); else kNone.
    std::size_t NextToStart(bool caller) const;
    // Runs job j on the calling thread, the lock released meanwhile.
    void Run(std::unique_lock<std::mutex>& lock, std::size_t j);
    void WaitUntilIdle(std::unique_lock<std::mutex>& lock);

    const std::size_t depth_;
    const std::uint64_t byte_budget_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_;
    std::vector<State> states_;
    std::vector<std::exception_ptr> errors_;
    std::size_t next_ = 0;      // the job the caller finishes next
    std::uint64_t held_ = 0;    // bytes of results started and not given up
    bool helper_busy_ = false;  // the helper runs a job of the current list
    bool stop_ = false;
    std::thread helper_;
};

}  // namespace tavrel::batch_detail
