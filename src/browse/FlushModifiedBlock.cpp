// Writing a modified block to its temporary copy before anything replaces the tree.
#include "archive/BlockWriter.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"

namespace tavrel {

Result<void> WriteBlockCopy(const Session& s, const ArchiveIndex& archive, std::uint32_t block,
                            const BlockTree& tree) {
    if (!EnsureBlockTempDir(archive, s.program_dir)) {
        return MakeError(std::string(text::kTempWriteFailed) + "cannot create " +
                         BlockTempDir(archive, s.program_dir).string());
    }
    auto written = WriteBlockTemp(tree, BlockTempPath(archive, s.program_dir, block), s.codec.get());
    if (!written) return MakeError(std::string(text::kTempWriteFailed) + ErrorText(written));
    return {};
}

Result<void> WriteModifiedBlock(Session& s) {
    BrowseState& st = s.state;
    if (!st.tree.root.modified || st.tree_block == 0) return {};
    // The copy belongs to the archive and block the tree was loaded from.
    ArchiveIndex owner;
    owner.archive_path = st.tree_archive_path;
    owner.archive_name = st.tree_archive_name;
    auto written = WriteBlockCopy(s, owner, st.tree_block, st.tree);
    if (!written) return written;
    st.tree.root.modified = false;  // the copy on disk now holds the change
    return {};
}

bool FlushModifiedBlock(Session& s) {
    auto written = WriteModifiedBlock(s);
    if (written) return true;
    s.ui->ShowMessage(ErrorText(written));
    return false;
}

bool FlushBeforeLeaving(Session& s) {
    if (s.state.batch_running) return false;  // the worker owns the tree until it ends
    return FlushModifiedBlock(s);
}

}  // namespace tavrel
