#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/Bytes.h"
#include "base/Result.h"

// The codec of "LWC" streams: a plug-in library under Plugins/ when one is installed,
// otherwise the built-in codec (a 268-byte header followed by a zstd frame of c bytes).
//
// Stream fields the archive relies on: "LWC" in bytes 0-2, u32 at 4 the expanded length,
// u32 at 8 a value c such that c + 268 bytes of the stream decode it.
namespace tavrel {

inline constexpr std::uint32_t kLwcHeaderSize = 268;
// Largest expanded length the codec accepts; larger declared lengths are damage.
inline constexpr std::uint32_t kLwcMaxExpanded = 512u << 20;

// Why a stream could not be decoded or an input encoded.
enum class LwcError {
    NotLwc,             // shorter than the header, or no "LWC" in bytes 0-2
    LengthOutOfBounds,  // a declared or expected length lies outside the stream or the ceiling
    CorruptData,        // the compressed bytes do not expand to the declared length
    InputTooLarge,      // the input to encode is longer than kLwcMaxExpanded
    EncoderFailed,      // the built-in encoder reported an error
    PluginFailed,       // the plug-in gave no output, or output out of bounds or incomplete
};
// The reason in plain words, for logs and the detail that follows a user text.
const char* LwcErrorText(LwcError error);

class LwCodec {
public:
    virtual ~LwCodec() = default;
    // Expands a whole stream (input length c + 268). Fails when the stream is damaged or the
    // plug-in fails.
    virtual Result<Bytes, LwcError> Decode(ByteView stream, std::uint32_t expected_length) = 0;
    // Produces a complete stream that Decode expands back to `input`.
    virtual Result<Bytes, LwcError> Encode(ByteView input) = 0;
    virtual const char* Name() const = 0;
};

// The built-in codec. Deterministic output.
std::unique_ptr<LwCodec> MakeBuiltinLwCodec();

// Plugins/VESKLW.so under the program directory when it loads and has the three entries
// (plain or decorated names), else the built-in codec. The library is loaded when the codec
// is first used (the first "LWC" stream met), and only when neither it nor Plugins/ can be
// written by anyone but its owner or root: otherwise the built-in codec serves.
std::unique_ptr<LwCodec> LoadLwCodec(const std::filesystem::path& program_dir);

}  // namespace tavrel
