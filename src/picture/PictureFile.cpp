// The format-neutral entry point for picture files: BMP, PNG and DDS.
#include "picture/PictureFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "BitmapStream.h"
#include "FileReplace.h"

namespace tavrel {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool StartsWith(ByteView bytes, const std::uint8_t* prefix, std::size_t n) {
    return bytes.size() >= n && std::equal(prefix, prefix + n, bytes.begin());
}

using PictureFileResult = Result<PictureFileRead, BitmapError>;

Failure<BitmapError> Refuse(BitmapError error) { return Fail(error); }

// The rest of the file from its first byte, or nullopt when it cannot be read or is too
// large.
std::optional<Bytes> ReadWhole(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPictureFileBytes) return std::nullopt;
    in.seekg(0);
    Bytes bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uint64_t>(in.gcount()) != static_cast<std::uint64_t>(size))
        return std::nullopt;
    return bytes;
}

// The first bytes, enough to tell the formats apart.
Bytes ReadStart(std::istream& in) {
    Bytes start(8);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

bool SizeMatches(const Picture& picture, std::optional<std::int32_t> width,
                 std::optional<std::int32_t> height) {
    return (!width || picture.width == *width) && (!height || picture.height == *height);
}

PictureFileResult Finish(PictureFileRead read, std::optional<std::int32_t> width,
                         std::optional<std::int32_t> height) {
    if (!SizeMatches(read.picture, width, height)) return Refuse(BitmapError::SizeMismatch);
    return read;
}

PictureFileResult ReadPng(ByteView file, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height) {
    PngDecode decoded = DecodePng(file);
    if (!decoded.ok) return Refuse(BitmapError::BadPng);
    PictureFileRead read;
    read.format = PictureFileFormat::Png;
    read.picture = std::move(decoded.picture);
    return Finish(std::move(read), width, height);
}

PictureFileResult ReadDds(ByteView file, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height) {
    DdsDecode decoded = DecodeDds(file);
    switch (decoded.outcome) {
        case DdsOutcome::Success:
            break;
        case DdsOutcome::Unsupported:
            return Refuse(BitmapError::BadDdsFormat);
        case DdsOutcome::NotDds:
        case DdsOutcome::Damaged:
            return Refuse(BitmapError::BadDds);
    }
    PictureFileRead read;
    read.format = PictureFileFormat::Dds;
    // The size is checked before the top level is decoded into a picture.
    if ((width && decoded.image.width != *width) || (height && decoded.image.height != *height)) {
        return Refuse(BitmapError::SizeMismatch);
    }
    read.picture = DdsPicture(decoded.image);
    read.dds = std::move(decoded.image);
    return Finish(std::move(read), width, height);
}

}  // namespace

const char* PictureFileExtension(PictureFileFormat format) {
    switch (format) {
        case PictureFileFormat::Bmp:
            return "bmp";
        case PictureFileFormat::Png:
            return "png";
        case PictureFileFormat::Dds:
            return "dds";
    }
    return "bmp";
}

std::optional<PictureFileFormat> PictureFileFormatNamed(std::string_view name) {
    const std::string lower = LowerCase(name);
    for (const auto format :
         {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
        if (lower == PictureFileExtension(format)) return format;
    }
    return std::nullopt;
}

std::optional<PictureFileFormat> PictureFileFormatOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext.size() < 2) return std::nullopt;
    return PictureFileFormatNamed(std::string_view(ext).substr(1));
}

std::filesystem::path WithPictureExtension(std::filesystem::path path, PictureFileFormat format) {
    if (PictureFileFormatOf(path) != format) {
        path += std::string(".") + PictureFileExtension(format);
    }
    return path;
}

Result<PictureFileRead, BitmapError> ReadPictureFile(const std::filesystem::path& path,
                                                     std::optional<std::int32_t> required_width,
                                                     std::optional<std::int32_t> required_height) {
    // Only a regular file is opened (a FIFO or device under a picture's name would block or
    // never end), and only once, whatever it turns out to hold.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Refuse(BitmapError::OpenFailed);
    // Unbuffered: the reads are a few header bytes and then the pixels in one piece, which
    // a buffer would only copy once more.
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    if (!in) return Refuse(BitmapError::OpenFailed);
    const Bytes start = ReadStart(in);
    const bool png = StartsWith(start, kPngSignature, sizeof kPngSignature);
    const bool dds = start.size() >= 4 && LoadU32(start.data()) == 0x20534444;  // "DDS "
    const std::optional<PictureFileFormat> named = PictureFileFormatOf(path);
    if (!png && !dds) {
        // Not a PNG or DDS file: a BMP file under any name, else a damaged file of its name.
        const bool bmp = start.size() >= 2 && start[0] == 'B' && start[1] == 'M';
        if (!bmp && named == PictureFileFormat::Png) return Refuse(BitmapError::BadPng);
        if (!bmp && named == PictureFileFormat::Dds) return Refuse(BitmapError::BadDds);
        auto bitmap = detail::ReadBitmapStream(in, required_width, required_height);
        if (!bitmap) return Refuse(bitmap.error());
        PictureFileRead read;
        read.picture = std::move(*bitmap);
        return read;
    }
    const std::optional<Bytes> file = ReadWhole(in);
    if (!file) return Refuse(BitmapError::OpenFailed);
    return png ? ReadPng(*file, required_width, required_height)
               : ReadDds(*file, required_width, required_height);
}

bool WritePictureFile(const std::filesystem::path& path, PictureFileFormat format,
                      const Picture& picture, PixelClass pixel_class, ByteView top_level,
                      int png_compression_level) {
    const std::uint64_t expected = static_cast<std::uint64_t>(std::max(picture.width, 0)) *
                                   static_cast<std::uint64_t>(std::max(picture.height, 0)) * 4;
    if (picture.pixels.size() != expected || expected == 0) return false;
    switch (format) {
        case PictureFileFormat::Bmp:
            return WriteBitmapFile(path, picture);
        case PictureFileFormat::Png: {
            const Bytes file =
                EncodePng(picture, pixel_class != PixelClass::Dxt1, png_compression_level);
            return !file.empty() && ReplaceFileWith(path, {file});
        }
        case PictureFileFormat::Dds: {
            const DdsFormat dds = DdsFormatOf(pixel_class);
            const ByteView data = dds == DdsFormat::Bgra32 ? ByteView(picture.pixels) : top_level;
            const Bytes file = EncodeDds(dds, picture.width, picture.height, data);
            return ReplaceFileWith(path, {file});
        }
    }
    return false;
}

}  // namespace tavrel
