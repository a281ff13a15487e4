#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/Bytes.h"

// Builds DDS files for tests: the plain 128-byte header with a four-character code or RGB
// masks, or the DX10 extension behind it, followed by the data as given.
namespace tavrel::test {

inline constexpr std::uint32_t FourCc(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
           std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

struct DdsLayout {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t mip_count = 1;
    std::uint32_t four_cc = 0;  // with the four-character-code flag when not 0
    // Without a four-character code: RGB with this bit count and masks (red, green, blue,
    // alpha); the alpha-pixels flag when the alpha mask is not 0.
    std::uint32_t rgb_bits = 32;
    std::array<std::uint32_t, 4> masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    std::optional<std::uint32_t> dxgi_format;  // writes "DX10" and the extension
    std::uint32_t dimension = 3;               // of the extension: 3 is a 2D texture
    std::uint32_t misc_flag = 0;               // of the extension: 4 marks a cube map
    std::uint32_t array_size = 1;
    std::uint32_t caps2 = 0;
    Bytes data;
};

Bytes MakeDds(const DdsLayout& layout);

}  // namespace tavrel::test
