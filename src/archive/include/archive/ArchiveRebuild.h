#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/ArchiveIdentity.h"
#include "archive/DurableFile.h"
#include "archive/FileDescriptor.h"
#include "base/Progress.h"
#include "base/Result.h"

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

// The old archive as the caller holds it open through a rebuild. The new file replaces it
// with ReplaceHeldFile: the hold lasts until the new file has the archive's name wherever the
// system allows it, and is closed just before the rename elsewhere. `replaced` says how the
// replacement went (NotReadOnly: the old archive was read-only, the new one could not be);
// it stays empty when the archive was not replaced.
struct HeldArchive {
    FileDescriptor& file;
    std::optional<Replacement> replaced;
};

// Gives the new file `from` (open as `replacement`) the archive's name: ReplaceHeldFile when
// the caller holds the archive as `held`, else RenameOver. Fails with the system's error and
// the archive as it was.
Result<Replacement, std::error_code> ReplaceArchive(const std::filesystem::path& from,
                                                    const std::filesystem::path& archive,
                                                    HeldArchive* held, FileDescriptor& replacement);

// Called with the rebuilt file's identity (its file, length and new table) once it is on disk,
// just before it takes the archive's name; false stops the rebuild and nothing changes.
using BeforeRename = std::function<bool(const ArchiveIdentity& rebuilt)>;

// Writes the new archive under a name of its own in the archive's folder
// ("<archive>.new.XXXXXX": header region copied, blocks in table order from the temporary
// copy DataFileName(block) in temp_dir or from the old file, the old tflag after every block,
// the table rewritten at 16 or 32), gives it the old file's owner and mode where possible (and
// owner write), flushes it, locks it and renames it over the archive in one step. On any failure
// the old archive and the temporary copies stay as they were and only the file this call created is
// removed. Left-overs of earlier attempts ("<archive>.new", "<archive>.new.XXXXXX") are
// removed first: call with the archive's lock held (an open ArchiveIndex), so that they
// cannot belong to a rebuild still running.
// The table is read by the same rule as OpenArchive; an archive that OpenArchive marks not
// rewritable fails with NotRewritable. Every block must be read in full. The temporary
// copies are not deleted: that is the caller's, after success.
// On success the value is the new archive, open and exclusively locked, so that no other
// process takes the archive before the caller has deleted the copies; closing it unlocks.
// `progress` (optional) is called with (blocks done, block count) after every block; when it
// returns false the rebuild stops (Cancelled) and nothing changes. `before_rename`
// (optional) is told what the new file is before it takes the archive's name. `held`
// (optional): the caller's hold of the old archive (see HeldArchive).
Result<FileDescriptor, RebuildError> RebuildArchive(const std::filesystem::path& archive_path,
                                                    const std::filesystem::path& temp_dir,
                                                    const ProgressCallback& progress = {},
                                                    const BeforeRename& before_rename = {},
                                                    HeldArchive* held = nullptr);

// Removes "<archive>.new" and "<archive>.new.XXXXXX" beside the archive (a link resolved as
// the rebuild resolves it): what an interrupted rebuild left. Call only with the archive's
// exclusive lock held, so that none of them can belong to a rebuild still running.
void RemoveRebuildLeftovers(const std::filesystem::path& archive_path);

// The same rebuild taken one block at a time, for a caller that learns the blocks' bytes as
// it goes (the batch import writes its copies block by block, and the new file grows
// meanwhile). Begin takes RebuildArchive's first steps (the old file opened and its table
// read, left-overs removed, the new file created with the header region); each Add...
// appends the next block in table order with the old tflag; Finish, once every block is in,
// calls `progress` for every block (a stop there is Cancelled), writes the table and puts
// the new file in place exactly as RebuildArchive does. After a failure, and when dropped
// unfinished, only the file it created is removed. Call with the archive's lock held.
class StagedRebuild {
public:
    static Result<std::unique_ptr<StagedRebuild>, RebuildError> Begin(
        const std::filesystem::path& archive_path);
    ~StagedRebuild();
    StagedRebuild(const StagedRebuild&) = delete;
    StagedRebuild& operator=(const StagedRebuild&) = delete;

    std::uint32_t block_count() const;
    std::uint32_t blocks_added() const;
    // The next block: the whole regular file at `path` (a copy written under another name).
    // After a failure the new file is gone, and every later Add and Finish fails with the
    // same error.
    Result<void, RebuildError> AddFromFile(const std::filesystem::path& path);
    // The next block by RebuildArchive's rule: its temporary copy DataFileName(block) in
    // `temp_dir` when there is one, else the old file's block.
    Result<void, RebuildError> AddStored(const std::filesystem::path& temp_dir);
    // Writes the table and gives the new file the archive's name; every block must be in.
    Result<FileDescriptor, RebuildError> Finish(const BeforeRename& before_rename = {},
                                                HeldArchive* held = nullptr);

private:
    struct State;
    explicit StagedRebuild(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tavrel
