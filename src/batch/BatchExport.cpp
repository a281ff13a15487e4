#include "BatchExport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "BlockAhead.h"
#include "UiThread.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel::batch_detail {

FrameExport::FrameExport(Session& s, BatchState& batch, BatchProgress& progress, bool with_helper)
    : s_(s), batch_(batch), progress_(progress), with_helper_(with_helper) {}

FrameExport::~FrameExport() { Finish(); }

// The loaded block's frames in order, up to the first that would pass the decode limit.
void FrameExport::Plan() {
    BrowseState& st = s_.state;
    for (std::uint32_t f = 1; f <= st.frame_count; ++f) {
        Frame frame;
        frame.block = st.current_block;
        frame.frame = f;
        if (ResourceNode* leaf = FrameLeaf(st.tree, f)) {
            frame.has_leaf = true;
            frame.info = ReadLeafTextureInfo(*leaf);  // also fixes the leaf's size
            frame.keep = leaf->data;
            frame.entry = LeafEntry(*leaf);
            frame.bytes = static_cast<std::uint64_t>(std::max(frame.info.width, 0)) *
                          static_cast<std::uint64_t>(std::max(frame.info.height, 0)) * 4;
            if (s_.decoded_bytes + frame.bytes > batch_.decode_limit) {
                limit_ahead_ = true;
                limit_frame_ = f;
                return;
            }
            s_.decoded_bytes += frame.bytes;
        }
        frame.path = PathFromUtf8(
            BatchFileName(batch_.picture_dir, st.current_block, f, batch_.export_format));
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace_back(std::move(frame));
            planned_.store(jobs_.size(), std::memory_order_release);
        }
        more_.notify_one();
    }
}

void FrameExport::AskRead(std::uint32_t block) {
    if (!with_helper_ || block == 0 || !MayReadAhead(s_.state.archive, block)) return;
    std::filesystem::path copy = BlockTempPath(s_.state.archive, s_.program_dir, block);
    {
        std::lock_guard lock(mutex_);
        next_read_ = NextRead{ReadState::Asked, block, std::move(copy), std::nullopt};
    }
    more_.notify_one();
}

// On the helper: reads the next block when the worker asked for it. False when it did not.
bool FrameExport::ReadIfAsked() {
    std::filesystem::path copy;
    std::uint32_t block = 0;
    {
        std::lock_guard lock(mutex_);
        if (next_read_.state != ReadState::Asked) return false;
        next_read_.state = ReadState::Reading;
        block = next_read_.block;
        copy = next_read_.copy;
    }
    std::optional<BlockBytes> read;
    try {
        read = ReadBlockAhead(s_.state.archive, block, copy);
    } catch (const std::bad_alloc&) {
        // The load reads the block itself, and says so if it cannot.
    }
    {
        std::lock_guard lock(mutex_);
        next_read_.read = std::move(read);
        next_read_.state = ReadState::Done;
    }
    read_.notify_all();
    return true;
}

std::optional<BlockReadAhead> FrameExport::TakeBlock(std::uint32_t block) {
    std::unique_lock lock(mutex_);
    // A read not begun is not waited for: the helper may have stopped or be busy.
    read_.wait(lock, [this] { return next_read_.state != ReadState::Reading; });
    NextRead read = std::exchange(next_read_, NextRead{});
    if (read.state != ReadState::Done || read.block != block || !read.read) return std::nullopt;
    return BlockReadAhead{s_.state.archive.archive_path, block, std::move(*read.read)};
}

// The next frame nobody has taken; nullptr when there is none or the user stopped.
FrameExport::Job* FrameExport::Take() {
    if (stop_.load()) return nullptr;
    std::lock_guard lock(mutex_);
    if (next_ >= jobs_.size()) return nullptr;
    return &jobs_[next_++];
}

bool FrameExport::AllTaken() {
    std::lock_guard lock(mutex_);
    return next_ >= jobs_.size();
}

// Decodes the frame into `scratch` (the calling thread's picture) and writes it in the
// batch's format. A whole Bgra32 top level is the picture itself: as a BMP file it is written
// from the block's bytes without a copy.
void FrameExport::Write(Job& job, Picture& scratch) {
    Frame& f = job.frame;
    bool written = false;
    try {
        if (f.has_leaf) {
            const ByteView top = EntryTopLevel(f.entry, f.info);
            const PictureFileFormat format = batch_.export_format;
            if (format == PictureFileFormat::Bmp && f.info.pixel_class == PixelClass::Bgra32 &&
                top.size() == f.bytes && f.bytes > 0) {
                written = WriteBitmapFile(f.path, f.info.width, f.info.height, top).ok();
            } else {
                written = DecodeEntryInto(f.entry, f.info, scratch) &&
                          WritePictureFile(f.path, format, scratch, f.info.pixel_class, top);
            }
        }
    } catch (const std::bad_alloc&) {
        // No memory for this picture: refused like any other frame that was not written.
    }
    f.keep = NodeBytes{};  // the block's bytes may go once its frames are written
    job.state.store(written ? JobState::Written : JobState::Failed, std::memory_order_release);
}

// The helper takes frames until the export closes or stops.
void FrameExport::HelperLoop() {
    Picture scratch;
    for (;;) {
        if (ReadIfAsked()) continue;
        if (Job* job = Take()) {
            Write(*job, scratch);
            continue;
        }
        if (closing_.load() || stop_.load()) return;
        WaitForMore();
    }
}

// The worker is loading the next block: new frames usually come within a short while, and
// waking a thread that has gone to sleep can take longer than a frame, so the helper looks
// for a moment before it sleeps.
void FrameExport::WaitForMore() {
    const std::size_t seen = planned_.load(std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (planned_.load(std::memory_order_acquire) == seen && !closing_.load() && !stop_.load() &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    more_.wait(lock, [this] {
        return next_ < jobs_.size() || next_read_.state == ReadState::Asked || closing_.load() ||
               stop_.load();
    });
}

// Without a thread to be had the worker writes every frame itself.
void FrameExport::StartHelper() {
    try {
        helper_ = std::thread([this] { HelperLoop(); });
    } catch (const std::system_error&) {
        with_helper_ = false;
    }
}

bool FrameExport::ExportBlock(const std::function<bool()>& go_on, std::uint32_t next_block) {
    AskRead(next_block);
    Plan();
    for (;;) {
        Commit();
        if (AllTaken() && !limit_ahead_) return true;
        if (!go_on()) {
            stopped_ = true;
            {
                std::lock_guard lock(mutex_);
                stop_.store(true);
            }
            more_.notify_all();
            return false;
        }
        // Only once the user has let the first frame start.
        if (with_helper_ && !helper_.joinable()) StartHelper();
        Job* job = Take();
        if (!job) return true;
        Write(*job, scratch_);
    }
}

// Counts the frames finished since the last call, in order, as far as they are finished.
void FrameExport::Commit() {
    BrowseState& st = s_.state;
    while (committed_ < planned_.load(std::memory_order_acquire)) {
        Job& job = jobs_[committed_];
        const JobState state = job.state.load(std::memory_order_acquire);
        if (state == JobState::Waiting) break;
        if (job.frame.block == st.current_block) st.current_frame = job.frame.frame;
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

void FrameExport::Finish() {
    if (finished_) return;
    finished_ = true;
    {
        std::lock_guard lock(mutex_);
        closing_.store(true);
    }
    more_.notify_all();
    if (helper_.joinable()) helper_.join();
    Commit();
    if (!stopped_ && limit_ahead_) ShowLimitReached();
}

void FrameExport::ShowLimitReached() {
    batch_.limit_reached = true;
    s_.state.current_frame = limit_frame_;
    char text[256];
    std::snprintf(text, sizeof text, text::kDecodeLimitFormat,
                  static_cast<unsigned long long>(batch_.decode_limit));
    ShowMessageOnUi(s_, text);
}

}  // namespace tavrel::batch_detail
