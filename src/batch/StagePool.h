#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// The work stage's small pool: jobs of one list run on the pool's threads and on the calling
// thread, and their results are committed on the calling thread in the order of the list.
namespace tavrel::batch_detail {

class StagePool {
public:
    // Runs job `job` on worker `worker` (0: the calling thread; 1..: the pool's threads), so
    // that each worker can keep scratch buffers of its own. Must not throw: a job that throws
    // leaves its result as it was when the exception left it.
    using Work = std::function<void(std::size_t job, std::size_t worker)>;
    // Takes job `job`'s result on the calling thread; false: start no further job.
    using Commit = std::function<bool(std::size_t job)>;

    // `threads` workers in all, the calling thread included: 1 runs every job on the calling
    // thread; 0 takes one per processor. Fewer when no thread can be started.
    explicit StagePool(int threads);
    ~StagePool();  // the pool's threads stop and are joined
    StagePool(const StagePool&) = delete;
    StagePool& operator=(const StagePool&) = delete;

    std::size_t workers() const { return helpers_.size() + 1; }
    std::size_t Window() const { return 2 * workers(); }

    // Runs jobs 0..count-1 and commits each in order as soon as it and those before it are
    // done. No job starts more than Window() jobs ahead of the first one not committed, so a
    // slow job holds back the others' results only that far. Once a commit returns false or
    // `stop` is requested no further job starts; the jobs already started finish and are
    // committed (their commits' answers no longer matter). Returns when every started job is
    // committed. An exception from a commit leaves once the jobs in hand are done.
    void RunOrdered(std::size_t count, const Work& work, const Commit& commit,
                    std::stop_token stop);

private:
    void Serve(std::stop_token own, std::size_t worker);
    void Drive(std::size_t count, const Commit& commit, std::stop_token stop);
    void Settle();  // stops starting jobs and waits for those in the pool's hands
    bool MayStart() const {
        return work_ && !halted_ && next_ < count_ && next_ < committed_ + Window();
    }
    void Run(std::size_t job, std::size_t worker);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    const Work* work_ = nullptr;  // the list being run; null between lists
    std::size_t count_ = 0;
    std::size_t next_ = 0;       // the first job not started
    std::size_t committed_ = 0;  // the first job not committed
    std::size_t in_hand_ = 0;    // jobs the pool's threads are running
    std::vector<unsigned char> done_;
    bool halted_ = false;
    std::vector<std::jthread> helpers_;  // last: stopped before the state above goes
};

}  // namespace tavrel::batch_detail
