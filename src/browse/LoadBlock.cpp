#include <cstdio>

#include "browse/Browsing.h"
#include "browse/CopyCheck.h"
#include "browse/Messages.h"

namespace tavrel {

namespace {

// Reads and parses current_block; the tree stays empty when nothing could be read.
void ReadCurrentBlock(Session& s) {
    BrowseState& st = s.state;
    st.tree_copy_problem.reset();
    if (st.current_block == 0 || st.current_block > st.block_count) return;
    auto read = ReadBlock(st.archive, s.program_dir, st.current_block);
    if (!read) {
        s.ui->ShowMessage(text::kBlockReadFailed);
        return;
    }
    CheckedBlock checked = ParseCheckedBlock(st.archive, s.program_dir, st.current_block,
                                             std::move(*read), s.codec.get());
    st.tree = std::move(checked.tree);
    st.tree_from_temp = checked.from_temp;
    st.tree_copy_problem = std::move(checked.copy_problem);
    // The copy passed over stays on disk untouched; the archive's block is shown.
    if (st.tree_copy_problem) s.ui->ShowMessage(text::kTempCopyUnreadable);
    st.tree_block = st.current_block;
    st.tree_archive_path = st.archive.archive_path;
    st.tree_archive_name = st.archive.archive_name;
    st.tree_archive_identity = st.archive.identity;
}

std::string SizeText(const PictureDisplay& d) {
    if (d.width == 0) return text::kNotPicture;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, text::kSizeFormat, d.width, d.height);
    return buffer;
}

}  // namespace

void UpdateCopyCommands(Session& s) {
    BrowseState& st = s.state;
    // A read-only session never saves or restores: no need to look for copies.
    const bool copies = !st.busy && !s.read_only && st.block_count > 0 &&
                        HasTempCopies(st.archive, s.program_dir, st.block_count);
    st.save_enabled = copies;
    st.restore_enabled = copies;
}

void LoadBlock(Session& s) {
    BrowseState& st = s.state;
    s.display.picture_shown = false;
    FreeBlockTree(st.tree);
    st.tree_block = 0;
    st.restore_enabled = false;
    st.save_enabled = false;
    st.portrait_import_enabled = false;
    st.frames_available = false;
    // A batch looks once, when it ends, instead of at every block it loads.
    if (!s.display_held) UpdateCopyCommands(s);
    ReadCurrentBlock(s);
    if (!st.tree.frames.empty()) {
        st.current_frame = 1;
        st.frame_count = static_cast<std::uint32_t>(st.tree.frames.size());
        st.has_frames = true;
        ShowCurrentFrame(s);
    } else {
        st.has_frames = false;
    }
    if (st.archive_open && st.has_frames) st.frames_available = true;
    if (!st.has_frames) {
        st.current_frame = 0;
        st.frame_count = 0;
        s.display.bitmap = Picture{};
        s.ui->InvalidateView();
        s.display.width = 0;
        s.display.height = 0;
    }
    if (st.block_count == 49 && st.current_block >= 33 && st.current_block <= 37 &&
        st.frames_available) {
        st.portrait_import_enabled = true;
    }
    RefreshTitle(s);
    s.display.size_text = SizeText(s.display);
}

}  // namespace tavrel
