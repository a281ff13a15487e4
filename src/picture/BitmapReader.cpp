#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "BitmapStream.h"
#include "base/Bytes.h"
#include "picture/BitmapFile.h"

// Reading the user's replacement pictures: 24- and 32-bit BMP files as editors write them,
// bottom-up or top-down, with any Windows or OS/2 info header, uncompressed or (32 bits) with
// bit fields of whole bytes.
namespace tavrel {
namespace {

Failure<PictureFileError> Refuse(PictureFileError error) { return Fail(error); }

bool ReadExactly(std::istream& in, std::uint8_t* out, std::uint64_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in && static_cast<std::uint64_t>(in.gcount()) == n;
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;      // OS/2 1.x: 16-bit sides, no compression
constexpr std::size_t kWindowsHeaderSize = 40;   // BITMAPINFOHEADER and its later versions
constexpr std::size_t kOs2HeaderSize = 64;       // OS/2 2.x (its compression codes differ)
constexpr std::size_t kLongestHeaderSize = 124;  // BITMAPV5HEADER
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
// Enough of the file's start for every field read: the longest info header and four masks.
constexpr std::size_t kHeadBytes = kFileHeaderSize + kLongestHeaderSize + 16;

// Where each channel of a 32-bit pixel sits: the byte of blue, green, red and alpha within
// the little-endian pixel, alpha -1 when the file has none.
using ChannelBytes = std::array<int, 4>;
constexpr ChannelBytes kBgra = {0, 1, 2, 3};

// What the headers say about the pixels.
struct BitmapLayout {
    std::int32_t width = 0;
    std::int32_t stored_height = 0;  // negative: rows top-down
    int bits = 0;
    ChannelBytes channels = kBgra;
    std::uint64_t headers_end = 0;  // file header, info header and masks behind it
};

std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }

// The byte a mask covers whole, else nullopt.
std::optional<int> MaskByte(std::uint32_t mask) {
    for (int byte = 0; byte < 4; ++byte) {
        if (mask == (0xFFu << (8 * byte))) return byte;
    }
    return std::nullopt;
}

// Red, green, blue and alpha masks (alpha 0: none) as channel bytes, each its own byte.
std::optional<ChannelBytes> ChannelsOfMasks(std::uint32_t red, std::uint32_t green,
                                            std::uint32_t blue, std::uint32_t alpha) {
    const auto r = MaskByte(red), g = MaskByte(green), b = MaskByte(blue);
    const std::optional<int> a = alpha == 0 ? std::optional(-1) : MaskByte(alpha);
    if (!r || !g || !b || !a || *r == *g || *r == *b || *g == *b || *a == *r || *a == *g ||
        *a == *b)
        return std::nullopt;
    return ChannelBytes{*b, *g, *r, *a};
}

// The layout of the headers in `h` (the `got` first bytes of the file, "BM" checked), or the
// refusal, in the order the reader's contract gives.
Result<BitmapLayout, PictureFileError> ReadLayout(const std::uint8_t* h, std::size_t got) {
    if (got < kFileHeaderSize + 4) return Refuse(PictureFileError::OpenFailed);
    const std::uint32_t info_size = LoadU32(h + kFileHeaderSize);
    BitmapLayout layout;
    std::uint32_t compression = kBiRgb;
    if (info_size == kCoreHeaderSize) {
        if (got < kFileHeaderSize + kCoreHeaderSize) return Refuse(PictureFileError::OpenFailed);
        layout.width = LoadU16(h + 18);
        layout.stored_height = LoadU16(h + 20);
        layout.bits = LoadU16(h + 24);
    } else if (info_size >= 16) {
        // Windows headers of every version and the OS/2 2.x header share the first fields;
        // a shortened OS/2 2.x header leaves out the ones behind its length (read as 0).
        const std::size_t present = std::min<std::size_t>(info_size, kLongestHeaderSize);
        if (got < kFileHeaderSize + std::max<std::size_t>(present, 20))
            return Refuse(PictureFileError::OpenFailed);
        layout.width = LoadI32(h + 18);
        layout.stored_height = LoadI32(h + 22);
        layout.bits = LoadU16(h + 28);
        if (info_size >= 20) compression = LoadU32(h + 30);
    } else {
        return Refuse(PictureFileError::BmpHeader);
    }
    layout.headers_end = kFileHeaderSize + std::uint64_t{info_size};
    if (layout.bits != 24 && layout.bits != 32) return Refuse(PictureFileError::BadDepth);
    const bool os2 = info_size < kWindowsHeaderSize || info_size == kOs2HeaderSize;
    if (compression == kBiRgb) return layout;
    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (os2 || !bitfields || layout.bits != 32) return Refuse(PictureFileError::BmpCompressed);

    // The masks: inside a header of 52 bytes or more (alpha from 56 on), else behind it.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    const std::size_t at = kFileHeaderSize + kWindowsHeaderSize;
    const int count = info_size >= 56 || compression == kBiAlphaBitfields ? 4 : 3;
    if (info_size < 52) layout.headers_end += 4 * std::uint64_t(count);
    if (got < at + 4 * std::size_t(count)) return Refuse(PictureFileError::OpenFailed);
    for (int i = 0; i < count; ++i) masks[i] = LoadU32(h + at + 4 * i);
    const auto channels = ChannelsOfMasks(masks[0], masks[1], masks[2], masks[3]);
    if (!channels) return Refuse(PictureFileError::BmpMasks);
    layout.channels = *channels;
    return layout;
}

// Rows from the file's order into top-down order.
void FlipRows(Picture& picture) {
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    for (std::int32_t i = 0, j = picture.height - 1; i < j; ++i, --j) {
        std::swap_ranges(picture.row(i), picture.row(i) + stride, picture.row(j));
    }
}

void Widen24(const std::uint8_t* src, std::uint8_t* dst, std::int32_t width) {
    for (std::int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

// 32-bit pixels whose channels sit elsewhere than blue, green, red, alpha, in place.
void ArrangeChannels(std::vector<std::uint8_t>& pixels, const ChannelBytes& c) {
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        const std::uint8_t in[4] = {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
        for (int k = 0; k < 3; ++k) pixels[at + k] = in[c[k]];
        pixels[at + 3] = c[3] < 0 ? 255 : in[c[3]];
    }
}

}  // namespace

Result<Picture, PictureFileError> ReadReplacementBitmap(
    const std::filesystem::path& path, std::optional<std::int32_t> required_width,
    std::optional<std::int32_t> required_height) {
    // Only a regular file is opened: a FIFO or device under a picture's name would block or
    // never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Refuse(PictureFileError::OpenFailed);
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refuse(PictureFileError::OpenFailed);
    return detail::ReadBitmapStream(in, required_width, required_height);
}

Result<Picture, PictureFileError> detail::ReadBitmapStream(
    std::istream& in, std::optional<std::int32_t> required_width,
    std::optional<std::int32_t> required_height) {
    in.clear();
    in.seekg(0);
    std::uint8_t h[kHeadBytes] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got < 2) return Refuse(PictureFileError::OpenFailed);  // empty, or not readable at all
    if (h[0] != 'B' || h[1] != 'M') return Refuse(PictureFileError::NotBmp);
    auto read_layout = ReadLayout(h, got);
    if (!read_layout) return Refuse(read_layout.error());
    const BitmapLayout& layout = *read_layout;

    const std::int32_t width = layout.width;
    const std::int32_t stored_height = layout.stored_height;
    const std::int64_t height = stored_height < 0 ? -std::int64_t{stored_height} : stored_height;
    const bool size_required = required_width.has_value() || required_height.has_value();
    if ((required_width && width != *required_width) ||
        (required_height && height != *required_height)) {
        return Refuse(PictureFileError::SizeMismatch);
    }
    if (width <= 0 || width > kBitmapMaxSide || height == 0 || height > kBitmapMaxSide) {
        return Refuse(size_required ? PictureFileError::SizeMismatch
                                    : PictureFileError::OpenFailed);
    }

    // The pixels start where the file says, not inside the headers; rows are padded to 4
    // bytes.
    const std::uint64_t offset = std::max<std::uint64_t>(LoadU32(h + 10), layout.headers_end);
    const bool wide = layout.bits == 32;
    const std::uint64_t row_bytes =
        wide ? std::uint64_t(width) * 4 : (std::uint64_t(width) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t pixel_bytes = row_bytes * static_cast<std::uint64_t>(height);
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff file_size = in.tellg();
    if (file_size < 0 || offset > static_cast<std::uint64_t>(file_size) ||
        static_cast<std::uint64_t>(file_size) - offset < pixel_bytes) {
        return Refuse(PictureFileError::OpenFailed);
    }
    in.seekg(static_cast<std::streamoff>(offset));

    Picture picture(width, static_cast<std::int32_t>(height));
    const bool bottom_up = stored_height >= 0;
    if (wide) {
        if (!ReadExactly(in, picture.pixels.data(), pixel_bytes))
            return Refuse(PictureFileError::OpenFailed);
        if (layout.channels != kBgra) ArrangeChannels(picture.pixels, layout.channels);
        if (bottom_up) FlipRows(picture);
    } else {
        Bytes raw(pixel_bytes);
        if (!ReadExactly(in, raw.data(), pixel_bytes)) return Refuse(PictureFileError::OpenFailed);
        for (std::int32_t y = 0; y < picture.height; ++y) {
            const std::int32_t target = bottom_up ? picture.height - 1 - y : y;
            Widen24(raw.data() + y * row_bytes, picture.row(target), width);
        }
    }
    return picture;
}

}  // namespace tavrel
