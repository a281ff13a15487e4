/*
 * Reads one block's bytes, preferring the block's temporary copy over the archive's entry.
 * ReadBlock checks the number and builds the copy's path, and ReadBlockWithCopyAt tries that copy
 * first. A copy that exists but cannot be read is kept in unread_copy while the archive entry is
 * read instead, and if both fail their errors are joined. ReadArchiveEntry reads entry_sizes[block
 * - 1] bytes at entry_offsets[block - 1] from the index's open file.
 */
#include <limits>

#include "archive/ArchiveIndex.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"

// Reading one block: its temporary copy when one exists, otherwise the archive's entry.
namespace tavrel {

// Reads the whole copy from offset 0, taking the length from a stat of the descriptor already
// opened, so size and content come from the same file.
Result<SharedBytes> ReadTempCopy(const std::filesystem::path& path) {
    // Something other than a file in the copy's place (a FIFO) does not hang the open; it is
    // refused below. A link in a copy's place is never followed out of the program directory.
    const auto opened = OpenFile(path, FileAccess::ReadNotLink);
    // The not-a-link open reports a link as too_many_symbolic_link_levels, so that error gets its
    // own message instead of the system text.
    if (!opened && opened.error() == std::errc::too_many_symbolic_link_levels)
        return MakeError("it is a link, which is never followed");
    if (!opened) return MakeError(opened.error().message());
    const FileDescriptor& fd = *opened;
    const auto st = StatFile(fd.get());
    if (!st) return MakeError(st.error().message());
    if (!st->regular) return MakeError("not a regular file");
    // Checked before allocating, so an oversized file never sizes the buffer.
    if (st->size > kMaxBlockBytes) return MakeError("larger than a block can be");
    SharedBytes data = SharedBytes::ForOverwrite(static_cast<std::size_t>(st->size));
    const auto read = ReadLargeExactAt(fd.get(), data.data(), data.size(), 0);
    if (!read) return MakeError("read failed: " + read.error().message());
    return data;
}

namespace {

// Blocks count from 1, so block 0 is rejected. The block must also fit both tables, so the [block
// - 1] lookups stay in range when a table is shorter than entry_count: with entry_count 10 and 8
// offsets, block 9 is refused.
bool InArchive(const ArchiveIndex& index, std::uint32_t block) {
    return block >= 1 && block <= index.entry_count && block <= index.entry_offsets.size() &&
           block <= index.entry_sizes.size();
}

std::string NotInArchive(std::uint32_t block) {
    return "block " + std::to_string(block) + " is not in the archive";
}

}  // namespace

Result<BlockBytes> ReadBlock(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                             std::uint32_t block) {
    // Checked before the copy's path is made: that may settle the index's temporary folder.
    if (!InArchive(index, block)) return MakeError(NotInArchive(block));
    return ReadBlockWithCopyAt(index, BlockTempPath(index, program_dir, block), block);
}

Result<BlockBytes> ReadBlockWithCopyAt(const ArchiveIndex& index,
                                       const std::filesystem::path& temp_path,
                                       std::uint32_t block) {
    // Checked again because this can be called directly with any path.
    if (!InArchive(index, block)) return MakeError(NotInArchive(block));
    BlockBytes result;
    // Anything at the path, not just a file, goes to ReadTempCopy, which refuses links and
    // non-regular entries, so an odd entry is reported instead of silently skipped.
    if (KindOf(temp_path) != PathKind::Missing) {
        auto copy = ReadTempCopy(temp_path);
        if (copy) {
            result.bytes = std::move(*copy);
            result.from_temp = true;
            return result;
        }
        // Kept so the caller still hears of the unreadable copy when the archive entry serves.
        result.unread_copy = CopyProblem{block, temp_path, "it cannot be read: " + ErrorText(copy)};
    }
    auto entry = ReadArchiveEntry(index, block);
    if (!entry) {
        // With no copy problem the entry's error passes through unchanged; otherwise both texts
        // are joined with "; ".
        if (!result.unread_copy) return Fail(entry.error());
        return MakeError(CopyProblemText(*result.unread_copy) + "; " + ErrorText(entry));
    }
    result.bytes = std::move(*entry);
    return result;
}

Result<SharedBytes> ReadArchiveEntry(const ArchiveIndex& index, std::uint32_t block) {
    if (!InArchive(index, block)) return MakeError(NotInArchive(block));
    if (!index.file_open()) return MakeError("the archive is not open");
    // Checked before allocating, as in ReadTempCopy.
    if (index.entry_sizes[block - 1] > kMaxBlockBytes) {
        return MakeError("block " + std::to_string(block) + " holds " +
                         std::to_string(index.entry_sizes[block - 1]) + " bytes, more than the " +
                         std::to_string(kMaxBlockBytes) + " a block may have; it is not read");
    }
    SharedBytes data = SharedBytes::ForOverwrite(index.entry_sizes[block - 1]);
    const auto read = ReadLargeExactAt(index.file.get(), data.data(), data.size(),
                                       index.entry_offsets[block - 1]);
    if (!read) {
        return MakeError("block " + std::to_string(block) +
                         " cannot be read from the archive: " + read.error().message());
    }
    return data;
}

}  // namespace tavrel
