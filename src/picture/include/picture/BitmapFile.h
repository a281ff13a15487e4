#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "picture/PictureFileError.h"
#include "texture/Picture.h"

// BMP files as the tool reads and writes them.
namespace tavrel {

// Reads a 24- or 32-bit BMP file as common editors write it: the Windows info header of any
// version (40, 52, 56, 108 or 124 bytes, or longer), the OS/2 headers (12-byte core header,
// 16 to 64 bytes), uncompressed pixels (BI_RGB) or, for 32 bits, bit fields (BI_BITFIELDS,
// BI_ALPHABITFIELDS) whose masks each take one whole byte (blue, green, red and alpha or
// none, as editors write them; alpha 255 without an alpha mask). The masks are read from the
// header where it holds them, else from the bytes after it.
// Checks in this order, stopping at the first failure: the file opens (OpenFailed), starts
// with "BM" (NotBmp), holds its headers (OpenFailed), has an info header of a known length
// (BmpHeader), a bit count of 24 or 32 (BadDepth), no compression (BmpCompressed), masks of
// whole bytes (BmpMasks), then the size. With a required size (width, |height|) given, any
// other size is SizeMismatch; without one (forced portrait import) any sane size is taken.
// A width <= 0, a height 0 or a side above kBitmapMaxSide is refused before any allocation:
// SizeMismatch when a size was required, else OpenFailed.
// Pixels come from the file's declared pixel-data offset (bytes 10-13; an offset inside the
// headers is read as the end of the headers), rows padded to 4 bytes, 24-bit pixels get
// alpha 255, bottom-up files are turned top-down. A file shorter than its declared pixels is
// OpenFailed; nothing past the pixels is read.
// The picture comes back top-down BGRA.
Result<Picture, PictureFileError> ReadReplacementBitmap(
    const std::filesystem::path& path, std::optional<std::int32_t> required_width,
    std::optional<std::int32_t> required_height);

inline constexpr std::size_t kBitmapHeaderSize = 54;   // 14-byte file header + 40-byte info header
inline constexpr std::int32_t kBitmapMaxSide = 32768;  // larger sides are refused as damage

// The 54-byte header of a written file: "BM", file size 54 + w*h*4, pixel offset 54, then the
// info header: size 40, width w, height -h (top-down), 1 plane, 32 bits, BI_RGB, image size
// w*h*4, resolution and colour counts 0.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapFileHeader(std::int32_t width,
                                                             std::int32_t height);

// 54-byte header (negative height, 32 bits) followed by the pixels unchanged.
std::string EncodeBitmapFile(const Picture& picture);
// Writes EncodeBitmapFile to `path` (created or replaced). Errors: NotWholePicture, then
// those of the file's replacement (NotAFile, ReadOnly, WriteFailed: cannot create, short
// write, disk full); after a failure no partial file is left at `path` and a file that was
// there before keeps its old content (the bytes go to a side file renamed over `path`).
Result<void, PictureFileError> WriteBitmapFile(const std::filesystem::path& path,
                                               const Picture& picture);
// The same for top-down BGRA `pixels` of `width` x `height` held elsewhere (a stored Bgra32
// frame is written as it is, without a copy into a picture first).
Result<void, PictureFileError> WriteBitmapFile(const std::filesystem::path& path,
                                               std::int32_t width, std::int32_t height,
                                               ByteView pixels);

}  // namespace tavrel
