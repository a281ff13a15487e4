/*
 * A mutex-guarded deque of thumbnail requests with the newest at the front. Push feeds it and Pop
 * drains it, possibly from another thread. Pop sleeps on a condition variable until Push wakes it
 * or the stop token is requested.
 */
#include "ThumbnailQueue.h"

#include <algorithm>
#include <unordered_set>

namespace tavrel::shell {

void ThumbnailQueue::Push(ThumbnailRequest request) {
    {
        std::lock_guard lock(mutex_);
        // Removing an older request for the same key keeps at most one request per thumbnail, so
        // asking again moves it to the front.
        std::erase_if(requests_, [&](const ThumbnailRequest& r) { return r.key == request.key; });
        requests_.push_front(std::move(request));
    }
    // The notification comes after the lock is released, so the woken thread does not block on the
    // mutex again.
    changed_.notify_one();
}

void ThumbnailQueue::Retain(const std::vector<ThumbnailKey>& wanted) {
    std::unordered_set<std::uint64_t> keep;
    for (const ThumbnailKey& key : wanted) keep.insert(key.Packed());
    std::lock_guard lock(mutex_);
    std::erase_if(requests_,
                  [&](const ThumbnailRequest& r) { return !keep.contains(r.key.Packed()); });
}

void ThumbnailQueue::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::optional<ThumbnailRequest> ThumbnailQueue::Pop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The wait returns false only when stop is requested while the deque is still empty.
    if (!changed_.wait(lock, stop, [this] { return !requests_.empty(); })) return std::nullopt;
    ThumbnailRequest request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

std::optional<ThumbnailRequest> ThumbnailQueue::TryPop() {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) return std::nullopt;
    ThumbnailRequest request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

std::size_t ThumbnailQueue::Size() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

}  // namespace tavrel::shell
