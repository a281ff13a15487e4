#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/DurableFile.h"

// Writing a new archive from the old file and the temporary block copies.
namespace tavrel {

struct RebuildResult {
    bool ok = false;
    std::string error;  // a clear message when ok is false
    // After success: the new archive, open and exclusively locked, so that no other process
    // takes the archive before the caller has deleted the copies. Closing it unlocks.
    FileDescriptor new_file;
};

// Writes the new archive under a name of its own in the archive's folder
// ("<archive>.new.XXXXXX": header region copied, blocks in table order from the temporary
// copy "%.5d.data" in temp_dir or from the old file, the old tflag after every block, the
// table rewritten at 16 or 32), gives it the old file's owner and mode where possible,
// flushes it, locks it and renames it over the archive in one step. On any failure the old
// archive and the temporary copies stay as they were and only the file this call created is
// removed. Left-overs of earlier attempts ("<archive>.new", "<archive>.new.XXXXXX") are
// removed first: call with the archive's lock held (an open ArchiveIndex), so that they
// cannot belong to a rebuild still running.
// A missing archive gives the error "数据包路径错误!". Every offset and size of the old table
// is checked against the file, and every block must be read in full. The temporary copies
// are not deleted: that is the caller's, after success.
// `progress` (optional) is called with (blocks done, block count).
RebuildResult RebuildArchive(const std::filesystem::path& archive_path,
                             const std::filesystem::path& temp_dir,
                             const std::function<void(std::uint32_t, std::uint32_t)>& progress = {});

}  // namespace tavrel
