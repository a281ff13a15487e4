#pragma once

#include <filesystem>
#include <string>

#include "archive/FileDescriptor.h"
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

// Writes the new archive under a name of its own in the archive's folder
// ("<archive>.new.XXXXXX": header region copied, blocks in table order from the temporary
// copy DataFileName(block) in temp_dir or from the old file, the old tflag after every block,
// the table rewritten at 16 or 32), gives it the old file's owner and mode where possible,
// flushes it, locks it and renames it over the archive in one step. On any failure the old
// archive and the temporary copies stay as they were and only the file this call created is
// removed. Left-overs of earlier attempts ("<archive>.new", "<archive>.new.XXXXXX") are
// removed first: call with the archive's lock held (an open ArchiveIndex), so that they
// cannot belong to a rebuild still running.
// The table is read by the same rule as OpenArchive; an archive that OpenArchive marks not
// rewritable fails with NotRewritable. Every block must be read in full. The temporary
// copies are not deleted: that is the caller's, after success.
// On success the value is the new archive, open and exclusively locked, so that no other
// process takes the archive before the caller has deleted the copies; closing it unlocks.
// `progress` (optional) is called with (blocks done, block count) after every block; when it
// returns false the rebuild stops (Cancelled) and nothing changes.
Result<FileDescriptor, RebuildError> RebuildArchive(const std::filesystem::path& archive_path,
                                                    const std::filesystem::path& temp_dir,
                                                    const ProgressCallback& progress = {});

}  // namespace tavrel
