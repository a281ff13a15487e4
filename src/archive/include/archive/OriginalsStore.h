#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "base/Bytes.h"
#include "base/Result.h"

// The original bytes of the blocks a save replaced, kept under the program directory's
// originals/ folder so that a player can always go back to the game's own pictures.
//
// originals/<archive file name>.<16 hex digits of the archive's absolute path>[~k]/ holds
// "%.5d.data" per kept block and an owner record (.owner) that names the archive and records
// its identity as it was before the first save (and after the last save), so a game update
// that replaces the archive is told apart from the archive Tavrel saved. A kept block is never
// written over. Another version of the same archive (after a game update) gets a folder of its
// own (~2, ~3, ...). Every change happens under the lock originals/.lock; links are never
// followed.
namespace tavrel {

struct HeldArchive;  // archive/ArchiveRebuild.h

// What tells two versions of an archive apart: its size and its entry table (the table is
// a few kilobytes and is compared whole, so no digest can collide).
struct ArchiveVersion {
    std::uint64_t size = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sizes;
    bool operator==(const ArchiveVersion&) const = default;
};

// The stretches (offset, length) of an archive of this identity that lie in no block, in
// file order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> LayoutGaps(const ArchiveVersion& id);

// The identity of the open archive as OpenArchive read it.
ArchiveVersion VersionOf(const ArchiveIndex& index);

// One archive's folder of kept originals and what its owner record says.
struct OriginalsFolder {
    std::filesystem::path dir;
    ArchiveVersion pristine;              // the archive before the first save
    std::optional<ArchiveVersion> saved;  // the archive after the last save, when recorded
};

// originals/ under the program directory.
std::filesystem::path OriginalsRoot(const std::filesystem::path& program_dir);

// The folder of originals kept for the open archive as it is now: its owner record names this
// archive, and the archive is the one it recorded (before the first save or after the last).
// nullopt when none is kept for it.
std::optional<OriginalsFolder> FindOriginals(const ArchiveIndex& index,
                                             const std::filesystem::path& program_dir);

// True when originals are kept for an archive at this path, but for another version of it:
// the archive was replaced since its last save (a game update, a copy from elsewhere).
bool OriginalsOutdated(const ArchiveIndex& index, const std::filesystem::path& program_dir);

// The kept blocks among 1..block_count, in order.
std::vector<std::uint32_t> ListKeptOriginals(const OriginalsFolder& folder,
                                             std::uint32_t block_count);

// The kept original of `block`; nullopt when none is kept; fails when it cannot be read.
Result<std::optional<Bytes>> ReadKeptOriginal(const OriginalsFolder& folder, std::uint32_t block);

// Keeps the archive's own bytes of each of `blocks` that has no kept original yet (read from
// the open archive, never from a temporary copy), each written durably under a new name. The
// archive's folder is made and claimed on first use, recording its identity. Call with the
// archive open and its lock held, before a save replaces those blocks. Returns how many
// blocks were kept now.
Result<std::uint32_t> KeepOriginals(const ArchiveIndex& index,
                                    const std::filesystem::path& program_dir,
                                    const std::vector<std::uint32_t>& blocks);

// The file name of the archive's layout in its originals folder: every byte of the archive
// before its first save that lies in no block (header region, entry table, bytes between and
// after blocks), in file order. Kept with the folder's owner record.
inline constexpr const char* kLayoutFileName = "layout.data";

// When the archive after this save would hold, in every block, what it held before its first
// save (each block's copy in `temp_dir`, or its saved bytes where it has none, equal to its
// kept original, or never replaced), writes the archive exactly as it was then: its kept
// layout and original blocks, byte for byte, under a side name, flushed, held and renamed
// over the archive as RebuildArchive does. Returns the new file (open and held), or nullopt
// when the archive would not be as it was, or no layout is kept for it (the caller then
// rebuilds). Call with the archive's lock held, after KeepOriginals. `held` (optional): the
// caller's hold of the old archive, as for RebuildArchive.
Result<std::optional<FileDescriptor>> RebuildOriginalArchive(
    const ArchiveIndex& index, const std::filesystem::path& program_dir,
    const std::filesystem::path& temp_dir, HeldArchive* held = nullptr);

// After a save replaced the archive (`index` still describes the old file, `new_file` is the
// new one, open): records the new file's identity as the last saved one in the owner record of
// the archive's originals, when it has any.
Result<void> RecordSavedIdentity(const ArchiveIndex& index,
                                 const std::filesystem::path& program_dir, int new_file);

}  // namespace tavrel
