// The batch import: blocks read, and their picture files found, by the read stage; each
// frame's file read and its new entry built on the stage pool, the entries installed in frame
// order and each changed block written to its copy by the work stage; the new archive grown
// by the rebuild stage; at the end the copies put in place as one and the archive rebuilt. A
// stop between blocks keeps nothing of the batch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BlockGroups.h"
#include "ReadStage.h"
#include "RebuildStage.h"
#include "StagePool.h"
#include "Stages.h"
#include "archive/BlockWriter.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "browse/SaveOperation.h"

namespace tavrel::batch_detail {
namespace {

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The files named for frame f of block b: "%.5d_%.5d" with .bmp, .png or .dds.
std::vector<std::string> FramePictureFiles(const std::string& dir, std::uint32_t b,
                                           std::uint32_t f) {
    std::vector<std::string> found;
    for (const auto format :
         {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        std::string path = BatchFileName(dir, b, f, format);
        if (FileExists(PathFromUtf8(path))) found.push_back(std::move(path));
    }
    return found;
}

// On the read stage: finds the files of every frame of the block just read. They are read,
// and compared with the stored blocks, by the frames' jobs on the stage pool.
std::uint64_t FindFrameFiles(const std::string& dir, std::uint32_t block, LoadedBlock& loaded) {
    const auto frames = static_cast<std::uint32_t>(loaded.checked.tree.frames.size());
    loaded.files.assign(frames, FrameFiles{});
    for (std::uint32_t f = 1; f <= frames; ++f)
        loaded.files[f - 1].found = FramePictureFiles(dir, block, f);
    return 0;
}

std::string TwoFilesMessage(const std::string& first, const std::string& second) {
    const std::string a = PathToUtf8(PathFromUtf8(first).filename());
    const std::string b = PathToUtf8(PathFromUtf8(second).filename());
    std::vector<char> text(std::strlen(text::kTwoFilesForOneFrameFormat) + a.size() + b.size() + 1);
    std::snprintf(text.data(), text.size(), text::kTwoFilesForOneFrameFormat, a.c_str(), b.c_str());
    return text.data();
}

// The refusal of `file` for frame f, with the frame's size.
BatchMessage RefusalMessage(const std::string& text, const std::string& file, BlockTree& tree,
                            std::uint32_t f) {
    BatchMessage message{text, {file}, 0, 0};
    if (ResourceNode* leaf = FrameLeaf(tree, f)) {
        const TextureInfo info = ReadLeafTextureInfo(*leaf);
        message.frame_width = info.width;
        message.frame_height = info.height;
    }
    return message;
}

// A block of the import and the new entries of its frames, built on the stage pool.
struct ImportBlock {
    BlockItem item;
    std::vector<std::optional<Result<FrameEntry, ImportError>>> built;
    std::uint32_t replaced = 0;
};

// A block whose copy was added to the batch's write group, and the frames it replaced.
struct WrittenBlock {
    std::uint32_t block = 0;
    std::uint32_t replaced = 0;
};

class Import {
public:
    Import(const BatchRequest& request, Session& s, const BatchObserver& observer,
           std::stop_token stop)
        : request_(request),
          s_(s),
          observer_(observer),
          stop_(stop),
          pool_(s.encode_options.threads),
          frame_options_(s.encode_options),
          rebuild_(s) {
        // Frames are encoded side by side, one per worker: each encodes on its worker alone.
        if (pool_.workers() > 1) frame_options_.threads = 1;
    }

    BatchReport Run();

    // The steps of RunBlockGroups.
    bool Join(ImportBlock& block);
    std::uint32_t Frames(const ImportBlock& block) const {
        return static_cast<std::uint32_t>(block.built.size());
    }
    void Work(ImportBlock& block, std::uint32_t index, std::size_t worker);
    void Begin(ImportBlock& block);
    bool Commit(ImportBlock& block, std::uint32_t index);
    bool End(ImportBlock& block);

private:
    void Status(const char* text) {
        progress_.text = text;
        Tell(observer_, progress_);
    }
    void Position(std::uint16_t maximum, std::int32_t position) {
        progress_.maximum = maximum;
        progress_.position = position;
        Tell(observer_, progress_);
    }
    void Refuse(const std::string& file, const std::string& reason) {
        report_.refused_files.push_back({file, reason});
    }
    Result<void> WriteCopy(std::uint32_t block, const CheckedBlock& checked);
    bool CommitCopies();
    void Save(std::unique_ptr<StagedRebuild> staged, const std::filesystem::path& staged_dir);

    const BatchRequest& request_;
    Session& s_;
    const BatchObserver& observer_;
    std::stop_token stop_;
    StagePool pool_;
    EncodeOptions frame_options_;
    BatchReport report_;
    BatchProgress progress_;
    AtomicWriteGroup copies_;  // uncommitted copies go with it
    std::vector<WrittenBlock> written_;
    RebuildStage rebuild_;
};

bool Import::Join(ImportBlock& block) {
    if (block.item.loaded) block.built.resize(block.item.loaded->files.size());
    return true;
}

// Builds the new entry of a frame that has exactly one file (the others are told at commit).
void Import::Work(ImportBlock& block, std::uint32_t index, std::size_t) {
    LoadedBlock& loaded = *block.item.loaded;
    FrameFiles& files = loaded.files[index];
    if (files.found.size() != 1) return;
    ResourceNode* leaf = FrameLeaf(loaded.checked.tree, index + 1);
    block.built[index] = leaf ? BuildFrameImport(s_, *leaf, PathFromUtf8(files.found[0]),
                                                 SizeRule::SameAsFrame, frame_options_)
                              : Fail(ImportError{ImportFailure::NotAFrame});
}

void Import::Begin(ImportBlock& block) {
    if (!block.item.loaded) {
        Say(observer_, text::kBlockReadFailed);
        return;
    }
    if (block.item.loaded->checked.copy_problem) Say(observer_, text::kTempCopyUnreadable);
    Position(static_cast<std::uint16_t>(block.built.size()), 0);
}

// Installs frame index + 1's new entry, or tells why the frame was refused.
bool Import::Commit(ImportBlock& block, std::uint32_t index) {
    LoadedBlock& loaded = *block.item.loaded;
    const std::vector<std::string>& found = loaded.files[index].found;
    const auto f = index + 1;
    if (found.size() > 1) {
        const std::string text = TwoFilesMessage(found[0], found[1]);
        Say(observer_, BatchMessage{text, found, 0, 0});
        ++report_.frames_refused;
        for (const std::string& file : found) Refuse(file, text);
    } else if (found.size() == 1) {
        // A job that ran out of memory left no entry: the frame is refused.
        auto built = std::move(block.built[index]).value_or(Fail(ImportError{}));
        block.built[index].reset();
        auto imported = std::move(built).and_then([&](FrameEntry entry) {
            return PlaceFrameImport(loaded.checked.tree, f, std::move(entry));
        });
        if (!imported) {
            const std::string text = ImportErrorText(imported.error());
            Say(observer_, RefusalMessage(text, found[0], loaded.checked.tree, f));
            ++report_.frames_refused;
            Refuse(found[0], text);
        } else if (imported->unchanged) {
            ++report_.frames_unchanged;
        } else {
            ++block.replaced;
            report_.reencoded_blocks += imported->reencoded_blocks;
        }
    }
    Position(static_cast<std::uint16_t>(block.built.size()), static_cast<std::int32_t>(f));
    return !stop_.stop_requested();
}

// The block's copy in the batch's write group; the copy belongs to the open archive.
Result<void> Import::WriteCopy(std::uint32_t block, const CheckedBlock& checked) {
    const ArchiveIndex& archive = s_.state.archive;
    if (!EnsureBlockTempDir(archive, s_.program_dir))
        return MakeError(TempDirError(archive, s_.program_dir));
    const auto copy = BlockTempPath(archive, s_.program_dir, block);
    if (!checked.from_temp && KindOf(copy) != PathKind::Missing) {
        // The earlier change held in that copy would be lost.
        return MakeError(std::string(text::kTempCopyNotOverwritten) + PathToUtf8(copy));
    }
    return WriteBlockTemp(checked.tree, copy, s_.codec.get(), &copies_);
}

// Adds the block's copy to the write group when it changed. False when the copy could not be
// written: the block's replaced frames are lost then, and counted as refused, and the batch
// ends before the rebuild. After a stop nothing more is written: the batch keeps nothing.
bool Import::End(ImportBlock& block) {
    if (stop_.stop_requested()) return false;
    if (!block.item.loaded || !block.item.loaded->checked.tree.root.modified) {
        rebuild_.Add({});
        return true;
    }
    CheckedBlock& checked = block.item.loaded->checked;
    auto written = WriteCopy(block.item.block, checked);
    if (!written && rebuild_.active()) {
        // The new archive growing beside the copies may be what filled the disk: it goes,
        // and the copy is tried once more, as it would have been written without it.
        rebuild_.Drop();
        written = WriteCopy(block.item.block, checked);
    }
    if (!written) {
        Say(observer_,
            std::string(text::kTempWriteDropped) + ErrorText(written) + "\n" + text::kBatchStopped);
        report_.frames_refused += block.replaced;
        return false;
    }
    written_.push_back({block.item.block, block.replaced});
    rebuild_.Add(copies_.LastWritten());
    return true;
}

// Puts the batch's copies in place with one flush for all of them. Frames of the copies put
// in place count as done; those of the others as refused. False when not all were.
bool Import::CommitCopies() {
    // As one: a kill among the renames leaves the journal, and the next holder of the archive
    // puts the rest in place, so the batch is pending whole or not at all.
    auto committed = copies_.Commit(CopyCommitJournal(s_.state.archive, s_.program_dir));
    for (std::size_t i = 0; i < written_.size(); ++i) {
        const WrittenBlock& w = written_[i];
        if (i >= copies_.committed()) {
            report_.frames_refused += w.replaced;
            continue;
        }
        report_.frames_done += w.replaced;
        if (s_.logout &&
            !WriteChangeLogEntry(s_.program_dir, s_.state.archive.archive_name, w.block)) {
            Say(observer_, text::kChangeLogFailed);
        }
    }
    if (!committed) {
        Say(observer_, std::string(text::kTempWriteDropped) + ErrorText(committed) + "\n" +
                           text::kBatchStopped);
    }
    return committed.ok();
}

// Rebuilds the archive (finishing `staged` when it is there) and deletes the temporary copies
// under one lock; a failure is told.
void Import::Save(std::unique_ptr<StagedRebuild> staged, const std::filesystem::path& staged_dir) {
    CopyCheckRule check{s_.codec.get(), {}};
    for (const WrittenBlock& w : written_) check.written_here.push_back(w.block);
    const auto told = [this](std::uint32_t done, std::uint32_t total) {
        Position(static_cast<std::uint16_t>(total), static_cast<std::int32_t>(done));
        return true;  // a stop takes effect between blocks only, never inside the rebuild
    };
    auto saved = SaveArchiveFiles(s_.state.archive, s_.program_dir, s_.state.block_count, check,
                                  told, std::move(staged), staged_dir);
    // The archive is rebuilt even when a copy could not be deleted afterwards.
    report_.rebuilt = saved || ArchiveWasSaved(saved.error());
    if (!saved) Say(observer_, SaveErrorText(saved.error()));
}

BatchReport Import::Run() {
    BrowseState& st = s_.state;
    report_.end_block = st.current_block;
    report_.end_frame = st.current_frame;
    Status(text::kStatusInit);
    Status(text::kStatusWorking);
    const std::uint32_t blocks = st.block_count;
    bool kept = true;
    {
        ReadStage reader(s_, 1, blocks, [this](std::uint32_t block, LoadedBlock& loaded) {
            return FindFrameFiles(request_.picture_dir, block, loaded);
        });
        kept = RunBlockGroups<ImportBlock>(reader, pool_, stop_, *this);
    }
    if (stop_.stop_requested()) {
        // Nothing of this batch is kept: its copies, written under names of their own, go
        // with the write group, and so does the new archive begun beside them.
        rebuild_.Drop();
        report_.stopped = true;
        return report_;
    }
    // Every block is in the new file before the copies take their names (it read them
    // under the names they were written with).
    std::filesystem::path staged_dir;
    std::unique_ptr<StagedRebuild> staged = rebuild_.Take(staged_dir);
    DeleteChangeLog(s_.program_dir);
    // The copies written before a failure are kept, as a copy written on its own would be.
    kept = CommitCopies() && kept;
    report_.aborted = !kept;
    // With nothing to write the archive is left as it is: a rebuild would give other bytes
    // (gaps and trailing bytes dropped) for the same pictures.
    report_.archive_untouched =
        kept && written_.empty() && !HasTempCopies(st.archive, s_.program_dir, blocks);
    if (kept && !report_.archive_untouched) {
        Status(text::kStatusRebuild);
        Save(std::move(staged), staged_dir);
        Status(text::kStatusCleanup);
    }
    return report_;
}

}  // namespace

BatchReport RunImport(const BatchRequest& request, Session& s, const BatchObserver& observer,
                      std::stop_token stop) {
    Import batch(request, s, observer, stop);
    return batch.Run();
}

}  // namespace tavrel::batch_detail
