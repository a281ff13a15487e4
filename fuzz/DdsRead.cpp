// Parses any bytes as a DDS file; every level that comes out has its format's size, the top
// level turns into a whole picture, and a file written from it reads back the same level.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/DdsFile.h"
#include "picture/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrel::DdsDecode decoded = tavrel::DecodeDds(tavrel::ByteView(data, size));
    if (decoded.outcome != tavrel::DdsOutcome::Success) {
        if (!decoded.image.levels.empty()) std::abort();
        return 0;
    }
    const tavrel::DdsImage& image = decoded.image;
    // The header read alone says what the whole decode found.
    const tavrel::DdsHeader header = tavrel::ReadDdsHeader(tavrel::ByteView(data, size));
    if (header.outcome != tavrel::DdsOutcome::Success || header.width != image.width ||
        header.height != image.height || header.levels != static_cast<int>(image.levels.size()))
        std::abort();
    if (image.width <= 0 || image.height <= 0 || image.width > tavrel::kPictureFileMaxSide ||
        image.height > tavrel::kPictureFileMaxSide || image.levels.empty())
        std::abort();
    std::size_t total = 0;
    for (std::size_t i = 0; i < image.levels.size(); ++i) {
        const auto w = std::max(image.width >> i, 1), h = std::max(image.height >> i, 1);
        if (image.levels[i].size() != tavrel::DdsLevelSize(image.format, w, h)) std::abort();
        total += image.levels[i].size();
    }
    if (total > size) std::abort();  // nothing is made up beyond the file's bytes
    const tavrel::Picture picture = tavrel::DdsPicture(image);
    if (picture.width != image.width || picture.height != image.height ||
        picture.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        std::abort();
    const tavrel::DdsDecode again = tavrel::DecodeDds(
        tavrel::EncodeDds(image.format, image.width, image.height, image.levels.front()));
    if (again.outcome != tavrel::DdsOutcome::Success || again.image.levels.size() != 1 ||
        again.image.levels.front() != image.levels.front())
        std::abort();
    return 0;
}
