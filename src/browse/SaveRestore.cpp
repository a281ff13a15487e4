// Save (rebuild the archive with the temporary copies) and Restore (drop the copies).
#include <algorithm>

#include "browse/Browsing.h"
#include "browse/Messages.h"
#include "browse/SaveOperation.h"

namespace tavrel {

namespace {

// Shows `frame` of the loaded block (kept within the block's frames).
void ShowFrame(Session& s, std::uint32_t frame) {
    BrowseState& st = s.state;
    st.current_frame = std::min(frame, st.frame_count);
    if (st.current_frame != 0) ShowCurrentFrame(s);
}

}  // namespace

void SaveArchive(Session& s) {
    BrowseState& st = s.state;
    if (CommandsHeldOff(s) || st.block_count == 0) return;
    if (RefuseChangeOfReadOnlyArchive(s)) return;
    if (!FlushModifiedBlock(s)) return;  // the change stays in memory; nothing is rebuilt
    const std::uint32_t block = st.current_block;
    const std::uint32_t frame = st.current_frame;
    {
        BusyScope busy(st);
        auto saved = SaveArchiveFiles(st.archive, s.program_dir, st.block_count,
                                      CopyCheckRule{s.codec.get(), {}});
        if (!saved) s.ui->ShowMessage(SaveErrorText(saved.error()));
    }
    ReopenAt(s, block, frame);
}

void RestoreArchive(Session& s) {
    BrowseState& st = s.state;
    if (CommandsHeldOff(s) || st.block_count == 0) return;
    st.restore_enabled = false;
    const bool deleted = EnsureBlockTempDir(st.archive, s.program_dir) &&
                         DeleteTempCopies(st.archive, s.program_dir, st.block_count).ok();
    if (!deleted) s.ui->ShowMessage(text::kTempDeleteFailed);
    const std::uint32_t frame = st.current_frame;
    LoadBlock(s);  // from the archive: a change not yet written is dropped on purpose
    ShowFrame(s, frame);
    // A copy that could not be deleted still counts: Save and Restore stay as LoadBlock set them.
    if (deleted) st.save_enabled = false;
}

}  // namespace tavrel
