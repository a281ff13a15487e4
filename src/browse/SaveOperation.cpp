#include "browse/SaveOperation.h"

#include <algorithm>

#include "browse/Browsing.h"
#include "browse/Messages.h"

namespace tavrel {

std::string SaveErrorText(const SaveError& error) {
    switch (error.kind) {
        case SaveFailure::TempDirMissing: return std::string(text::kSaveFailed) + error.detail;
        case SaveFailure::Rebuild: return text::ForRebuildError(error.rebuild);
        case SaveFailure::CopiesLeft: return std::string(text::kTempDeleteFailed) + error.detail;
    }
    return std::string(text::kSaveFailed) + error.detail;
}

Result<std::uint32_t, SaveError> SaveArchiveFiles(ArchiveIndex& archive,
                                                  const std::filesystem::path& program_dir,
                                                  std::uint32_t block_count,
                                                  const ProgressCallback& progress) {
    const auto path = archive.archive_path;
    const auto name = archive.archive_name;
    CloseArchive(archive);
    archive.archive_path = path;
    archive.archive_name = name;
    if (!EnsureBlockTempDir(archive, program_dir)) {
        return Fail(SaveError{SaveFailure::TempDirMissing, {},
                              "cannot create " + BlockTempDir(archive, program_dir).string()});
    }
    auto rebuilt = RebuildArchive(path, BlockTempDir(archive, program_dir), progress);
    if (!rebuilt) {
        return Fail(SaveError{SaveFailure::Rebuild, rebuilt.error(), rebuilt.error().detail});
    }
    auto deleted = DeleteTempCopies(archive, program_dir, block_count);
    if (!deleted) return Fail(SaveError{SaveFailure::CopiesLeft, {}, ErrorText(deleted)});
    return *deleted;
}

void ReopenAt(Session& s, std::uint32_t block, std::uint32_t frame) {
    BrowseState& st = s.state;
    OpenSelectedArchive(s);
    if (!st.archive_open || st.block_count == 0) return;
    st.current_block = std::clamp<std::uint32_t>(block, 1, st.block_count);
    LoadBlock(s);
    st.current_frame = std::min(frame, st.frame_count);
    if (st.current_frame != 0) ShowCurrentFrame(s);
}

}  // namespace tavrel
