// The top level of a DDS file as a picture.
#include <algorithm>
#include <utility>

#include "picture/DdsFile.h"
#include "texture/TextureDecoder.h"
#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

// One 5:6:5 colour widened as the tool's decoder widens it: blue, green, red.
void Widen565(std::uint16_t c, std::uint8_t* bgr) {
    bgr[0] = static_cast<std::uint8_t>(((c & 0x1F) * 255) >> 5);
    bgr[1] = static_cast<std::uint8_t>((((c >> 5) & 0x3F) * 255) >> 6);
    bgr[2] = static_cast<std::uint8_t>(((c >> 11) * 255) >> 5);
}

// A DXT1 block in three-colour mode as its author meant it: colours 0 and 1, their mean,
// and transparent black. Written over the four pixel rows starting at `out` (stride bytes).
void DecodeThreeColourBlock(const std::uint8_t* block, std::uint8_t* out, std::size_t stride) {
    std::uint8_t palette[4][4] = {};
    Widen565(LoadU16(block), palette[0]);
    Widen565(LoadU16(block + 2), palette[1]);
    for (int c = 0; c < 3; ++c)
        palette[2][c] = static_cast<std::uint8_t>((palette[0][c] + palette[1][c]) / 2);
    palette[0][3] = palette[1][3] = palette[2][3] = 255;  // palette[3] stays 0, 0, 0, 0
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int index = (block[4 + y] >> (2 * x)) & 3;
            std::copy_n(palette[index], 4, out + y * stride + x * 4);
        }
    }
}

// Colour 0 not above colour 1: the standard decoder's three-colour mode, whatever indices
// the block uses (its index 2 already differs from the four-colour palette's).
bool IsThreeColourBlock(const std::uint8_t* block) { return LoadU16(block) <= LoadU16(block + 2); }

Picture Crop(Picture padded, std::int32_t width, std::int32_t height) {
    if (padded.width == width && padded.height == height) return padded;
    Picture picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::copy_n(padded.row(y), static_cast<std::size_t>(width) * 4, picture.row(y));
    }
    return picture;
}

}  // namespace

std::uint32_t ReencodeThreeColourBlocks(Bytes& blocks) {
    std::uint32_t count = 0;
    EncodeOptions one_thread;
    one_thread.threads = 1;
    for (std::size_t at = 0; at + 8 <= blocks.size(); at += 8) {
        if (!IsThreeColourBlock(blocks.data() + at)) continue;
        Picture meant(4, 4);
        DecodeThreeColourBlock(blocks.data() + at, meant.pixels.data(), 16);
        const Bytes encoded = EncodeBc1(meant, one_thread);
        if (encoded.size() != 8) continue;
        std::copy(encoded.begin(), encoded.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at));
        ++count;
    }
    return count;
}

Picture DdsPicture(const DdsImage& image) {
    if (image.levels.empty() || image.width <= 0 || image.height <= 0) return {};
    const Bytes& top = image.levels.front();
    if (image.format == DdsFormat::Bgra32) {
        Picture picture(image.width, image.height);
        std::copy_n(top.begin(), std::min(top.size(), picture.pixels.size()),
                    picture.pixels.begin());
        return picture;
    }
    // Blocks cover whole 4x4 squares: decode onto a picture of whole blocks, then cut.
    const std::int32_t bw = (image.width + 3) / 4;
    const std::int32_t bh = (image.height + 3) / 4;
    Picture padded(bw * 4, bh * 4);
    if (image.format == DdsFormat::Dxt5) {
        DecodeBlocks(padded.pixels.data(), top, padded.width, padded.height,
                     AlphaMode::InterpolatedAlpha);
    } else {
        DecodeDxt1Blocks(padded.pixels.data(), top, padded.width, padded.height);
        if (image.four_colour_palette) return Crop(std::move(padded), image.width, image.height);
        const std::size_t stride = static_cast<std::size_t>(padded.width) * 4;
        for (std::int32_t r = 0; r < bh; ++r) {
            for (std::int32_t c = 0; c < bw; ++c) {
                const std::size_t at = (static_cast<std::size_t>(r) * bw + c) * 8;
                if (at + 8 > top.size()) continue;
                if (IsThreeColourBlock(top.data() + at)) {
                    DecodeThreeColourBlock(top.data() + at, padded.row(r * 4) + c * 16, stride);
                }
            }
        }
    }
    return Crop(std::move(padded), image.width, image.height);
}

}  // namespace tavrel
