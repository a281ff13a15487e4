#include "StagePool.h"

#include <algorithm>
#include <system_error>

namespace tavrel::batch_detail {

StagePool::StagePool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int w = 1; w < threads; ++w) {
        try {
            helpers_.emplace_back(
                [this, w](std::stop_token own) { Serve(own, static_cast<std::size_t>(w)); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the others do the jobs
        }
    }
}

StagePool::~StagePool() {
    for (auto& helper : helpers_) helper.request_stop();
    changed_.notify_all();
    helpers_.clear();  // joins
}

void StagePool::Run(std::size_t job, std::size_t worker) {
    try {
        (*work_)(job, worker);
    } catch (...) {
        // The job's own result says what became of it.
    }
}

void StagePool::Serve(std::stop_token own, std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, own, [&] { return MayStart(); })) {
            return;
        }
        const std::size_t job = next_++;
        ++in_hand_;
        lock.unlock();
        Run(job, worker);
        lock.lock();
        done_[job] = 1;
        --in_hand_;
        changed_.notify_all();
    }
}

void StagePool::RunOrdered(std::size_t count, const Work& work, const Commit& commit,
                           std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        committed_ = 0;
        done_.assign(count, 0);
        halted_ = stop.stop_requested();
    }
    changed_.notify_all();
    try {
        Drive(count, commit, stop);
    } catch (...) {
        Settle();  // no job may outlive the list it runs (a commit threw)
        throw;
    }
    Settle();
}

void StagePool::Drive(std::size_t count, const Commit& commit, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (committed_ < count) {
        if (done_[committed_]) {
            const std::size_t job = committed_;
            lock.unlock();
            const bool go_on = commit(job);
            lock.lock();
            ++committed_;
            if (!go_on || stop.stop_requested()) halted_ = true;
            changed_.notify_all();  // the window moved on
            continue;
        }
        if (MayStart()) {
            // The next job in order is in a pool thread's hands: take a later one meanwhile.
            const std::size_t job = next_++;
            lock.unlock();
            Run(job, 0);
            lock.lock();
            done_[job] = 1;
            continue;
        }
        if (halted_ && committed_ >= next_) break;  // every started job is committed
        changed_.wait(lock);
    }
}

void StagePool::Settle() {
    std::unique_lock lock(mutex_);
    halted_ = true;
    changed_.wait(lock, [&] { return in_hand_ == 0; });
    work_ = nullptr;
    count_ = 0;
    committed_ = 0;
}

}  // namespace tavrel::batch_detail
