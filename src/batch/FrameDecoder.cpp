/*
 * Decodes the loaded block's frames in order on a thread of its own, keeping at most kAhead
 * decoded frames waiting for the writer, while Next hands them out one at a time. Run and Next
 * share the ready_ queue and the made_ and taken_ counters under mutex_, and each wakes the other
 * through changed_. When no thread can be started, Next decodes each frame on the caller's thread
 * instead.
 */
#include "FrameDecoder.h"

#include <algorithm>
#include <system_error>

#include "browse/FrameAccess.h"

namespace tavrel::batch_detail {

FrameDecoder::FrameDecoder(Session& s, BatchState& batch, std::uint32_t frames)
    : s_(s), batch_(batch), frames_(frames) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread to be had: Next decodes each frame itself.
    }
}

FrameDecoder::~FrameDecoder() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so Run's wait cannot miss it.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

DecodedFrame FrameDecoder::Decode(std::uint32_t frame) {
    DecodedFrame out;
    out.leaf = FrameLeaf(s_.state.tree, frame);
    if (!out.leaf) return out;
    out.info = ReadLeafTextureInfo(*out.leaf);
    // Four bytes per pixel, with negative sizes taken as zero: 256 x 128 gives 131072 bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(out.info.width, 0)) *
                                static_cast<std::uint64_t>(std::max(out.info.height, 0)) * 4;
    // The frame that would pass the limit carries no picture, and its bytes are not counted.
    if (s_.decoded_bytes + bytes > batch_.decode_limit) {
        out.over_limit = true;
        return out;
    }
    s_.decoded_bytes += bytes;
    out.picture = DecodeLeaf(*out.leaf, out.info);
    return out;
}

void FrameDecoder::Run() {
    for (std::uint32_t frame = 1; frame <= frames_; ++frame) {
        {
            std::unique_lock lock(mutex_);
            // Goes on once fewer than kAhead frames are made but not yet taken.
            changed_.wait(lock, [&] { return stop_ || made_ - taken_ < kAhead; });
            if (stop_) break;
        }
        DecodedFrame decoded = Decode(frame);
        const bool over_limit = decoded.over_limit;
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(decoded));
            ++made_;
        }
        changed_.notify_all();
        if (over_limit) break;  // nothing after it is decoded
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

DecodedFrame FrameDecoder::Next() {
    // Here taken_ serves as the frame number.
    if (!thread_.joinable()) return Decode(++taken_);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
    // The decoder has ended and every frame is taken, so a frame flagged over_limit is returned.
    if (ready_.empty()) return DecodedFrame{nullptr, {}, std::nullopt, true};
    DecodedFrame decoded = std::move(ready_.front());
    ready_.pop_front();
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return decoded;
}

}  // namespace tavrel::batch_detail
