#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "base/Bytes.h"

namespace tavrel::shell {

// One thumbnail of the overview: frame `frame` (1-based) of block `block` (1-based).
struct ThumbnailKey {
    std::uint32_t block = 0;
    std::uint32_t frame = 0;
    bool operator==(const ThumbnailKey&) const = default;
    std::uint64_t Packed() const { return (std::uint64_t{block} << 32) | frame; }
};

// A thumbnail asked for. `entry` holds the frame's entry when the window has changed it in
// memory and not yet written it to the block's copy; empty otherwise (read from the archive).
struct ThumbnailRequest {
    ThumbnailKey key;
    std::uint64_t generation = 0;  // of the source it was asked of (ThumbnailSource)
    Bytes entry;
};

// The requests waiting for the thumbnail thread, the newest first: what the user scrolled to
// last is what they look at. Requests for thumbnails that went out of sight are dropped
// (Retain), so a long scroll never leaves a backlog of pictures nobody sees. Thread-safe.
class ThumbnailQueue {
public:
    // Puts the request first; an older request for the same thumbnail is replaced.
    void Push(ThumbnailRequest request);
    // Drops every request whose key is not in `wanted`.
    void Retain(const std::vector<ThumbnailKey>& wanted);
    void Clear();
    // The newest request; waits for one until `stop` is requested (then nullopt).
    std::optional<ThumbnailRequest> Pop(std::stop_token stop);
    // The newest request without waiting; nullopt when there is none.
    std::optional<ThumbnailRequest> TryPop();
    std::size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<ThumbnailRequest> requests_;  // newest first
};

}  // namespace tavrel::shell
