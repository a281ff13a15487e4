#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "archive/FileDescriptor.h"
#include "format/Bytes.h"
#include "format/Result.h"

// Small POSIX file layer for writes that must reach the disk whole or not at all.
namespace tavrel {

// "<what> <path>: <strerror(errno)>".
std::string ErrnoMessage(const std::string& what, const std::filesystem::path& path);

// Writes all of `bytes` at the file position, retrying short writes and interruptions.
[[nodiscard]] bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length);
[[nodiscard]] bool WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset);
// Reads exactly `length` bytes at `offset`; false on an error or when the file ends first.
[[nodiscard]] bool ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length, std::uint64_t offset);

// fsync of a directory, so that a rename inside it is on disk.
bool SyncDirectory(const std::filesystem::path& dir);

// Writes `bytes` to "<path>.XXXXXX" in the same directory, fsyncs it and renames it over
// `path`, then syncs the directory. On failure the temporary file is removed and an existing
// file at `path` is left as it was.
Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes);

// Like WriteFileAtomically, but the file is put in place with link(), so it appears only
// when nothing is at `path` yet: fails with errno EEXIST when something already is.
Result<void> CreateFileExclusively(const std::filesystem::path& path, ByteView bytes);

// Up to `limit` bytes of the regular file at `path`, never through a symbolic link and never
// waiting on a FIFO. nullopt when it cannot be opened or read, or is not a regular file.
std::optional<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// What lstat says is at `path`.
enum class PathKind { Missing, Directory, File, Other };  // Other: a link, a FIFO, ...
PathKind KindOf(const std::filesystem::path& path);

// An exclusive flock on a file, held until the object goes. `path` is created when missing.
// Waits for another holder; held only for short operations.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path);
    bool held() const { return fd_.valid(); }

private:
    FileDescriptor fd_;
};

// "the file is in use by <program> (process <pid>)" for the process holding a lock on the
// file at `path`, or "the file is in use by another process" when that cannot be found out.
std::string InUseMessage(const std::filesystem::path& path);

// Test hook: called with a short event name ("claim", "rebuild-written", ...) at the points
// where another process could interfere; lets tests play the other process at an exact
// moment. Never set in the program.
using PauseHook = void (*)(const char* event, const std::filesystem::path& path);
void SetPauseHook(PauseHook hook);
void Pause(const char* event, const std::filesystem::path& path);

}  // namespace tavrel
