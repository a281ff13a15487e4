#pragma once

#include <cstdint>
#include <filesystem>

#include "base/Bytes.h"
#include "base/Result.h"
#include "format/TextureInfo.h"
#include "texture/Picture.h"
#include "texture/TextureEncoder.h"

// The external converter "Plugins/texconv": a child process that encodes the import's level
// chain when it is installed.
namespace tavrel {

// The bytes the external converter must deliver for a chain of `levels` levels: for Dxt5
// LevelChainSize; for Dxt1 the same sum with each term formed from half the pixel count,
// ((w * h) / 2) / 2^i / 2^i, which for sides that are not powers of two can be a few bytes
// fewer than LevelChainSize.
std::int64_t ConverterByteCount(std::int32_t width, std::int32_t height, int levels, PixelClass c);

// Why the external converter gave no data; the browsing layer turns each into a text.
enum class EncodeError {
    BitmapWriteFailed,  // temp.bmp could not be written
    StaleOutputStuck,   // an old temp.dds could not be removed
    ConverterNotStarted,
    ConverterTimedOut,  // the converter was stopped after the time-out
    NoOutput,           // the converter ended without writing temp.dds
    OutputTooShort,     // temp.dds holds fewer than 128 + ConverterByteCount bytes
};

// True when an executable converter "Plugins/texconv" is installed under the program
// directory, so that EncodeWithTexconv runs it.
bool HasExternalConverter(const std::filesystem::path& program_dir);

// The import's encoder. When an executable converter "Plugins/texconv" is installed under
// the program directory: writes temp.bmp (32-bit top-down BMP) into a folder of this run's
// own under the program directory, runs the converter directly (no shell) with the arguments
//   -f DXT1|DXT5 <folder>/temp.bmp -o <folder>
// in the program directory, waits for it to end (at most options.converter_timeout, then
// it is killed), and takes the bytes after <folder>/temp.dds's 128-byte header: at least
// ConverterByteCount of them must be there, up to n are taken, the rest of the n bytes are
// zero. The folder is deleted afterwards, so two runs at once never take each other's files.
// The paths are handed over as they are; with no shell and no quoting between, nothing
// needs escaping.
// Without a converter: EncodeLevelChain(picture, c, n, options), which cannot fail.
// On success the data is exactly n bytes.
Result<Bytes, EncodeError> EncodeWithTexconv(const std::filesystem::path& program_dir,
                                             const Picture& picture, int levels, PixelClass c,
                                             std::int64_t n, const EncodeOptions& options = {});

}  // namespace tavrel
