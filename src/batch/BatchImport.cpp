// The batch import: every file of the folder named by BatchFileName replaces its frame, the
// changed blocks go to their temporary copies and the archive is rebuilt in the same run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "UiThread.h"
#include "archive/ArchiveRebuild.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel {

using batch_detail::OnUi;
using batch_detail::ShowMessageOnUi;

ImportOutcome ImportBatchFrame(Session& s, BatchState& batch, std::uint32_t block,
                               std::uint32_t frame, const std::filesystem::path& path) {
    BrowseState& st = s.state;
    st.current_frame = frame;
    ResourceNode* leaf = CurrentFrameLeaf(st);
    if (!leaf) {
        ShowMessageOnUi(s, text::kImportFormatFailed);
        return ImportOutcome::Refused;
    }
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const PictureFileRead read = ReadPictureFile(path, info.width, info.height);
    if (read.outcome != BitmapOutcome::Success) {
        ShowMessageOnUi(s, BitmapOutcomeMessage(read.outcome));
        return ImportOutcome::Refused;
    }
    const ReplacementEntry entry = BuildReplacementEntry(s, s.batch_encode_options, LeafEntry(*leaf), info, read);
    if (!entry.ok) {
        ShowMessageOnUi(s, entry.error);
        return ImportOutcome::Refused;
    }
    if (entry.unchanged) return ImportOutcome::Unchanged;
    ReplaceFrameData(st.tree, st.tree.frames[frame - 1], entry.bytes);
    batch.reencoded_blocks += entry.reencoded_blocks;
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

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The files named for frame f of block b: "%.5d_%.5d" with .bmp, .png or .dds.
std::vector<std::string> FramePictureFiles(const std::string& dir, std::uint32_t b, std::uint32_t f) {
    std::vector<std::string> found;
    for (const auto format : {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        std::string path = BatchFileName(dir, b, f, format);
        if (FileExists(path)) found.push_back(std::move(path));
    }
    return found;
}

std::string TwoFilesMessage(const std::string& first, const std::string& second) {
    const std::string a = std::filesystem::path(first).filename().string();
    const std::string b = std::filesystem::path(second).filename().string();
    std::vector<char> text(std::strlen(text::kTwoFilesForOneFrameFormat) + a.size() + b.size() + 1);
    std::snprintf(text.data(), text.size(), text::kTwoFilesForOneFrameFormat, a.c_str(), b.c_str());
    return text.data();
}

// Imports the matching files of one loaded block and writes the block's copy when changed.
void ImportBlock(Session& s, BatchState& batch, BatchProgress& progress, std::uint32_t b) {
    BrowseState& st = s.state;
    const std::uint32_t frames = st.frame_count;
    batch.progress_total = static_cast<std::int32_t>(frames);
    batch.progress_done = 0;
    OnUi(s, [&] {
        progress.SetRange(static_cast<std::uint16_t>(frames));
        progress.SetPosition(0);
    });
    for (std::uint32_t f = 1; f <= frames; ++f) {
        st.current_frame = f;
        const std::vector<std::string> found = FramePictureFiles(batch.picture_dir, b, f);
        if (found.size() > 1) {
            ShowMessageOnUi(s, TwoFilesMessage(found[0], found[1]));
            ++batch.frames_refused;
        } else if (found.size() == 1) {
            switch (ImportBatchFrame(s, batch, b, f, found[0])) {
                case ImportOutcome::Replaced:
                    ++batch.frames_done;
                    break;
                case ImportOutcome::Unchanged:
                    ++batch.frames_unchanged;
                    break;
                case ImportOutcome::Refused:
                    ++batch.frames_refused;
                    break;
            }
        }
        Position(s, progress, ++batch.progress_done);
    }
    if (!st.tree.root.modified) return;
    std::string error;
    if (!WriteModifiedBlock(s, &error)) {
        // The next load replaces this tree: say so, and let the changes of this block go.
        ShowMessageOnUi(s, error);
        batch.frames_refused += 1;
        st.tree.root.modified = false;
        return;
    }
    if (s.logout) WriteChangeLogEntry(s.program_dir, st.archive.archive_name, b);
}

void DeleteTempCopies(Session& s) {
    for (std::uint32_t i = 1; i <= s.state.block_count; ++i) {
        std::error_code ec;
        std::filesystem::remove(BlockTempPath(s.state.archive, s.program_dir, i), ec);
    }
}

void Rebuild(Session& s, BatchState& batch) {
    ArchiveIndex& archive = s.state.archive;
    const auto path = archive.archive_path;
    const auto name = archive.archive_name;
    CloseArchive(archive);
    archive.archive_path = path;
    archive.archive_name = name;
    RebuildResult rebuilt;
    if (EnsureBlockTempDir(archive, s.program_dir)) {
        rebuilt = RebuildArchive(path, BlockTempDir(archive, s.program_dir));
    }
    batch.rebuild_ok = rebuilt.ok;
    if (!rebuilt.ok)
        ShowMessageOnUi(s, rebuilt.error.empty() ? std::string(text::kSaveFailed) : rebuilt.error);
}

// Reopens the archive and returns to the remembered block and frame, when it is recognised.
void Reopen(Session& s, std::uint32_t block, std::uint32_t frame) {
    BrowseState& st = s.state;
    OnUi(s, [&] { OpenSelectedArchive(s); });
    if (!st.archive_open || st.block_count == 0) return;
    OnUi(s, [&] {
        st.current_block = std::clamp<std::uint32_t>(block, 1, st.block_count);
        LoadBlock(s);
    });
    st.current_frame = std::min(frame, st.frame_count);
    if (st.current_frame != 0) OnUi(s, [&] { ShowCurrentFrame(s); });
    st.archive_open = true;
}

}  // namespace

void RunBatchImport(Session& s, BatchState& batch, BatchProgress& progress) {
    BrowseState& st = s.state;
    st.busy = true;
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
    for (std::uint32_t b = 1; b <= blocks; ++b) {
        OnUi(s, [&] {
            st.current_block = b;
            LoadBlock(s);
        });
        ImportBlock(s, batch, progress, b);
    }
    Status(s, batch, progress, text::kStatusRebuild);
    Position(s, progress, ++batch.progress_done);
    Rebuild(s, batch);
    Position(s, progress, ++batch.progress_done);
    Status(s, batch, progress, text::kStatusCleanup);
    if (batch.rebuild_ok) DeleteTempCopies(s);
    st.busy = false;
    Reopen(s, block, frame);
}

}  // namespace tavrel
