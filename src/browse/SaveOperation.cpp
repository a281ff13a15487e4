#include "browse/SaveOperation.h"

#include <algorithm>
#include <system_error>

#include "archive/DurableFile.h"
#include "archive/OriginalsStore.h"
#include "base/Utf8Path.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"

namespace tavrel {

namespace {

std::string Lines(const std::vector<CopyProblem>& problems) {
    std::string text;
    for (const CopyProblem& p : problems) text += (text.empty() ? "" : "\n") + CopyProblemText(p);
    return text;
}

}  // namespace

std::string SaveErrorText(const SaveError& error) {
    switch (error.kind) {
        case SaveFailure::TempDirMissing:
            return std::string(text::kSaveFailed) + error.detail;
        case SaveFailure::Rebuild:
            return text::ForRebuildError(error.rebuild);
        case SaveFailure::CopiesLeft:
            return std::string(text::kTempDeleteFailed) + error.detail;
        case SaveFailure::ReadOnlyLost:
            return std::string(text::kReadOnlyLost) + error.detail;
        case SaveFailure::BadCopy:
        case SaveFailure::OriginalsNotKept:
            return std::string(text::kSaveFailed) + error.detail;
    }
    return std::string(text::kSaveFailed) + error.detail;
}

Result<std::uint32_t, SaveError> SaveArchiveFiles(
    ArchiveIndex& archive, const std::filesystem::path& program_dir, std::uint32_t block_count,
    const CopyCheckRule& check, const ProgressCallback& progress,
    std::unique_ptr<StagedRebuild> staged, const std::filesystem::path& staged_temp_dir) {
    // Closed on every way out, keeping what names the archive and its temporary folder.
    struct CloseAtEnd {
        ArchiveIndex& archive;
        ~CloseAtEnd() { CloseArchive(archive); }
    } close_at_end{archive};
    if (!EnsureBlockTempDir(archive, program_dir)) {
        return Fail(
            SaveError{SaveFailure::TempDirMissing, {}, TempDirError(archive, program_dir), {}});
    }
    if (auto bad =
            CheckTempCopies(archive, program_dir, block_count, check.codec, check.written_here);
        !bad.empty()) {
        std::string detail = Lines(bad);
        return Fail(SaveError{SaveFailure::BadCopy, {}, std::move(detail), std::move(bad)});
    }
    // The blocks about to be replaced keep their original bytes (once; never written over).
    auto kept =
        KeepOriginals(archive, program_dir, ListTempCopies(archive, program_dir, block_count));
    if (!kept) return Fail(SaveError{SaveFailure::OriginalsNotKept, {}, ErrorText(kept), {}});
    // The old archive stays held until the new one takes its name, where the system allows
    // (see ReplaceHeldFile); the new archive is held from the moment it takes the name.
    HeldArchive held{archive.file};
    const std::filesystem::path temp_dir = BlockTempDir(archive, program_dir);
    if (staged && staged_temp_dir != temp_dir) staged.reset();
    // The copies' record learns the new archive before it takes the name, so copies that a
    // stop right after the rename leaves behind are still taken as this archive's.
    const BeforeRename record = [&](const ArchiveIdentity& rebuilt) {
        return RecordSaving(archive, program_dir, rebuilt);
    };
    // An archive whose every block holds its original again is written back as it was
    // before its first save, byte for byte; any other is rebuilt, and so is this one when
    // that write fails (the rebuild then says what is wrong).
    auto original = RebuildOriginalArchive(archive, program_dir, temp_dir, &held);
    const bool as_original = original && *original;
    if (as_original) staged.reset();
    auto rebuilt = as_original ? Result<FileDescriptor, RebuildError>(std::move(**original))
                   : staged
                       ? staged->Finish(record, &held)
                       : RebuildArchive(archive.archive_path, temp_dir, progress, record, &held);
    if (!rebuilt) {
        return Fail(SaveError{SaveFailure::Rebuild, rebuilt.error(), rebuilt.error().detail, {}});
    }
    // A staged rebuild copied its blocks while the batch ran: it tells its end once.
    if (staged) (void)ReportProgress(progress, block_count, block_count);
    // The originals stay tied to the archive as saved now. A record that cannot be written
    // leaves them to the archive as it was: they are then taken for another version's.
    (void)RecordSavedIdentity(archive, program_dir, rebuilt->get());
    // The old archive's file (renamed over, held open until now) is let go while the copies
    // are deleted: neither has to wait for the other. Closed on every way out.
    const ClosingFile closing(std::move(archive.file));
    // The new archive stays locked (rebuilt holds it) until its copies are gone.
    auto deleted = DeleteTempCopies(archive, program_dir, block_count);
    if (!deleted) return Fail(SaveError{SaveFailure::CopiesLeft, {}, ErrorText(deleted), {}});
    if (held.replaced == Replacement::NotReadOnly) {
        // Said by the replacement itself: the system's error of that moment is long gone.
        return Fail(
            SaveError{SaveFailure::ReadOnlyLost,
                      {},
                      "cannot make " + PathToUtf8(archive.archive_path) + " read-only again",
                      {}});
    }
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
