#pragma once

// Test pictures for the encoder benchmarks: the photographs of a PNG folder (by default
// the Kodak set in /work/shared/bench-images/kodak) with alpha masks of three kinds, so that
// the alpha half of BC3 blocks is real work: a soft radial mask, a hard cut-out (a disc and
// bars) and alpha from the luminance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "texture/Picture.h"

#ifdef TAVREL_BENCH_PNG
#include <png.h>
#endif

namespace tavrel::bench {

inline constexpr const char* kDefaultPhotoFolder = "/work/shared/bench-images/kodak";

enum class AlphaMask { Soft, Hard, Luminance };

// Sets the alpha of every pixel by the mask; (cx, cy) is the centre of the soft and hard
// masks, `radius` their size.
inline void ApplyAlphaMask(Picture& p, AlphaMask mask, double cx, double cy, double radius) {
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            std::uint8_t* px = p.row(y) + x * 4;
            const double d = std::hypot(x - cx, y - cy) / radius;
            int a = 0;
            switch (mask) {
                case AlphaMask::Soft:
                    a = static_cast<int>(std::lround(255 * std::clamp(1.2 - d, 0.0, 1.0)));
                    break;
                case AlphaMask::Hard:
                    a = (d < 0.8 || (x / 24) % 3 == 0) ? 255 : 0;
                    break;
                case AlphaMask::Luminance:
                    a = (px[0] * 29 + px[1] * 150 + px[2] * 77 + 128) >> 8;
                    break;
            }
            px[3] = static_cast<std::uint8_t>(a);
        }
    }
}

// The masked picture of the whole photograph, mask chosen by `i` (as the encoder benchmark
// has always made its alpha set).
inline Picture MaskedPhoto(const Picture& photo, int i) {
    Picture p = photo;
    const double cx = p.width / 2.0, cy = p.height / 2.0;
    ApplyAlphaMask(p, static_cast<AlphaMask>(i % 3), cx, cy, std::min(cx, cy));
    return p;
}

// A side x side crop of `photo` at a place chosen by `seed` (the photograph must be at least
// that large), with a mask chosen by `seed` whose centre moves with it.
inline Picture MaskedCrop(const Picture& photo, std::int32_t side, std::uint32_t seed) {
    Picture p(side, side);
    const std::uint32_t spread_x = static_cast<std::uint32_t>(photo.width - side) + 1;
    const std::uint32_t spread_y = static_cast<std::uint32_t>(photo.height - side) + 1;
    const std::int32_t x0 = static_cast<std::int32_t>((seed * 2654435761u >> 7) % spread_x);
    const std::int32_t y0 = static_cast<std::int32_t>((seed * 40503u + 17u) % spread_y);
    for (std::int32_t y = 0; y < side; ++y) {
        std::copy_n(photo.row(y0 + y) + static_cast<std::size_t>(x0) * 4,
                    static_cast<std::size_t>(side) * 4, p.row(y));
    }
    const double shift = (seed % 7) * side / 28.0;
    ApplyAlphaMask(p, static_cast<AlphaMask>(seed % 3), side / 2.0 + shift, side / 2.0 - shift,
                   side / 2.0);
    return p;
}

#ifdef TAVREL_BENCH_PNG
inline bool LoadPng(const std::filesystem::path& path, Picture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    out = Picture(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

// The PNG files of a folder in name order; files that cannot be read are left out.
inline std::vector<Picture> LoadPngFolder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".png") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Picture> pictures;
    for (const auto& f : files) {
        Picture p;
        if (LoadPng(f, p)) pictures.push_back(std::move(p));
    }
    return pictures;
}
#endif

}  // namespace tavrel::bench
