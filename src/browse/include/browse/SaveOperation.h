#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/ArchiveRebuild.h"
#include "base/Progress.h"
#include "base/Result.h"
#include "browse/CopyCheck.h"
#include "browse/Session.h"

// The one save operation: Save, the batch import and the command line's save all rebuild the
// archive from its temporary copies through it.
namespace tavrel {

enum class SaveFailure {
    TempDirMissing,    // the temporary folder could not be made: nothing was rebuilt
    Rebuild,           // the rebuild failed: archive and copies as they were (see `rebuild`)
    CopiesLeft,        // the archive was saved, but a temporary copy could not be deleted
    ReadOnlyLost,      // the archive was saved and its copies deleted, but the read-only
                       // archive's new file could not be made read-only
    BadCopy,           // a copy does not stand for its block: nothing was rebuilt, copies kept
    OriginalsNotKept,  // the original of a replaced block could not be kept: nothing was rebuilt
};

// How the copies are checked before the rebuild takes them (CheckTempCopy).
struct CopyCheckRule {
    LwCodec* codec = nullptr;  // the copies and entries are parsed with it
    // Blocks whose copies the caller has just written from trees it loaded itself (a batch
    // import's): not read and parsed again.
    std::vector<std::uint32_t> written_here;
};

struct SaveError {
    SaveFailure kind = SaveFailure::Rebuild;
    RebuildError rebuild;               // for Rebuild
    std::string detail;                 // what failed, in plain words
    std::vector<CopyProblem> problems;  // for BadCopy, in block order
};

// True for the errors that come after the new archive took the archive's name.
inline bool ArchiveWasSaved(const SaveError& error) {
    return error.kind == SaveFailure::CopiesLeft || error.kind == SaveFailure::ReadOnlyLost;
}

// The text the user sees for a failed save.
std::string SaveErrorText(const SaveError& error);

// Checks every temporary copy of blocks 1..block_count (`check`); when each stands for its
// block, rebuilds the open archive from the old file and those copies, and deletes the
// copies once the new archive is in place. The archive's
// exclusive lock is held from the start to the end of the copy deletion: the archive stays
// open through the rebuild, and the new file is locked before it takes the archive's name,
// so no other process can write a copy that the deletion would take with it. Afterwards the
// archive is closed (the index keeps its path, name and temporary folder); the caller opens
// it again. Returns the number of copies taken in.
// Before anything is rebuilt, the archive's own bytes of every block that has a copy are kept
// under originals/ (KeepOriginals: a block kept once is never written over), and after the
// rebuild the new file's identity is recorded there, so the originals stay tied to it.
// `progress` is the rebuild's: (blocks done, block count), false to stop.
// `staged`, when given, is this rebuild already under way (every block in, taken from
// `staged_temp_dir`): it is finished instead of starting another, provided the temporary
// folder is still that one; otherwise it is dropped and the archive rebuilt as usual.
Result<std::uint32_t, SaveError> SaveArchiveFiles(
    ArchiveIndex& archive, const std::filesystem::path& program_dir, std::uint32_t block_count,
    const CopyCheckRule& check, const ProgressCallback& progress = {},
    std::unique_ptr<StagedRebuild> staged = nullptr,
    const std::filesystem::path& staged_temp_dir = {});

// Opens the selected archive again and returns to `block` and `frame` (each kept within what
// the archive and the block have). Nothing is loaded when the archive cannot be opened or is
// not recognised (its own message or title has been shown). User-interface thread.
void ReopenAt(Session& s, std::uint32_t block, std::uint32_t frame);

}  // namespace tavrel
