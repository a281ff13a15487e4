// Writing a modified block to its temporary copy before anything replaces the tree.
#include "archive/BlockWriter.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"

namespace tavrel {

Result<void> WriteModifiedBlock(Session& s, AtomicWriteGroup* group) {
    BrowseState& st = s.state;
    if (!st.tree.root.modified || st.tree_block == 0) return {};
    // The copy belongs to the archive and block the tree was loaded from (the open archive's
    // index holds its folder for the whole open).
    ArchiveIndex other;
    const bool same = st.tree_archive_path == st.archive.archive_path &&
                      st.tree_archive_name == st.archive.archive_name;
    if (!same) {
        other.archive_path = st.tree_archive_path;
        other.archive_name = st.tree_archive_name;
        other.identity = st.tree_archive_identity;
    }
    const ArchiveIndex& owner = same ? st.archive : other;
    if (!EnsureBlockTempDir(owner, s.program_dir))
        return MakeError(TempDirError(owner, s.program_dir));
    const auto copy = BlockTempPath(owner, s.program_dir, st.tree_block);
    if (!st.tree_from_temp && KindOf(copy) != PathKind::Missing) {
        // The earlier change held in that copy would be lost.
        return MakeError(std::string(text::kTempCopyNotOverwritten) + PathToUtf8(copy));
    }
    // Writing a copy keeps the user's tree intact (and still modified) when the write fails.
    auto written = WriteBlockTemp(st.tree, copy, s.codec.get(), group);
    if (!written) return written;
    st.tree.root.modified = false;  // the copy on disk now holds the change
    st.tree_from_temp = true;
    return {};
}

bool FlushModifiedBlock(Session& s) {
    auto written = WriteModifiedBlock(s);
    if (written) return true;
    // In the window the change stays in memory; the command line ends and loses it.
    s.ui->ShowMessage((s.headless ? text::kTempWriteDropped : text::kTempWriteFailed) +
                      ErrorText(written));
    return false;
}

bool FlushBeforeLeaving(Session& s) {
    if (s.state.batch_running) return false;  // the worker owns the tree until it ends
    return FlushModifiedBlock(s);
}

}  // namespace tavrel
