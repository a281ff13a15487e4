#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

// The queue between two stages of a batch: bounded by a number of items and by the bytes they
// hold, so that a fast stage never runs far ahead of a slow one. One item always fits into an
// empty queue, whatever its size, so a single large item cannot stall the pipeline.
namespace tavrel::batch_detail {

template <typename T>
class BoundedQueue {
public:
    BoundedQueue(std::size_t max_items, std::uint64_t byte_budget)
        : max_items_(max_items), byte_budget_(byte_budget) {}

    // Waits for room, then appends `item`, which holds `bytes` until it is taken. False (the
    // item dropped) when `stop` is requested or the queue was closed meanwhile.
    bool Push(T item, std::uint64_t bytes, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        const bool room = changed_.wait(lock, stop, [&] {
            return closed_ || items_.empty() ||
                   (items_.size() < max_items_ && held_ + bytes <= byte_budget_);
        });
        if (!room || closed_) return false;
        items_.push_back({std::move(item), bytes});
        held_ += bytes;
        changed_.notify_all();
        return true;
    }

    // The next item; nullopt once the queue is closed and empty, or when `stop` is requested.
    std::optional<T> Pop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return closed_ || !items_.empty(); })) {
            return std::nullopt;
        }
        if (items_.empty()) return std::nullopt;
        Entry entry = std::move(items_.front());
        items_.pop_front();
        held_ -= entry.bytes;
        changed_.notify_all();
        return std::move(entry.item);
    }

    // No item comes any more: Pop hands out what is left, then nullopt; Push refuses.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    struct Entry {
        T item;
        std::uint64_t bytes = 0;
    };
    const std::size_t max_items_;
    const std::uint64_t byte_budget_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Entry> items_;
    std::uint64_t held_ = 0;
    bool closed_ = false;
};

}  // namespace tavrel::batch_detail
