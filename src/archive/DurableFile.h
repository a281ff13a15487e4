#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "format/Bytes.h"

// The one layer that talks to the operating system about files: opening, locking, positional
// reads and writes, flushing, atomic replacement. DurableFilePosix.cpp and
// DurableFileWin32.cpp implement it; the build picks one. A file is an int descriptor on both
// systems (on Windows a C run-time descriptor over the Win32 handle), and every failure
// leaves errno set, so ErrnoMessage describes it.
namespace tavrel {

// Owns a file descriptor; closes it when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release();
    // Closes now; false when close reports an error (a late write error on some systems).
    bool Close();

private:
    int fd_ = -1;
};

enum class FileAccess {
    // Reading. Something other than a file in the path's place (a FIFO) never blocks the open.
    Read,
    // Reading and writing, held against every other opener asking for this access, in this
    // process or another (flock on POSIX, a share mode that denies writers on Windows). The
    // hold ends when the descriptor is closed. A file held this way cannot be replaced on
    // Windows: close it before RenameOver.
    ReadWriteHeld,
    // Writing a new file; fails when anything exists at the path.
    CreateNew,
};

// Opens `path`; -1 on failure with errno set (EWOULDBLOCK when another opener holds it).
// `mode` is the permission bits of a CreateNew file on POSIX.
int OpenFile(const std::filesystem::path& path, FileAccess access, unsigned mode = 0644);
// Closes a descriptor from OpenFile; false when the close reports an error.
bool CloseFile(int fd);

struct FileStatus {
    bool regular = false;     // a plain file (not a folder, FIFO or device)
    std::uint64_t size = 0;
    unsigned mode = 0644;     // permission bits (POSIX)
};
// Status of an open file, or of the file at `path` (links followed). False with errno set;
// ENOENT when nothing is there.
bool StatFile(int fd, FileStatus& status);
bool StatPath(const std::filesystem::path& path, FileStatus& status);

// "<what> <path>: <strerror(errno)>", the path as UTF-8.
std::string ErrnoMessage(const std::string& what, const std::filesystem::path& path);

// Writes all of `bytes` at the file position, retrying short writes and interruptions.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length);
bool WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset);
// Reads exactly `length` bytes at `offset`; false on an error or when the file ends first
// (errno ENODATA).
bool ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length, std::uint64_t offset);
// Hints that the file is read from start to end.
void AdviseSequential(int fd);
// Copies up to `length` bytes from `in` at `offset` to the position of `out` without
// passing them through this process; returns the count copied (0 at the end of `in`),
// or -1 with errno (ENOSYS, EXDEV, EINVAL... when the system cannot copy between these files).
std::int64_t CopyFileRange(int in, std::uint64_t offset, int out, std::size_t length);

// Everything written to the file reaches the disk (fsync, FlushFileBuffers).
bool SyncFile(int fd);
// fsync of a directory, so that a rename inside it is on disk (nothing to do on Windows).
bool SyncDirectory(const std::filesystem::path& dir);

// Renames `from` over `to` in one step: `to` is the old file or the new one, never missing.
bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes a file; true when it is gone (also when it was not there).
bool RemoveFile(const std::filesystem::path& path);
// Makes the file writable for its owner (clears the read-only attribute on Windows).
bool MakeOwnerWritable(const std::filesystem::path& path);
// Creates a new file "<base>.<unique>" in base's folder for writing, private to this process
// and run; returns its descriptor and sets `created`, or -1 with errno set.
int CreateUniqueFile(const std::filesystem::path& base, std::filesystem::path& created);

// A text that is equal for two paths exactly when they name the same file by name: the
// absolute path as UTF-8, on Windows with letter case folded (its file names ignore case).
std::string PathIdentity(const std::filesystem::path& absolute);

// Writes `bytes` to a unique "<path>.<unique>" in the same directory, flushes it and renames
// it over `path`, then syncs the directory. On failure the temporary file is removed and an
// existing file at `path` is left as it was.
bool WriteFileAtomically(const std::filesystem::path& path, ByteView bytes, std::string* error);

}  // namespace tavrel
