#pragma once

#include <filesystem>
#include <string>

// The system calls of the picture files' side files: FileReplace.cpp writes a picture under
// "<path>.tavrel-part-<process>-<token>-<n>" and renames it into place. SideFilePosix.cpp and
// SideFileWin32.cpp implement them.
namespace tavrel::detail {

// This process's number, as written into its side files' names.
unsigned long ProcessNumber();
// True when a process with this number exists now (also when it is another's, whose number
// this one merely shares: it may be writing).
bool ProcessExists(unsigned long number);
// Everything written to the file at `path` reaches the disk. False on failure.
bool SyncFileAt(const std::filesystem::path& path);
// A rename in `folder` reaches the disk (nothing to do on Windows).
void SyncFolderOf(const std::filesystem::path& path);

}  // namespace tavrel::detail
