#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Bytes.h"

// Builds PNG files for tests with libspng's encoder, in any colour type and depth.
namespace tavrel::test {

struct PngLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t colour_type = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::uint8_t bit_depth = 8;
    bool interlaced = false;
    // Rows as PNG stores them: samples packed to the depth, 16-bit samples big-endian, each
    // row starting on a byte.
    Bytes samples;
    std::vector<std::array<std::uint8_t, 3>> palette;         // PLTE (colour type 3)
    Bytes palette_alpha;                                      // tRNS of a palette picture
    std::optional<std::array<std::uint16_t, 3>> transparent;  // tRNS colour (grey uses [0])
};

Bytes MakePng(const PngLayout& layout);

// The checksum PNG keeps for a chunk, over `n` bytes of its type and data.
std::uint32_t PngCrc(const std::uint8_t* p, std::size_t n);

// `file` (a PNG file) with a chunk of `type` and `data` put in at byte `at` (33: right after
// the IHDR chunk), its checksum right, or wrong with `bad_crc`.
Bytes WithPngChunk(Bytes file, const char (&type)[5], const Bytes& data, std::size_t at = 33,
                   bool bad_crc = false);

// `file` (a PNG file) with the IHDR's width and height replaced, its checksum made right.
Bytes WithPngSize(Bytes file, std::uint32_t width, std::uint32_t height);

// Samples of one row as PNG packs them: `values` of `depth` bits each, most significant first.
void AppendPackedRow(Bytes& out, const std::vector<std::uint16_t>& values, int depth);

}  // namespace tavrel::test
