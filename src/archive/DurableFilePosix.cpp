#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "format/SideFiles.h"

// The file layer on POSIX systems.
namespace tavrel {

namespace {

// The error of the system call that just failed.
std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// Success when a system call returned 0, else its error.
Result<void, std::error_code> Checked(int returned) {
    if (returned != 0) return Fail(LastError());
    return {};
}

// The descriptor a system call returned, or its error.
Result<FileDescriptor, std::error_code> Opened(int fd) {
    if (fd < 0) return Fail(LastError());
    return FileDescriptor(fd);
}

// Writes all `length` bytes through `write_some(bytes, length, done)`, which returns what one
// system call wrote; retries on EINTR, and reports a zero-length write as EIO.
template <typename WriteSome>
Result<void, std::error_code> WriteLoop(const std::uint8_t* bytes, std::size_t length,
                                        WriteSome write_some) {
    std::uint64_t done = 0;
    while (length > 0) {
        const ssize_t n = write_some(bytes, length, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(LastError());
        if (n == 0) return Fail(std::make_error_code(std::errc::io_error));
        bytes += n;
        length -= static_cast<std::size_t>(n);
        done += static_cast<std::uint64_t>(n);
    }
    return {};
}

void ToStatus(const struct stat& st, FileStatus& status) {
    status.regular = S_ISREG(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.mode = st.st_mode & 07777;
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.file_id = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

Result<FileDescriptor, std::error_code> OpenFile(const std::filesystem::path& path,
                                                 FileAccess access, unsigned mode) {
    switch (access) {
        case FileAccess::Read:
            // O_NONBLOCK: a FIFO in the file's place must not hang the open.
            return Opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        case FileAccess::ReadNotLink:
            return Opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        case FileAccess::ReadWriteHeld:
        case FileAccess::ReadShared: {
            // The lock belongs to this open file description: a second opener, in another
            // process or this one through a fresh descriptor, is refused.
            // O_NONBLOCK: a FIFO in the file's place must not hang the open; the caller
            // refuses what is not a regular file. Reads of a regular file never wait anyway.
            // Both are opened for reading: the hold is the flock, and a held archive is only
            // read (a save writes a new file), so a read-only file stays as it is.
            const bool shared = access == FileAccess::ReadShared;
            auto fd = Opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            if (!fd) return fd;
            if (::flock(fd->get(), (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
                return Fail(LastError());
            return fd;
        }
        case FileAccess::CreateNew:
            return Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                 static_cast<mode_t>(mode)));
    }
    return Fail(std::make_error_code(std::errc::invalid_argument));
}

Result<void, std::error_code> CloseFile(int fd) { return Checked(::close(fd)); }

Result<void, std::error_code> HoldOpenFile(int fd) {
    return Checked(::flock(fd, LOCK_EX | LOCK_NB));
}

Result<FileStatus, std::error_code> StatFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Fail(LastError());
    FileStatus status;
    ToStatus(st, status);
    return status;
}

Result<FileStatus, std::error_code> StatPath(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(LastError());
    FileStatus status;
    ToStatus(st, status);
    return status;
}

bool IsFileAt(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Result<void, std::error_code> WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    return WriteLoop(bytes, length, [fd](const std::uint8_t* p, std::size_t n, std::uint64_t) {
        return ::write(fd, p, n);
    });
}

Result<void, std::error_code> WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length,
                                         std::uint64_t offset) {
    return WriteLoop(bytes, length,
                     [fd, offset](const std::uint8_t* p, std::size_t n, std::uint64_t done) {
                         return ::pwrite(fd, p, n, static_cast<off_t>(offset + done));
                     });
}

Result<void, std::error_code> ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                          std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, bytes, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(LastError());
        // The file ends before the bytes asked for.
        if (n == 0) return Fail(std::make_error_code(std::errc::no_message_available));
        bytes += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

void AdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

Result<std::uint64_t, std::error_code> CopyFileRange(int in, std::uint64_t offset, int out,
                                                     std::size_t length) {
    loff_t in_offset = static_cast<loff_t>(offset);
    const ssize_t copied = ::copy_file_range(in, &in_offset, out, nullptr, length, 0);
    if (copied < 0) return Fail(LastError());
    return static_cast<std::uint64_t>(copied);
}

Result<void, std::error_code> SyncFile(int fd) { return Checked(::fsync(fd)); }

void StartWriteBack(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool SyncDirectory(const std::filesystem::path& dir) {
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

void AdviseLargeBuffer(std::uint8_t* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (size < 4 * kHugePage) return;
    // Only the huge pages wholly inside the buffer.
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

#ifdef __linux__
const bool kCanSyncFileSystem = true;

Result<void, std::error_code> SyncFileSystem(const std::filesystem::path& path) {
    return Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
        .and_then([](const FileDescriptor& fd) { return Checked(::syncfs(fd.get())); });
}
#else
const bool kCanSyncFileSystem = false;

Result<void, std::error_code> SyncFileSystem(const std::filesystem::path&) {
    ::sync();
    return {};
}
#endif

const bool kHeldFileCanBeReplaced = true;

Result<void, std::error_code> RenameOver(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(LastError());
    ForgetSideFile(from);
    return {};
}

Result<Replacement, std::error_code> ReplaceHeldFile(const std::filesystem::path& from,
                                                     const std::filesystem::path& to,
                                                     FileDescriptor& hold, FileDescriptor&) {
    if (LetGoBeforeReplace()) {
        (void)hold.Close();
        Pause("archive-let-go", to);
    }
    return RenameOver(from, to).transform([] { return Replacement::Done; });
}

Result<void, std::error_code> RenameNew(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    // link() fails with EEXIST when something is at `to`; rename() would replace it.
    if (::link(from.c_str(), to.c_str()) != 0) return Fail(LastError());
    ::unlink(from.c_str());
    ForgetSideFile(from);
    return {};
}

Result<void, std::error_code> RemoveFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(LastError());
    ForgetSideFile(path);
    return {};
}

bool MakeOwnerWritable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return true;
}

void CopyOwnerAndMode(const std::filesystem::path& like, int fd) {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) return;
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Only root may give a file away; the caller's own file stays the caller's.
    }
    ::fchmod(fd, st.st_mode & 07777);
}

Result<FileDescriptor, std::error_code> CreateUniqueFile(const std::filesystem::path& base,
                                                         std::filesystem::path& created) {
    std::string name = base.string() + ".XXXXXX";
    auto fd = Opened(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return fd;
    // mkstemp makes the file private to its owner; a block copy is as readable as a new file.
    ::fchmod(fd->get(), 0644);
    created = name;
    RegisterSideFile(created);
    return fd;
}

void VisitFolder(const std::filesystem::path& dir,
                 const std::function<bool(const FolderEntry&)>& visit) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    FolderEntry entry;
    entry.folder = ::dirfd(listing);
    entry.folder_path = dir;
    while (const dirent* found = ::readdir(listing)) {
        entry.name = found->d_name;
        if (!visit(entry)) break;
    }
    ::closedir(listing);
}

Result<void, std::error_code> RemoveFolderEntry(const FolderEntry& entry) {
    // unlinkat, relative to the folder opened for the visit: a link put in the folder's place
    // meanwhile does not redirect the removal.
    return Checked(::unlinkat(entry.folder, entry.name.c_str(), 0));
}

std::string PathIdentity(const std::filesystem::path& absolute) { return PathToUtf8(absolute); }

Result<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    const auto fd = Opened(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return MakeError(ErrorMessage("cannot open", path, fd.error()));
    const auto status = StatFile(fd->get());
    if (!status) return MakeError(ErrorMessage("cannot look at", path, status.error()));
    if (!status->regular) return MakeError("not a regular file: " + PathToUtf8(path));
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(status->size, limit)));
    if (const auto read = ReadExactAt(fd->get(), bytes.data(), bytes.size(), 0); !read)
        return MakeError(ErrorMessage("cannot read", path, read.error()));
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

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds patience) {
    auto opened = Opened(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!opened) {
        refusal_ = ErrorMessage("cannot open", path, opened.error());
        return;
    }
    fd_ = std::move(*opened);
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        const std::error_code error = LastError();
        if (error == std::errc::interrupted) continue;
        const bool busy = error == std::errc::operation_would_block;
        if (!busy || std::chrono::steady_clock::now() >= give_up) {
            refusal_ = busy ? LockRefusal(path) : ErrorMessage("cannot lock", path, error);
            (void)fd_.Close();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

// The processes /proc/locks names as holding a flock on the file with this device and inode,
// this process left out. The table keeps the process that took the lock, even once it has
// gone and a process that inherited the file holds it.
std::vector<long> LockHolderPids(dev_t device, ino_t inode) {
    std::vector<long> pids;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        in >> number >> kind;
        if (kind == "->") continue;  // a waiter, listed under the holder
        in >> mode >> access >> pid >> where;
        if (kind != "FLOCK" || pid <= 0 || pid == ::getpid()) continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
        if (node == inode && major == ::major(device) && minor == ::minor(device))
            pids.push_back(pid);
    }
    return pids;
}

// True when one of the process's descriptors leads to the file: it has the file open now.
// False when that cannot be seen (another user's process, a process that has gone).
bool HasFileOpen(long pid, dev_t device, ino_t inode) {
    bool open = false;
    VisitFolder("/proc/" + std::to_string(pid) + "/fd", [&](const FolderEntry& entry) {
        struct stat st {};
        if (::fstatat(entry.folder, entry.name.c_str(), &st, 0) == 0 && st.st_dev == device &&
            st.st_ino == inode) {
            open = true;
            return false;
        }
        return true;
    });
    return open;
}

std::string Printable(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

FileHolder FindFileHolder(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    for (const long pid : LockHolderPids(st.st_dev, st.st_ino)) {
        std::string program;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), program);
        // Looked at after the name: a process that ended meanwhile (its number perhaps taken
        // by another) no longer has the file open.
        if (!HasFileOpen(pid, st.st_dev, st.st_ino)) continue;
        return {pid, Printable(program)};
    }
    return {};
}

std::string InUseMessage(const std::filesystem::path& path) {
    const FileHolder holder = FindFileHolder(path);
    if (holder.pid == 0) return "the file is in use by another program";
    const std::string program = holder.program.empty() ? "another program" : holder.program;
    return "the file is in use by " + program + " (process " + std::to_string(holder.pid) + ")";
}

void RemoveSideFilesWhenStopped() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    if (::pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return;
    try {
        std::thread([stops] {
            int signal = 0;
            while (::sigwait(&stops, &signal) != 0) {
            }
            RemoveRegisteredSideFiles();
            ::signal(signal, SIG_DFL);
            ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
            ::raise(signal);
        }).detach();
    } catch (...) {
        ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);  // no thread: the signals act as ever
    }
}

}  // namespace tavrel
