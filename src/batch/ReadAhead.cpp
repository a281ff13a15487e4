#include "ReadAhead.h"

#include <algorithm>
#include <system_error>

namespace tavrel::batch_detail {

ReadAhead::ReadAhead(std::size_t depth, std::uint64_t byte_budget)
    : depth_(depth), byte_budget_(byte_budget) {
    if (std::thread::hardware_concurrency() < 2) return;
    try {
        helper_ = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
        // No second thread: every job runs on the caller's.
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (helper_.joinable()) helper_.join();
}

void ReadAhead::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return !helper_busy_; });
}

void ReadAhead::Clear() { Start({}); }

void ReadAhead::Start(std::vector<Job> jobs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A job of the old list still running may use what the caller is about to change.
    WaitUntilIdle(lock);
    jobs_ = std::move(jobs);
    states_.assign(jobs_.size(), State::Waiting);
    errors_.assign(jobs_.size(), nullptr);
    next_ = 0;
    held_ = 0;
    lock.unlock();
    changed_.notify_all();
}

bool ReadAhead::MayStart(std::size_t j) const {
    return held_ == 0 || held_ + jobs_[j].bytes <= byte_budget_;
}

void ReadAhead::Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::size_t j = 0;
        // The first job not started in the window, if the budget lets it start.
        const auto found = [&] {
            const std::size_t end = std::min(jobs_.size(), next_ + depth_ + 1);
            for (j = next_; j < end; ++j) {
                if (states_[j] == State::Waiting) return MayStart(j);
            }
            return false;
        };
        changed_.wait(lock, [&] { return stop_ || found(); });
        if (stop_) return;
        states_[j] = State::Running;
        held_ += jobs_[j].bytes;
        helper_busy_ = true;
        const Job& job = jobs_[j];  // the list stays while helper_busy_ is set
        lock.unlock();
        std::exception_ptr error;
        try {
            job.run();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        states_[j] = State::Done;
        errors_[j] = error;
        helper_busy_ = false;
        changed_.notify_all();
    }
}

void ReadAhead::Finish(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (i >= jobs_.size()) return;
    if (i > 0) held_ -= std::min(held_, jobs_[i - 1].bytes);  // its result is given up
    next_ = i;
    std::exception_ptr error;
    if (states_[i] == State::Waiting) {
        states_[i] = State::Running;
        held_ += jobs_[i].bytes;
        lock.unlock();
        changed_.notify_all();  // the helper may go on with the jobs after it
        try {
            jobs_[i].run();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        states_[i] = State::Done;
    } else {
        changed_.notify_all();
        changed_.wait(lock, [&] { return states_[i] == State::Done; });
        error = errors_[i];
    }
    next_ = i + 1;
    lock.unlock();
    changed_.notify_all();
    if (error) std::rethrow_exception(error);
}

}  // namespace tavrel::batch_detail
