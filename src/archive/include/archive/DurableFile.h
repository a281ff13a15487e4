#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/FileDescriptor.h"
#include "base/Bytes.h"
#include "base/Result.h"

// The one layer that talks to the operating system about files: opening, locking, positional
// reads and writes, flushing, atomic replacement. DurableFilePosix.cpp and
// DurableFileWin32.cpp implement it; the build picks one. A file is an int descriptor on both
// systems (on Windows a C run-time descriptor over the Win32 handle). An operation that can
// fail returns the system's error code with its failure (on Windows the POSIX code nearest to
// the Win32 error), which ErrorMessage describes; the few that return a bool say only whether
// they succeeded.
namespace tavrel {

enum class FileAccess {
    // Reading. Something other than a file in the path's place (a FIFO) never blocks the open.
    Read,
    // Reading, like Read, but a link in the path's last place is refused
    // (std::errc::too_many_symbolic_link_levels).
    ReadNotLink,
    // Reading, held against every other opener asking for this access, in this process or
    // another (an exclusive flock on POSIX; on Windows a share mode that denies writers and
    // an exclusive lock on a byte far beyond the end of any file). The file's mode and
    // attributes are left as they are: a read-only file can be held. The hold ends when the
    // descriptor is closed. ReplaceHeldFile renames a new file over a file held this way.
    // Like Read, a FIFO never blocks the open (the held accesses open without waiting; the
    // caller checks that it got a regular file).
    ReadWriteHeld,
    // Reading, held alongside other ReadShared openers against every ReadWriteHeld opener (a
    // shared flock on POSIX; on Windows a share mode that denies writers and a shared lock on
    // ReadWriteHeld's byte).
    ReadShared,
    // Writing a new file; fails when anything exists at the path.
    CreateNew,
};

// Opens `path`, or fails with the system's error (std::errc::operation_would_block when
// another opener holds it). `mode` is the permission bits of a CreateNew file on POSIX.
Result<FileDescriptor, std::error_code> OpenFile(const std::filesystem::path& path,
                                                 FileAccess access, unsigned mode = 0644);
// Closes a descriptor; fails when the close reports an error (a late write error on some
// systems).
Result<void, std::error_code> CloseFile(int fd);
// Holds an open file as ReadWriteHeld does (a flock that fails at once when another holds
// it); on Windows the share mode a file was created with already holds it.
Result<void, std::error_code> HoldOpenFile(int fd);

struct FileStatus {
    bool regular = false;  // a plain file (not a folder, FIFO or device)
    std::uint64_t size = 0;
    unsigned mode = 0644;  // permission bits (POSIX)
    // Which file this is on its drive: kept by a rename or a move within the drive (device
    // and inode on POSIX, volume serial number and file index on Windows). Both 0 when the
    // system does not say (StatPath on Windows).
    std::uint64_t device = 0;
    std::uint64_t file_id = 0;
};
// Status of an open file, or of the file at `path` (links followed); else the system's error
// (std::errc::no_such_file_or_directory when nothing is there).
Result<FileStatus, std::error_code> StatFile(int fd);
Result<FileStatus, std::error_code> StatPath(const std::filesystem::path& path);
// True when the open file is the one now named `path` (not one renamed over since it was
// opened): the same device and inode, or volume and file index.
bool IsFileAt(int fd, const std::filesystem::path& path);

// "<what> <path>: <the error's message>", the path as UTF-8.
std::string ErrorMessage(const std::string& what, const std::filesystem::path& path,
                         std::error_code error);

// Writes all of `bytes` at the file position (WriteAllAt: at `offset`), retrying short writes
// and interruptions; a write that writes nothing fails with std::errc::io_error.
Result<void, std::error_code> WriteAll(int fd, const std::uint8_t* bytes, std::size_t length);
Result<void, std::error_code> WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length,
                                         std::uint64_t offset);
// Reads exactly `length` bytes at `offset`; fails with the system's error, or with
// std::errc::no_message_available (ENODATA) when the file ends first.
Result<void, std::error_code> ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                          std::uint64_t offset);
// ReadExactAt for a large read into a buffer nothing has touched yet: from 8 MiB up, the
// second half is read on a thread of its own at the same time. Most of such a read is the
// system clearing the buffer's new pages before it copies into them, and this way both cores
// do it. Read on one thread when no thread can be had. Fails with the system's error of the
// read that failed (std::errc::no_message_available when the file ends first).
Result<void, std::error_code> ReadLargeExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                               std::uint64_t offset);
// Hints that the file is read from start to end.
void AdviseSequential(int fd);
// Copies up to `length` bytes from `in` at `offset` to the position of `out` without
// passing them through this process; returns the count copied (0 at the end of `in`), or
// the system's error (std::errc::function_not_supported, cross_device_link,
// invalid_argument... when the system cannot copy between these files).
Result<std::uint64_t, std::error_code> CopyFileRange(int in, std::uint64_t offset, int out,
                                                     std::size_t length);

// Asks for huge pages behind a large buffer that nothing has touched yet, where the system
// offers them (Linux), so filling it takes a few page faults instead of one for every 4 KiB.
void AdviseLargeBuffer(std::uint8_t* data, std::size_t size);

// Closes a file on a thread of its own while the caller goes on, and waits for that close
// when it goes: a file's last close frees all the system keeps of it (its cached pages),
// which for a large archive takes about as long as the caller's next work (deleting the
// copies after a save). Closes at once, on the caller's thread, when no thread can be had.
class ClosingFile {
public:
    explicit ClosingFile(FileDescriptor file);
    ClosingFile(const ClosingFile&) = delete;
    ClosingFile& operator=(const ClosingFile&) = delete;
    ~ClosingFile() = default;  // the thread is joined

private:
    std::jthread closer_;
};

// Everything written to the file reaches the disk (fsync, FlushFileBuffers).
Result<void, std::error_code> SyncFile(int fd);
// Starts writing what was written to the file to the disk and returns without waiting
// (sync_file_range on Linux, nothing elsewhere), so that the disk works while the program
// goes on and a later SyncFile or SyncFileSystem has less to wait for. It promises nothing
// about what is on the disk.
void StartWriteBack(int fd);
// fsync of a directory, so that a rename inside it is on disk (nothing to do on Windows);
// false when it could not be done.
bool SyncDirectory(const std::filesystem::path& dir);
// True where SyncFileSystem flushes every file of a file system in one call (syncfs on
// Linux). Elsewhere each file is flushed on its own.
extern const bool kCanSyncFileSystem;
// Everything written to the file system holding `path` reaches the disk. Fails with
// std::errc::function_not_supported on Windows (see kCanSyncFileSystem).
Result<void, std::error_code> SyncFileSystem(const std::filesystem::path& path);

// True where every file held open (ReadWriteHeld, ReadShared) can be renamed over, as on
// POSIX. On Windows that depends on the system and the drive: see ReplaceHeldFile.
extern const bool kHeldFileCanBeReplaced;
// Renames `from` over `to` in one step: `to` is the old file or the new one, never missing.
// On Windows `to` must not be open in any process, except for reading with sharing delete.
Result<void, std::error_code> RenameOver(const std::filesystem::path& from,
                                         const std::filesystem::path& to);

// How a successful ReplaceHeldFile went. On failure `to` is the old file and the error says
// why.
enum class Replacement {
    Done,         // `to` is the new file, with the old file's read-only attribute when it had one
    NotReadOnly,  // done, but the old file was read-only and the new one could not be made so
};
// RenameOver for a file that this process holds open as `hold` (ReadWriteHeld), by the new
// file `from`, open and held as `replacement`: the hold stays on the old file until the new
// one has its name, where the system allows it (always on POSIX; on Windows a rename with
// POSIX semantics, else ReplaceFileW, which needs `replacement` closed for the call: it is
// then held again as ReadWriteHeld holds, at its new name). Only where both fail is `hold`
// closed just before the rename. On Windows the new file takes over the old one's read-only
// attribute (Replacement::NotReadOnly when it cannot); on POSIX the mode is the caller's
// (CopyOwnerAndMode).
Result<Replacement, std::error_code> ReplaceHeldFile(const std::filesystem::path& from,
                                                     const std::filesystem::path& to,
                                                     FileDescriptor& hold,
                                                     FileDescriptor& replacement);
// Test hook: makes ReplaceHeldFile take its last way (close the hold, then rename) on every
// system, as where nothing else works. Never set in the program.
void SetLetGoBeforeReplace(bool let_go);
bool LetGoBeforeReplace();
// Renames `from` to `to` only when nothing is at `to` yet; fails with std::errc::file_exists
// when something is (a hard link on POSIX, a move without replacing on Windows).
Result<void, std::error_code> RenameNew(const std::filesystem::path& from,
                                        const std::filesystem::path& to);
// Deletes a file; succeeds when it is gone (also when it was not there).
Result<void, std::error_code> RemoveFile(const std::filesystem::path& path);
// Makes the file writable for its owner (clears the read-only attribute on Windows); false
// when the file cannot be looked at.
bool MakeOwnerWritable(const std::filesystem::path& path);
// Gives the file open as `fd` the owner and permission bits of the file at `like`, as far as
// this process may (only root gives a file away; nothing to do on Windows).
void CopyOwnerAndMode(const std::filesystem::path& like, int fd);
// Creates a new file "<base>.<unique>" in base's folder for writing, private to this process
// and run; returns it and sets `created`, or fails with the system's error.
Result<FileDescriptor, std::error_code> CreateUniqueFile(const std::filesystem::path& base,
                                                         std::filesystem::path& created);

// One entry met by VisitFolder: its name (UTF-8) and the folder it was met in.
struct FolderEntry {
    std::string name;
    int folder = -1;  // the open folder on POSIX
    std::filesystem::path folder_path;
};
// Calls `visit(entry)` for every entry of the real folder `dir` (a link in its place is not
// followed; nothing is visited then) until visit returns false.
void VisitFolder(const std::filesystem::path& dir,
                 const std::function<bool(const FolderEntry&)>& visit);
// Removes the entry itself (a link is removed, not followed), relative to the folder as it
// was opened for the visit; else the system's error.
Result<void, std::error_code> RemoveFolderEntry(const FolderEntry& entry);

// A text that is equal for two paths exactly when they name the same file by name: the
// absolute path as UTF-8, on Windows with letter case folded (its file names ignore case).
std::string PathIdentity(const std::filesystem::path& absolute);

// Writes `bytes` to a unique "<path>.<unique>" in the same directory, flushes it and renames
// it over `path`, then syncs the directory. On failure the temporary file is removed and an
// existing file at `path` is left as it was.
Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes);

// Many files written as WriteFileAtomically writes one, with one flush for all of them: each
// is written under a unique temporary name beside its path as it comes, and Commit flushes
// them all at once (SyncFileSystem; where that is missing each file was flushed as it was
// written) and then renames each over its path, in the order they came. A file appears under
// its name only once its bytes are on disk. Files not put in place are removed when the group
// goes.
// With a journal, the files go in place as one: once all are flushed, the journal (which
// names each temporary file and its path) is written and flushed, then the files are renamed,
// then the journal is removed. A process killed among the renames leaves the journal, and
// FinishCommit, run by the next holder of the same lock, puts the rest in place; killed
// before the journal, only temporary files remain, which that holder clears as left-overs.
class AtomicWriteGroup {
public:
    AtomicWriteGroup() = default;
    AtomicWriteGroup(const AtomicWriteGroup&) = delete;
    AtomicWriteGroup& operator=(const AtomicWriteGroup&) = delete;
    ~AtomicWriteGroup();

    // Writes `bytes` under a temporary name; nothing is at `path` yet.
    Result<void> Add(const std::filesystem::path& path, ByteView bytes);
    // Flushes and renames every added file; stops at the first failure. `journal` (optional):
    // a file name in the folder of the added files, see above.
    Result<void> Commit(const std::filesystem::path& journal = {});
    // Files put in place by Commit, counted in the order they were added.
    std::size_t committed() const { return committed_; }
    // The temporary name the last added file was written under (empty before the first
    // Add); it holds that file's bytes until Commit.
    std::filesystem::path LastWritten() const {
        return pending_.empty() ? std::filesystem::path() : pending_.back().written;
    }

private:
    struct Pending {
        std::filesystem::path path;
        std::filesystem::path written;
    };
    std::vector<Pending> pending_;
    std::size_t committed_ = 0;
};

// Completes the Commit whose journal is at `journal`, if one was interrupted: each file it
// names that still waits under its temporary name (a regular file beside its path, in the
// journal's folder) is renamed over its path, then the journal is removed. Nothing to do
// without a journal. Call with the lock held that the committing process held.
void FinishCommit(const std::filesystem::path& journal);

// Why CreateFileExclusively created no file: the message names the path and the system's
// error; `exists` tells that something was at the path already.
struct CreateFileError : Error {
    bool exists = false;
};
// Like WriteFileAtomically, but the file is put in place with RenameNew, so it appears only
// when nothing is at `path` yet, and fails with `exists` set when something already is.
Result<void, CreateFileError> CreateFileExclusively(const std::filesystem::path& path,
                                                    ByteView bytes);

// Up to `limit` bytes of the regular file at `path`, never through a symbolic link and never
// waiting on a FIFO. Fails, naming the path and why, when it cannot be opened or read, or is
// not a regular file.
Result<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// What is at `path`, a link not followed.
enum class PathKind { Missing, Directory, File, Other };  // Other: a link, a FIFO, ...
PathKind KindOf(const std::filesystem::path& path);

// An exclusive lock on a file (flock on POSIX, LockFileEx on Windows), held until the object
// goes. `path` is created when missing.
// Held only for short operations, so a holder that keeps it longer than `patience` (a
// stopped or hung process) is not waited for: held() is false then, and holder() says who
// has it.
class FileLock {
public:
    static constexpr std::chrono::milliseconds kPatience{5000};
    explicit FileLock(const std::filesystem::path& path,
                      std::chrono::milliseconds patience = kPatience);
    bool held() const { return fd_.valid(); }
    // When not held: "<path> is held by <program> (process <pid>)" or "... by another
    // program", or why the lock file could not be opened.
    const std::string& refusal() const { return refusal_; }

private:
    FileDescriptor fd_;
    std::string refusal_;
};

// The process holding a lock on a file, as far as it can be told for sure.
struct FileHolder {
    long pid = 0;         // 0: not known (another user's process, a gone one, Windows)
    std::string program;  // its name, printable ASCII only; empty when not known
};
// The other process that holds a lock on the file at `path` and has the file open now: never
// this process, and never a process the lock table names that has since gone (its lock
// lives on in a process that inherited the file). A process name is anyone's choice, so it
// is only ever shown as a name, with anything unprintable replaced by '?'.
FileHolder FindFileHolder(const std::filesystem::path& path);
// "the file is in use by <program> (process <pid>)" for FindFileHolder(path), or "the file is
// in use by another program" when no holder is known for sure.
std::string InUseMessage(const std::filesystem::path& path);

// "<path> is held by <program> (process <pid>), which has not let go of it for N s": the
// refusal of a FileLock that ran out of patience.
std::string LockRefusal(const std::filesystem::path& path);

// From now on Ctrl+C, SIGTERM and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and
// close) first remove the side files this process is writing (RemoveRegisteredSideFiles) and
// then end the process as they would have. POSIX: call first thing in main, before any thread
// starts: the signals are blocked in every thread and one thread of its own waits for them.
void RemoveSideFilesWhenStopped();

// Test hook: called with a short event name ("claim", "rebuild-written", ...) at the points
// where another process could interfere; lets tests play the other process at an exact
// moment. Never set in the program.
using PauseHook = void (*)(const char* event, const std::filesystem::path& path);
void SetPauseHook(PauseHook hook);
void Pause(const char* event, const std::filesystem::path& path);

}  // namespace tavrel
