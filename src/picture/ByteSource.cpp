/*
 * MemorySource walks a view by an offset. StreamSource serves small reads from a 64 KiB buffer and
 * keeps left_ as what the caller has yet to take, buffered bytes included. A refusal for too few
 * bytes moves neither source.
 */
#include "ByteSource.h"

#include <algorithm>
#include <cstring>

namespace tavrel::detail {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;

bool StreamRead(std::istream& in, std::uint8_t* out, std::size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in && static_cast<std::size_t>(in.gcount()) == n;
}

}  // namespace

bool MemorySource::Read(std::uint8_t* out, std::size_t n) {
    if (n > left()) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return true;
}

bool MemorySource::Skip(std::uint64_t n) {
    if (n > left()) return false;
    at_ += static_cast<std::size_t>(n);
    return true;
}

// If a position or the end cannot be told, left_ stays 0, and every later Read or Skip of one byte
// or more fails.
StreamSource::StreamSource(std::istream& in) : in_(in) {
    const std::streamoff here = in_.tellg();
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    in_.seekg(here);
    if (here >= 0 && end >= here && in_) left_ = static_cast<std::uint64_t>(end - here);
}

// Refills the empty buffer: `left_` is then what the stream itself has left.
bool StreamSource::Fill() {
    buffer_.resize(kBufferSize);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, left_));
    begin_ = end_ = 0;
    if (!StreamRead(in_, buffer_.data(), n)) return false;
    end_ = n;
    return true;
}

bool StreamSource::Read(std::uint8_t* out, std::size_t n) {
    if (n > left_) return false;
    const std::size_t buffered = std::min(n, end_ - begin_);
    if (buffered > 0) std::memcpy(out, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    left_ -= buffered;
    out += buffered;
    n -= buffered;
    if (n == 0) return true;
    // Once the buffer has run out, a read of 64 KiB or more goes straight to the caller. A shorter
    // read refills the buffer first, with left_ restored so that Fill sees the stream's own
    // remainder. For example, with 10 bytes buffered, n = 30 and left_ = 1000, Fill reads 990, 20
    // are copied, and left_ ends at 970.
    left_ -= n;
    if (n >= kBufferSize) return StreamRead(in_, out, n);
    left_ += n;
    if (!Fill()) return false;
    std::memcpy(out, buffer_.data(), n);
    begin_ = n;
    left_ -= n;
    return true;
}

bool StreamSource::Skip(std::uint64_t n) {
    if (n > left_) return false;
    const auto buffered = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - begin_));
    begin_ += buffered;
    left_ -= n;
    n -= buffered;
    if (n == 0) return true;
    // The stream stands at the end of the buffer, so the rest is a seek from there.
    in_.seekg(static_cast<std::streamoff>(n), std::ios::cur);
    return static_cast<bool>(in_);
}

}  // namespace tavrel::detail
