/*
 * Maps pixel classes to their traits and format codes, reads a texture entry's size, class and
 * header length from its first eight bytes, and computes the byte counts of the top level and of a
 * block-compressed level chain. Every size function goes through Traits, so each class's byte
 * rates live in the three constants at the top.
 */
#include "format/TextureInfo.h"

namespace tavrel {

namespace {

// The last field is bytes per two pixels, so Bgra32 stores 4 bytes a pixel, Dxt1 half a byte and
// Dxt5 one byte.
constexpr PixelClassTraits kBgra32{"Bgra32", kFormatCodeBgra32, false, 0, "", 8};
constexpr PixelClassTraits kDxt1{"Dxt1", kFormatCodeDxt1, true, 8, "DXT1", 1};
constexpr PixelClassTraits kDxt5{"Dxt5", kFormatCodeDxt5, true, 16, "DXT5", 2};

}  // namespace

const PixelClassTraits& Traits(PixelClass c) {
    switch (c) {
        case PixelClass::Bgra32:
            return kBgra32;
        case PixelClass::Dxt1:
            return kDxt1;
        case PixelClass::Dxt5:
            return kDxt5;
    }
    // Keeps compilers that do not see the switch as exhaustive from warning about a missing
    // return.
    return kDxt5;  // not reached: the switch names every class
}

const char* PixelClassName(PixelClass c) { return Traits(c).name; }

PixelClass PixelClassOfFormatCode(std::uint8_t format_code) {
    switch (format_code) {
        case kFormatCodeBgra32:
            return PixelClass::Bgra32;
        case kFormatCodeDxt1:
            return PixelClass::Dxt1;
        default:
            // Any code other than the two named ones, including 0 and kFormatCodeDxt5, falls here.
            return PixelClass::Dxt5;
    }
}

TextureInfo ReadTextureInfo(ByteView entry) {
    auto byte_at = [&](std::size_t i) -> std::uint8_t { return i < entry.size() ? entry[i] : 0; };
    TextureInfo info;
    const std::uint8_t size_byte = byte_at(2);
    // Example: size byte 0x53 gives width 2^3 = 8 and height 2^5 = 32.
    info.width = 1 << (size_byte & 0x0F);
    info.height = 1 << (size_byte >> 4);
    const std::uint8_t format = byte_at(1);
    info.pixel_class = PixelClassOfFormatCode(format);
    const std::uint32_t tag = ReadU32(entry, 4);
    info.header_length = 8;
    for (std::uint32_t t : kLongHeaderTags) {
        // Only the three long-header tags give 20; every other tag, including zero, keeps 8.
        if (tag == t) info.header_length = 20;
    }
    info.entry_size =
        info.header_length + TopLevelDataSize(info.width, info.height, info.pixel_class);
    return info;
}

std::int64_t TopLevelDataSize(std::int32_t width, std::int32_t height, PixelClass c) {
    // Computed in 64 bits because a 32768 x 32768 Bgra32 level is 4 GiB, which overflows 32-bit
    // arithmetic.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    return pixels * Traits(c).data_bytes_per_2_pixels / 2;
}

int LevelCount(ByteView entry) { return entry.empty() ? 0 : entry[0] >> 4; }

std::int64_t LevelChainSize(std::int32_t width, std::int32_t height, int levels, PixelClass c) {
    const PixelClassTraits& traits = Traits(c);
    if (!traits.block_compressed) return TopLevelDataSize(width, height, c);
    std::int64_t sum = 0;
    for (int i = 0; i < levels; ++i) {
        // Only the level's width is tested: a level at least 4 wide still counts even when its
        // height is below 4.
        if ((width >> i) < 4) continue;
        // Example: Dxt1 64 x 64 with 5 levels sums 4096 + 1024 + 256 + 64 + 16 = 5456, and times 8
        // / 16 gives 2728 bytes.
        sum += static_cast<std::int64_t>(width) * height / (std::int64_t{1} << i) /
               (std::int64_t{1} << i);
    }
    // A level of w * h pixels takes w * h bytes as 16-byte blocks, half that as 8-byte ones.
    return sum * traits.block_bytes / 16;
}

int SizeExponent(std::int64_t n) {
    int e = 0;
    while (e < 15 && (std::int64_t{1} << e) < n) ++e;
    return e;
}

}  // namespace tavrel
