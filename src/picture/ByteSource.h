#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

#include "base/Bytes.h"

// Private to the picture library: the bytes of a picture file, read in order from memory or
// from an open file, so a reader takes what it needs and passes over the rest unread (a text
// chunk it skips, a surplus behind the picture).
namespace tavrel::detail {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next `n` bytes into `out`; false when fewer are left or the file cannot be read.
    [[nodiscard]] virtual bool Read(std::uint8_t* out, std::size_t n) = 0;
    // Passes over the next `n` bytes without reading them; false when fewer are left.
    [[nodiscard]] virtual bool Skip(std::uint64_t n) = 0;
    // Bytes from the current position to the end.
    virtual std::uint64_t left() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(ByteView bytes) : bytes_(bytes) {}
    bool Read(std::uint8_t* out, std::size_t n) override;
    bool Skip(std::uint64_t n) override;
    std::uint64_t left() const override { return bytes_.size() - at_; }

private:
    ByteView bytes_;
    std::size_t at_ = 0;
};

// An open binary stream of a regular file from its current position. Small reads go through
// a buffer of its own, so a file of many small pieces costs few reads of the system; a large
// read goes straight into the caller's memory, a skip beyond the buffer is a seek.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::istream& in);
    bool Read(std::uint8_t* out, std::size_t n) override;
    bool Skip(std::uint64_t n) override;
    std::uint64_t left() const override { return left_; }

private:
    bool Fill();

    std::istream& in_;
    std::uint64_t left_ = 0;  // buffered bytes included
    Bytes buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace tavrel::detail
