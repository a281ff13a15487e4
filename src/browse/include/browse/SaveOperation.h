#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRebuild.h"
#include "browse/Session.h"
#include "format/Progress.h"
#include "format/Result.h"

// The one save operation: Save, the batch import and the command line's save all rebuild the
// archive from its temporary copies through it.
namespace tavrel {

enum class SaveFailure {
    TempDirMissing,  // the temporary folder could not be made: nothing was rebuilt
    Rebuild,         // the rebuild failed: archive and copies as they were (see `rebuild`)
    CopiesLeft,      // the archive was saved, but a temporary copy could not be deleted
};

struct SaveError {
    SaveFailure kind = SaveFailure::Rebuild;
    RebuildError rebuild;  // for Rebuild
    std::string detail;    // what failed, in plain words
};

// The text the user sees for a failed save.
std::string SaveErrorText(const SaveError& error);

// Closes the archive file (the index keeps its path and name, as the rebuild replaces the
// file and the lock must not be held), rebuilds it from the old file and the temporary
// copies of blocks 1..block_count, and deletes those copies once the new archive is in place.
// Returns the number of copies taken in. The caller opens the archive again.
// `progress` is the rebuild's: (blocks done, block count), false to stop.
Result<std::uint32_t, SaveError> SaveArchiveFiles(ArchiveIndex& archive,
                                                  const std::filesystem::path& program_dir,
                                                  std::uint32_t block_count,
                                                  const ProgressCallback& progress = {});

// Opens the selected archive again and returns to `block` and `frame` (each kept within what
// the archive and the block have). Nothing is loaded when the archive cannot be opened or is
// not recognised (its own message or title has been shown). User-interface thread.
void ReopenAt(Session& s, std::uint32_t block, std::uint32_t frame);

}  // namespace tavrel
