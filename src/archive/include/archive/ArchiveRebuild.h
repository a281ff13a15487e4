#pragma once

#include <filesystem>
#include <string>

#include "format/Progress.h"
#include "format/Result.h"

// Writing a new archive from the old file and the temporary block copies.
namespace tavrel {

enum class RebuildFailure {
    ArchiveMissing,  // no file at the archive path
    NotRewritable,   // the table cannot be read, or block 1 begins inside it
    Cancelled,       // the progress callback asked to stop
    FileError,       // reading, writing or renaming failed
};

struct RebuildError {
    RebuildFailure kind = RebuildFailure::FileError;
    std::string detail;  // what failed, with the path, in plain words
};

// Writes <archive>.new (header region copied, blocks in table order from the temporary copy
// DataFileName(block) in temp_dir or from the old file, the old tflag after every block, the
// table rewritten at 16 or 32), flushes it and renames it over the archive in one step. On
// any failure the old archive and the temporary copies stay as they were and .new is
// removed. The table is read by the same rule as OpenArchive; an archive that OpenArchive
// marks not rewritable fails with NotRewritable. Every block must be read in full. The
// temporary copies are not deleted: that is the caller's, after success.
// `progress` (optional) is called with (blocks done, block count) after every block; when it
// returns false the rebuild stops (Cancelled) and nothing changes.
Result<void, RebuildError> RebuildArchive(const std::filesystem::path& archive_path,
                                          const std::filesystem::path& temp_dir,
                                          const ProgressCallback& progress = {});

}  // namespace tavrel
