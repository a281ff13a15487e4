#pragma once

#include <array>
#include <cstdint>

#include "base/Bytes.h"
#include "texture/Picture.h"

// Builds BMP files for tests: 24- or 32-bit, bottom-up or top-down, with the info header of
// any version (the 12-byte OS/2 core header, 40, 52, 56, 64 (OS/2 2.x), 108, 124 bytes) and
// bit fields, so readers can be tested against the layouts editors write.
namespace tavrel::test {

struct BmpLayout {
    int bits = 32;                     // 24 or 32 (any value is written as given)
    bool top_down = false;             // negative height in the file
    std::uint32_t info_size = 40;      // 12 (OS/2 core: 16-bit sides), 40, 52, 56, 108, 124 ...
    std::uint32_t compression = 0;     // BI_RGB; 3 = BI_BITFIELDS, 6 = BI_ALPHABITFIELDS
    std::uint8_t padding_byte = 0xEE;  // fills 24-bit row padding, to catch readers using it
    // Bit fields (compression 3 or 6): the red, green, blue and alpha masks, written inside a
    // header of 52 bytes or more (alpha from 56 on), else behind it (alpha with 6 only). A
    // 32-bit picture's channels are placed by the masks' lowest bits (alpha left out when
    // its mask is 0).
    std::array<std::uint32_t, 4> masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
};

// The picture (top-down BGRA) as a file of that layout; 24-bit files drop the alpha byte.
// The pixel-data offset is 14 + info_size.
Bytes MakeBmp(const Picture& picture, const BmpLayout& layout = {});

// A picture of the given size filled with a repeatable pattern (alpha varies too).
Picture PatternPicture(std::int32_t width, std::int32_t height, std::uint32_t seed = 1);

}  // namespace tavrel::test
