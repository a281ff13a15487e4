/*
 * Keeps one worker thread that runs one task at a time. busy_ marks a task as handed over and not
 * yet ended. Start, Wait and the destructor all wait until it is cleared.
 */
#include "HelperThread.h"

namespace tavrel::batch_detail {

HelperThread::HelperThread() : thread_([this] { Loop(); }) {}

HelperThread::~HelperThread() {
    {
        std::unique_lock lock(mutex_);
        // A running task is finished before the thread is told to quit.
        changed_.wait(lock, [this] { return !busy_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool HelperThread::Worthwhile() { return std::thread::hardware_concurrency() > 1; }

void HelperThread::Start(std::function<void()> task) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        task_ = std::move(task);
        busy_ = true;
    }
    changed_.notify_all();
}

void HelperThread::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void HelperThread::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || quit_; });
        if (quit_) return;
        std::function<void()> task = std::move(task_);
        // The lock is released while the task runs, so Start and Wait can block on changed_
        // meanwhile.
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace tavrel::batch_detail
