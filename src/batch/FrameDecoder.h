#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "batch/BatchState.h"
#include "picture/Picture.h"

// The export's second frame in flight: the frames of the loaded block are decoded in order on
// a thread of their own while the worker writes the one before.
namespace tavrel::batch_detail {

// One frame as the decoder leaves it for the writer.
struct DecodedFrame {
    ResourceNode* leaf = nullptr;    // nullptr: the frame names no picture leaf
    TextureInfo info;                // read from the leaf (its size cut to the entry)
    std::optional<Picture> picture;  // empty when the frame could not be decoded
    bool over_limit = false;         // the batch's decode limit stops the export here
};

// Decodes frames 1..frames of the session's loaded block, at most kAhead frames before the
// writer, counting every picture against the batch's decode limit in frame order. The tree
// must stay as it is while the decoder lives; each leaf is touched by the decoder only until
// the writer has taken its frame.
class FrameDecoder {
public:
    static constexpr std::uint32_t kAhead = 2;

    FrameDecoder(Session& s, BatchState& batch, std::uint32_t frames);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The next frame, in order, waiting for it.
    DecodedFrame Next();

private:
    void Run();
    DecodedFrame Decode(std::uint32_t frame);

    Session& s_;
    BatchState& batch_;
    const std::uint32_t frames_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<DecodedFrame> ready_;
    std::uint32_t taken_ = 0;
    std::uint32_t made_ = 0;
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace tavrel::batch_detail

namespace tavrel {

// Writes `frame`, decoded from frame current_frame of block current_block, to BatchFileName
// in export_format, or stops the export at the decode limit (worker thread).
void ExportBatchFrame(Session& s, BatchState& batch, BatchProgress& progress,
                      batch_detail::DecodedFrame frame);

}  // namespace tavrel
