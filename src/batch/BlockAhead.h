#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "archive/ArchiveIndex.h"

// Reading the next block of a batch on a second thread while the batch works on the current
// one, for the next load to take (Session::block_read_ahead).
namespace tavrel::batch_detail {

// Whether block `block` (1-based) may be read ahead: it is in the archive and no larger than
// kAheadBlockBytes. Larger blocks are not, as the next block would be held beside the current
// one.
bool MayReadAhead(const ArchiveIndex& archive, std::uint32_t block);
inline constexpr std::uint64_t kAheadBlockBytes = std::uint64_t{64} << 20;

// Block `block` read as its load would read it (its copy at `copy` when there is one); nullopt
// when the copy is too large to read ahead, or when the block cannot be read without trouble:
// the load then reads it itself and says what is wrong. Touches nothing of the archive index
// but its open file and entry table, so it may run beside the index's owner.
std::optional<BlockBytes> ReadBlockAhead(const ArchiveIndex& archive, std::uint32_t block,
                                         const std::filesystem::path& copy);

}  // namespace tavrel::batch_detail
