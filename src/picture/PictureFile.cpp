// The format-neutral entry point for picture files: BMP, PNG and DDS.
#include "picture/PictureFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "BitmapStream.h"
#include "ByteSource.h"
#include "FileReplace.h"
#include "PngStream.h"
#include "base/Utf8Path.h"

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

using PictureFileResult = Result<PictureFileRead, PictureFileError>;

Failure<PictureFileError> Refuse(PictureFileError error) { return Fail(error); }

// The first bytes, enough to tell the formats apart.
Bytes ReadStart(std::istream& in) {
    Bytes start(8);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

bool SizeDiffers(std::int32_t width, std::int32_t height, std::optional<std::int32_t> required_w,
                 std::optional<std::int32_t> required_h) {
    return (required_w && width != *required_w) || (required_h && height != *required_h);
}

// The PNG file from its first byte: the header's size is checked before anything is decoded,
// and nothing behind its last chunk is read.
PictureFileResult ReadPng(std::istream& in, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height) {
    in.clear();
    in.seekg(0);
    detail::StreamSource source(in);
    PngDecode decoded = detail::DecodePngFrom(source, width, height);
    switch (decoded.outcome) {
        case PngOutcome::Success:
            break;
        case PngOutcome::SizeMismatch:
            return Refuse(PictureFileError::SizeMismatch);
        case PngOutcome::Damaged:
            return Refuse(PictureFileError::BadPng);
    }
    PictureFileRead read;
    read.format = PictureFileFormat::Png;
    read.picture = std::move(decoded.picture);
    return read;
}

PictureFileError DdsRefusal(DdsOutcome outcome) {
    switch (outcome) {
        case DdsOutcome::Unsupported:
            return PictureFileError::BadDdsFormat;
        case DdsOutcome::CubeMap:
            return PictureFileError::DdsCubeMap;
        case DdsOutcome::Array:
            return PictureFileError::DdsArray;
        case DdsOutcome::Volume:
            return PictureFileError::DdsVolume;
        case DdsOutcome::Success:
        case DdsOutcome::NotDds:
        case DdsOutcome::Damaged:
            break;
    }
    return PictureFileError::BadDds;
}

// The DDS file from its first byte: the header first, its size checked, then exactly the
// bytes of the levels it declares (a surplus behind them is not read).
PictureFileResult ReadDds(std::istream& in, std::optional<std::int32_t> width,
                          std::optional<std::int32_t> height) {
    in.clear();
    in.seekg(0);
    detail::StreamSource source(in);
    Bytes head(static_cast<std::size_t>(
        std::min<std::uint64_t>(kDdsHeaderSize + kDdsDx10HeaderSize, source.left())));
    if (!source.Read(head.data(), head.size())) return Refuse(PictureFileError::OpenFailed);
    const DdsHeader header = ReadDdsHeader(head);
    if (header.outcome != DdsOutcome::Success) return Refuse(DdsRefusal(header.outcome));
    if (SizeDiffers(header.width, header.height, width, height))
        return Refuse(PictureFileError::SizeMismatch);
    // The levels: the part of them already in `head`, then the rest, once the file is known
    // to hold it.
    const std::uint64_t in_head =
        head.size() > header.data_offset ? head.size() - header.data_offset : 0;
    const std::uint64_t skip =
        header.data_offset > head.size() ? header.data_offset - head.size() : 0;
    const std::uint64_t rest = header.data_size > in_head ? header.data_size - in_head : 0;
    if (skip > source.left() || source.left() - skip < rest)
        return Refuse(PictureFileError::BadDds);
    Bytes data(static_cast<std::size_t>(header.data_size));
    const auto taken = static_cast<std::size_t>(std::min(in_head, header.data_size));
    std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(head.size() - in_head), taken,
                data.begin());
    if (!source.Skip(skip) || !source.Read(data.data() + taken, static_cast<std::size_t>(rest)))
        return Refuse(PictureFileError::OpenFailed);
    DdsDecode decoded = DecodeDdsLevels(header, data);
    if (decoded.outcome != DdsOutcome::Success) return Refuse(DdsRefusal(decoded.outcome));
    PictureFileRead read;
    read.format = PictureFileFormat::Dds;
    read.picture = DdsPicture(decoded.image);
    read.dds = std::move(decoded.image);
    return read;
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
    const std::string ext = PathToUtf8(path.extension());
    if (ext.size() < 2) return std::nullopt;
    return PictureFileFormatNamed(std::string_view(ext).substr(1));
}

std::filesystem::path WithPictureExtension(std::filesystem::path path, PictureFileFormat format) {
    if (PictureFileFormatOf(path) != format) {
        path += std::string(".") + PictureFileExtension(format);
    }
    return path;
}

Result<PictureFileRead, PictureFileError> ReadPictureFile(
    const std::filesystem::path& path, std::optional<std::int32_t> required_width,
    std::optional<std::int32_t> required_height) {
    // Only a regular file is opened (a FIFO or device under a picture's name would block or
    // never end), and only once, whatever it turns out to hold.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Refuse(PictureFileError::OpenFailed);
    // Unbuffered: the reads are a few header bytes and then the pixels in one piece, which
    // a buffer would only copy once more.
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    if (!in) return Refuse(PictureFileError::OpenFailed);
    const Bytes start = ReadStart(in);
    const bool png = StartsWith(start, kPngSignature, sizeof kPngSignature);
    const bool dds = start.size() >= 4 && LoadU32(start.data()) == 0x20534444;  // "DDS "
    const std::optional<PictureFileFormat> named = PictureFileFormatOf(path);
    if (!png && !dds) {
        // Not a PNG or DDS file: a BMP file under any name, else a damaged file of its name.
        const bool bmp = start.size() >= 2 && start[0] == 'B' && start[1] == 'M';
        if (!bmp && named == PictureFileFormat::Png) return Refuse(PictureFileError::BadPng);
        if (!bmp && named == PictureFileFormat::Dds) return Refuse(PictureFileError::BadDds);
        auto bitmap = detail::ReadBitmapStream(in, required_width, required_height);
        if (!bitmap) return Refuse(bitmap.error());
        PictureFileRead read;
        read.picture = std::move(*bitmap);
        return read;
    }
    return png ? ReadPng(in, required_width, required_height)
               : ReadDds(in, required_width, required_height);
}

Result<void, PictureFileError> WritePictureFile(const std::filesystem::path& path,
                                                PictureFileFormat format, const Picture& picture,
                                                PixelClass pixel_class, ByteView top_level,
                                                int png_compression_level) {
    const std::uint64_t expected = static_cast<std::uint64_t>(std::max(picture.width, 0)) *
                                   static_cast<std::uint64_t>(std::max(picture.height, 0)) * 4;
    if (picture.pixels.size() != expected || expected == 0)
        return Fail(PictureFileError::NotWholePicture);
    switch (format) {
        case PictureFileFormat::Bmp:
            return WriteBitmapFile(path, picture);
        case PictureFileFormat::Png:
            return EncodePng(picture, pixel_class != PixelClass::Dxt1, png_compression_level)
                .and_then([&](const Bytes& file) { return ReplaceFileWith(path, {file}); });
        case PictureFileFormat::Dds: {
            const DdsFormat dds = DdsFormatOf(pixel_class);
            const ByteView data = dds == DdsFormat::Bgra32 ? ByteView(picture.pixels) : top_level;
            const Bytes file = EncodeDds(dds, picture.width, picture.height, data);
            return ReplaceFileWith(path, {file});
        }
    }
    return Fail(PictureFileError::NotWholePicture);
}

}  // namespace tavrel
