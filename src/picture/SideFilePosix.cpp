/*
 * POSIX forms of the side-file calls: the process number from getpid, existence probed with signal
 * 0, and fsync of a file and of its folder.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "SideFile.h"

namespace tavrel::detail {

unsigned long ProcessNumber() { return static_cast<unsigned long>(::getpid()); }

bool ProcessExists(unsigned long number) {
    // EPERM means the process exists but may not be signalled by this one, so it counts as
    // existing.
    return ::kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

bool SyncFileAt(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

void SyncFolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace tavrel::detail
