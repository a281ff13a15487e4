// The batch's entry points: the window's steps before and after, and the pipeline between.
#include "batch/RunBatch.h"

#include <new>

#include "Stages.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"
#include "browse/SaveOperation.h"

namespace tavrel {

bool BeginBatch(Session& s, BatchMode mode) {
    // The batch reads the blocks from disk: a pending change must be there first.
    if (!FlushModifiedBlock(s)) return false;
    BrowseState& st = s.state;
    st.batch_running = true;
    s.display_held = true;
    if (mode == BatchMode::Import) {
        st.archive_open = false;
        st.frames_available = false;
        st.save_enabled = false;
        st.restore_enabled = false;
    }
    return true;
}

BatchReport RunBatch(const BatchRequest& request, Session& s, const BatchObserver& observer,
                     std::stop_token stop) {
    try {
        return request.mode == BatchMode::Import
                   ? batch_detail::RunImport(request, s, observer, stop)
                   : batch_detail::RunExport(request, s, observer, stop);
    } catch (const std::bad_alloc&) {
        // Out of memory outside any one frame: the batch ends, keeping nothing unfinished.
        batch_detail::Say(observer, request.mode == BatchMode::Import ? text::kBatchStopped
                                                                      : text::kExportFailed);
        BatchReport report;
        report.aborted = true;
        report.end_block = s.state.current_block;
        report.end_frame = s.state.current_frame;
        return report;
    }
}

void EndBatch(Session& s, BatchMode mode, const BatchReport& report) {
    BrowseState& st = s.state;
    s.display_held = false;
    st.batch_running = false;
    if (mode == BatchMode::Import) {
        // Opened again at the block and frame current before; it looks for copies left.
        ReopenAt(s, report.end_block, report.end_frame);
        return;
    }
    if (report.end_block == 0 || report.end_block > st.block_count) {
        // Stopped before its first block: the window shows what it showed before.
        UpdateCopyCommands(s);
        if (st.has_frames && st.current_frame != 0) ShowCurrentFrame(s);
        return;
    }
    st.current_block = report.end_block;
    LoadBlock(s);  // shows frame 1 and looks for copies
    if (st.has_frames && report.end_frame > 1 && report.end_frame <= st.frame_count) {
        st.current_frame = report.end_frame;
        ShowCurrentFrame(s);
    }
}

}  // namespace tavrel
