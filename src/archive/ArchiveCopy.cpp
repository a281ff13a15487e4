/*
 * Copies byte ranges from one descriptor to another. Copy clears the last failure, then tries the
 * kernel path when it is enabled, and passes whatever is left to a buffered loop. CopyInKernel
 * takes the offset and length by reference, so the buffer loop picks up where the kernel stopped.
 * Once the kernel refuses a pair of files, kernel_copy_ stays false for every later Copy on this
 * copier. Message reads the state the last Copy left.
 */
#include "ArchiveCopy.h"

#include <algorithm>

#include "archive/DurableFile.h"
#include "base/Utf8Path.h"

namespace tavrel {

// The buffer is at least 4096 bytes and at most kCopyChunk: a largest block of 100 gives 4096, and
// one of 10 MiB gives 4 MiB.
ArchiveCopier::ArchiveCopier(std::uint64_t largest_block, bool kernel_copy)
    : buffer_size_(std::clamp<std::uint64_t>(largest_block, 4096, kCopyChunk)),
      kernel_copy_(kernel_copy) {}

bool ArchiveCopier::Copy(int in, std::uint64_t offset, std::uint64_t length, int out) {
    ended_early_ = false;
    error_.clear();
    if (kernel_copy_ && !CopyInKernel(in, offset, length, out)) return false;
    // After a full kernel copy, length is 0 and the buffer is never allocated.
    return length == 0 || CopyThroughBuffer(in, offset, length, out);
}

// Advances offset/length by what was copied. Returns false only on a real failure; when the
// kernel cannot copy between these files it switches to the buffer for good.
bool ArchiveCopier::CopyInKernel(int in, std::uint64_t& offset, std::uint64_t& length, int out) {
    while (length > 0) {
        // Each call asks for at most 1 GiB (1u << 30), so the request fits a size_t.
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
        const auto copied = CopyFileRange(in, offset, out, step);
        if (copied && *copied > 0) {
            offset += *copied;
            length -= *copied;
            continue;
        }
        // A call that reports zero bytes and no error means `in` ended before `length` bytes.
        if (copied) {
            ended_early_ = true;
            return false;
        }
        const std::error_code error = copied.error();
        if (error == std::errc::interrupted) continue;
        // These errors mean the kernel cannot copy between these descriptors. Returning true with
        // the remaining offset and length hands the rest to the buffer loop.
        if (error == std::errc::cross_device_link || error == std::errc::function_not_supported ||
            error == std::errc::invalid_argument || error == std::errc::operation_not_supported ||
            error == std::errc::bad_file_descriptor) {
            kernel_copy_ = false;
            return true;
        }
        error_ = error;
        return false;
    }
    return true;
}

bool ArchiveCopier::CopyThroughBuffer(int in, std::uint64_t offset, std::uint64_t length, int out) {
    // The buffer is sized once and reused by later copies.
    if (buffer_.empty()) buffer_.resize(static_cast<std::size_t>(buffer_size_));
    while (length > 0) {
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size()));
        if (const auto read = ReadExactAt(in, buffer_.data(), step, offset); !read) {
            // This error code from the read is taken as the input ending early, which Message
            // reports in its own words.
            if (read.error() == std::errc::no_message_available) ended_early_ = true;
            error_ = read.error();
            return false;
        }
        if (const auto written = WriteAll(out, buffer_.data(), step); !written) {
            error_ = written.error();
            return false;
        }
        // Only the input offset is tracked here; WriteAll advances `out`'s own position.
        offset += step;
        length -= step;
    }
    return true;
}

std::string ArchiveCopier::Message(const std::string& what,
                                   const std::filesystem::path& path) const {
    // An early end is reported before error_, which is left empty on the kernel path's early end.
    const std::string reason =
        ended_early_ ? "the file ends before the bytes its table names" : error_.message();
    return what + " " + PathToUtf8(path) + ": " + reason;
}

}  // namespace tavrel
