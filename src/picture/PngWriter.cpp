// Writing pictures as 8-bit RGB or RGBA PNG files.
#include <spng.h>

#include <cstdlib>
#include <memory>

#include "picture/PngFile.h"

namespace tavrel {
namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// BGRA pixels as the RGBA or RGB samples of a PNG row sequence.
Bytes PngSamples(const Picture& picture, bool with_alpha) {
    const std::size_t channels = with_alpha ? 4 : 3;
    Bytes samples(picture.pixels.size() / 4 * channels);
    std::uint8_t* out = samples.data();
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4, out += channels) {
        out[0] = picture.pixels[i + 2];
        out[1] = picture.pixels[i + 1];
        out[2] = picture.pixels[i];
        if (with_alpha) out[3] = picture.pixels[i + 3];
    }
    return samples;
}

}  // namespace

Result<Bytes, PictureFileError> EncodePng(const Picture& picture, bool with_alpha,
                                          int compression_level) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) {
        return Fail(PictureFileError::NotWholePicture);
    }
    const auto refused = Fail(PictureFileError::PngEncodeFailed);
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return refused;
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, compression_level);
    // The fast levels also skip the search over all five row filters: "up" alone serves
    // pictures well and costs one subtraction per byte.
    if (compression_level <= 3) {
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    }
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.width);
    ihdr.height = static_cast<std::uint32_t>(picture.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = with_alpha ? 6 : 2;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return refused;

    const Bytes samples = PngSamples(picture, with_alpha);
    if (spng_encode_image(ctx.get(), samples.data(), samples.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        return refused;
    }
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!buffer || error != 0) {
        std::free(buffer);
        return refused;
    }
    Bytes file(static_cast<const std::uint8_t*>(buffer),
               static_cast<const std::uint8_t*>(buffer) + length);
    std::free(buffer);
    return file;
}

}  // namespace tavrel
