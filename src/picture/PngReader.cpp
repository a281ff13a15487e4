// Reading PNG files of every colour type and depth into top-down BGRA pictures.
#include <spng.h>

#include <memory>

#include "picture/PngFile.h"

namespace tavrel {
namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Deflate turns at most about 1032 bytes into one; 1100 leaves room for the zlib and chunk
// framing around the data.
constexpr std::uint64_t kMaxInflateRatio = 1100;
// The decoded image (8 or 16 bits per sample, four samples) is held at most this large.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;
// Text and other ancillary chunks are kept in memory by the library; they are not used here.
constexpr std::size_t kMaxChunkCache = std::size_t{16} << 20;

int SamplesPerPixel(std::uint8_t colour_type) {
    switch (colour_type) {
        case 0:
            return 1;  // grey
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette index
        case 4:
            return 2;  // grey + alpha
        case 6:
            return 4;  // RGBA
    }
    return 0;
}

// The filtered image data of a non-interlaced image of this header: one filter byte and the
// packed samples per row. An interlaced image needs about as much.
std::uint64_t FilteredBytes(const spng_ihdr& h) {
    const std::uint64_t bits_per_row =
        std::uint64_t{h.width} * SamplesPerPixel(h.color_type) * h.bit_depth;
    return std::uint64_t{h.height} * (1 + (bits_per_row + 7) / 8);
}

std::uint8_t Round16To8(std::uint16_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

}  // namespace

PngDecode DecodePng(ByteView file) {
    PngDecode result;
    Context ctx(spng_ctx_new(0));
    if (!ctx) return result;
    spng_set_image_limits(ctx.get(), kPictureFileMaxSide, kPictureFileMaxSide);
    spng_set_chunk_limits(ctx.get(), file.size(), kMaxChunkCache);
    if (spng_set_png_buffer(ctx.get(), file.data(), file.size()) != 0) return result;

    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return result;
    if (ihdr.width == 0 || ihdr.height == 0) return result;
    // A file too short to hold the compressed image it declares is refused before the
    // picture is allocated.
    if (FilteredBytes(ihdr) / kMaxInflateRatio > file.size()) return result;

    const bool wide = ihdr.bit_depth == 16;
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    if (pixels * (wide ? 8 : 4) > kMaxDecodedBytes) return result;
    std::size_t decoded_size = 0;
    if (spng_decoded_image_size(ctx.get(), format, &decoded_size) != 0 ||
        decoded_size != pixels * (wide ? 8 : 4)) {
        return result;
    }

    Picture picture(static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height));
    if (!wide) {
        if (spng_decode_image(ctx.get(), picture.pixels.data(), picture.pixels.size(), format,
                              SPNG_DECODE_TRNS) != 0) {
            return result;
        }
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            std::swap(picture.pixels[i], picture.pixels[i + 2]);  // RGBA to BGRA
        }
    } else {
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(pixels) * 4);
        if (spng_decode_image(ctx.get(), samples.data(), samples.size() * 2, format,
                              SPNG_DECODE_TRNS) != 0) {
            return result;
        }
        for (std::size_t i = 0; i < samples.size(); i += 4) {
            picture.pixels[i] = Round16To8(samples[i + 2]);
            picture.pixels[i + 1] = Round16To8(samples[i + 1]);
            picture.pixels[i + 2] = Round16To8(samples[i]);
            picture.pixels[i + 3] = Round16To8(samples[i + 3]);
        }
    }
    result.picture = std::move(picture);
    result.ok = true;
    return result;
}

}  // namespace tavrel
