// Reading DDS files: DXT1, DXT5 and 32-bit pixels behind the plain or the DX10 header.
#include <algorithm>
#include <optional>

#include "DdsLayout.h"
#include "picture/DdsFile.h"
#include "picture/PngFile.h"

namespace tavrel {
namespace {

// Where each byte of a 32-bit pixel goes: the shift of blue, green, red and alpha within the
// little-endian pixel value; an alpha shift of -1 means the file has no alpha (255).
struct ChannelShifts {
    int blue = 0, green = 8, red = 16, alpha = 24;
};

struct Layout {
    DdsFormat format = DdsFormat::Bgra32;
    ChannelShifts shifts;
    std::size_t data_offset = kDdsHeaderSize;
};

// The shift of a mask that covers exactly one byte of the pixel, else nullopt.
std::optional<int> ByteShift(std::uint32_t mask) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (mask == (0xFFu << shift)) return shift;
    }
    return std::nullopt;
}

std::optional<Layout> Dx10Layout(ByteView file, DdsOutcome& refusal) {
    refusal = DdsOutcome::Damaged;
    if (file.size() < kDdsHeaderSize + kDdsDx10HeaderSize) return std::nullopt;
    refusal = DdsOutcome::Unsupported;
    if (LoadU32(file.data() + dds::kDimensionAt) != dds::kDimensionTexture2d) return std::nullopt;
    if (LoadU32(file.data() + dds::kArraySizeAt) == 0) return std::nullopt;
    Layout layout;
    layout.data_offset = kDdsHeaderSize + kDdsDx10HeaderSize;
    switch (LoadU32(file.data() + dds::kDxgiFormatAt)) {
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
            layout.shifts.alpha = -1;
            return layout;
        case 27:
        case 28:
        case 29:  // R8G8B8A8
            layout.shifts = {16, 8, 0, 24};
            return layout;
    }
    return std::nullopt;
}

std::optional<Layout> PlainLayout(ByteView file, DdsOutcome& refusal) {
    const std::uint8_t* h = file.data();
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
                return Dx10Layout(file, refusal);
        }
        return std::nullopt;
    }
    if (!(pf_flags & dds::kPfRgb) || LoadU32(h + dds::kBitCountAt) != 32) return std::nullopt;
    const auto red = ByteShift(LoadU32(h + dds::kRedMaskAt));
    const auto green = ByteShift(LoadU32(h + dds::kGreenMaskAt));
    const auto blue = ByteShift(LoadU32(h + dds::kBlueMaskAt));
    if (!red || !green || !blue || *red == *green || *red == *blue || *green == *blue) {
        return std::nullopt;
    }
    Layout layout;
    layout.shifts = {*blue, *green, *red, -1};
    if (pf_flags & dds::kPfAlphaPixels) {
        const auto alpha = ByteShift(LoadU32(h + dds::kAlphaMaskAt));
        if (alpha && *alpha != *red && *alpha != *green && *alpha != *blue) {
            layout.shifts.alpha = *alpha;
        }
    }
    return layout;
}

int FullChainLevels(std::int32_t width, std::int32_t height) {
    int levels = 1;
    for (std::int32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

bool UsesIndexThree(const std::uint8_t* indices) {
    for (int i = 0; i < 4; ++i) {
        if ((indices[i] & (indices[i] >> 1) & 0x55) != 0) return true;
    }
    return false;
}

std::uint32_t CountThreeColourBlocks(const Bytes& level) {
    std::uint32_t count = 0;
    for (std::size_t at = 0; at + 8 <= level.size(); at += 8) {
        const std::uint8_t* block = level.data() + at;
        if (LoadU16(block) <= LoadU16(block + 2) && UsesIndexThree(block + 4)) ++count;
    }
    return count;
}

Bytes PixelLevel(const std::uint8_t* data, std::uint64_t size, const ChannelShifts& s) {
    Bytes level(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < level.size(); at += 4) {
        const std::uint32_t v = LoadU32(data + at);
        level[at] = static_cast<std::uint8_t>(v >> s.blue);
        level[at + 1] = static_cast<std::uint8_t>(v >> s.green);
        level[at + 2] = static_cast<std::uint8_t>(v >> s.red);
        level[at + 3] = s.alpha < 0 ? 255 : static_cast<std::uint8_t>(v >> s.alpha);
    }
    return level;
}

}  // namespace

std::uint64_t DdsLevelSize(DdsFormat format, std::int32_t width, std::int32_t height) {
    const auto w = static_cast<std::uint64_t>(std::max(width, 1));
    const auto h = static_cast<std::uint64_t>(std::max(height, 1));
    if (format == DdsFormat::Bgra32) return w * h * 4;
    return ((w + 3) / 4) * ((h + 3) / 4) * (format == DdsFormat::Dxt1 ? 8 : 16);
}

DdsDecode DecodeDds(ByteView file) {
    DdsDecode result;
    if (file.size() < kDdsHeaderSize || LoadU32(file.data()) != dds::kMagic ||
        LoadU32(file.data() + dds::kSizeAt) != dds::kHeaderSize) {
        return result;  // NotDds
    }
    const std::uint8_t* h = file.data();
    if (LoadU32(h + dds::kCaps2At) & dds::kCaps2Volume) {
        result.outcome = DdsOutcome::Unsupported;
        return result;
    }
    DdsOutcome refusal = DdsOutcome::Unsupported;
    const std::optional<Layout> layout = PlainLayout(file, refusal);
    if (!layout) {
        result.outcome = refusal;
        return result;
    }

    const std::uint32_t width = LoadU32(h + dds::kWidthAt);
    const std::uint32_t height = LoadU32(h + dds::kHeightAt);
    result.outcome = DdsOutcome::Damaged;
    if (width == 0 || height == 0 || width > std::uint32_t(kPictureFileMaxSide) ||
        height > std::uint32_t(kPictureFileMaxSide)) {
        return result;
    }
    DdsImage& image = result.image;
    image.format = layout->format;
    image.four_colour_palette = LoadU32(h + dds::kMarkAt) == dds::kMark &&
                                (LoadU32(h + dds::kMarkFlagsAt) & dds::kMarkFourColourPalette);
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    const int levels = std::clamp<int>(
        static_cast<int>(std::min<std::uint32_t>(LoadU32(h + dds::kMipCountAt), 64)), 1,
        FullChainLevels(image.width, image.height));

    // Every level must be in the file before any is copied.
    std::uint64_t needed = 0;
    for (int i = 0; i < levels; ++i) {
        needed += DdsLevelSize(image.format, std::max(image.width >> i, 1),
                               std::max(image.height >> i, 1));
    }
    if (layout->data_offset > file.size() || file.size() - layout->data_offset < needed) {
        return result;
    }

    const std::uint8_t* data = file.data() + layout->data_offset;
    for (int i = 0; i < levels; ++i) {
        const std::uint64_t size = DdsLevelSize(image.format, std::max(image.width >> i, 1),
                                                std::max(image.height >> i, 1));
        if (image.format == DdsFormat::Bgra32) {
            image.levels.push_back(PixelLevel(data, size, layout->shifts));
        } else {
            image.levels.emplace_back(data, data + size);
            if (image.format == DdsFormat::Dxt1 && !image.four_colour_palette) {
                image.three_colour_blocks += CountThreeColourBlocks(image.levels.back());
            }
        }
        data += size;
    }
    result.outcome = DdsOutcome::Success;
    return result;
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
    return PixelClass::Dxt5;
}

}  // namespace tavrel
