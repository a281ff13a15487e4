// Reading PNG files of every colour type and depth into top-down BGRA pictures.
#include <spng.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "PngChunks.h"
#include "PngStream.h"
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
// What the library may keep of the chunks it is given (tRNS: at most 256 bytes).
constexpr std::size_t kMaxChunkCache = std::size_t{1} << 20;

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

// The filtered file as libspng reads it.
int ReadFiltered(spng_ctx*, void* user, void* out, std::size_t n) {
    auto* chunks = static_cast<detail::PngChunks*>(user);
    return chunks->Read(static_cast<std::uint8_t*>(out), n) ? SPNG_OK : SPNG_IO_ERROR;
}

bool DecodeInto(spng_ctx* ctx, const spng_ihdr& ihdr, Picture& picture) {
    const bool wide = ihdr.bit_depth == 16;
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    if (pixels * (wide ? 8 : 4) > kMaxDecodedBytes) return false;
    std::size_t decoded_size = 0;
    if (spng_decoded_image_size(ctx, format, &decoded_size) != 0 ||
        decoded_size != pixels * (wide ? 8 : 4)) {
        return false;
    }
    picture =
        Picture(static_cast<std::int32_t>(ihdr.width), static_cast<std::int32_t>(ihdr.height));
    if (!wide) {
        if (spng_decode_image(ctx, picture.pixels.data(), picture.pixels.size(), format,
                              SPNG_DECODE_TRNS) != 0) {
            return false;
        }
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
            std::swap(picture.pixels[i], picture.pixels[i + 2]);  // RGBA to BGRA
        }
        return true;
    }
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(pixels) * 4);
    if (spng_decode_image(ctx, samples.data(), samples.size() * 2, format, SPNG_DECODE_TRNS) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        picture.pixels[i] = Round16To8(samples[i + 2]);
        picture.pixels[i + 1] = Round16To8(samples[i + 1]);
        picture.pixels[i + 2] = Round16To8(samples[i]);
        picture.pixels[i + 3] = Round16To8(samples[i + 3]);
    }
    return true;
}

}  // namespace

PngDecode detail::DecodePngFrom(ByteSource& source, std::optional<std::int32_t> required_width,
                                std::optional<std::int32_t> required_height) {
    PngDecode result;
    const std::uint64_t file_size = source.left();
    detail::PngChunks chunks(source);
    Context ctx(spng_ctx_new(0));
    if (!ctx) return result;
    spng_set_image_limits(ctx.get(), kPictureFileMaxSide, kPictureFileMaxSide);
    // Only critical chunks and tRNS reach the library (PngChunks): a chunk larger than the
    // file is damage, and nothing else is kept.
    spng_set_chunk_limits(ctx.get(),
                          static_cast<std::size_t>(std::min<std::uint64_t>(
                              file_size, std::numeric_limits<std::uint32_t>::max())),
                          kMaxChunkCache);
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    if (spng_set_png_stream(ctx.get(), ReadFiltered, &chunks) != 0) return result;

    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return result;
    if (ihdr.width == 0 || ihdr.height == 0) return result;
    // The size is checked before anything else is read, let alone allocated.
    if ((required_width && std::int64_t{ihdr.width} != *required_width) ||
        (required_height && std::int64_t{ihdr.height} != *required_height)) {
        result.outcome = PngOutcome::SizeMismatch;
        return result;
    }
    // A file too short to hold the compressed image it declares is refused before the
    // picture is allocated.
    if (FilteredBytes(ihdr) / kMaxInflateRatio > file_size) return result;

    Picture picture;
    if (!DecodeInto(ctx.get(), ihdr, picture)) return result;
    // The decoder stops once the image is complete, perhaps inside the last image-data chunk:
    // that chunk's checksum is checked too.
    if (!chunks.FinishChunk()) return result;
    result.picture = std::move(picture);
    result.outcome = PngOutcome::Success;
    return result;
}

PngDecode DecodePng(ByteView file, std::optional<std::int32_t> required_width,
                    std::optional<std::int32_t> required_height) {
    detail::MemorySource source(file);
    return detail::DecodePngFrom(source, required_width, required_height);
}

}  // namespace tavrel
