#pragma once

#include <system_error>

#include "base/Result.h"

// An open file of the operating system, owned by exactly one holder: closed when the holder
// goes away, moved (never copied) to hand it on. Nothing outside this type closes it.
namespace tavrel {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over without closing it; this holder is empty afterwards.
    [[nodiscard]] int Release();
    // Closes now; fails when close reports an error (a late write error on some systems).
    Result<void, std::error_code> Close();

private:
    int fd_ = -1;
};

}  // namespace tavrel
