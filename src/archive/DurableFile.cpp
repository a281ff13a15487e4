#include "archive/DurableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tavrel {

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    const int fd = Release();
    return ::close(fd) == 0;
}

std::string ErrnoMessage(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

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

}  // namespace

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

bool SyncDirectory(const std::filesystem::path& dir) {
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

namespace {

// Writes `bytes` to a new "<path>.XXXXXX", fsynced and closed; returns its name.
Result<std::string> WriteSideFile(const std::filesystem::path& path, ByteView bytes) {
    std::string name = path.string() + ".XXXXXX";
    FileDescriptor fd(::mkstemp(name.data()));
    if (!fd.valid()) return MakeError(ErrnoMessage("cannot create", name));
    // mkstemp makes the file private to its owner; a block copy is as readable as a new file.
    bool ok = ::fchmod(fd.get(), 0644) == 0 && WriteAll(fd.get(), bytes.data(), bytes.size()) &&
              ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (!ok) {
        std::string error = ErrnoMessage("cannot write", name);
        ::unlink(name.c_str());
        return MakeError(std::move(error));
    }
    return name;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    if (::rename(name->c_str(), path.c_str()) != 0) {
        std::string error = ErrnoMessage("cannot replace", path);
        ::unlink(name->c_str());
        return MakeError(std::move(error));
    }
    SyncDirectory(path.parent_path());
    return {};
}

Result<void> CreateFileExclusively(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    const bool linked = ::link(name->c_str(), path.c_str()) == 0;
    const int link_error = errno;
    std::string error = linked ? std::string() : ErrnoMessage("cannot create", path);
    ::unlink(name->c_str());
    errno = link_error;
    if (!linked) return MakeError(std::move(error));
    SyncDirectory(path.parent_path());
    return {};
}

std::optional<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, limit)));
    if (!ReadExactAt(fd.get(), bytes.data(), bytes.size(), 0)) return std::nullopt;
    return bytes;
}

PathKind KindOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    return PathKind::Other;
}

FileLock::FileLock(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)) {
    if (!fd_.valid()) return;
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            fd_.Close();
            return;
        }
    }
}

namespace {

// The process holding a flock on the file with this device and inode, from /proc/locks.
long LockHolderPid(dev_t device, ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        in >> number >> kind;
        if (kind == "->") in >> kind;  // a waiter, listed under the holder
        in >> mode >> access >> pid >> where;
        if (kind != "FLOCK" || pid <= 0) continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
        if (node == inode && major == ::major(device) && minor == ::minor(device) &&
            pid != ::getpid())
            return pid;
    }
    return 0;
}

}  // namespace

std::string InUseMessage(const std::filesystem::path& path) {
    struct stat st {};
    const long pid = ::stat(path.c_str(), &st) == 0 ? LockHolderPid(st.st_dev, st.st_ino) : 0;
    if (pid == 0) return "the file is in use by another process";
    std::string program;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, program);
    if (program.empty()) program = "another program";
    return "the file is in use by " + program + " (process " + std::to_string(pid) + ")";
}

namespace {
std::atomic<PauseHook> pause_hook{nullptr};
}  // namespace

void SetPauseHook(PauseHook hook) { pause_hook = hook; }

void Pause(const char* event, const std::filesystem::path& path) {
    if (const PauseHook hook = pause_hook.load()) hook(event, path);
}

}  // namespace tavrel
