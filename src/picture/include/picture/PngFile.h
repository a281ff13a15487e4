#pragma once

#include <cstdint>
#include <optional>

#include "base/Bytes.h"
#include "base/Result.h"
#include "picture/PictureFileError.h"
#include "texture/Picture.h"

// PNG files through libspng: every colour type and depth is read, 8-bit RGB or RGBA written.
namespace tavrel {

// Largest side read from or written to a picture file (the game's largest frame side).
inline constexpr std::int32_t kPictureFileMaxSide = 32768;

enum class PngOutcome {
    Success,
    Damaged,       // not a complete, valid PNG file (or an absurd size, see DecodePng)
    SizeMismatch,  // a valid header whose size is not the one required
};

struct PngDecode {
    PngOutcome outcome = PngOutcome::Damaged;
    Picture picture;  // top-down BGRA on success, else empty
};

// Decodes a whole PNG file held in memory: palette, grey, grey + alpha, RGB and RGBA, 1 to 16
// bits per sample, interlaced or not; transparency chunks become alpha, no gamma is applied,
// 16-bit samples are rounded to 8 bits (v * 255 / 65535, to nearest).
// Only the critical chunks and tRNS are read: every other ancillary chunk (text, XMP, colour
// profile ...) is passed over unread, whatever its size or number; a wrong checksum of a
// critical chunk is damage. Nothing behind the IEND chunk is read.
// The header's size is checked first: against the required width and height when given
// (SizeMismatch), then against kPictureFileMaxSide and against the bytes a compressed image
// of that size needs at least (Damaged), so a small file cannot ask for gigabytes. Only then
// is the picture allocated and decoded.
PngDecode DecodePng(ByteView file, std::optional<std::int32_t> required_width = std::nullopt,
                    std::optional<std::int32_t> required_height = std::nullopt);

// The PNG of `picture`: colour type RGBA (alpha kept) or RGB (alpha dropped), 8 bits, not
// interlaced. `compression_level` is zlib's, 0 (stored) to 9. Errors: NotWholePicture (no
// pixels, or not width * height * 4 bytes), PngEncodeFailed (the encoder refused it).
Result<Bytes, PictureFileError> EncodePng(const Picture& picture, bool with_alpha,
                                          int compression_level);

// The level picture export uses: fast enough that a batch export as PNG stays within three
// times the time of one as BMP (bench/batch_bench.cpp measures it).
inline constexpr int kPngExportCompressionLevel = 1;

}  // namespace tavrel
