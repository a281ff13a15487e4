// Writing one level as a DDS file with the plain 128-byte header.
#include <algorithm>

#include "DdsLayout.h"
#include "picture/DdsFile.h"

namespace tavrel {

// Writes one level only (mip count 1) and always sets the four-colour mark, so ReadDdsHeader sets
// four_colour_palette and DdsPicture keeps the standard DXT1 decode for these files.
Bytes EncodeDds(DdsFormat format, std::int32_t width, std::int32_t height, ByteView data) {
    const std::uint64_t size = DdsLevelSize(format, width, height);
    Bytes file(kDdsHeaderSize + static_cast<std::size_t>(size), 0);
    std::uint8_t* h = file.data();
    StoreU32(h, dds::kMagic);
    StoreU32(h + dds::kSizeAt, dds::kHeaderSize);
    const bool blocks = format != DdsFormat::Bgra32;
    StoreU32(h + dds::kFlagsAt, dds::kFlagCaps | dds::kFlagHeight | dds::kFlagWidth |
                                    dds::kFlagPixelFormat | dds::kFlagMipCount |
                                    (blocks ? dds::kFlagLinearSize : dds::kFlagPitch));
    StoreU32(h + dds::kHeightAt, static_cast<std::uint32_t>(height));
    StoreU32(h + dds::kWidthAt, static_cast<std::uint32_t>(width));
    // For blocks this field holds the whole level's byte size; for pixels it holds one row's
    // bytes, 40 for a picture 10 wide.
    StoreU32(h + dds::kPitchAt,
             blocks ? static_cast<std::uint32_t>(size) : static_cast<std::uint32_t>(width) * 4);
    StoreU32(h + dds::kMipCountAt, 1);
    StoreU32(h + dds::kMarkAt, dds::kMark);
    StoreU32(h + dds::kMarkFlagsAt, dds::kMarkFourColourPalette);
    StoreU32(h + dds::kPixelFormatAt, dds::kPixelFormatSize);
    if (blocks) {
        StoreU32(h + dds::kPfFlagsAt, dds::kPfFourCc);
        StoreU32(h + dds::kFourCcAt,
                 format == DdsFormat::Dxt1 ? dds::kFourCcDxt1 : dds::kFourCcDxt5);
    } else {
        // These masks describe BGRA byte order, the same as the reader's default shifts.
        StoreU32(h + dds::kPfFlagsAt, dds::kPfRgb | dds::kPfAlphaPixels);
        StoreU32(h + dds::kBitCountAt, 32);
        StoreU32(h + dds::kRedMaskAt, 0x00FF0000);
        StoreU32(h + dds::kGreenMaskAt, 0x0000FF00);
        StoreU32(h + dds::kBlueMaskAt, 0x000000FF);
        StoreU32(h + dds::kAlphaMaskAt, 0xFF000000);
    }
    StoreU32(h + dds::kCapsAt, dds::kCapsTexture);

    // Data shorter than the level is padded with zeros, and longer data is cut at the level's
    // size.
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), size));
    std::copy_n(data.begin(), taken, file.begin() + kDdsHeaderSize);  // the rest stays zero
    return file;
}

}  // namespace tavrel
