/*
 * Encodes a picture through the texconv program in the program folder's Plugins directory when it
 * is there and the format is block-compressed, and otherwise through the built-in
 * EncodeLevelChain. A run writes the picture as temp.bmp into a fresh work folder and runs the
 * converter on it with the program folder as working directory. It then reads the levels behind
 * the DDS header of temp.dds and removes the folder whatever the outcome.
 */
#include <algorithm>
#include <fstream>
#include <system_error>

#include "ChildProcess.h"
#include "base/Utf8Path.h"
#include "converter/ExternalConverter.h"
#include "picture/BitmapFile.h"
#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDdsHeaderBytes = 128;  // magic and the plain DDS header

using EncodeResult = Result<Bytes, EncodeError>;

Failure<EncodeError> Refuse(EncodeError error) { return Fail(error); }

// Reads the encoded levels behind the DDS header: at least `required` bytes must be there,
// up to `n` are taken, the rest of the n bytes stay zero.
EncodeResult ReadConverterOutput(const fs::path& dds, std::size_t required, std::size_t n) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(dds, ec);
    if (ec) return Refuse(EncodeError::NoOutput);
    // A missing or unreadable file is NoOutput; a file with fewer than 128 + required bytes is
    // OutputTooShort.
    if (size < kDdsHeaderBytes + required) return Refuse(EncodeError::OutputTooShort);
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uintmax_t>(size - kDdsHeaderBytes, n));
    // Example: with n = 100 and 60 bytes behind the header, 60 bytes are read and the last 40 stay
    // zero.
    Bytes data(n, 0);
    std::ifstream in(dds, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(kDdsHeaderBytes));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(available));
    if (!in || static_cast<std::size_t>(in.gcount()) != available) {
        return Refuse(EncodeError::OutputTooShort);
    }
    return data;
}

EncodeResult RunConverterIn(const fs::path& work, const fs::path& program_dir,
                            const fs::path& converter, const Picture& picture, int levels,
                            PixelClass c, std::int64_t n, const EncodeOptions& options) {
    const fs::path bmp = work / "temp.bmp";
    const fs::path dds = work / "temp.dds";
    if (!WriteBitmapFile(bmp, picture)) return Refuse(EncodeError::BitmapWriteFailed);
    const std::vector<std::string> arguments = {"-f", Traits(c).converter_format, PathToUtf8(bmp),
                                                "-o", PathToUtf8(work)};
    const detail::ChildResult run =
        detail::RunChild(converter, arguments, program_dir, options.converter_timeout);
    // Starts as ConverterNotStarted so that every path out of the switch leaves a result.
    EncodeResult result = Refuse(EncodeError::ConverterNotStarted);
    switch (run.outcome) {
        case detail::ChildOutcome::NotStarted:
            result = Refuse(EncodeError::ConverterNotStarted);
            break;
        case detail::ChildOutcome::TimedOut:
            result = Refuse(EncodeError::ConverterTimedOut);
            break;
        case detail::ChildOutcome::Exited: {
            // Only the bytes the converter is expected to write for these levels, capped at n and
            // never below zero, must be present; at most n bytes are kept.
            const auto required = static_cast<std::size_t>(std::max<std::int64_t>(
                0, std::min(n, ConverterByteCount(picture.width, picture.height, levels, c))));
            result = ReadConverterOutput(dds, required, static_cast<std::size_t>(n));
            break;
        }
    }
    return result;
}

EncodeResult RunConverter(const fs::path& program_dir, const fs::path& converter,
                          const Picture& picture, int levels, PixelClass c, std::int64_t n,
                          const EncodeOptions& options) {
    // Each run has a folder of its own under the program directory for "temp.bmp" and
    // "temp.dds": two processes (or threads) converting at once never swap pictures, and no
    // left-over of another run can be taken for this one's result.
    const fs::path work = detail::MakeWorkFolder(program_dir, "convert-");
    // A folder that cannot be made is reported as BitmapWriteFailed, since no bitmap can be
    // written without it.
    if (work.empty()) return Refuse(EncodeError::BitmapWriteFailed);
    EncodeResult result =
        RunConverterIn(work, program_dir, converter, picture, levels, c, n, options);
    std::error_code ec;
    // Removal errors go into ec and are ignored, so they never replace the conversion's result.
    fs::remove_all(work, ec);
    return result;
}

}  // namespace

std::int64_t ConverterByteCount(std::int32_t width, std::int32_t height, int levels, PixelClass c) {
    switch (c) {
        case PixelClass::Bgra32:
        case PixelClass::Dxt5:
            return LevelChainSize(width, height, levels, c);
        case PixelClass::Dxt1:
            break;  // each term from half the pixel count, rounded at once
    }
    std::int64_t sum = 0;
    for (int i = 0; i < levels; ++i) {
        // Levels narrower than 4 pixels add nothing. Example: 12×8 with 3 levels gives 96/2 = 48,
        // then 96/2/2/2 = 12, and width 3 is skipped, for 60 bytes.
        if ((width >> i) < 4) continue;
        sum += static_cast<std::int64_t>(width) * height / 2 / (std::int64_t{1} << i) /
               (std::int64_t{1} << i);
    }
    return sum;
}

bool HasExternalConverter(const fs::path& program_dir) {
    // The converter is texconv plus the platform's program suffix, inside Plugins.
    return detail::IsExecutableFile(program_dir / "Plugins" /
                                    PathFromUtf8(std::string("texconv") + detail::kProgramSuffix));
}

Result<Bytes, EncodeError> EncodeWithTexconv(const fs::path& program_dir, const Picture& picture,
                                             int levels, PixelClass c, std::int64_t n,
                                             const EncodeOptions& options) {
    const fs::path converter =
        program_dir / "Plugins" / PathFromUtf8(std::string("texconv") + detail::kProgramSuffix);
    // The built-in encoder takes over for formats that are not block-compressed, for n of zero or
    // less, and when Plugins holds no runnable converter.
    if (!Traits(c).block_compressed || n <= 0 || !detail::IsExecutableFile(converter)) {
        return EncodeLevelChain(picture, c, n, options);
    }
    return RunConverter(program_dir, converter, picture, levels, c, n, options);
}

}  // namespace tavrel
