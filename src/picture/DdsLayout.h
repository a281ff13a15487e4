#pragma once

#include <cstdint>

// Field offsets and values of the DDS header, shared by the reader and the writer.
namespace tavrel::dds {

inline constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
inline constexpr std::uint32_t kHeaderSize = 124;    // the header after the magic
inline constexpr std::uint32_t kPixelFormatSize = 32;

// Offsets from the first byte of the file (the magic).
inline constexpr std::size_t kSizeAt = 4;
inline constexpr std::size_t kFlagsAt = 8;
inline constexpr std::size_t kHeightAt = 12;
inline constexpr std::size_t kWidthAt = 16;
inline constexpr std::size_t kPitchAt = 20;
inline constexpr std::size_t kDepthAt = 24;
inline constexpr std::size_t kMipCountAt = 28;
// The first two of the header's eleven reserved fields carry this tool's mark.
inline constexpr std::size_t kMarkAt = 32;
inline constexpr std::size_t kMarkFlagsAt = 36;
inline constexpr std::size_t kPixelFormatAt = 76;  // its size field
inline constexpr std::size_t kPfFlagsAt = 80;
inline constexpr std::size_t kFourCcAt = 84;
inline constexpr std::size_t kBitCountAt = 88;
inline constexpr std::size_t kRedMaskAt = 92;
inline constexpr std::size_t kGreenMaskAt = 96;
inline constexpr std::size_t kBlueMaskAt = 100;
inline constexpr std::size_t kAlphaMaskAt = 104;
inline constexpr std::size_t kCapsAt = 108;
inline constexpr std::size_t kCaps2At = 112;
// The DX10 extension after the 128 bytes.
inline constexpr std::size_t kDxgiFormatAt = 128;
inline constexpr std::size_t kDimensionAt = 132;
inline constexpr std::size_t kMiscFlagAt = 136;
inline constexpr std::size_t kArraySizeAt = 140;

// Header flags.
inline constexpr std::uint32_t kFlagCaps = 0x1;
inline constexpr std::uint32_t kFlagHeight = 0x2;
inline constexpr std::uint32_t kFlagWidth = 0x4;
inline constexpr std::uint32_t kFlagPitch = 0x8;
inline constexpr std::uint32_t kFlagPixelFormat = 0x1000;
inline constexpr std::uint32_t kFlagMipCount = 0x20000;
inline constexpr std::uint32_t kFlagLinearSize = 0x80000;
inline constexpr std::uint32_t kFlagDepth = 0x800000;
// Pixel format flags.
inline constexpr std::uint32_t kPfAlphaPixels = 0x1;
inline constexpr std::uint32_t kPfFourCc = 0x4;
inline constexpr std::uint32_t kPfRgb = 0x40;
// Caps.
inline constexpr std::uint32_t kCapsTexture = 0x1000;
inline constexpr std::uint32_t kCaps2CubeMap = 0x200;
inline constexpr std::uint32_t kCaps2Volume = 0x200000;

inline constexpr std::uint32_t kFourCcDxt1 = 0x31545844;  // "DXT1"
inline constexpr std::uint32_t kFourCcDxt5 = 0x35545844;  // "DXT5"
inline constexpr std::uint32_t kFourCcDx10 = 0x30315844;  // "DX10"

inline constexpr std::uint32_t kDimensionTexture2d = 3;
inline constexpr std::uint32_t kDimensionTexture3d = 4;
inline constexpr std::uint32_t kMiscTextureCube = 0x4;

// Files written by this tool carry "TAVR" and flag 1: their DXT1 blocks are meant with the
// four-colour palette of the tool's decoder, whatever the order of their two colours.
inline constexpr std::uint32_t kMark = 0x52564154;  // "TAVR"
inline constexpr std::uint32_t kMarkFourColourPalette = 1;

}  // namespace tavrel::dds
