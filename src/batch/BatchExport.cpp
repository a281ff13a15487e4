// The batch export of one loaded block: its frames are decoded and written by the worker and
// a helper thread together, while what the user sees (counts, messages, the current frame)
// follows the frames' order.
#include "BatchExport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

#include "HelperThread.h"
#include "UiThread.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel {

using batch_detail::HelperThread;
using batch_detail::OnUi;
using batch_detail::ShowMessageOnUi;

namespace {

enum class JobState { Waiting, Written, Failed };

// One frame to write. Only the thread that took the job touches it until `state` leaves
// Waiting.
struct FrameJob {
    std::uint32_t frame = 0;
    const ResourceNode* leaf = nullptr;  // nullptr: the frame has no picture to write
    TextureInfo info;
    std::filesystem::path path;
    std::uint64_t bytes = 0;  // w * h * 4
    std::atomic<JobState> state{JobState::Waiting};
};

// Decodes the frame into `scratch` (the calling thread's picture buffer) and writes it in the
// batch's format. A whole Bgra32 top level is the picture itself: as a BMP file it is written
// from the leaf without a copy.
bool WriteFrame(const FrameJob& job, PictureFileFormat format, Picture& scratch) {
    if (job.leaf == nullptr) return false;
    const ByteView top = LeafTopLevel(*job.leaf, job.info);
    if (format == PictureFileFormat::Bmp && job.info.pixel_class == PixelClass::Bgra32 &&
        top.size() == job.bytes && job.bytes > 0) {
        return WriteBitmapFile(job.path, job.info.width, job.info.height, top);
    }
    return DecodeLeafInto(*job.leaf, job.info, scratch) &&
           WritePictureFile(job.path, format, scratch, job.info.pixel_class, top);
}

class BlockExport {
public:
    BlockExport(Session& s, BatchState& batch, BatchProgress& progress)
        : s_(s), batch_(batch), progress_(progress) {}

    // The frames in order up to the first that would pass the decode limit.
    void Plan() {
        BrowseState& st = s_.state;
        jobs_ = std::vector<FrameJob>(st.frame_count);
        for (std::uint32_t f = 1; f <= st.frame_count; ++f) {
            FrameJob& job = jobs_[planned_];
            job.frame = f;
            ResourceNode* leaf = FrameLeaf(st.tree, f);
            job.leaf = leaf;
            if (leaf) {
                job.info = ReadLeafTextureInfo(*leaf);  // also fixes the leaf's size
                job.bytes = static_cast<std::uint64_t>(std::max(job.info.width, 0)) *
                            static_cast<std::uint64_t>(std::max(job.info.height, 0)) * 4;
                if (s_.decoded_bytes + job.bytes > batch_.decode_limit) {
                    limit_ahead_ = true;
                    break;
                }
                s_.decoded_bytes += job.bytes;
            }
            job.path = PathFromUtf8(
                BatchFileName(batch_.picture_dir, st.current_block, f, batch_.export_format));
            ++planned_;
        }
    }

    // Writes the planned frames; `go_on` is asked before each frame the worker takes, and no
    // frame is started once it has said no. False when it did.
    template <typename GoOn>
    bool Run(GoOn&& go_on, HelperThread* helper) {
        bool stopped = false;
        bool helping = false;
        for (;;) {
            CommitFinished();
            if (next_.load() >= planned_ && !limit_ahead_) break;
            if (!go_on()) {
                stopped = true;
                stop_.store(true);
                break;
            }
            // Only once the user has let the block's first frame start.
            if (helper && !helping && planned_ > 1) {
                helper->Start([this] { TakeJobs(); });
                helping = true;
            }
            if (!TakeOne(scratch_)) break;
        }
        if (helper) helper->Wait();
        CommitFinished();
        if (!stopped && limit_ahead_) ShowLimitReached();
        return !stopped;
    }

private:
    void TakeJobs() {
        Picture scratch;
        while (TakeOne(scratch)) {
        }
    }

    // Writes the next frame nobody has taken; false when there is none or the user stopped.
    bool TakeOne(Picture& scratch) {
        if (stop_.load()) return false;
        const std::size_t i = next_.fetch_add(1);
        if (i >= planned_) return false;
        FrameJob& job = jobs_[i];
        bool written = false;
        try {
            written = WriteFrame(job, batch_.export_format, scratch);
        } catch (const std::bad_alloc&) {
            // No memory for this picture: refused like any other frame that was not written.
        }
        job.state.store(written ? JobState::Written : JobState::Failed, std::memory_order_release);
        return true;
    }

    // Counts the frames written since the last call, in order, as far as they are finished.
    void CommitFinished() {
        while (committed_ < planned_) {
            const FrameJob& job = jobs_[committed_];
            const JobState state = job.state.load(std::memory_order_acquire);
            if (state == JobState::Waiting) break;
            s_.state.current_frame = job.frame;
            if (state == JobState::Written) {
                ++batch_.frames_done;
            } else {
                ++batch_.frames_refused;
                ShowMessageOnUi(s_, text::kExportFailed);
            }
            ++committed_;
            OnUi(s_, [&] { RefreshProgressText(batch_, progress_); });
        }
    }

    void ShowLimitReached() {
        batch_.limit_reached = true;
        s_.state.current_frame = static_cast<std::uint32_t>(planned_ + 1);
        char text[256];
        std::snprintf(text, sizeof text, text::kDecodeLimitFormat,
                      static_cast<unsigned long long>(batch_.decode_limit));
        ShowMessageOnUi(s_, text);
    }

    Session& s_;
    BatchState& batch_;
    BatchProgress& progress_;
    std::vector<FrameJob> jobs_;
    Picture scratch_;  // the worker's
    std::size_t planned_ = 0;
    std::size_t committed_ = 0;
    bool limit_ahead_ = false;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace

namespace batch_detail {

bool ExportBlockFrames(Session& s, BatchState& batch, BatchProgress& progress,
                       const std::function<bool()>& go_on, HelperThread* helper) {
    BlockExport block(s, batch, progress);
    block.Plan();
    return block.Run(go_on, helper);
}

}  // namespace batch_detail

}  // namespace tavrel
