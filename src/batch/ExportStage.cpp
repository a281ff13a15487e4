// The batch export: blocks read ahead by the read stage, their frames decoded and written on
// the stage pool, committed (counted, told, refused) in the frames' order.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "BlockGroups.h"
#include "ReadStage.h"
#include "StagePool.h"
#include "Stages.h"
#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel::batch_detail {
namespace {

// One frame to write, taken from the block's tree, which outlives the frame's write.
struct FrameJob {
    std::uint32_t frame = 0;
    bool has_leaf = false;
    ByteView entry;  // the frame's entry in the block's tree (LeafEntry)
    TextureInfo info;
    std::filesystem::path path;
    std::uint64_t bytes = 0;  // w * h * 4
    bool written = false;
    bool skipped = false;  // the batch was stopped before the frame's turn came
    std::string told;      // why the file could not be written; empty: kExportFailed alone
};

// A block of the export and its frames to write.
struct ExportBlock {
    BlockItem item;
    std::vector<FrameJob> jobs;
};

class Export {
public:
    Export(const BatchRequest& request, const BatchObserver& observer, std::stop_token stop)
        : request_(request),
          observer_(observer),
          stop_(stop),
          total_(request.last_block - request.first_block + 1) {}

    BatchReport Run(const Session& s);

    // The steps of RunBlockGroups.
    bool Join(ExportBlock& block);
    std::uint32_t Frames(const ExportBlock& block) const {
        return static_cast<std::uint32_t>(block.jobs.size());
    }
    void Work(ExportBlock& block, std::uint32_t index, std::size_t worker) {
        Write(block.jobs[index], scratch_[worker]);
    }
    void Begin(const ExportBlock& block);
    bool Commit(ExportBlock& block, std::uint32_t index) {
        return Commit(block.item.block, block.jobs[index]);
    }
    bool End(const ExportBlock& block) {
        if (block.jobs.empty()) {
            report_.end_block = block.item.block;
            report_.end_frame = 0;
        }
        Position(static_cast<std::int32_t>(done_));
        return !stop_.stop_requested();
    }

private:
    std::vector<FrameJob> Plan(std::uint32_t block, BlockTree& tree);
    void Write(FrameJob& job, Picture& scratch) const;
    bool Commit(std::uint32_t block, const FrameJob& job);
    void Position(std::int32_t position) {
        progress_.position = position;
        Tell(observer_, progress_);
    }

    const BatchRequest& request_;
    const BatchObserver& observer_;
    std::stop_token stop_;
    const std::uint32_t total_;
    BatchReport report_;
    BatchProgress progress_;
    std::uint32_t done_ = 0;         // blocks begun
    std::uint64_t decoded_ = 0;      // picture bytes planned so far (the decode limit's count)
    std::uint32_t limit_frame_ = 0;  // the frame that would have passed the limit
    std::vector<Picture> scratch_;   // each worker's decoded picture, reused frame to frame
};

// The block's frames in order, up to the first that would pass the decode limit.
std::vector<FrameJob> Export::Plan(std::uint32_t block, BlockTree& tree) {
    std::vector<FrameJob> jobs;
    const auto frames = static_cast<std::uint32_t>(tree.frames.size());
    for (std::uint32_t f = 1; f <= frames; ++f) {
        FrameJob job;
        job.frame = f;
        if (ResourceNode* leaf = FrameLeaf(tree, f)) {
            job.has_leaf = true;
            job.info = ReadLeafTextureInfo(*leaf);  // also fixes the leaf's size
            job.entry = LeafEntry(*leaf);
            job.bytes = static_cast<std::uint64_t>(std::max(job.info.width, 0)) *
                        static_cast<std::uint64_t>(std::max(job.info.height, 0)) * 4;
            if (decoded_ + job.bytes > request_.decode_limit) {
                limit_frame_ = f;
                break;
            }
            decoded_ += job.bytes;
        }
        job.path =
            PathFromUtf8(BatchFileName(request_.picture_dir, block, f, request_.export_format));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Decodes the frame into `scratch` and writes it in the batch's format. A whole Bgra32 top
// level is the picture itself: as a BMP file it is written from the block's bytes without a
// copy.
void Export::Write(FrameJob& job, Picture& scratch) const {
    job.written = false;
    job.skipped = stop_.stop_requested();
    if (!job.has_leaf || job.skipped) return;
    try {
        const ByteView top = EntryTopLevel(job.entry, job.info);
        const PictureFileFormat format = request_.export_format;
        Result<void, PictureFileError> written;
        if (format == PictureFileFormat::Bmp && job.info.pixel_class == PixelClass::Bgra32 &&
            top.size() == job.bytes && job.bytes > 0) {
            written = WriteBitmapFile(job.path, job.info.width, job.info.height, top);
        } else {
            if (!DecodeEntryInto(job.entry, job.info, scratch)) return;
            written = WritePictureFile(job.path, format, scratch, job.info.pixel_class, top);
        }
        job.written = written.ok();
        if (!written) job.told = text::ExportFailedText(written.error());
    } catch (const std::bad_alloc&) {
        // No memory for this picture: refused like any other frame that was not written.
    }
}

// Counts the frame's file, or tells why it was not written; the report's end is the last frame
// gone through (a frame skipped after a stop is not).
bool Export::Commit(std::uint32_t block, const FrameJob& job) {
    if (job.skipped) return false;
    report_.end_block = block;
    report_.end_frame = job.frame;
    if (job.written) {
        ++report_.frames_done;
    } else {
        ++report_.frames_refused;
        const std::string file = PathToUtf8(job.path);
        const std::string text = job.told.empty() ? text::kExportFailed : job.told;
        report_.refused_files.push_back({file, text});
        Say(observer_, BatchMessage{text, {file}, 0, 0});
    }
    progress_.text = ExportProgressText(done_, total_);
    Tell(observer_, progress_);
    return !stop_.stop_requested();
}

// Plans the block's frames; no block after the one that reached the decode limit.
bool Export::Join(ExportBlock& block) {
    if (block.item.loaded) block.jobs = Plan(block.item.block, block.item.loaded->checked.tree);
    return limit_frame_ == 0;
}

void Export::Begin(const ExportBlock& block) {
    ++done_;
    if (!block.item.loaded) {
        Say(observer_, text::kBlockReadFailed);
    } else if (block.item.loaded->checked.copy_problem) {
        // The copy passed over stays on disk untouched; the archive's block is exported.
        Say(observer_, text::kTempCopyUnreadable);
    }
}

BatchReport Export::Run(const Session& s) {
    if (s.state.block_count == 0 || request_.first_block == 0 ||
        request_.last_block < request_.first_block) {
        return report_;
    }
    // Side files an earlier export left when it was killed go before this one writes.
    RemoveStalePictureSideFiles(PathFromUtf8(request_.picture_dir));
    progress_.maximum = static_cast<std::uint16_t>(total_);  // the bar's 16-bit maximum
    Position(0);
    StagePool pool(request_.threads);
    scratch_.resize(pool.workers());
    ReadStage reader(s, request_.first_block, request_.last_block, {});
    RunBlockGroups<ExportBlock>(reader, pool, stop_, *this);
    report_.stopped = stop_.stop_requested();
    if (!report_.stopped && limit_frame_ != 0) {
        report_.limit_reached = true;
        report_.end_frame = limit_frame_;
        char text[256];
        std::snprintf(text, sizeof text, text::kDecodeLimitFormat,
                      static_cast<unsigned long long>(request_.decode_limit));
        Say(observer_, text);
    }
    return report_;
}

}  // namespace

BatchReport RunExport(const BatchRequest& request, Session& s, const BatchObserver& observer,
                      std::stop_token stop) {
    Export batch(request, observer, stop);
    return batch.Run(s);
}

}  // namespace tavrel::batch_detail
