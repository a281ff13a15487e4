#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "DurableFile.h"
#include "format/Utf8Path.h"

// The file layer on POSIX systems.
namespace tavrel {

namespace {

// Writes all `length` bytes through `write_some(bytes, length, done)`, which returns what one
// system call wrote; retries on EINTR, and reports a zero-length write as EIO.
template <typename WriteSome>
bool WriteLoop(const std::uint8_t* bytes, std::size_t length, WriteSome write_some) {
    std::uint64_t done = 0;
    while (length > 0) {
        const ssize_t n = write_some(bytes, length, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

void ToStatus(const struct stat& st, FileStatus& status) {
    status.regular = S_ISREG(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.mode = st.st_mode & 07777;
}

}  // namespace

int OpenFile(const std::filesystem::path& path, FileAccess access, unsigned mode) {
    switch (access) {
        case FileAccess::Read:
            // O_NONBLOCK: a FIFO in the file's place must not hang the open.
            return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        case FileAccess::ReadWriteHeld: {
            // The lock belongs to this open file description: a second opener, in another
            // process or this one through a fresh descriptor, is refused.
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) return -1;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int saved = errno;
                ::close(fd);
                errno = saved;
                return -1;
            }
            return fd;
        }
        case FileAccess::CreateNew:
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    }
    errno = EINVAL;
    return -1;
}

bool CloseFile(int fd) { return ::close(fd) == 0; }

bool StatFile(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    ToStatus(st, status);
    return true;
}

bool StatPath(const std::filesystem::path& path, FileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    ToStatus(st, status);
    return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    return WriteLoop(bytes, length, [fd](const std::uint8_t* p, std::size_t n, std::uint64_t) {
        return ::write(fd, p, n);
    });
}

bool WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    return WriteLoop(bytes, length, [fd, offset](const std::uint8_t* p, std::size_t n, std::uint64_t done) {
        return ::pwrite(fd, p, n, static_cast<off_t>(offset + done));
    });
}

bool ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, bytes, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENODATA;  // the file ends before the bytes asked for
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

void AdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

std::int64_t CopyFileRange(int in, std::uint64_t offset, int out, std::size_t length) {
    loff_t in_offset = static_cast<loff_t>(offset);
    return ::copy_file_range(in, &in_offset, out, nullptr, length, 0);
}

bool SyncFile(int fd) { return ::fsync(fd) == 0; }

bool SyncDirectory(const std::filesystem::path& dir) {
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool MakeOwnerWritable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

int CreateUniqueFile(const std::filesystem::path& base, std::filesystem::path& created) {
    std::string name = base.string() + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return -1;
    // mkstemp makes the file private to its owner; a block copy is as readable as a new file.
    ::fchmod(fd, 0644);
    created = name;
    return fd;
}

std::string PathIdentity(const std::filesystem::path& absolute) { return PathToUtf8(absolute); }

}  // namespace tavrel
