#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/ResourceTree.h"
#include "base/Result.h"

// What the mod pack operations share about a game folder: its archives and the frames of a
// block as the archive stores them.
namespace tavrel {

class LwCodec;

// The archive files below `res` (links not followed), as names relative to it with "/"
// between their parts, in order.
std::vector<std::string> ArchivesBelow(const std::filesystem::path& res);

// Block `block` of the archive as saved (never a temporary copy), parsed.
Result<BlockTree> ReadSavedBlock(const ArchiveIndex& index, std::uint32_t block, LwCodec* codec);
// Block `block` as the session reads it: its temporary copy when there is one.
Result<BlockTree> ReadCurrentBlock(const ArchiveIndex& index,
                                   const std::filesystem::path& program_dir, std::uint32_t block,
                                   LwCodec* codec);
// `bytes` parsed as a block.
BlockTree ParsedBlock(Bytes bytes, LwCodec* codec);

// The entry of frame `frame` (1-based) as the block stores it (the whole leaf); nullopt when
// the block has no such frame. Views into `tree`.
std::optional<ByteView> StoredEntry(BlockTree& tree, std::uint32_t frame);

// Frame count of a tree.
inline std::uint32_t FrameCount(const BlockTree& tree) {
    return static_cast<std::uint32_t>(tree.frames.size());
}

}  // namespace tavrel
