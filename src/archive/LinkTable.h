#pragma once

#include <cstdint>
#include <vector>

#include "base/Result.h"

// The entry table of an archive file, read once by one rule for browsing and for the rebuild.
namespace tavrel {

// No archive of the game has more than a few hundred blocks; a larger count is damage and
// is not read even when the table would fit in the file.
inline constexpr std::uint32_t kMaxArchiveEntries = 1u << 20;

struct LinkTable {
    std::uint32_t table_offset = 32;  // 32 when the word at 20 is 0, else 16
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sizes;

    std::uint32_t count() const { return static_cast<std::uint32_t>(offsets.size()); }
    // Entry 1's offset: the header region the rebuild copies (0 without entries).
    std::uint64_t header_length() const { return offsets.empty() ? 0 : offsets[0]; }
    // The rebuild copies the header region and rewrites the table inside it, so the table
    // must end where block 1 begins at the latest, and there must be a block 1.
    bool Rewritable() const {
        return !offsets.empty() && header_length() >= table_offset + std::uint64_t{8} * count();
    }
};

// Reads the table of the LINK file open as `fd` (`file_length` bytes): the count at 4, the
// table at LinkTableOffset, every (offset, size) inside the file. Fails with a message when
// the file is not a LINK file, the count is absurd, or the table or an entry runs past the
// end of the file.
Result<LinkTable> ReadLinkTable(int fd, std::uint64_t file_length);

}  // namespace tavrel
