// Decodes any bytes as a PNG file; a picture that comes out must be whole, must come out the
// same when its own size is required and be refused for its size when another is, and must
// survive being written as PNG and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrel::PngDecode decoded = tavrel::DecodePng(tavrel::ByteView(data, size));
    if (decoded.outcome != tavrel::PngOutcome::Success) {
        if (!decoded.picture.empty()) std::abort();
        return 0;
    }
    const auto& p = decoded.picture;
    // Asked for the size it has, the same picture; for another size, refused before decoding.
    const tavrel::PngDecode same =
        tavrel::DecodePng(tavrel::ByteView(data, size), p.width, p.height);
    if (same.outcome != tavrel::PngOutcome::Success || same.picture.pixels != p.pixels)
        std::abort();
    if (tavrel::DecodePng(tavrel::ByteView(data, size), p.width + 1, p.height).outcome !=
        tavrel::PngOutcome::SizeMismatch)
        std::abort();
    if (p.width <= 0 || p.height <= 0 || p.width > tavrel::kPictureFileMaxSide ||
        p.height > tavrel::kPictureFileMaxSide ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * p.height * 4)
        std::abort();
    if (p.pixels.size() <= (std::size_t{1} << 20)) {
        const auto png = tavrel::EncodePng(p, true, 1);
        if (!png) std::abort();
        const tavrel::PngDecode again = tavrel::DecodePng(*png);
        if (again.outcome != tavrel::PngOutcome::Success || again.picture.pixels != p.pixels)
            std::abort();
    }
    return 0;
}
