#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "archive/DurableFile.h"
#include "format/SideFiles.h"
#include "format/Utf8Path.h"

// The file layer on Windows. Files are opened with CreateFileW and handed to the C run-time
// as descriptors (_open_osfhandle), so the rest of the program holds an int on every system.
namespace tavrel {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// errno for the last Win32 error, so ErrnoMessage reads as it does on POSIX.
int ErrnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EWOULDBLOCK;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_HANDLE_EOF:
            return ENODATA;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DIRECTORY:
            return EISDIR;
        default:
            return EIO;
    }
}

bool Failed() {
    errno = ErrnoFor(::GetLastError());
    return false;
}

int Descriptor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        Failed();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

constexpr DWORD kMaxChunk = 1u << 30;

}  // namespace

int OpenFile(const std::filesystem::path& path, FileAccess access, unsigned) {
    const std::wstring name = path.wstring();
    switch (access) {
        case FileAccess::ReadNotLink: {
            const DWORD attributes = ::GetFileAttributesW(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                errno = ELOOP;
                return -1;
            }
            return OpenFile(path, FileAccess::Read);
        }
        case FileAccess::Read:
            // Readers stand beside the one holder of ReadWriteHeld, and never stop a rename.
            return Descriptor(::CreateFileW(name.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                              _O_RDONLY);
        case FileAccess::ReadWriteHeld:
            // Others may read, but nobody else may open it for writing while it is held. A
            // save may still rename a new file over it (FILE_SHARE_DELETE), as on POSIX.
            // The hold is the write access, which a read-only file refuses: the attribute is
            // cleared first, as the tool always did on opening an archive.
            if (!MakeOwnerWritable(path)) return -1;
            return Descriptor(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                              _O_RDWR);
        case FileAccess::ReadShared:
            // Other readers may stand beside it; nobody may open it for writing.
            return Descriptor(
                ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                _O_RDONLY);
        case FileAccess::CreateNew:
            // Readable too: a rebuilt archive stays held through this handle once it has
            // taken the archive's name, and its entry table is read back through it.
            return Descriptor(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                              _O_RDWR);
    }
    errno = EINVAL;
    return -1;
}

bool CloseFile(int fd) { return ::_close(fd) == 0; }

// Files are opened and created with a share mode that denies other writers.
bool HoldOpenFile(int) { return true; }

bool StatFile(int fd, FileStatus& status) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    status.regular = ::GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    if (status.regular && !::GetFileInformationByHandle(handle, &info)) return Failed();
    status.regular = status.regular && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.size =
        status.regular ? (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow : 0;
    status.mode = 0644;
    status.device = status.regular ? info.dwVolumeSerialNumber : 0;
    status.file_id =
        status.regular ? (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
    return true;
}

bool StatPath(const std::filesystem::path& path, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data))
        return Failed();
    status.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    status.mode = 0644;
    return true;
}

bool IsFileAt(int, const std::filesystem::path&) { return true; }

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        DWORD written = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        if (!::WriteFile(handle, bytes, step, &written, nullptr)) return Failed();
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

bool WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        if (!::WriteFile(handle, bytes, step, &written, &at)) return Failed();
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        length -= written;
        offset += written;
    }
    return true;
}

bool ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD read = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        if (!::ReadFile(handle, bytes, step, &read, &at)) return Failed();
        if (read == 0) {
            errno = ENODATA;  // the file ends before the bytes asked for
            return false;
        }
        bytes += read;
        length -= read;
        offset += read;
    }
    return true;
}

void AdviseSequential(int) {}

std::int64_t CopyFileRange(int, std::uint64_t, int, std::size_t) {
    errno = ENOSYS;
    return -1;
}

bool SyncFile(int fd) { return ::FlushFileBuffers(HandleOf(fd)) ? true : Failed(); }

void StartWriteBack(int) {}

bool SyncDirectory(const std::filesystem::path&) { return true; }

void AdviseLargeBuffer(std::uint8_t*, std::size_t) {}

// Windows flushes a volume only for administrators: each file is flushed on its own.
const bool kCanSyncFileSystem = false;

bool SyncFileSystem(const std::filesystem::path&) {
    errno = ENOSYS;
    return false;
}

const bool kHeldFileCanBeReplaced = false;

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? true
               : Failed();
}

bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when something is at `to`.
    return ::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_WRITE_THROUGH)
               ? true
               : Failed();
}

bool RemoveFile(const std::filesystem::path& path) {
    if (::DeleteFileW(path.wstring().c_str())) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    errno = ErrnoFor(error);
    return false;
}

bool MakeOwnerWritable(const std::filesystem::path& path) {
    const std::wstring name = path.wstring();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed();
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

void CopyOwnerAndMode(const std::filesystem::path&, int) {}

int CreateUniqueFile(const std::filesystem::path& base, std::filesystem::path& created) {
    // "<base>." and six letters or digits, as mkstemp names them on POSIX, so that the
    // clean-up of left-overs recognises them on both systems.
    static const wchar_t kLetters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> state{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    unsigned long long x = state.fetch_add(0x9E3779B97F4A7C15ull) ^
                           static_cast<unsigned long long>(now.QuadPart) ^
                           (static_cast<unsigned long long>(::GetCurrentProcessId()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring suffix = L".";
        for (int i = 0; i < 6; ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            suffix.push_back(kLetters[(x >> 33) % 62]);
        }
        const std::filesystem::path name = base.wstring() + suffix;
        const int fd = OpenFile(name, FileAccess::CreateNew);
        if (fd >= 0) {
            created = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void VisitFolder(const std::filesystem::path& dir,
                 const std::function<bool(const FolderEntry&)>& visit) {
    const DWORD attributes = ::GetFileAttributesW(dir.wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((dir / L"*").wstring().c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FolderEntry entry;
    entry.folder_path = dir;
    do {
        entry.name = PathToUtf8(std::filesystem::path(found.cFileName));
        if (!visit(entry)) break;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool RemoveFolderEntry(const FolderEntry& entry) {
    const std::wstring name = (entry.folder_path / PathFromUtf8(entry.name)).wstring();
    return ::DeleteFileW(name.c_str()) ? true : Failed();
}

std::string PathIdentity(const std::filesystem::path& absolute) {
    std::wstring name = absolute.wstring();
    if (!name.empty()) {
        // The file system's own folding of letters, as it compares file names.
        std::wstring folded(name.size(), L'\0');
        if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(),
                            static_cast<int>(name.size()), folded.data(),
                            static_cast<int>(folded.size()), nullptr, nullptr, 0) > 0)
            name = folded;
    }
    return PathToUtf8(std::filesystem::path(name));
}

std::optional<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    FileDescriptor fd(OpenFile(path, FileAccess::Read));
    FileStatus status;
    if (!fd.valid() || !StatFile(fd.get(), status) || !status.regular) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(status.size, limit)));
    if (!ReadExactAt(fd.get(), bytes.data(), bytes.size(), 0)) return std::nullopt;
    return bytes;
}

PathKind KindOf(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
    return PathKind::File;
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds patience)
    : fd_(Descriptor(::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                     _O_RDWR)) {
    if (!fd_.valid()) {
        refusal_ = ErrnoMessage("cannot open", path);
        return;
    }
    // Tried until the other holder lets go, or patience runs out; released when the handle
    // is closed.
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (true) {
        OVERLAPPED whole{};
        if (::LockFileEx(HandleOf(fd_.get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                         0, MAXDWORD, MAXDWORD, &whole))
            return;
        const bool busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
        if (!busy || std::chrono::steady_clock::now() >= give_up) {
            refusal_ = busy ? LockRefusal(path) : (Failed(), ErrnoMessage("cannot lock", path));
            fd_.Close();
            return;
        }
        ::Sleep(20);
    }
}

// Windows tells no holder of a file that this program could show for sure.
FileHolder FindFileHolder(const std::filesystem::path&) { return {}; }

std::string InUseMessage(const std::filesystem::path&) {
    return "the file is in use by another program";
}

namespace {

BOOL WINAPI RemoveSideFilesOnConsoleStop(DWORD) {
    RemoveRegisteredSideFiles();
    return FALSE;  // then the default: the process ends
}

}  // namespace

void RemoveSideFilesWhenStopped() { ::SetConsoleCtrlHandler(RemoveSideFilesOnConsoleStop, TRUE); }

}  // namespace tavrel
