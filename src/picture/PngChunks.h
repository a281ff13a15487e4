#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteSource.h"

// Private to the picture library: what the PNG decoder is given of a file. The signature,
// the critical chunks (IHDR, PLTE, IDAT, IEND and any other) and tRNS, the one ancillary
// chunk the picture depends on, are handed on as they are; every other ancillary chunk (text,
// XMP, colour profiles, EXIF ...) is passed over unread, so metadata of any size or number
// costs no memory and never stops a picture from being read. The checksum of every critical
// chunk handed on is checked here: a wrong one is damage to the picture.
namespace tavrel::detail {

class PngChunks {
public:
    explicit PngChunks(ByteSource& source) : source_(source) {}

    // The next `n` bytes of the filtered file into `out`; false at its end, on a read error,
    // on a wrong checksum of a critical chunk, or when the file is not a PNG file.
    [[nodiscard]] bool Read(std::uint8_t* out, std::size_t n);
    // Reads what is left of the chunk being handed on and checks its checksum: the decoder
    // stops inside the last image-data chunk once the image is complete. False when that
    // chunk is damaged or cut short.
    [[nodiscard]] bool FinishChunk();

private:
    bool NextChunk();
    bool TakeChecksum();

    ByteSource& source_;
    bool started_ = false;
    std::uint8_t head_[8] = {};    // the signature, then each chunk's length and type
    std::size_t head_left_ = 0;    // bytes of head_ not yet handed on
    std::uint64_t data_left_ = 0;  // data bytes of the current chunk not yet handed on
    bool in_chunk_ = false;        // a chunk is being handed on (its checksum not yet taken)
    bool critical_ = false;
    std::uint32_t crc_ = 0;      // over the current chunk's type and data so far
    std::uint8_t tail_[4] = {};  // the current chunk's checksum, once read
    std::size_t tail_left_ = 0;
};

}  // namespace tavrel::detail
