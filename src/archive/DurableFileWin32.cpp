#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <restartmanager.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "format/SideFiles.h"

// The file layer on Windows. Files are opened with CreateFileW and handed to the C run-time
// as descriptors (_open_osfhandle), so the rest of the program holds an int on every system.
namespace tavrel {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The POSIX error number nearest to a Win32 error, so that messages read as they do on POSIX.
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

// A Win32 error as the error code POSIX would give.
std::error_code SystemError(DWORD error) {
    return std::error_code(ErrnoFor(error), std::generic_category());
}

// The last Win32 error as the error code POSIX would give.
std::error_code LastSystemError() { return SystemError(::GetLastError()); }

// Success when a Win32 call returned nonzero, else its error.
Result<void, std::error_code> Checked(BOOL returned) {
    if (!returned) return Fail(LastSystemError());
    return {};
}

// The handle as a C run-time descriptor (which then owns it), or why there is none.
Result<FileDescriptor, std::error_code> Descriptor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) return Fail(LastSystemError());
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Fail(std::make_error_code(std::errc::too_many_files_open));
    }
    return FileDescriptor(fd);
}

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

constexpr DWORD kMaxChunk = 1u << 30;

// The byte that ReadWriteHeld locks alone and ReadShared locks together: far beyond the end
// of any file, so the lock stops no read.
constexpr DWORD kHoldByteHigh = 0x40000000;

// Others may read, and a save may rename a new file over it (FILE_SHARE_DELETE), but nobody
// may open it for writing. The open asks for reading only, so a read-only file can be held;
// the holders among each other meet at the hold byte's lock.
Result<FileDescriptor, std::error_code> HeldDescriptor(const std::wstring& name, bool exclusive) {
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Descriptor(handle, _O_RDONLY);
    OVERLAPPED at{};
    at.OffsetHigh = kHoldByteHigh;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::LockFileEx(handle, flags, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        // Another holder's lock (ERROR_LOCK_VIOLATION) is std::errc::operation_would_block.
        return Fail(SystemError(error));
    }
    return Descriptor(handle, _O_RDONLY);
}

}  // namespace

Result<FileDescriptor, std::error_code> OpenFile(const std::filesystem::path& path,
                                                 FileAccess access, unsigned) {
    const std::wstring name = path.wstring();
    switch (access) {
        case FileAccess::ReadNotLink: {
            const DWORD attributes = ::GetFileAttributesW(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                return Fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
            return OpenFile(path, FileAccess::Read);
        }
        case FileAccess::Read:
            // Readers stand beside the one holder of ReadWriteHeld, and never stop a rename.
            return Descriptor(::CreateFileW(name.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                              _O_RDONLY);
        case FileAccess::ReadWriteHeld:
        case FileAccess::ReadShared:
            return HeldDescriptor(name, access == FileAccess::ReadWriteHeld);
        case FileAccess::CreateNew:
            // Readable too: a rebuilt archive stays held through this handle once it has
            // taken the archive's name, and its entry table is read back through it.
            return Descriptor(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                              _O_RDWR);
    }
    return Fail(std::make_error_code(std::errc::invalid_argument));
}

Result<void, std::error_code> CloseFile(int fd) {
    // The C run-time's close sets errno.
    if (::_close(fd) != 0) return Fail(std::error_code(errno, std::generic_category()));
    return {};
}

// Files are opened and created with a share mode that denies other writers.
Result<void, std::error_code> HoldOpenFile(int) { return {}; }

Result<FileStatus, std::error_code> StatFile(int fd) {
    const HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return Fail(LastSystemError());
    FileStatus status;
    status.regular = ::GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    if (status.regular && !::GetFileInformationByHandle(handle, &info))
        return Fail(LastSystemError());
    status.regular = status.regular && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.size =
        status.regular ? (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow : 0;
    status.mode = 0644;
    status.device = status.regular ? info.dwVolumeSerialNumber : 0;
    status.file_id =
        status.regular ? (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
    return status;
}

Result<FileStatus, std::error_code> StatPath(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data))
        return Fail(LastSystemError());
    FileStatus status;
    status.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    status.mode = 0644;
    return status;
}

bool IsFileAt(int fd, const std::filesystem::path& path) {
    // The same volume and file index: a file renamed over the held one (with POSIX
    // semantics) has an index of its own.
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION named{};
    if (!::GetFileInformationByHandle(HandleOf(fd), &held)) return false;
    const HANDLE handle = ::CreateFileW(
        path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = ::GetFileInformationByHandle(handle, &named);
    ::CloseHandle(handle);
    return known && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
}

Result<void, std::error_code> WriteAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        DWORD written = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        if (!::WriteFile(handle, bytes, step, &written, nullptr)) return Fail(LastSystemError());
        if (written == 0) return Fail(std::make_error_code(std::errc::io_error));
        bytes += written;
        length -= written;
    }
    return {};
}

Result<void, std::error_code> WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t length,
                                         std::uint64_t offset) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD written = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        if (!::WriteFile(handle, bytes, step, &written, &at)) return Fail(LastSystemError());
        if (written == 0) return Fail(std::make_error_code(std::errc::io_error));
        bytes += written;
        length -= written;
        offset += written;
    }
    return {};
}

Result<void, std::error_code> ReadExactAt(int fd, std::uint8_t* bytes, std::size_t length,
                                          std::uint64_t offset) {
    const HANDLE handle = HandleOf(fd);
    while (length > 0) {
        OVERLAPPED at = At(offset);
        DWORD read = 0;
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, kMaxChunk));
        // ERROR_HANDLE_EOF, a read starting at or past the end, maps to ENODATA as well.
        if (!::ReadFile(handle, bytes, step, &read, &at)) return Fail(LastSystemError());
        // The file ends before the bytes asked for.
        if (read == 0) return Fail(std::make_error_code(std::errc::no_message_available));
        bytes += read;
        length -= read;
        offset += read;
    }
    return {};
}

void AdviseSequential(int) {}

Result<std::uint64_t, std::error_code> CopyFileRange(int, std::uint64_t, int, std::size_t) {
    return Fail(std::make_error_code(std::errc::function_not_supported));
}

Result<void, std::error_code> SyncFile(int fd) { return Checked(::FlushFileBuffers(HandleOf(fd))); }

void StartWriteBack(int) {}

bool SyncDirectory(const std::filesystem::path&) { return true; }

void AdviseLargeBuffer(std::uint8_t*, std::size_t) {}

// Windows flushes a volume only for administrators: each file is flushed on its own.
const bool kCanSyncFileSystem = false;

Result<void, std::error_code> SyncFileSystem(const std::filesystem::path&) {
    return Fail(std::make_error_code(std::errc::function_not_supported));
}

const bool kHeldFileCanBeReplaced = false;

Result<void, std::error_code> RenameOver(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
    return Checked(::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

namespace {

// FILE_RENAME_INFO as FileRenameInfoEx reads it (Flags in place of ReplaceIfExists).
struct RenameInfoEx {
    DWORD flags;
    HANDLE root;
    DWORD name_length;
    WCHAR name[1];
};

constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
constexpr DWORD kRenameIgnoreReadOnly = 0x40;
// FileRenameInfoEx, which the headers declare only for programs that need Windows 10.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames `from` over `to` with POSIX semantics (Windows 10 1709 and later, on NTFS): `to`
// may be open with sharing delete, and its holders keep the old file.
Result<void, std::error_code> RenameWithPosixSemantics(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    const std::wstring target = to.wstring();
    const HANDLE handle = ::CreateFileW(from.wstring().c_str(), DELETE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Fail(LastSystemError());
    const std::size_t bytes = sizeof(RenameInfoEx) + target.size() * sizeof(WCHAR);
    std::vector<std::uint8_t> buffer(bytes, 0);
    auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
    info->flags = kRenameReplaceIfExists | kRenamePosixSemantics | kRenameIgnoreReadOnly;
    info->name_length = static_cast<DWORD>(target.size() * sizeof(WCHAR));
    std::copy(target.begin(), target.end(), info->name);
    const bool renamed = ::SetFileInformationByHandle(handle, kFileRenameInfoEx, info,
                                                      static_cast<DWORD>(bytes)) != 0;
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!renamed) return Fail(SystemError(error));
    return {};
}

// ReplaceFileW, which leaves the old file to its holders: the hold (ReadWriteHeld) is for
// reading and shares delete, and still keeps writers out.
Result<void, std::error_code> ReplaceKeepingHolders(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
    return Checked(::ReplaceFileW(to.wstring().c_str(), from.wstring().c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                  nullptr, nullptr));
}

Result<void, std::error_code> SetReadOnly(const std::wstring& name, bool read_only) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(LastSystemError());
    const DWORD wanted = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                                   : attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (wanted == attributes) return {};
    return Checked(::SetFileAttributesW(name.c_str(), wanted));
}

}  // namespace

Result<Replacement, std::error_code> ReplaceHeldFile(const std::filesystem::path& from,
                                                     const std::filesystem::path& to,
                                                     FileDescriptor& hold,
                                                     FileDescriptor& replacement) {
    const std::wstring target = to.wstring();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    const auto kept = [&]() -> Result<Replacement, std::error_code> {
        return !read_only || SetReadOnly(target, true) ? Replacement::Done
                                                       : Replacement::NotReadOnly;
    };
    // The new file held at its new name, as ReadWriteHeld holds; left closed when it cannot be.
    const auto hold_new = [&] {
        if (auto held = HeldDescriptor(target, true)) replacement = std::move(*held);
    };
    if (!LetGoBeforeReplace() && RenameWithPosixSemantics(from, to)) return kept();
    // The other ways replace only a file without the read-only attribute; the old file gets
    // it back when they fail.
    if (read_only) {
        if (const auto writable = SetReadOnly(target, false); !writable)
            return Fail(writable.error());
    }
    if (!LetGoBeforeReplace()) {
        // ReplaceFileW shares the new file with nobody, not even this process: it is let go
        // for that call and held again (as ReadWriteHeld holds) once it has the name.
        (void)replacement.Close();
        if (ReplaceKeepingHolders(from, to)) {
            hold_new();
            return kept();
        }
        if (auto reopened = Descriptor(::CreateFileW(from.wstring().c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                       _O_WRONLY))
            replacement = std::move(*reopened);
    }
    (void)hold.Close();
    Pause("archive-let-go", to);
    const auto renamed = RenameOver(from, to);
    if (renamed) {
        if (!replacement.valid()) hold_new();
        return kept();
    }
    if (read_only) (void)SetReadOnly(target, true);
    return Fail(renamed.error());
}

Result<void, std::error_code> RenameNew(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when something is at `to`.
    return Checked(
        ::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), MOVEFILE_WRITE_THROUGH));
}

Result<void, std::error_code> RemoveFile(const std::filesystem::path& path) {
    if (::DeleteFileW(path.wstring().c_str())) return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return Fail(SystemError(error));
}

bool MakeOwnerWritable(const std::filesystem::path& path) {
    const std::wstring name = path.wstring();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

void CopyOwnerAndMode(const std::filesystem::path&, int) {}

Result<FileDescriptor, std::error_code> CreateUniqueFile(const std::filesystem::path& base,
                                                         std::filesystem::path& created) {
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
        auto fd = OpenFile(name, FileAccess::CreateNew);
        if (fd) created = name;
        if (fd || fd.error() != std::errc::file_exists) return fd;
    }
    return Fail(std::make_error_code(std::errc::file_exists));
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

Result<void, std::error_code> RemoveFolderEntry(const FolderEntry& entry) {
    const std::wstring name = (entry.folder_path / PathFromUtf8(entry.name)).wstring();
    return Checked(::DeleteFileW(name.c_str()));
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

Result<Bytes> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return MakeError("cannot find " + PathToUtf8(path));
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return MakeError("a link, which is never followed: " + PathToUtf8(path));
    const auto fd = OpenFile(path, FileAccess::Read);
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

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds patience) {
    auto opened = Descriptor(::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                             _O_RDWR);
    if (!opened) {
        refusal_ = ErrorMessage("cannot open", path, opened.error());
        return;
    }
    fd_ = std::move(*opened);
    // Tried until the other holder lets go, or patience runs out; released when the handle
    // is closed.
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (true) {
        OVERLAPPED whole{};
        if (::LockFileEx(HandleOf(fd_.get()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                         0, MAXDWORD, MAXDWORD, &whole))
            return;
        const DWORD error = ::GetLastError();
        const bool busy = error == ERROR_LOCK_VIOLATION;
        if (!busy || std::chrono::steady_clock::now() >= give_up) {
            refusal_ =
                busy ? LockRefusal(path) : ErrorMessage("cannot lock", path, SystemError(error));
            (void)fd_.Close();
            return;
        }
        ::Sleep(20);
    }
}

namespace {

// A name as FileHolder keeps it: printable ASCII, anything else '?'.
std::string Printable(const wchar_t* name) {
    std::string out;
    for (; *name; ++name) out += *name >= 0x20 && *name < 0x7f ? static_cast<char>(*name) : '?';
    return out;
}

// The processes that the Restart Manager says have the file open.
std::vector<RM_PROCESS_INFO> ProcessesUsing(const std::filesystem::path& path) {
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return {};
    std::vector<RM_PROCESS_INFO> found;
    const std::wstring name = path.wstring();
    LPCWSTR names[] = {name.c_str()};
    if (::RmRegisterResources(session, 1, names, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            UINT needed = 0;
            UINT count = static_cast<UINT>(found.size());
            DWORD reasons = 0;
            const DWORD status = ::RmGetList(session, &needed, &count,
                                             found.empty() ? nullptr : found.data(), &reasons);
            if (status == ERROR_SUCCESS) {
                found.resize(count);
                break;
            }
            found.assign(status == ERROR_MORE_DATA ? needed : 0, RM_PROCESS_INFO{});
            if (found.empty()) break;
        }
    }
    ::RmEndSession(session);
    return found;
}

}  // namespace

// The Restart Manager names the programs that have a file open, where the system keeps
// track (it does not in every Windows, nor under every emulation of it).
FileHolder FindFileHolder(const std::filesystem::path& path) {
    const DWORD self = ::GetCurrentProcessId();
    for (const RM_PROCESS_INFO& process : ProcessesUsing(path)) {
        if (process.Process.dwProcessId == 0 || process.Process.dwProcessId == self) continue;
        std::string program = Printable(process.strAppName);
        if (program.empty()) continue;
        return {static_cast<long>(process.Process.dwProcessId), std::move(program)};
    }
    return {};
}

std::string InUseMessage(const std::filesystem::path& path) {
    const FileHolder holder = FindFileHolder(path);
    if (holder.pid == 0) return "the file is in use by another program";
    return "the file is in use by " + holder.program + " (process " + std::to_string(holder.pid) +
           ")";
}

namespace {

BOOL WINAPI RemoveSideFilesOnConsoleStop(DWORD) {
    RemoveRegisteredSideFiles();
    return FALSE;  // then the default: the process ends
}

}  // namespace

void RemoveSideFilesWhenStopped() { ::SetConsoleCtrlHandler(RemoveSideFilesOnConsoleStop, TRUE); }

}  // namespace tavrel
