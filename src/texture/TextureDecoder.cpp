/*
 * Turns one texture entry into a BGRA picture. CanDecodeTexture limits the picture's size.
 * DecodeTextureInto drops the header, trims the rest to the top level's size and sizes the pixel
 * buffer. It then hands the bytes to a plain copy or to the DXT1 or DXT5 block decoder.
 * DecodeTexture runs the same steps on a fresh picture.
 */
#include "texture/TextureDecoder.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

bool CanDecodeTexture(ByteView entry, const TextureInfo& info) {
    if (info.width <= 0 || info.height <= 0) return false;
    // A complete entry passes at any size; only a short one is held to the pixel cap.
    if (static_cast<std::int64_t>(entry.size()) >= info.entry_size) return true;
    return std::int64_t{info.width} * info.height <= kMaxPixelsOfShortEntry;
}

namespace {

// True when decoding `data` writes every pixel of the picture.
bool CoversEveryPixel(std::size_t data, std::size_t data_size, const TextureInfo& info) {
    // A short entry leaves pixels unwritten. For block classes, so does a side that is not a
    // multiple of 4.
    if (data < data_size) return false;
    return info.pixel_class == PixelClass::Bgra32 || (info.width % 4 == 0 && info.height % 4 == 0);
}

}  // namespace

bool DecodeTextureInto(ByteView entry, const TextureInfo& info, Picture& picture) {
    if (!CanDecodeTexture(entry, info)) {
        picture = Picture{};
        return false;
    }
    // Only the bytes the entry really holds take part, and never more than the top level.
    const std::size_t header =
        std::min<std::size_t>(static_cast<std::size_t>(info.header_length), entry.size());
    ByteView data = entry.subspan(header);
    const auto data_size =
        static_cast<std::size_t>(TopLevelDataSize(info.width, info.height, info.pixel_class));
    if (data.size() > data_size) data = data.first(data_size);
    const std::size_t bytes =
        static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4;
    picture.width = info.width;
    picture.height = info.height;
    if (CoversEveryPixel(data.size(), data_size, info)) {
        // Every byte is about to be overwritten, so a reused buffer may keep its stale bytes here.
        picture.pixels.resize(bytes);
    } else {
        picture.pixels.assign(bytes, 0);  // missing data stays zero
    }
    switch (info.pixel_class) {
        case PixelClass::Bgra32:
            // The bytes are taken as BGRA as they stand; a short entry fills only the leading
            // pixels, and the rest stay zero.
            if (!data.empty()) std::memcpy(picture.pixels.data(), data.data(), data.size());
            break;
        case PixelClass::Dxt1:
            DecodeDxt1Blocks(picture.pixels.data(), data, info.width, info.height);
            break;
        case PixelClass::Dxt5:
            DecodeBlocks(picture.pixels.data(), data, info.width, info.height,
                         AlphaMode::InterpolatedAlpha);
            break;
    }
    return true;
}

Picture DecodeTexture(ByteView entry, const TextureInfo& info) {
    Picture picture;
    DecodeTextureInto(entry, info, picture);
    return picture;
}

}  // namespace tavrel
