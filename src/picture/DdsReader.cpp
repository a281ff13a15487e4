// Reading DDS files: DXT1, DXT5 and 32-bit pixels behind the plain or the DX10 header.
#include <algorithm>
#include <array>
#include <optional>

#include "DdsLayout.h"
#include "picture/DdsFile.h"
#include "picture/PngFile.h"

namespace tavrel {
namespace {

using ChannelShifts = std::array<int, 4>;  // blue, green, red, alpha (-1: none)

// Describes a readable file: the pixel format, the shift of blue, green, red and alpha within a
// 32-bit pixel, and where level data begins; the defaults are BGRA pixels right after the plain
// header.
struct Layout {
    DdsFormat format = DdsFormat::Bgra32;
    ChannelShifts shifts = {0, 8, 16, 24};
    std::size_t data_offset = kDdsHeaderSize;
};

// The shift of a mask that covers exactly one byte of the pixel, else nullopt.
std::optional<int> ByteShift(std::uint32_t mask) {
    // Only the four masks covering one whole byte pass: 0x0000FF00 gives 8, while 0x00FFFF00 or a
    // 5-bit mask gives nullopt.
    for (int shift = 0; shift < 32; shift += 8) {
        if (mask == (0xFFu << shift)) return shift;
    }
    return std::nullopt;
}

// Cube maps, arrays and volumes of the DX10 extension, then its pixel format.
std::optional<Layout> Dx10Layout(ByteView file, DdsOutcome& refusal) {
    // The refusal is set before each test, so whichever test returns nullopt leaves its own
    // reason; a file too short for both headers reports Damaged.
    refusal = DdsOutcome::Damaged;
    if (file.size() < kDdsHeaderSize + kDdsDx10HeaderSize) return std::nullopt;
    const std::uint8_t* h = file.data();
    const std::uint32_t array_size = LoadU32(h + dds::kArraySizeAt);
    // The cube test runs before the array test, so a cube file is reported as CubeMap even when
    // its array size is above 1.
    refusal = DdsOutcome::CubeMap;
    if (LoadU32(h + dds::kMiscFlagAt) & dds::kMiscTextureCube) return std::nullopt;
    refusal = DdsOutcome::Array;
    if (array_size > 1) return std::nullopt;
    refusal = DdsOutcome::Volume;
    if (LoadU32(h + dds::kDimensionAt) == dds::kDimensionTexture3d) return std::nullopt;
    refusal = DdsOutcome::Unsupported;
    if (LoadU32(h + dds::kDimensionAt) != dds::kDimensionTexture2d) return std::nullopt;
    // An array size of zero is refused as Unsupported, only after the array and volume tests have
    // passed.
    if (array_size == 0) return std::nullopt;
    Layout layout;
    // Level data begins after both headers.
    layout.data_offset = kDdsHeaderSize + kDdsDx10HeaderSize;
    switch (LoadU32(h + dds::kDxgiFormatAt)) {
        case 70:
        case 71:
        case 72:  // BC1 typeless, unorm, sRGB
            layout.format = DdsFormat::Dxt1;
            return layout;
        case 76:
        case 77:
        case 78:  // BC3
            layout.format = DdsFormat::Dxt5;
            return layout;
        case 87:
        case 90:
        case 91:  // B8G8R8A8
            return layout;
        case 88:
        case 92:
        case 93:  // B8G8R8X8
            // The fourth byte is ignored: shift -1 makes PixelLevel write alpha 255.
            layout.shifts[3] = -1;
            return layout;
        case 27:
        case 28:
        case 29:  // R8G8B8A8
            // Red and blue change places: blue is read from bits 16 to 23 and red from bits 0 to
            // 7.
            layout.shifts = {16, 8, 0, 24};
            return layout;
    }
    // Any other DXGI format leaves the refusal at Unsupported.
    return std::nullopt;
}

// Cube maps and volumes of the plain header, then its pixel format.
std::optional<Layout> PlainLayout(ByteView file, DdsOutcome& refusal) {
    // Expects at least kDdsHeaderSize bytes, which ReadDdsHeader checks before calling.
    const std::uint8_t* h = file.data();
    const std::uint32_t caps2 = LoadU32(h + dds::kCaps2At);
    refusal = DdsOutcome::CubeMap;
    if (caps2 & dds::kCaps2CubeMap) return std::nullopt;
    refusal = DdsOutcome::Volume;
    // A depth above 1 counts only when the depth flag is set; a depth of 0 or 1 is read as a flat
    // picture.
    if ((caps2 & dds::kCaps2Volume) ||
        ((LoadU32(h + dds::kFlagsAt) & dds::kFlagDepth) && LoadU32(h + dds::kDepthAt) > 1))
        return std::nullopt;
    const std::uint32_t pf_flags = LoadU32(h + dds::kPfFlagsAt);
    refusal = DdsOutcome::Unsupported;
    if (pf_flags & dds::kPfFourCc) {
        Layout layout;
        switch (LoadU32(h + dds::kFourCcAt)) {
            case dds::kFourCcDxt1:
                layout.format = DdsFormat::Dxt1;
                return layout;
            case dds::kFourCcDxt5:
                layout.format = DdsFormat::Dxt5;
                return layout;
            case dds::kFourCcDx10:
                // The DX10 header decides from here, and writes its own refusal into the caller's
                // outcome.
                return Dx10Layout(file, refusal);
        }
        return std::nullopt;
    }
    // Uncompressed pixels must be flagged RGB with exactly 32 bits; a 24-bit or 16-bit file is
    // Unsupported.
    if (!(pf_flags & dds::kPfRgb) || LoadU32(h + dds::kBitCountAt) != 32) return std::nullopt;
    const auto red = ByteShift(LoadU32(h + dds::kRedMaskAt));
    const auto green = ByteShift(LoadU32(h + dds::kGreenMaskAt));
    const auto blue = ByteShift(LoadU32(h + dds::kBlueMaskAt));
    // Each colour mask must cover one whole byte, and the three bytes must differ, else
    // Unsupported.
    if (!red || !green || !blue || *red == *green || *red == *blue || *green == *blue) {
        return std::nullopt;
    }
    Layout layout;
    // Alpha starts absent; it is used only when the alpha flag is set and its mask names a fourth,
    // unused byte, otherwise the pixels are read as opaque rather than refused.
    layout.shifts = {*blue, *green, *red, -1};
    if (pf_flags & dds::kPfAlphaPixels) {
        const auto alpha = ByteShift(LoadU32(h + dds::kAlphaMaskAt));
        if (alpha && *alpha != *red && *alpha != *green && *alpha != *blue) {
            layout.shifts[3] = *alpha;
        }
    }
    return layout;
}

// Counts the levels of a full chain by halving the longer side down to 1: 300x40 goes 300, 150,
// 75, 37, 18, 9, 4, 2, 1, giving 9.
int FullChainLevels(std::int32_t width, std::int32_t height) {
    int levels = 1;
    for (std::int32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

std::uint32_t CountThreeColourBlocks(const Bytes& level) {
    std::uint32_t count = 0;
    for (std::size_t at = 0; at + 8 <= level.size(); at += 8) {
        const std::uint8_t* block = level.data() + at;
        // The same test as DdsPicture's three-colour check: colour 0 not above colour 1; trailing
        // bytes short of a whole block are not counted.
        if (LoadU16(block) <= LoadU16(block + 2)) ++count;
    }
    return count;
}

// Reorders each 32-bit pixel into blue, green, red, alpha bytes; the caller ensures `data` holds
// `size` bytes, a multiple of 4.
Bytes PixelLevel(const std::uint8_t* data, std::uint64_t size, const ChannelShifts& s) {
    Bytes level(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < level.size(); at += 4) {
        const std::uint32_t v = LoadU32(data + at);
        for (int c = 0; c < 3; ++c) level[at + c] = static_cast<std::uint8_t>(v >> s[c]);
        level[at + 3] = s[3] < 0 ? 255 : static_cast<std::uint8_t>(v >> s[3]);
    }
    return level;
}

}  // namespace

// Sides below 1 count as 1 and blocks round up: 5x3 is 2x1 blocks, so 16 bytes for DXT1, 32 for
// DXT5, and 60 as pixels.
std::uint64_t DdsLevelSize(DdsFormat format, std::int32_t width, std::int32_t height) {
    const auto w = static_cast<std::uint64_t>(std::max(width, 1));
    const auto h = static_cast<std::uint64_t>(std::max(height, 1));
    if (format == DdsFormat::Bgra32) return w * h * 4;
    return ((w + 3) / 4) * ((h + 3) / 4) * (format == DdsFormat::Dxt1 ? 8 : 16);
}

namespace {

// Level n halves each side n times, never below 1: 100x20 at level 3 is 12x2.
std::uint64_t LevelSize(const DdsHeader& header, int level) {
    return DdsLevelSize(header.format, std::max(header.width >> level, 1),
                        std::max(header.height >> level, 1));
}

}  // namespace

DdsHeader ReadDdsHeader(ByteView start) {
    DdsHeader header;
    if (start.size() < kDdsHeaderSize || LoadU32(start.data()) != dds::kMagic ||
        LoadU32(start.data() + dds::kSizeAt) != dds::kHeaderSize) {
        return header;  // NotDds
    }
    const std::uint8_t* h = start.data();
    // PlainLayout writes its reason for refusal straight into the header's outcome.
    const std::optional<Layout> layout = PlainLayout(start, header.outcome);
    if (!layout) return header;

    const std::uint32_t width = LoadU32(h + dds::kWidthAt);
    const std::uint32_t height = LoadU32(h + dds::kHeightAt);
    header.outcome = DdsOutcome::Damaged;
    // A zero side or one above the picture limit is reported as Damaged.
    if (width == 0 || height == 0 || width > std::uint32_t(kPictureFileMaxSide) ||
        height > std::uint32_t(kPictureFileMaxSide)) {
        return header;
    }
    header.format = layout->format;
    header.channel_shifts = layout->shifts;
    header.data_offset = layout->data_offset;
    // Set only when the mark field holds the mark that EncodeDds writes, together with its
    // four-colour flag.
    header.four_colour_palette = LoadU32(h + dds::kMarkAt) == dds::kMark &&
                                 (LoadU32(h + dds::kMarkFlagsAt) & dds::kMarkFourColourPalette);
    header.width = static_cast<std::int32_t>(width);
    header.height = static_cast<std::int32_t>(height);
    // The mip count is capped at 64 before the cast so a huge value cannot turn negative, then
    // clamped to 1..full chain: 0 reads as 1, and 20 for 256x256 reads as 9.
    header.levels = std::clamp<int>(
        static_cast<int>(std::min<std::uint32_t>(LoadU32(h + dds::kMipCountAt), 64)), 1,
        FullChainLevels(header.width, header.height));
    // The sum of all declared levels tells a reader exactly how many bytes follow the header.
    for (int i = 0; i < header.levels; ++i) header.data_size += LevelSize(header, i);
    header.outcome = DdsOutcome::Success;
    return header;
}

DdsDecode DecodeDdsLevels(const DdsHeader& header, ByteView data) {
    DdsDecode result;
    result.outcome = header.outcome;
    // A header failure passes through unchanged, without touching `data`.
    if (header.outcome != DdsOutcome::Success) return result;
    // Every level must be there before any is copied.
    if (data.size() < header.data_size) {
        result.outcome = DdsOutcome::Damaged;
        return result;
    }
    DdsImage& image = result.image;
    image.format = header.format;
    image.width = header.width;
    image.height = header.height;
    image.four_colour_palette = header.four_colour_palette;
    // Levels lie back to back from the start of `data`, largest first.
    const std::uint8_t* at = data.data();
    for (int i = 0; i < header.levels; ++i) {
        const std::uint64_t size = LevelSize(header, i);
        if (image.format == DdsFormat::Bgra32) {
            image.levels.push_back(PixelLevel(at, size, header.channel_shifts));
        } else {
            // Block levels are copied as they are; only DdsPicture decodes them.
            image.levels.emplace_back(at, at + size);
        }
        at += size;
    }
    // Counted on the top level only, and never for a file carrying the four-colour mark.
    if (image.format == DdsFormat::Dxt1 && !image.four_colour_palette) {
        image.three_colour_blocks = CountThreeColourBlocks(image.levels.front());
    }
    return result;
}

DdsDecode DecodeDds(ByteView file) {
    const DdsHeader header = ReadDdsHeader(file);
    // With a failed header, DecodeDdsLevels only returns its outcome.
    if (header.outcome != DdsOutcome::Success) return DecodeDdsLevels(header, {});
    // The offset is clamped to the file's size, so a short file yields an empty span, which
    // DecodeDdsLevels reports as Damaged.
    return DecodeDdsLevels(header, file.subspan(static_cast<std::size_t>(
                                       std::min<std::uint64_t>(header.data_offset, file.size()))));
}

DdsFormat DdsFormatOf(PixelClass c) {
    switch (c) {
        case PixelClass::Bgra32:
            return DdsFormat::Bgra32;
        case PixelClass::Dxt1:
            return DdsFormat::Dxt1;
        case PixelClass::Dxt5:
            return DdsFormat::Dxt5;
    }
    // A value outside the three enumerators maps to Dxt5.
    return DdsFormat::Dxt5;
}

PixelClass PixelClassOf(DdsFormat format) {
    switch (format) {
        case DdsFormat::Bgra32:
            return PixelClass::Bgra32;
        case DdsFormat::Dxt1:
            return PixelClass::Dxt1;
        case DdsFormat::Dxt5:
            return PixelClass::Dxt5;
    }
    // A value outside the three enumerators maps to Dxt5.
    return PixelClass::Dxt5;
}

}  // namespace tavrel
