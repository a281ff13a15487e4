#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/CopyProblem.h"
#include "archive/ResourceTree.h"
#include "base/Result.h"

// Checking a temporary copy before anything uses it: a copy stands for its block only when it
// is a regular file in the archive's folder (a link is never followed) and parses as a block
// of the kind the archive's own entry is: the same container at its root and the same frames
// (as many, each of the same pixel class and holding its whole entry, and of the same size
// except in the portrait blocks, whose sizes a forced import may change). A copy cut short,
// another block's copy under this block's name, or a foreign file fails.
namespace tavrel {

class LwCodec;

// Compares a parsed copy with the parse of the archive's own entry for `block`.
Result<void, CopyProblem> CompareWithEntry(const ArchiveIndex& index, std::uint32_t block,
                                           const BlockTree& copy, const BlockTree& entry);

// Reads and checks the copy of `block` against the archive's entry.
Result<void, CopyProblem> CheckTempCopy(const ArchiveIndex& index,
                                        const std::filesystem::path& program_dir,
                                        std::uint32_t block, LwCodec* codec);

// A block read (ReadBlock) and parsed, its copy checked against the archive's entry.
struct CheckedBlock {
    BlockTree tree;
    bool from_temp = false;
    // Set when the copy was passed over for the archive's entry: it could not be read, or it
    // does not stand for the block. The copy stays on disk as it is.
    std::optional<CopyProblem> copy_problem;
};
CheckedBlock ParseCheckedBlock(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                               std::uint32_t block, BlockBytes read, LwCodec* codec);

// Every copy of blocks 1..block_count that fails, in block order; the copies of `skip` are
// not read (a caller that has just written them from trees it loaded itself).
std::vector<CopyProblem> CheckTempCopies(const ArchiveIndex& index,
                                         const std::filesystem::path& program_dir,
                                         std::uint32_t block_count, LwCodec* codec,
                                         const std::vector<std::uint32_t>& skip = {});

}  // namespace tavrel
