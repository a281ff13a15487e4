/*
 * Checks that a block's temporary copy still has the shape of the archive's entry for that block.
 * The copy must have the same root kind and frame count. Each frame must have the same pixel
 * class, keep its size outside the few blocks where a forced import may change it, and not be cut
 * short where the archive's frame is whole. CompareWithEntry compares two parsed trees.
 * CheckTempCopy and CheckTempCopies read and parse both sides from disk, and ParseCheckedBlock
 * checks a block already read for browsing, putting the archive's entry in place of a copy that
 * does not match.
 */
#include "browse/CopyCheck.h"

#include <algorithm>

#include "base/Utf8Path.h"

namespace tavrel {

namespace {

// Both leaf kinds, and any value outside the enum, get the same wording, because a root of leaf
// kind holds no container this code can read.
const char* KindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::LinkContainer:
            return "a LINK container";
        case NodeKind::TexturePack:
            return "a texture pack";
        case NodeKind::FrameLeaf:
        case NodeKind::PlainLeaf:
            break;
    }
    return "no container it can read (cut short or damaged)";
}

std::string Describe(const TextureInfo& info) {
    return std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
           PixelClassName(info.pixel_class);
}

// FindFrameNode needs a mutable tree, so the const_cast only lets it be called here; the node
// found is handed back as const.
const ResourceNode* Frame(const BlockTree& tree, std::size_t i) {
    return FindFrameNode(const_cast<BlockTree&>(tree), tree.frames[i]);
}

// A forced import may give the frames of these blocks other sizes.
bool SizesMayChange(const ArchiveIndex& index, std::uint32_t block) {
    // Only blocks 33 through 37 of an archive of exactly 49 entries qualify; in every other block
    // each frame must keep its width and height.
    return index.entry_count == 49 && block >= 33 && block <= 37;
}

// Why frame i of the copy does not stand for frame i of the entry ("" when it does).
std::string CompareFrame(const BlockTree& copy, const BlockTree& entry, std::size_t i,
                         bool sizes_may_change) {
    const ResourceNode* mine = Frame(copy, i);
    const ResourceNode* theirs = Frame(entry, i);
    // A frame whose node is missing on either side gives no reason, so it never refuses the copy.
    if (mine == nullptr || theirs == nullptr) return "";
    const TextureInfo a = ReadTextureInfo(mine->data);
    const TextureInfo b = ReadTextureInfo(theirs->data);
    const std::string frame = "frame " + std::to_string(i + 1);
    const bool same_size = a.width == b.width && a.height == b.height;
    // The pixel class must always match, while a size difference passes only where
    // sizes_may_change is set.
    if (a.pixel_class != b.pixel_class || (!same_size && !sizes_may_change)) {
        return frame + " is " + Describe(a) + " where the archive's is " + Describe(b);
    }
    // Only a copy leaf that fails LeafHoldsEntry while the archive's leaf passes is refused; if
    // both fail, the frame still passes.
    if (!LeafHoldsEntry(*mine) && LeafHoldsEntry(*theirs)) return frame + " is cut short";
    return "";
}

}  // namespace

// The checks run from root kind to frame count to each frame in order, and the first reason found
// is returned. The problem leaves its path empty for the caller to fill in.
Result<void, CopyProblem> CompareWithEntry(const ArchiveIndex& index, std::uint32_t block,
                                           const BlockTree& copy, const BlockTree& entry) {
    auto problem = [&](std::string reason) {
        return Fail(CopyProblem{block, {}, std::move(reason)});
    };
    if (copy.root.kind != entry.root.kind) {
        return problem(std::string("it holds ") + KindName(copy.root.kind) +
                       " where the archive's block is " + KindName(entry.root.kind));
    }
    if (copy.frames.size() != entry.frames.size()) {
        return problem("it holds " + std::to_string(copy.frames.size()) +
                       " frames where the archive's block has " +
                       std::to_string(entry.frames.size()));
    }
    const bool sizes_may_change = SizesMayChange(index, block);
    for (std::size_t i = 0; i < copy.frames.size(); ++i) {
        std::string reason = CompareFrame(copy, entry, i, sizes_may_change);
        if (!reason.empty()) return problem(std::move(reason));
    }
    return {};
}

// A failure to read either the copy or the archive's entry is returned with the copy's path and
// that read's error text. Both sides are parsed with the same codec before comparing.
Result<void, CopyProblem> CheckTempCopy(const ArchiveIndex& index,
                                        const std::filesystem::path& program_dir,
                                        std::uint32_t block, LwCodec* codec) {
    const std::filesystem::path path = BlockTempPath(index, program_dir, block);
    auto bytes = ReadTempCopy(path);
    if (!bytes) return Fail(CopyProblem{block, path, ErrorText(bytes)});
    auto entry_bytes = ReadArchiveEntry(index, block);
    if (!entry_bytes) return Fail(CopyProblem{block, path, ErrorText(entry_bytes)});
    BlockTree copy;
    BlockTree entry;
    ParseBlock(copy, std::move(*bytes), codec);
    ParseBlock(entry, std::move(*entry_bytes), codec);
    auto compared = CompareWithEntry(index, block, copy, entry);
    if (!compared) {
        CopyProblem problem = compared.error();
        problem.path = path;
        return Fail(std::move(problem));
    }
    return {};
}

// Only a block that came from its temporary copy is compared. On a mismatch the copy's tree is
// freed and replaced by the archive's entry, from_temp is cleared and the problem is kept, so the
// caller browses the archive's block and can still report the copy.
CheckedBlock ParseCheckedBlock(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                               std::uint32_t block, BlockBytes read, LwCodec* codec) {
    CheckedBlock result;
    ParseBlock(result.tree, std::move(read.bytes), codec);
    result.from_temp = read.from_temp;
    result.copy_problem = std::move(read.unread_copy);
    if (!read.from_temp) return result;
    auto entry_bytes = ReadArchiveEntry(index, block);
    if (!entry_bytes) return result;  // nothing to compare with: the copy is all there is
    BlockTree entry;
    ParseBlock(entry, std::move(*entry_bytes), codec);
    auto compared = CompareWithEntry(index, block, result.tree, entry);
    if (compared) return result;
    CopyProblem bad = compared.error();
    bad.path = BlockTempPath(index, program_dir, block);
    result.copy_problem = std::move(bad);
    // The copy's tree is released before the entry's tree is moved into its place.
    FreeBlockTree(result.tree);
    result.tree = std::move(entry);
    result.from_temp = false;
    return result;
}

// Blocks listed in skip are not read at all; each copy that fails its check adds one problem, in
// the order ListTempCopies gives.
std::vector<CopyProblem> CheckTempCopies(const ArchiveIndex& index,
                                         const std::filesystem::path& program_dir,
                                         std::uint32_t block_count, LwCodec* codec,
                                         const std::vector<std::uint32_t>& skip) {
    std::vector<CopyProblem> problems;
    for (std::uint32_t block : ListTempCopies(index, program_dir, block_count)) {
        if (std::find(skip.begin(), skip.end(), block) != skip.end()) continue;
        auto checked = CheckTempCopy(index, program_dir, block, codec);
        if (!checked) problems.push_back(checked.error());
    }
    return problems;
}

}  // namespace tavrel
