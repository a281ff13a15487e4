/*
 * Reads a batch's next block early, but only when its archive entry and its copy are each at most
 * kAheadBlockBytes. Any read trouble gives nullopt, and the regular load then reads the block
 * itself.
 */
#include "BlockAhead.h"

#include <system_error>

namespace tavrel::batch_detail {

bool MayReadAhead(const ArchiveIndex& archive, std::uint32_t block) {
    return block >= 1 && block <= archive.entry_count && block <= archive.entry_sizes.size() &&
           archive.entry_sizes[block - 1] <= kAheadBlockBytes;
}

std::optional<BlockBytes> ReadBlockAhead(const ArchiveIndex& archive, std::uint32_t block,
                                         const std::filesystem::path& copy) {
    std::error_code ec;
    const std::uintmax_t copy_size = std::filesystem::file_size(copy, ec);
    // When the copy's size cannot be read, for instance because there is no copy, nothing is
    // refused here and the read decides.
    if (!ec && copy_size > kAheadBlockBytes) return std::nullopt;
    auto read = ReadBlockWithCopyAt(archive, copy, block);
    if (!read || read->unread_copy) return std::nullopt;
    return std::move(*read);
}

}  // namespace tavrel::batch_detail
