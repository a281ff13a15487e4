#pragma once

#include <filesystem>

// The side files this process is writing at the moment (a new archive, block copies, picture
// files under names of their own), so that a process asked to stop (Ctrl+C, SIGTERM) removes
// them before it goes. Whoever creates a side file registers it and forgets it once it was
// renamed into place or removed. Safe to use from any thread.
namespace tavrel {

void RegisterSideFile(const std::filesystem::path& path);
void ForgetSideFile(const std::filesystem::path& path);
// Removes every side file still registered (and forgets them). For the process's last steps:
// from then on a thread that registers a side file removes it and waits for the end.
void RemoveRegisteredSideFiles();

}  // namespace tavrel
