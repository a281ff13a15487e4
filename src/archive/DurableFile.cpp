#include "archive/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "format/Utf8Path.h"

// The parts of the file layer that are the same on every system, built on the primitives of
// DurableFilePosix.cpp / DurableFileWin32.cpp.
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
    return CloseFile(Release());
}

std::string ErrnoMessage(const std::string& what, const std::filesystem::path& path) {
    return what + " " + PathToUtf8(path) + ": " + std::strerror(errno);
}

namespace {

// Writes `bytes` to a new unique "<path>.<unique>", flushed and closed; returns its name.
Result<std::filesystem::path> WriteSideFile(const std::filesystem::path& path, ByteView bytes) {
    std::filesystem::path name;
    FileDescriptor fd(CreateUniqueFile(path, name));
    if (!fd.valid()) return MakeError(ErrnoMessage("cannot create a temporary file next to", path));
    bool ok = WriteAll(fd.get(), bytes.data(), bytes.size()) && SyncFile(fd.get());
    ok = fd.Close() && ok;
    if (!ok) {
        std::string error = ErrnoMessage("cannot write", name);
        RemoveFile(name);
        return MakeError(std::move(error));
    }
    return name;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    if (!RenameOver(*name, path)) {
        std::string error = ErrnoMessage("cannot replace", path);
        RemoveFile(*name);
        return MakeError(std::move(error));
    }
    SyncDirectory(path.parent_path());
    return {};
}

Result<void> CreateFileExclusively(const std::filesystem::path& path, ByteView bytes) {
    auto name = WriteSideFile(path, bytes);
    if (!name) return Fail(name.error());
    const bool placed = RenameNew(*name, path);
    const int place_error = errno;
    std::string error = placed ? std::string() : ErrnoMessage("cannot create", path);
    RemoveFile(*name);
    errno = place_error;
    if (!placed) return MakeError(std::move(error));
    SyncDirectory(path.parent_path());
    return {};
}

namespace {
std::atomic<PauseHook> pause_hook{nullptr};
}  // namespace

void SetPauseHook(PauseHook hook) { pause_hook = hook; }

void Pause(const char* event, const std::filesystem::path& path) {
    if (const PauseHook hook = pause_hook.load()) hook(event, path);
}

}  // namespace tavrel
