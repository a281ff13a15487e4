/*
 * Parses the head and entry table of a LINK archive into per-block offsets and sizes. Every count,
 * table position and block extent is checked against the file length before any of them is used.
 */
#include "LinkTable.h"

#include "archive/DurableFile.h"
#include "format/LinkHeader.h"

namespace tavrel {

Result<LinkTable> ReadLinkTable(int fd, std::uint64_t file_length) {
    std::uint8_t head[24];
    if (file_length < sizeof head || !ReadExactAt(fd, head, sizeof head, 0) ||
        LoadU32(head) != kMagicLink) {
        return MakeError("not a LINK archive");
    }
    LinkTable table;
    const std::uint64_t n = LoadU32(head + kLinkCountOffset);
    table.table_offset = LinkTableOffset(head);
    if (n > kMaxArchiveEntries) return MakeError("the entry count is absurd");
    // n is a 64-bit value capped by kMaxArchiveEntries, so the table's end is computed without
    // wrapping before it is compared with the file length.
    if (table.table_offset + kLinkTableEntrySize * n > file_length) {
        return MakeError("the entry table does not fit in the archive");
    }
    Bytes raw(static_cast<std::size_t>(kLinkTableEntrySize * n));
    if (!ReadExactAt(fd, raw.data(), raw.size(), table.table_offset)) {
        return MakeError("the entry table cannot be read");
    }
    table.offsets.resize(n);
    table.sizes.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        table.offsets[i] = LoadU32(raw.data() + kLinkTableEntrySize * i);
        table.sizes[i] = LoadU32(raw.data() + kLinkTableEntrySize * i + 4);
        // The offset is widened to 64 bits first, so an offset near 2^32 plus its size cannot wrap
        // to a small value and pass. Errors number the block from 1.
        if (std::uint64_t{table.offsets[i]} + table.sizes[i] > file_length) {
            return MakeError("block " + std::to_string(i + 1) +
                             " runs past the end of the archive");
        }
    }
    return table;
}

}  // namespace tavrel
