/*
 * Filters a PNG byte stream for the decoder. Read hands on the signature, then each critical or
 * tRNS chunk whole: eight-byte header, data and four-byte checksum. NextChunk skips every other
 * chunk by its length without reading it. Read drains head_left_, data_left_, the checksum step
 * and tail_left_ in that order, and calls NextChunk only when all are spent. FinishChunk finishes
 * a chunk the decoder left part-read.
 */
#include "PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tavrel::detail {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Lengths above 2^31 - 1 are refused as PNG defines them; Skip widens length + 4 to 64 bits, so it
// cannot wrap.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

std::uint32_t LoadBe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Bit 5 of a chunk type's first letter: clear (upper case) for a critical chunk.
bool IsCritical(const std::uint8_t* type) { return (type[0] & 0x20) == 0; }

bool IsTransparency(const std::uint8_t* type) { return std::memcmp(type, "tRNS", 4) == 0; }

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

}  // namespace

bool PngChunks::Read(std::uint8_t* out, std::size_t n) {
    // Only the first call reads and checks the signature; after that head_ holds chunk headers.
    if (!started_) {
        started_ = true;
        if (!source_.Read(head_, sizeof head_) ||
            std::memcmp(head_, kSignature, sizeof kSignature) != 0)
            return false;
        head_left_ = sizeof head_;
    }
    while (n > 0) {
        std::size_t k = 0;
        if (head_left_ > 0) {
            k = std::min(n, head_left_);
            std::memcpy(out, head_ + sizeof head_ - head_left_, k);
            head_left_ -= k;
        } else if (data_left_ > 0) {
            // data_left_ is 64-bit; taking the minimum with n first keeps the cast to size_t from
            // truncating.
            k = static_cast<std::size_t>(std::min<std::uint64_t>(n, data_left_));
            if (!source_.Read(out, k)) return false;
            crc_ = Crc(crc_, out, k);
            data_left_ -= k;
        } else if (in_chunk_) {
            // Data all handed on: TakeChecksum fills tail_ and k stays 0, so the next pass copies
            // the checksum out.
            if (!TakeChecksum()) return false;
        } else if (tail_left_ > 0) {
            k = std::min(n, tail_left_);
            std::memcpy(out, tail_ + sizeof tail_ - tail_left_, k);
            tail_left_ -= k;
        } else if (!NextChunk()) {
            return false;
        }
        out += k;
        n -= k;
    }
    return true;
}

bool PngChunks::NextChunk() {
    for (;;) {
        std::uint8_t h[8];
        if (!source_.Read(h, sizeof h)) return false;
        const std::uint32_t length = LoadBe32(h);
        if (length > kMaxChunkLength) return false;
        const std::uint8_t* type = h + 4;
        if (IsCritical(type) || IsTransparency(type)) {
            std::memcpy(head_, h, sizeof h);
            head_left_ = sizeof h;
            data_left_ = length;
            in_chunk_ = true;
            critical_ = IsCritical(type);
            // Starts from zlib's initial value and covers the four type bytes but not the length,
            // as PNG's checksum does.
            crc_ = Crc(Crc(0, nullptr, 0), type, 4);
            return true;
        }
        // The data and the four checksum bytes are passed over unread.
        if (!source_.Skip(std::uint64_t{length} + 4)) return false;
    }
}

bool PngChunks::TakeChecksum() {
    if (!source_.Read(tail_, sizeof tail_)) return false;
    // A damaged ancillary chunk is the decoder's to drop; a damaged critical one is damage.
    if (critical_ && LoadBe32(tail_) != crc_) return false;
    tail_left_ = sizeof tail_;
    in_chunk_ = false;
    return true;
}

bool PngChunks::FinishChunk() {
    if (!started_) return false;
    std::uint8_t scratch[4096];
    while (data_left_ > 0) {
        const auto k =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof scratch, data_left_));
        if (!source_.Read(scratch, k)) return false;
        crc_ = Crc(crc_, scratch, k);
        data_left_ -= k;
    }
    // If the checksum was already taken (in_chunk_ false), nothing more is read.
    return !in_chunk_ || TakeChecksum();
}

}  // namespace tavrel::detail
