#include "DurableFile.h"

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

bool WriteFileAtomically(const std::filesystem::path& path, ByteView bytes, std::string* error) {
    std::filesystem::path name;
    FileDescriptor fd(CreateUniqueFile(path, name));
    if (!fd.valid()) {
        if (error) *error = ErrnoMessage("cannot create a temporary file next to", path);
        return false;
    }
    bool ok = WriteAll(fd.get(), bytes.data(), bytes.size()) && SyncFile(fd.get());
    if (!ok && error) *error = ErrnoMessage("cannot write", name);
    if (!fd.Close() && ok) {
        ok = false;
        if (error) *error = ErrnoMessage("cannot write", name);
    }
    if (ok && !RenameOver(name, path)) {
        ok = false;
        if (error) *error = ErrnoMessage("cannot replace", path);
    }
    if (!ok) {
        const int saved = errno;
        RemoveFile(name);
        errno = saved;
        return false;
    }
    SyncDirectory(path.parent_path());
    return true;
}

}  // namespace tavrel
