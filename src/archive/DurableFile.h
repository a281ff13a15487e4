#pragma once

#include <cstdint>
#include <filesystem>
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

}  // namespace tavrel
