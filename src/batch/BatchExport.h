#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "archive/NodeBytes.h"
#include "batch/BatchState.h"
#include "browse/Session.h"
#include "format/TextureInfo.h"
#include "picture/Picture.h"

namespace tavrel::batch_detail {

// The frames of a batch export, block after block. The worker plans each loaded block's
// frames and writes them together with a helper thread (where there is a second core). The
// helper first reads the block the worker loads next, and goes on with a frame it has in hand
// while the worker loads it, so neither waits for the other at a block's end. Counts, messages
// and the current frame follow the frames' order, and the decode limit is applied in that
// order too.
class FrameExport {
public:
    FrameExport(Session& s, BatchState& batch, BatchProgress& progress, bool with_helper);
    ~FrameExport();  // Finish()
    FrameExport(const FrameExport&) = delete;
    FrameExport& operator=(const FrameExport&) = delete;

    // Writes the frames of the loaded block (current_block) to BatchFileName in export_format.
    // `go_on` is asked on the worker before each frame it starts; once it has returned false
    // no frame is started. Returns when every frame of the block is written or in hand;
    // false when `go_on` said no. `next_block` (0: none) is read ahead meanwhile.
    bool ExportBlock(const std::function<bool()>& go_on, std::uint32_t next_block);
    // The bytes of `block` read ahead, for its load; nullopt when they were not read (the
    // load reads the block itself then). Waits for a read the helper has begun.
    std::optional<BlockReadAhead> TakeBlock(std::uint32_t block);
    // A frame of the last block would pass the decode limit: no further block is loaded.
    bool LimitAhead() const { return limit_ahead_; }
    // Waits for the frames still in hand, counts them and tells of the decode limit.
    void Finish();

private:
    enum class JobState { Waiting, Written, Failed };
    // What one frame's write needs, taken from the tree while the block is loaded.
    struct Frame {
        std::uint32_t block = 0;
        std::uint32_t frame = 0;
        bool has_leaf = false;
        NodeBytes keep;  // keeps the block's bytes alive after the next block is loaded
        ByteView entry;  // the frame's entry inside them (LeafEntry)
        TextureInfo info;
        std::filesystem::path path;
        std::uint64_t bytes = 0;  // w * h * 4
    };
    // Only the thread that took the job touches it until `state` leaves Waiting.
    struct Job {
        explicit Job(Frame f) : frame(std::move(f)) {}
        Frame frame;
        std::atomic<JobState> state{JobState::Waiting};
    };

    // The read of the next block: asked by the worker, done by the helper before any frame.
    enum class ReadState { None, Asked, Reading, Done };
    struct NextRead {
        ReadState state = ReadState::None;
        std::uint32_t block = 0;
        std::filesystem::path copy;
        std::optional<BlockBytes> read;
    };

    void AskRead(std::uint32_t block);
    bool ReadIfAsked();
    void Plan();
    Job* Take();
    bool AllTaken();
    void WaitForMore();
    void Write(Job& job, Picture& scratch);
    void StartHelper();
    void HelperLoop();
    void Commit();
    void ShowLimitReached();

    Session& s_;
    BatchState& batch_;
    BatchProgress& progress_;
    bool with_helper_;
    std::thread helper_;  // started with the first frame the user lets start
    bool finished_ = false;
    bool stopped_ = false;
    bool limit_ahead_ = false;
    std::uint32_t limit_frame_ = 0;  // the frame that would have passed the limit
    Picture scratch_;                // the worker's decoded picture, reused from frame to frame

    std::mutex mutex_;              // guards jobs_ (growth), next_ and next_read_
    std::condition_variable more_;  // new jobs, a read asked for, a stop or the close
    std::condition_variable read_;  // the read of the next block is done
    NextRead next_read_;
    std::deque<Job> jobs_;
    std::size_t next_ = 0;       // the first job nobody has taken
    std::size_t committed_ = 0;  // worker only
    std::atomic<bool> stop_{false};
    std::atomic<bool> closing_{false};
    std::atomic<std::size_t> planned_{0};  // jobs_.size(), readable without the lock
};

}  // namespace tavrel::batch_detail
