#include "browse/SaveOperation.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "archive/DurableFile.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"

namespace tavrel {

std::string SaveErrorText(const SaveError& error) {
    switch (error.kind) {
        case SaveFailure::TempDirMissing:
            return std::string(text::kSaveFailed) + error.detail;
        case SaveFailure::Rebuild:
            return text::ForRebuildError(error.rebuild);
        case SaveFailure::CopiesLeft:
            return std::string(text::kTempDeleteFailed) + error.detail;
    }
    return std::string(text::kSaveFailed) + error.detail;
}

Result<std::uint32_t, SaveError> SaveArchiveFiles(ArchiveIndex& archive,
                                                  const std::filesystem::path& program_dir,
                                                  std::uint32_t block_count,
                                                  const ProgressCallback& progress,
                                                  std::unique_ptr<StagedRebuild> staged,
                                                  const std::filesystem::path& staged_temp_dir) {
    // Closed on every way out, keeping what names the archive and its temporary folder.
    struct CloseAtEnd {
        ArchiveIndex& archive;
        ~CloseAtEnd() { CloseArchive(archive); }
    } close_at_end{archive};
    if (!EnsureBlockTempDir(archive, program_dir)) {
        return Fail(SaveError{SaveFailure::TempDirMissing, {}, TempDirError(archive, program_dir)});
    }
    // Where a held file cannot be renamed over (Windows), the hold ends just before the
    // rebuild; the new archive is held from the moment it takes the name.
    if (!kHeldFileCanBeReplaced) archive.file = FileDescriptor();
    const std::filesystem::path temp_dir = BlockTempDir(archive, program_dir);
    if (staged && staged_temp_dir != temp_dir) staged.reset();
    auto rebuilt = staged ? staged->Finish(progress)
                          : RebuildArchive(archive.archive_path, temp_dir, progress);
    if (!rebuilt) {
        return Fail(SaveError{SaveFailure::Rebuild, rebuilt.error(), rebuilt.error().detail});
    }
    // The old archive's file (renamed over, held open until now) is let go on a thread of
    // its own: its last close frees all the system keeps of it, which takes about as long
    // as deleting the copies, and neither has to wait for the other.
    std::jthread closer;  // joined on every way out
    try {
        closer = std::jthread([old = std::move(archive.file)]() mutable { old.Close(); });
    } catch (const std::system_error&) {
        // No thread: it was closed here.
    }
    // The new archive stays locked (rebuilt holds it) until its copies are gone.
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
