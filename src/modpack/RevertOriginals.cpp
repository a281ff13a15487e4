/*
 * Puts kept originals back into an archive's block copies. RevertOriginals opens the archive
 * read-write, finds its originals folder and chooses the kept blocks, or only the requested one.
 * Without a frame, each block's original is written whole as the block's temporary copy. With a
 * frame, RevertFrame installs just that frame's original entry into the block as it is now. Blocks
 * or frames already matching their original are counted as unchanged; the report lists the blocks
 * written.
 */
#include "modpack/RevertOriginals.h"

#include <algorithm>

#include "GameFrames.h"
#include "archive/BlockWriter.h"
#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "archive/OriginalsStore.h"
#include "base/Utf8Path.h"

namespace tavrel {

namespace {

// The original of frame `frame` put into the block as it is now (its copy or the archive's).
Result<bool> RevertFrame(const ArchiveIndex& index, const RevertRequest& request,
                         std::uint32_t block, std::uint32_t frame, Bytes original) {
    auto codec = LoadLwCodec(request.program_dir);
    // The current block is the pending copy if there is one, else the archive's block; the frame
    // is changed in that.
    auto tree = ReadCurrentBlock(index, request.program_dir, block, codec.get());
    if (!tree) return Fail(tree.error());
    // The original block is parsed only to take the one frame's entry out of it.
    BlockTree before = ParsedBlock(std::move(original), codec.get());
    const auto old_entry = StoredEntry(before, frame);
    const auto entry = StoredEntry(*tree, frame);
    // Both blocks must hold the frame, or the error reports each block's frame count.
    if (!old_entry || !entry) {
        return MakeError("block " + std::to_string(block) + " has no frame " +
                         std::to_string(frame) + " (now " + std::to_string(FrameCount(*tree)) +
                         " frames, originally " + std::to_string(FrameCount(before)) + ")");
    }
    // The entry already equals the original, so nothing is written and the caller counts the frame
    // as unchanged.
    if (std::equal(old_entry->begin(), old_entry->end(), entry->begin(), entry->end()))
        return false;
    // Frames are numbered from 1, hence frame - 1 as the index.
    if (!ReplaceFrameData(*tree, tree->frames[frame - 1], *old_entry))
        return MakeError("the original entry cannot be installed");
    // The whole block, with only that frame replaced, is written to the block's temporary path,
    // not into the archive.
    auto written =
        WriteBlockTemp(*tree, BlockTempPath(index, request.program_dir, block), codec.get());
    if (!written) return Fail(written.error());
    return true;
}

}  // namespace

Result<RevertReport> RevertOriginals(const RevertRequest& request) {
    ArchiveIndex index;
    if (auto opened = OpenArchive(index, request.archive, OpenMode::ReadWrite); !opened)
        return Fail(opened.error());
    const std::string name = PathToUtf8(request.archive);
    // An archive with no entries is treated as one the tool cannot read.
    if (index.entry_count == 0) return MakeError(name + ": not an archive the tool reads");
    const auto folder = FindOriginals(index, request.program_dir);
    if (!folder) {
        // Originals that no longer fit the archive get a distinct message from originals that were
        // never kept.
        if (OriginalsOutdated(index, request.program_dir))
            return MakeError(name +
                             " was replaced since its originals were kept (a game "
                             "update?): they are not put into this version");
        return MakeError("no original is kept for " + name);
    }
    std::vector<std::uint32_t> blocks = ListKeptOriginals(*folder, index.entry_count);
    if (request.block) {
        if (std::find(blocks.begin(), blocks.end(), *request.block) == blocks.end())
            return MakeError("no original is kept for block " + std::to_string(*request.block) +
                             " of " + name);
        // A requested block must be among the kept ones, and then it is the only block handled.
        blocks = {*request.block};
    }
    if (blocks.empty()) return MakeError("no original is kept for " + name);
    // The temporary directory must exist before any copy is written into it.
    if (!EnsureBlockTempDir(index, request.program_dir))
        return MakeError("cannot create " + PathToUtf8(BlockTempDir(index, request.program_dir)));
    RemoveStaleTempFiles(index, request.program_dir);
    RevertReport report;
    for (const std::uint32_t block : blocks) {
        auto original = ReadKeptOriginal(*folder, block);
        if (!original) return Fail(original.error());
        // The listed original could not be found when read, which is reported as gone.
        if (!*original)
            return MakeError("the original of block " + std::to_string(block) + " is gone");
        if (request.frame) {
            auto changed =
                RevertFrame(index, request, block, *request.frame, std::move(**original));
            if (!changed) return Fail(changed.error());
            if (*changed)
                report.blocks.push_back(block);
            else
                ++report.unchanged;
            continue;
        }
        auto saved = ReadBlockWithCopyAt(index, std::filesystem::path(), block);
        // If the block cannot be read, it counts as differing, and the original is written.
        const bool same_as_saved = saved && saved->bytes == **original;
        const auto copy = BlockTempPath(index, request.program_dir, block);
        // A block counts as unchanged only when it equals its original and no temporary copy is
        // pending. For example, a block matching its original but with a pending copy is still
        // written.
        if (same_as_saved && KindOf(copy) == PathKind::Missing) {
            ++report.unchanged;
            continue;
        }
        // A pending copy of the block is given up for the original: that is what was asked.
        auto written = WriteFileAtomically(copy, **original);
        if (!written) return Fail(written.error());
        report.blocks.push_back(block);
    }
    return report;
}

}  // namespace tavrel
