#include "support/BmpWriter.h"

namespace tavrel::test {
namespace {

// The lowest set bit of a mask (0 for none).
int ShiftOf(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool HasBitfields(const BmpLayout& layout) {
    return layout.compression == 3 || layout.compression == 6;
}

// The masks written behind a header too short to hold them: three, four for
// BI_ALPHABITFIELDS.
std::uint32_t MasksBehind(const BmpLayout& layout) {
    if (!HasBitfields(layout) || layout.info_size >= 52 || layout.info_size == 12) return 0;
    return layout.compression == 6 ? 16 : 12;
}

}  // namespace

Bytes MakeBmp(const Picture& picture, const BmpLayout& layout) {
    const std::uint32_t bytes_per_pixel = layout.bits == 24 ? 3 : 4;
    const std::uint32_t row_bytes = (picture.width * bytes_per_pixel + 3) & ~3u;
    const std::uint32_t offset = 14 + layout.info_size + MasksBehind(layout);
    const std::uint32_t image_size = row_bytes * picture.height;
    const auto height =
        static_cast<std::uint32_t>(layout.top_down ? -picture.height : picture.height);

    Bytes file = {'B', 'M'};
    AppendU32(file, offset + image_size);
    AppendU32(file, 0);
    AppendU32(file, offset);
    AppendU32(file, layout.info_size);
    if (layout.info_size == 12) {
        // The OS/2 core header: 16-bit sides, planes and bit count, nothing else.
        AppendU16(file, static_cast<std::uint16_t>(picture.width));
        AppendU16(file, static_cast<std::uint16_t>(height));
        AppendU16(file, 1);
        AppendU16(file, static_cast<std::uint16_t>(layout.bits));
    } else {
        AppendU32(file, static_cast<std::uint32_t>(picture.width));
        AppendU32(file, height);
        AppendU16(file, 1);
        AppendU16(file, static_cast<std::uint16_t>(layout.bits));
        AppendU32(file, layout.compression);
        AppendU32(file, image_size);
    }
    file.resize(offset, 0);  // resolution, colour counts and any longer header: zeros
    if (HasBitfields(layout) && layout.info_size != 12) {
        // Red, green, blue (and alpha) masks: in a V2 header or later, else behind it.
        const std::uint32_t count = layout.info_size >= 56 || layout.compression == 6 ? 4 : 3;
        for (std::uint32_t i = 0; i < count; ++i)
            StoreU32(file.data() + 54 + 4 * i, layout.masks[i]);
    }

    const bool arranged = HasBitfields(layout) && layout.bits == 32;
    const int shifts[4] = {ShiftOf(layout.masks[2]), ShiftOf(layout.masks[1]),
                           ShiftOf(layout.masks[0]), ShiftOf(layout.masks[3])};
    for (std::int32_t i = 0; i < picture.height; ++i) {
        const std::int32_t y = layout.top_down ? i : picture.height - 1 - i;
        const std::uint8_t* row = picture.row(y);
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* px = row + 4 * x;
            if (arranged) {
                // Blue, green, red and alpha where the masks put them.
                std::uint32_t v = 0;
                for (int c = 0; c < 4; ++c) {
                    if (c < 3 || layout.masks[3] != 0) v |= std::uint32_t{px[c]} << shifts[c];
                }
                AppendU32(file, v);
            } else {
                file.insert(file.end(), px, px + bytes_per_pixel);
            }
        }
        for (std::uint32_t p = picture.width * bytes_per_pixel; p < row_bytes; ++p) {
            file.push_back(layout.padding_byte);
        }
    }
    return file;
}

Picture PatternPicture(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    Picture picture(width, height);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& byte : picture.pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return picture;
}

}  // namespace tavrel::test
