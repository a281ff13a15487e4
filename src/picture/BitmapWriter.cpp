/*
 * BitmapFileHeader builds the file and info headers for a picture's size. EncodeBitmapFile places
 * them before the BGRA pixels in memory, and WriteBitmapFile checks the pixel count and then hands
 * the header and pixels to ReplaceFileWith.
 */
#include "FileReplace.h"
#include "base/Bytes.h"
#include "picture/BitmapFile.h"

// Writing pictures as top-down 32-bit BMP files: the export format and the converter's input.
namespace tavrel {

std::array<std::uint8_t, kBitmapHeaderSize> BitmapFileHeader(std::int32_t width,
                                                             std::int32_t height) {
    // The size is width × height × 4 computed in 64 bits, then cut to 32 bits for the size fields;
    // for example, 256 × 128 gives 131072.
    const auto image_size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) *
                                                       static_cast<std::uint64_t>(height) * 4);
    std::array<std::uint8_t, kBitmapHeaderSize> h{};
    std::uint8_t* p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    StoreU32(p + 2, static_cast<std::uint32_t>(kBitmapHeaderSize) + image_size);
    // The pixels begin right after the two headers; 40 is the info header's own size.
    StoreU32(p + 10, static_cast<std::uint32_t>(kBitmapHeaderSize));
    StoreU32(p + 14, 40);
    StoreU32(p + 18, static_cast<std::uint32_t>(width));
    // A negative height marks top-down rows: 64 is stored as -64, so the first row in the file is
    // the top of the picture.
    StoreU32(p + 22, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height)));
    StoreU16(p + 26, 1);
    StoreU16(p + 28, 32);
    StoreU32(p + 30, 0);  // BI_RGB
    StoreU32(p + 34, image_size);
    return h;  // resolution, colours used and colours important stay 0
}

std::string EncodeBitmapFile(const Picture& picture) {
    const auto header = BitmapFileHeader(picture.width, picture.height);
    std::string file(header.begin(), header.end());
    file.append(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
    return file;
}

Result<void, PictureFileError> WriteBitmapFile(const std::filesystem::path& path,
                                               std::int32_t width, std::int32_t height,
                                               ByteView pixels) {
    // Negative sides count as 0. A 3 × 2 picture needs exactly 24 bytes, and any other count is
    // refused before anything is written.
    const std::uint64_t expected = static_cast<std::uint64_t>(width < 0 ? 0 : width) *
                                   static_cast<std::uint64_t>(height < 0 ? 0 : height) * 4;
    if (pixels.size() != expected) return Fail(PictureFileError::NotWholePicture);
    const auto header = BitmapFileHeader(width, height);
    return ReplaceFileWith(path, {ByteView(header.data(), header.size()), pixels});
}

Result<void, PictureFileError> WriteBitmapFile(const std::filesystem::path& path,
                                               const Picture& picture) {
    return WriteBitmapFile(path, picture.width, picture.height, picture.pixels);
}

}  // namespace tavrel
