#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/Bytes.h"
#include "base/Result.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"
#include "picture/DdsFile.h"
#include "picture/PngFile.h"
#include "texture/Picture.h"

// Picture files of every format the tool exchanges with the user: BMP, PNG and DDS.
namespace tavrel {

enum class PictureFileFormat { Bmp, Png, Dds };

// "bmp", "png", "dds" (lower case, without the dot).
const char* PictureFileExtension(PictureFileFormat format);
// The format named by "bmp", "png" or "dds" in any letter case; nullopt for anything else.
std::optional<PictureFileFormat> PictureFileFormatNamed(std::string_view name);
// The format of a path's extension (".PNG" is Png); nullopt for other extensions.
std::optional<PictureFileFormat> PictureFileFormatOf(const std::filesystem::path& path);
// `path` with "." + the format's extension appended unless its extension already is that
// one in any letter case: "a" and "a.png" become "a.bmp" and "a.png.bmp" for Bmp, "a.BMP"
// stays.
std::filesystem::path WithPictureExtension(std::filesystem::path path, PictureFileFormat format);

struct PictureFileRead {
    PictureFileFormat format = PictureFileFormat::Bmp;  // what the file turned out to be
    Picture picture;                                    // top-down BGRA
    // A DDS file's own data: its format, every level it carries as stored, and the count of
    // DXT1 blocks in three-colour mode. Set only for DDS files.
    std::optional<DdsImage> dds;
};

// Reads a picture file by what it holds: the PNG signature makes it a PNG, "DDS " a DDS
// file, anything else goes to ReadReplacementBitmap (so a BMP under any name is still read,
// and its outcomes are unchanged). A file named .png or .dds that holds none of the three is
// refused as a damaged file of its name's format. Errors: OpenFailed (not a regular file,
// unreadable), the BMP reader's, BadPng (DecodePng: damaged), BadDds, BadDdsFormat (a pixel
// format other than DXT1, DXT5 or 32 bits), DdsCubeMap, DdsArray, DdsVolume, then
// SizeMismatch: with a required size any other size is refused; without one any size the
// readers accept is taken.
// Every format's declared size is checked against the required one from its header, before
// the picture is decoded or anything of its size allocated. Nothing outside the file's bytes
// is read, and nothing behind the picture's data (a PNG's IEND chunk, a DDS file's levels,
// a BMP's pixels): a surplus of any length behind it costs nothing.
Result<PictureFileRead, PictureFileError> ReadPictureFile(
    const std::filesystem::path& path, std::optional<std::int32_t> required_width,
    std::optional<std::int32_t> required_height);

// Writes a frame to `path` in `format`: Bmp as WriteBitmapFile; Png as 8-bit RGBA, or RGB for
// a Dxt1 frame (whose alpha is always 255); Dds with the frame's own data: `top_level`
// (the stored blocks, copied unchanged) for Dxt1 and Dxt5, the picture as 32-bit pixels for
// Bgra32. `picture` is the decoded frame, `pixel_class` its class. Errors and guarantees as
// WriteBitmapFile's, and PngEncodeFailed: after a failure no partial file is at `path` and an
// older file there is unchanged.
Result<void, PictureFileError> WritePictureFile(
    const std::filesystem::path& path, PictureFileFormat format, const Picture& picture,
    PixelClass pixel_class, ByteView top_level,
    int png_compression_level = kPngExportCompressionLevel);

// Removes from `folder` the side files that WritePictureFile writes before it renames them
// into place ("*.tavrel-part-*") where the process that wrote them has gone (killed while
// writing). Those of running processes, and files of other shapes, are left alone.
void RemoveStalePictureSideFiles(const std::filesystem::path& folder);

}  // namespace tavrel
