// The worker procedure of both batch modes and the export loop over blocks and frames.
#include <thread>

#include "BatchExport.h"
#include "UiThread.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "format/Utf8Path.h"
#include "picture/PictureFile.h"

namespace tavrel {

using batch_detail::OnUi;

namespace {

void SetRange(Session& s, BatchProgress& progress, std::int32_t total) {
    // The bar's maximum travels as a 16-bit value.
    OnUi(s, [&] { progress.SetRange(static_cast<std::uint16_t>(total)); });
}

void SetPosition(Session& s, BatchProgress& progress, std::int32_t position) {
    OnUi(s, [&] { progress.SetPosition(position); });
}

void RunBatchExport(Session& s, BatchState& batch, BatchProgress& progress,
                    const ProgressCallback& report) {
    BrowseState& st = s.state;
    if (st.block_count == 0 || batch.first_block == 0) return;
    // Side files an earlier export left when it was killed go before this one writes.
    RemoveStalePictureSideFiles(PathFromUtf8(batch.picture_dir));
    batch.progress_total = static_cast<std::int32_t>(batch.last_block - batch.first_block + 1);
    batch.progress_done = 0;
    SetRange(s, progress, batch.progress_total);
    SetPosition(s, progress, 0);
    s.decoded_bytes = 0;
    const auto total = static_cast<std::uint32_t>(batch.progress_total);
    const auto ask = [&] {
        return ReportProgress(report, static_cast<std::uint32_t>(batch.progress_done - 1), total);
    };
    batch_detail::FrameExport frames(
        s, batch, progress, batch.export_threads != 1 && std::thread::hardware_concurrency() > 1);
    bool go_on = true;
    for (std::uint32_t b = batch.first_block; b <= batch.last_block && !frames.LimitAhead(); ++b) {
        ++batch.progress_done;
        std::optional<BlockReadAhead> read = frames.TakeBlock(b);
        OnUi(s, [&] {
            st.current_block = b;
            s.block_read_ahead = std::move(read);
            LoadBlock(s);
        });
        // A stop ends the frames only: every remaining block is still loaded.
        if (st.has_frames && go_on)
            go_on = frames.ExportBlock(ask, b < batch.last_block ? b + 1 : 0);
        SetPosition(s, progress, batch.progress_done);
    }
    frames.Finish();
}

// Writes a pending single-import change before the batch replaces the tree. False when it
// could not be written (message shown): the batch does not start.
bool FlushBeforeBatch(Session& s) {
    bool flushed = true;
    OnUi(s, [&] { flushed = FlushModifiedBlock(s); });
    return flushed;
}

// Ends the batch's hold on the display and shows the frame the batch left current, unless
// the import's reopening already did.
void ShowFrameAfterBatch(Session& s) {
    OnUi(s, [&] {
        if (!s.display_held) return;
        s.display_held = false;
        UpdateCopyCommands(s);  // the block loads of the batch did not look
        if (s.state.has_frames && s.state.current_frame != 0) ShowCurrentFrame(s);
    });
}

}  // namespace

void BatchWorker(Session& s, BatchState& batch, BatchProgress& progress,
                 const ProgressCallback& report) {
    batch.running = true;
    s.state.batch_running = true;
    OnUi(s, [&] { s.display_held = true; });
    if (FlushBeforeBatch(s)) {
        if (batch.mode == BatchMode::Import) {
            RunBatchImport(s, batch, progress, report);
        } else {
            RunBatchExport(s, batch, progress, report);
        }
    }
    ReleaseImportHold(batch);  // an import that did not start lets go here
    ShowFrameAfterBatch(s);
    OnUi(s, [&] { progress.Close(); });
    s.state.batch_running = false;
    batch.running = false;
}

}  // namespace tavrel
