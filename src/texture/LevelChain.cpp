/*
 * Builds the byte chain of a picture's successive levels: each level is half the last one's size,
 * made by averaging boxes of pixels, and is encoded as BC1 or BC3 blocks, with the blocks appended
 * until a requested byte count is reached. Classes that are not block-compressed take only the top
 * level's pixels. WholeBlockChainSize counts block bytes only for levels at least four pixels
 * wide.
 */
#include <algorithm>

#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

// The source rows (or columns) [first, last) that output row (or column) i of a halved side
// covers: two each, the last output also taking a lone odd one, a side of 1 its only one.
void SourceRange(std::int32_t i, std::int32_t out_size, std::int32_t in_size, std::int32_t& first,
                 std::int32_t& last) {
    // Example: in_size 5, out_size 2 gives [0,2) and [2,5). The clamp keeps first valid for a side
    // of 1, whose out_size is also 1.
    first = std::min(2 * i, in_size - 1);
    last = i == out_size - 1 ? in_size : 2 * i + 2;
}

}  // namespace

Picture HalvePicture(const Picture& picture) {
    // An empty result has no pixels, so the level loop in EncodeLevelChain stops on it.
    if (picture.width <= 0 || picture.height <= 0) return {};
    // Sides halve rounding down but never below 1, so 5x1 becomes 2x1.
    const std::int32_t w = std::max(1, picture.width / 2);
    const std::int32_t h = std::max(1, picture.height / 2);
    Picture half(w, h);
    for (std::int32_t oy = 0; oy < h; ++oy) {
        std::int32_t y0, y1;
        SourceRange(oy, h, picture.height, y0, y1);
        std::uint8_t* out = half.row(oy);
        for (std::int32_t ox = 0; ox < w; ++ox) {
            std::int32_t x0, x1;
            SourceRange(ox, w, picture.width, x0, x1);
            unsigned sum[4] = {0, 0, 0, 0};
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint8_t* in = picture.row(y);
                for (std::int32_t x = x0; x < x1; ++x) {
                    for (int c = 0; c < 4; ++c) sum[c] += in[x * 4 + c];
                }
            }
            // The count is 1 to 9: a 3x3 box only at the last corner of two odd sides.
            const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c) {
                // Adding count/2 rounds the mean half up: a sum of 3 over 2 pixels gives 2.
                out[ox * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return half;
}

namespace {

Bytes EncodeBlockLevel(const Picture& level, PixelClass c, const EncodeOptions& options) {
    switch (c) {
        case PixelClass::Bgra32:
            return level.pixels;
        case PixelClass::Dxt1:
            return EncodeBc1(level, options);
        case PixelClass::Dxt5:
            return EncodeBc3(level, options);
    }
    return {};
}

}  // namespace

Bytes EncodeLevelChain(const Picture& picture, PixelClass c, std::int64_t n,
                       const EncodeOptions& options) {
    Bytes chain;
    if (n <= 0) return chain;
    const auto limit = static_cast<std::size_t>(n);
    chain.reserve(limit);
    // Only the top level is used here, cut to at most n bytes.
    if (!Traits(c).block_compressed) {
        chain.assign(picture.pixels.begin(),
                     picture.pixels.begin() +
                         static_cast<std::ptrdiff_t>(std::min(limit, picture.pixels.size())));
    } else {
        Picture halved;
        const Picture* level = &picture;
        while (chain.size() < limit && !level->empty()) {
            const Bytes blocks = EncodeBlockLevel(*level, c, options);
            const std::size_t take = std::min(blocks.size(), limit - chain.size());
            chain.insert(chain.end(), blocks.begin(),
                         blocks.begin() + static_cast<std::ptrdiff_t>(take));
            // No smaller level is made once the chain is full or the level is a single pixel.
            if (chain.size() >= limit || (level->width == 1 && level->height == 1)) break;
            // level may point at halved itself, so the new level is built in full before halved is
            // overwritten.
            halved = HalvePicture(*level);
            level = &halved;
        }
    }
    // Pads with zeros when the levels give fewer than n bytes, so the result is always exactly n
    // bytes.
    chain.resize(limit, 0);
    return chain;
}

std::int64_t WholeBlockChainSize(std::int32_t width, std::int32_t height, int levels,
                                 PixelClass c) {
    const PixelClassTraits& traits = Traits(c);
    if (!traits.block_compressed) return TopLevelDataSize(width, height, c);
    std::int64_t sum = 0;
    // Keeping i below 31 keeps the shift within an int32. Example: 16x8 over three levels gives 8
    // + 2 + 1 = 11 blocks. Levels under 4 pixels wide add nothing.
    for (int i = 0; i < levels && i < 31; ++i) {
        const std::int64_t w = width >> i;
        if (w < 4) continue;
        const std::int64_t h = std::max(height >> i, 1);
        sum += (w + 3) / 4 * ((h + 3) / 4) * traits.block_bytes;
    }
    return sum;
}

}  // namespace tavrel
