// The batch import: every file of the folder named by BatchFileName replaces its frame, the
// changed blocks go to their temporary copies and the archive is rebuilt in the same run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "FramesAhead.h"
#include "RebuildAhead.h"
#include "UiThread.h"
#include "archive/DurableFile.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "browse/SaveOperation.h"
#include "format/Utf8Path.h"

namespace tavrel {

using batch_detail::OnUi;
using batch_detail::ShowMessageOnUi;

ImportOutcome ImportBatchFrame(Session& s, BatchState& batch, std::uint32_t block,
                               std::uint32_t frame, PreparedImport prepared) {
    BrowseState& st = s.state;
    st.current_frame = frame;
    auto imported = ImportIntoFrame(s, st.tree, frame, std::move(prepared), SizeRule::SameAsFrame,
                                    s.batch_encode_options);
    if (!imported) {
        ShowMessageOnUi(s, ImportErrorText(imported.error()));
        return ImportOutcome::Refused;
    }
    if (imported->unchanged) return ImportOutcome::Unchanged;
    batch.reencoded_blocks += imported->reencoded_blocks;
    OnUi(s, [&] { ShowCurrentFrame(s); });
    return ImportOutcome::Replaced;
}

namespace {

void Status(Session& s, BatchState& batch, BatchProgress& progress, const char* status) {
    batch.status_text = status;
    OnUi(s, [&] { RefreshProgressText(batch, progress); });
}

void Position(Session& s, BatchProgress& progress, std::int32_t position) {
    OnUi(s, [&] { progress.SetPosition(position); });
}

std::string TwoFilesMessage(const std::string& first, const std::string& second) {
    const std::string a = PathToUtf8(PathFromUtf8(first).filename());
    const std::string b = PathToUtf8(PathFromUtf8(second).filename());
    std::vector<char> text(std::strlen(text::kTwoFilesForOneFrameFormat) + a.size() + b.size() + 1);
    std::snprintf(text.data(), text.size(), text::kTwoFilesForOneFrameFormat, a.c_str(), b.c_str());
    return text.data();
}

// A block whose copy was added to the batch's write group, and the frames it replaced.
struct WrittenBlock {
    std::uint32_t block = 0;
    std::uint32_t replaced = 0;
};

// Imports the matching files of one loaded block and adds the block's copy to `copies` when
// changed. False when the copy could not be written: the block's replaced frames are lost
// then, and counted as refused.
bool ImportBlock(Session& s, BatchState& batch, BatchProgress& progress, std::uint32_t b,
                 batch_detail::FramesAhead& ahead, batch_detail::RebuildAhead& rebuild,
                 AtomicWriteGroup& copies, std::vector<WrittenBlock>& written_blocks) {
    BrowseState& st = s.state;
    const std::uint32_t frames = st.frame_count;
    std::uint32_t replaced = 0;
    batch.progress_total = static_cast<std::int32_t>(frames);
    batch.progress_done = 0;
    OnUi(s, [&] {
        progress.SetRange(static_cast<std::uint16_t>(frames));
        progress.SetPosition(0);
    });
    ahead.Start(s, b);
    for (std::uint32_t f = 1; f <= frames; ++f) {
        st.current_frame = f;
        batch_detail::FrameFiles files = ahead.Take(f);
        const std::vector<std::string>& found = files.found;
        if (found.size() > 1) {
            ShowMessageOnUi(s, TwoFilesMessage(found[0], found[1]));
            ++batch.frames_refused;
            batch.refused_files.insert(batch.refused_files.end(), found.begin(), found.end());
        } else if (found.size() == 1) {
            switch (ImportBatchFrame(s, batch, b, f, std::move(*files.prepared))) {
                case ImportOutcome::Replaced:
                    ++replaced;
                    break;
                case ImportOutcome::Unchanged:
                    ++batch.frames_unchanged;
                    break;
                case ImportOutcome::Refused:
                    ++batch.frames_refused;
                    batch.refused_files.push_back(found[0]);
                    break;
            }
        }
        Position(s, progress, ++batch.progress_done);
    }
    if (!st.tree.root.modified) {
        rebuild.Add({});
        return true;
    }
    auto written = WriteModifiedBlock(s, &copies);
    if (!written && rebuild.active()) {
        // The new archive growing beside the copies may be what filled the disk: it goes,
        // and the copy is tried once more, as it would have been written without it.
        rebuild.Drop();
        written = WriteModifiedBlock(s, &copies);
    }
    if (!written) {
        // The batch stops here: its rebuild would leave out this block's pictures while
        // saying they were imported.
        ShowMessageOnUi(s, std::string(text::kTempWriteDropped) + ErrorText(written) + "\n" +
                               text::kBatchStopped);
        batch.frames_refused += replaced;
        st.tree.root.modified = false;
        return false;
    }
    written_blocks.push_back({b, replaced});
    rebuild.Add(copies.LastWritten());
    return true;
}

// Puts the batch's copies in place with one flush for all of them. Frames of the copies put
// in place count as done; those of the others as refused. False when not all were.
bool CommitCopies(Session& s, BatchState& batch, AtomicWriteGroup& copies,
                  const std::vector<WrittenBlock>& written_blocks) {
    // As one: a kill among the renames leaves the journal, and the next holder of the archive
    // puts the rest in place, so the batch is pending whole or not at all.
    auto committed = copies.Commit(CopyCommitJournal(s.state.archive, s.program_dir));
    for (std::size_t i = 0; i < written_blocks.size(); ++i) {
        const WrittenBlock& w = written_blocks[i];
        if (i >= copies.committed()) {
            batch.frames_refused += w.replaced;
            continue;
        }
        batch.frames_done += w.replaced;
        if (s.logout && !WriteChangeLogEntry(s.program_dir, s.state.archive.archive_name, w.block))
            ShowMessageOnUi(s, text::kChangeLogFailed);
    }
    if (!committed) {
        ShowMessageOnUi(s, std::string(text::kTempWriteDropped) + ErrorText(committed) + "\n" +
                               text::kBatchStopped);
    }
    return committed.ok();
}

// Rebuilds the archive (finishing `staged` when it is there) and deletes the temporary copies
// under one lock; a failure is shown.
void Save(Session& s, BatchState& batch, const ProgressCallback& report,
          const std::vector<WrittenBlock>& written_blocks, std::unique_ptr<StagedRebuild> staged,
          const std::filesystem::path& staged_temp_dir) {
    CopyCheckRule check{s.codec.get(), {}};
    for (const WrittenBlock& w : written_blocks) check.written_here.push_back(w.block);
    auto saved = SaveArchiveFiles(s.state.archive, s.program_dir, s.state.block_count, check,
                                  report, std::move(staged), staged_temp_dir);
    // The archive is rebuilt even when a copy could not be deleted afterwards.
    batch.rebuild_ok = saved || ArchiveWasSaved(saved.error());
    if (!saved) ShowMessageOnUi(s, SaveErrorText(saved.error()));
}

}  // namespace

void RunBatchImport(Session& s, BatchState& batch, BatchProgress& progress,
                    const ProgressCallback& report) {
    BrowseState& st = s.state;
    HoldForImport(s, batch);
    const std::uint32_t block = st.current_block;
    const std::uint32_t frame = st.current_frame;
    Status(s, batch, progress, text::kStatusInit);
    DeleteChangeLog(s.program_dir);
    st.archive_open = false;
    st.frames_available = false;
    st.save_enabled = false;
    st.restore_enabled = false;
    Status(s, batch, progress, text::kStatusWorking);
    const std::uint32_t blocks = st.block_count;
    bool written = true;
    AtomicWriteGroup copies;
    std::vector<WrittenBlock> written_blocks;
    batch_detail::RebuildAhead rebuild(s);
    {
        batch_detail::FramesAhead ahead(s, batch.picture_dir);
        for (std::uint32_t b = 1; b <= blocks && written; ++b) {
            std::optional<BlockReadAhead> read = ahead.TakeBlock(b);
            OnUi(s, [&] {
                st.current_block = b;
                s.block_read_ahead = std::move(read);
                LoadBlock(s);
            });
            written = ImportBlock(s, batch, progress, b, ahead, rebuild, copies, written_blocks);
        }
    }
    // Every block is in the new file before the copies take their names (it read them
    // under the names they were written with).
    std::filesystem::path staged_temp_dir;
    std::unique_ptr<StagedRebuild> staged = rebuild.Take(staged_temp_dir);
    // The copies written before a failure are kept, as a copy written on its own would be.
    written = CommitCopies(s, batch, copies, written_blocks) && written;
    batch.stopped = !written;
    // With nothing to write the archive is left as it is: a rebuild would give other bytes
    // (gaps and trailing bytes dropped) for the same pictures.
    batch.archive_untouched =
        written && written_blocks.empty() && !HasTempCopies(st.archive, s.program_dir, blocks);
    if (written && !batch.archive_untouched) {
        Status(s, batch, progress, text::kStatusRebuild);
        Position(s, progress, ++batch.progress_done);
        Save(s, batch, report, written_blocks, std::move(staged), staged_temp_dir);
        Position(s, progress, ++batch.progress_done);
        Status(s, batch, progress, text::kStatusCleanup);
    }
    // Released before the reopening, which then asks about any copies left behind.
    ReleaseImportHold(batch);
    OnUi(s, [&] {
        s.display_held = false;
        ReopenAt(s, block, frame);
    });
}

}  // namespace tavrel
