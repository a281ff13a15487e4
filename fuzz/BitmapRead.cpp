// Reads any bytes as a replacement BMP file: once taking any sane size, once requiring the
// size the header declares, once requiring a fixed size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Bytes.h"
#include "picture/BitmapFile.h"

namespace {

void CheckPicture(const tavrel::Result<tavrel::Picture, tavrel::PictureFileError>& read) {
    if (!read) return;
    const auto& p = *read;
    if (p.width <= 0 || p.height <= 0 ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * p.height * 4)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("tavrel-fuzz-bmp-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d / "picture.bmp";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CheckPicture(tavrel::ReadReplacementBitmap(path, std::nullopt, std::nullopt));
    const tavrel::ByteView bytes(data, size);
    const auto width = static_cast<std::int32_t>(tavrel::ReadU32(bytes, 18));
    const auto height = static_cast<std::int32_t>(tavrel::ReadU32(bytes, 22));
    // A top-down file stores its height negated; INT32_MIN has no positive counterpart.
    if (height != INT32_MIN) {
        const std::int32_t rows = height < 0 ? -height : height;
        const auto read = tavrel::ReadReplacementBitmap(path, width, rows);
        CheckPicture(read);
        if (read && (read->width != width || read->height != rows)) std::abort();
    }
    CheckPicture(tavrel::ReadReplacementBitmap(path, 4, 4));
    return 0;
}
