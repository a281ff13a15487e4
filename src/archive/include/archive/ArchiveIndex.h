#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/ArchiveIdentity.h"
#include "archive/CopyProblem.h"
#include "archive/FileDescriptor.h"
#include "archive/NodeBytes.h"
#include "base/Bytes.h"
#include "base/Result.h"

// The open game archive: a "LINK" container of numbered data blocks, and the rules for the
// temporary copies of modified blocks under the program directory's temppacks/ folder.
namespace tavrel {

// Entry counts of the archives the tool browses.
inline constexpr std::uint32_t kRecognisedCounts[6] = {294, 131, 49, 24, 30, 499};
bool IsRecognisedCount(std::uint32_t entry_count);

// The folder of the archive's temporary copies, found once per archive and program directory
// and then held: later calls use it even when the folders on disk change meanwhile.
struct TempFolder {
    std::filesystem::path program_dir;  // what it was found for
    std::filesystem::path archive_path;
    ArchiveIdentity identity;  // of the archive it was found for
    std::filesystem::path dir;
    bool claimed = false;  // the folder's owner record names this archive as it is now
    // Set when folders hold copies this archive does not take: several that could be its
    // own, or copies whose owner is gone or changed and that nothing shows to be its own.
    std::string notice;
};

struct ArchiveIndex {
    std::filesystem::path archive_path;  // full path, set by the resource tree before opening
    std::string archive_name;            // file name as shown in the tree; names the temp folder
    FileDescriptor file;                 // held open with an advisory lock (see OpenMode)
    std::uint64_t file_length = 0;
    std::uint32_t entry_count = 0;  // 0 when none were read
    std::vector<std::uint32_t> entry_offsets;
    std::vector<std::uint32_t> entry_sizes;
    bool table_truncated = false;  // the table or an entry runs past the end of the file
    // False when the archive can be browsed but never rebuilt: its block 1 begins inside
    // the entry table, which the rebuild rewrites in place (see LinkTable::Rewritable).
    bool rewritable = true;
    bool in_use = false;       // the last open failed because another process holds it
    ArchiveIdentity identity;  // of the file as it was opened
    mutable TempFolder temp_folder;

    bool file_open() const { return file.valid(); }
};

enum class OpenMode {
    // Held with an exclusive lock, for reading; the file's mode and attributes stay as they
    // are (a Save's new archive is writable for its owner on POSIX and keeps a read-only
    // attribute on Windows; see FileAccess::ReadWriteHeld and ReplaceHeldFile)
    ReadWrite,
    ReadOnly,  // opened for reading with a shared lock; nothing about the file is changed
};

// Closes what was open, sets archive_path and archive_name (the file name) from `path`,
// opens it as `mode` says and reads the header and entry table. Fails (with the reason) when
// the file cannot be opened; a lock held by another process fails the open with in_use set
// and a message saying by whom (InUseMessage). Once opened, entry_count says what was found
// (0: too short, or neither LINK nor GT1G). An entry table that does not fit in the file, or
// an entry that runs past its end, leaves entry_count 0 (unrecognised) and sets
// table_truncated, so no later read goes outside the file. A table the rebuild could not
// rewrite (block 1 begins inside it) is read, but clears `rewritable`. Opened ReadWrite, the
// archive's lock is this process's alone: the left-overs of an interrupted rebuild beside it
// are removed (RemoveRebuildLeftovers).
Result<void> OpenArchive(ArchiveIndex& index, const std::filesystem::path& path,
                         OpenMode mode = OpenMode::ReadWrite);
void CloseArchive(ArchiveIndex& index);

// temppacks/<archive_name>/ under the program directory, unless that folder belongs to
// another archive: then a folder of this archive's own (see BlockStore.cpp). Found on the
// first call and held in index.temp_folder while the archive's path and identity stay the
// same; looking it up creates nothing.
std::filesystem::path BlockTempDir(const ArchiveIndex& index,
                                   const std::filesystem::path& program_dir);
// BlockTempDir + "%.5d.data" of the 1-based block number.
std::filesystem::path BlockTempPath(const ArchiveIndex& index,
                                    const std::filesystem::path& program_dir, std::uint32_t block);
// Creates temppacks/ and BlockTempDir when missing and records this archive (path and
// identity) as the folder's owner (the record is written whole, and never over another
// archive's record). Done under the lock temppacks/.lock; when another archive claimed the
// folder first, the next free one is taken. False when no folder could be made or claimed.
[[nodiscard]] bool EnsureBlockTempDir(const ArchiveIndex& index,
                                      const std::filesystem::path& program_dir);
// Why temppacks/ cannot be claimed now: its lock is held by another process (which one, as
// far as is known for sure); "" when the lock is free or there is no temppacks/.
std::string TempFolderLockRefusal(const std::filesystem::path& program_dir);
// "cannot create <BlockTempDir>", with TempFolderLockRefusal after it when there is one: the
// message for an EnsureBlockTempDir that failed.
std::string TempDirError(const ArchiveIndex& index, const std::filesystem::path& program_dir);
// Records this archive as the owner of BlockTempDir when that folder exists and its record
// does not name the archive as it is now: copies of this very archive after it was moved
// (the record's identity matches), or a record of this path only, without an identity.
// Creates nothing otherwise.
bool ClaimBlockTempDir(const ArchiveIndex& index, const std::filesystem::path& program_dir);
// Records in BlockTempDir's owner record, under the lock, that a save is putting the archive
// `rebuilt` in place of this one: copies that a save stopped after the rename leaves behind
// are then still this archive's. False when the record could not be written.
[[nodiscard]] bool RecordSaving(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                                const ArchiveIdentity& rebuilt);
// The message to show when folders hold copies that this archive does not take ("" otherwise):
// it says where they are and why they are left alone.
std::string TempFolderNotice(const ArchiveIndex& index, const std::filesystem::path& program_dir);
// True when any block 1..block_count has a temporary copy: one listing of the folder.
bool HasTempCopies(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                   std::uint32_t block_count);
// The blocks 1..block_count that have a temporary copy, in order: one listing of the folder.
std::vector<std::uint32_t> ListTempCopies(const ArchiveIndex& index,
                                          const std::filesystem::path& program_dir,
                                          std::uint32_t block_count);
// The journal with which a batch puts its copies in place as one (AtomicWriteGroup::Commit):
// ".commit" in BlockTempDir.
std::filesystem::path CopyCommitJournal(const ArchiveIndex& index,
                                        const std::filesystem::path& program_dir);
// Puts in place the rest of a batch's copies whose commit was interrupted (FinishCommit on
// CopyCommitJournal), so that a batch is pending whole or not at all. Call with the
// archive's lock held, before RemoveStaleTempFiles or DeleteTempCopies clear left-overs.
void FinishInterruptedCopies(const ArchiveIndex& index, const std::filesystem::path& program_dir);
// Deletes only the left-overs of interrupted writes. Call with the archive's lock held.
void RemoveStaleTempFiles(const ArchiveIndex& index, const std::filesystem::path& program_dir);

// Largest block read into memory: far above any block of the game; a larger entry (or copy)
// is damage or a crafted file and is refused instead of allocated.
inline constexpr std::uint32_t kMaxBlockBytes = 1u << 30;

// Deletes the temporary copies of blocks 1..block_count that exist and any left-over
// "NNNNN.data.XXXXXX" of an interrupted write, never following a link. Returns how many
// copies were deleted, or fails naming the first copy that exists but could not be deleted
// (the others are still deleted). Call with the archive's lock held.
Result<std::uint32_t> DeleteTempCopies(const ArchiveIndex& index,
                                       const std::filesystem::path& program_dir,
                                       std::uint32_t block_count);

struct BlockBytes {
    SharedBytes bytes;
    bool from_temp = false;
    // Set when a temporary copy exists but could not be read: the bytes then come from the
    // archive and this says which copy was passed over and why.
    std::optional<CopyProblem> unread_copy;
};

// Block n (1 <= n <= entry_count): its temporary copy when one exists, else the archive entry.
// Fails when neither could be read (naming both causes), and for a block larger than
// kMaxBlockBytes.
Result<BlockBytes> ReadBlock(const ArchiveIndex& index, const std::filesystem::path& program_dir,
                             std::uint32_t block);
// The same with the path of the block's temporary copy given (BlockTempPath, which may
// settle the index's temporary folder): this touches nothing of the index but its open file
// and entry table, so another thread may read a block while the index's owner goes on.
Result<BlockBytes> ReadBlockWithCopyAt(const ArchiveIndex& index,
                                       const std::filesystem::path& temp_path, std::uint32_t block);

// Block n's entry in the archive itself, whether or not it has a temporary copy.
Result<SharedBytes> ReadArchiveEntry(const ArchiveIndex& index, std::uint32_t block);
// The whole temporary copy at `path`, or why it cannot be read: a link in its place is never
// followed, and anything but a regular file (a FIFO) is refused without blocking.
Result<SharedBytes> ReadTempCopy(const std::filesystem::path& path);

}  // namespace tavrel
