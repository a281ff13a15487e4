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
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
        if (!jobs_[j].done) continue;
        states_[j] = State::Done;
        held_ += jobs_[j].bytes;
    }
    lock.unlock();
    changed_.notify_all();
}

std::size_t ReadAhead::NextToStart(bool caller) const {
    const std::size_t end = std::min(jobs_.size(), next_ + depth_ + 1);
    for (std::size_t j = next_; j < end; ++j) {
        if (states_[j] != State::Waiting) continue;
        const bool fits = held_ == 0 || held_ + jobs_[j].bytes <= byte_budget_;
        return fits && !(caller && jobs_[j].helper_only) ? j : kNone;  // jobs start in order
    }
    return kNone;
}

void ReadAhead::Run(std::unique_lock<std::mutex>& lock, std::size_t j) {
    states_[j] = State::Running;
    held_ += jobs_[j].bytes;
    const Job& job = jobs_[j];  // the list stays until the job is done
    lock.unlock();
    changed_.notify_all();  // the other thread may take the job after it
    std::exception_ptr error;
    try {
        job.run();
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    states_[j] = State::Done;
    errors_[j] = error;
    changed_.notify_all();
}

void ReadAhead::Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::size_t j = kNone;
        changed_.wait(lock, [&] { return stop_ || (j = NextToStart(false)) != kNone; });
        if (stop_) return;
        helper_busy_ = true;
        Run(lock, j);
        helper_busy_ = false;
        changed_.notify_all();
    }
}

void ReadAhead::Finish(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (i >= jobs_.size()) return;
    if (i > 0) held_ -= std::min(held_, jobs_[i - 1].bytes);  // its result is given up
    next_ = i;
    changed_.notify_all();
    while (states_[i] != State::Done) {
        if (states_[i] == State::Waiting) {
            Run(lock, i);  // whatever the budget: the caller needs it now
            continue;
        }
        // The helper has job i in hand: meanwhile this thread takes the next one not started.
        const std::size_t j = NextToStart(true);
        if (j != kNone) {
            Run(lock, j);
        } else {
            changed_.wait(lock);
        }
    }
    next_ = i + 1;
    const std::exception_ptr error = errors_[i];
    lock.unlock();
    changed_.notify_all();
    if (error) std::rethrow_exception(error);
}

}  // namespace tavrel::batch_detail
