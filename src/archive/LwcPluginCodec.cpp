#include <cstring>
#include <mutex>

#include "DynamicLibrary.h"
#include "archive/LwCodec.h"

// The "LWC" codec of a plug-in library, Plugins/VESKLW.dll (VESKLW.so on POSIX systems) under
// the program directory.
//
// Its three entries (looked up by plain or decorated name):
//   int  LW_MemoryDecode(const void* input, uint32 input_length, void** output,
//                        uint32* output_length, uint32 0, uint32 0)
//   int  LW_MemoryEncode(same arguments)
//   void LW_Free(void* output)
// Decode: input is the whole stream (c + 268 bytes), the output length is preset to the
// expanded length. Encode: the output length is preset to the input length; while the entry
// returns 1 it is called again with 256 more bytes of input (zeros behind the data). Every
// output is copied at once and handed back with LW_Free.
namespace tavrel {

namespace {

using CodeFn = int (*)(const void*, std::uint32_t, void**, std::uint32_t*, std::uint32_t,
                       std::uint32_t);
using FreeFn = void (*)(void*);

constexpr std::uint32_t kEncodeStep = 256;
constexpr int kMaxEncodeRetries = 16;

void* FindEntry(const DynamicLibrary& library, const char* plain, const char* decorated) {
    if (void* entry = library.Find(plain)) return entry;
    return library.Find(decorated);
}

class PluginLwCodec final : public LwCodec {
public:
    PluginLwCodec(std::unique_ptr<DynamicLibrary> library, CodeFn decode, CodeFn encode,
                  FreeFn release)
        : library_(std::move(library)), decode_(decode), encode_(encode), free_(release) {}

    Result<Bytes, LwcError> Decode(ByteView stream, std::uint32_t expected_length) override {
        if (stream.size() < kLwcHeaderSize || !StartsWithLwc(stream)) return Fail(LwcError::NotLwc);
        const std::uint32_t c = LoadU32(stream.data() + 8);
        if (c > stream.size() - kLwcHeaderSize || expected_length > kLwcMaxExpanded)
            return Fail(LwcError::LengthOutOfBounds);
        void* output = nullptr;
        std::uint32_t length = expected_length;
        decode_(stream.data(), c + kLwcHeaderSize, &output, &length, 0, 0);
        return TakeOutput(output, length, kLwcMaxExpanded);
    }

    Result<Bytes, LwcError> Encode(ByteView input) override {
        if (input.size() > kLwcMaxExpanded) return Fail(LwcError::InputTooLarge);
        // The plug-in may be asked for up to kMaxEncodeRetries * 256 bytes past the data;
        // they are zeros of our own copy, never bytes outside a buffer.
        Bytes padded(input.size() + kEncodeStep * kMaxEncodeRetries, 0);
        if (!input.empty()) std::memcpy(padded.data(), input.data(), input.size());
        auto input_length = static_cast<std::uint32_t>(input.size());
        for (int attempt = 0; attempt <= kMaxEncodeRetries; ++attempt) {
            void* output = nullptr;
            std::uint32_t length = input_length;
            const int status = encode_(padded.data(), input_length, &output, &length, 0, 0);
            if (status != 1) {
                auto stream =
                    TakeOutput(output, length, kLwcMaxExpanded + kLwcHeaderSize + (1u << 20));
                if (stream && !IsCompleteStream(*stream)) return Fail(LwcError::PluginFailed);
                return stream;
            }
            if (output) free_(output);
            input_length += kEncodeStep;
        }
        return Fail(LwcError::PluginFailed);
    }

    const char* Name() const override { return "plug-in"; }

private:
    // Copies the plug-in's output into a buffer of ours and hands the original back.
    // Fails (PluginFailed) when there is no output or it is longer than `ceiling`.
    Result<Bytes, LwcError> TakeOutput(void* output, std::uint32_t length, std::uint64_t ceiling) {
        if (!output) return Fail(LwcError::PluginFailed);
        if (length > ceiling) {
            free_(output);
            return Fail(LwcError::PluginFailed);
        }
        const auto* bytes = static_cast<const std::uint8_t*>(output);
        Bytes copy(bytes, bytes + length);
        free_(output);
        return copy;
    }

    static bool IsCompleteStream(const Bytes& stream) {
        return stream.size() >= kLwcHeaderSize && StartsWithLwc(stream) &&
               LoadU32(stream.data() + 8) <= stream.size() - kLwcHeaderSize;
    }

    std::unique_ptr<DynamicLibrary> library_;
    CodeFn decode_;
    CodeFn encode_;
    FreeFn free_;
};

std::unique_ptr<LwCodec> LoadNow(const std::filesystem::path& program_dir) {
    const auto library_path = program_dir / "Plugins" / kLwPluginFileName;
    // Code that anyone but its owner can change must not run inside this process.
    if (!OnlyOwnerCanChange(library_path)) return MakeBuiltinLwCodec();
    auto library = DynamicLibrary::Open(library_path);
    if (!library) return MakeBuiltinLwCodec();
    auto decode =
        reinterpret_cast<CodeFn>(FindEntry(*library, "LW_MemoryDecode", "_LW_MemoryDecode@24"));
    auto encode =
        reinterpret_cast<CodeFn>(FindEntry(*library, "LW_MemoryEncode", "_LW_MemoryEncode@24"));
    auto release = reinterpret_cast<FreeFn>(FindEntry(*library, "LW_Free", "_LW_Free@4"));
    if (!decode || !encode || !release) return MakeBuiltinLwCodec();
    return std::make_unique<PluginLwCodec>(std::move(library), decode, encode, release);
}

// Loads the plug-in when the first "LWC" stream is met, not before: reading an archive
// without compressed entries never runs outside code.
class DeferredLwCodec final : public LwCodec {
public:
    explicit DeferredLwCodec(std::filesystem::path program_dir)
        : program_dir_(std::move(program_dir)) {}

    Result<Bytes, LwcError> Decode(ByteView stream, std::uint32_t expected_length) override {
        return Loaded().Decode(stream, expected_length);
    }
    Result<Bytes, LwcError> Encode(ByteView input) override { return Loaded().Encode(input); }
    const char* Name() const override { return Loaded().Name(); }

private:
    LwCodec& Loaded() const {
        std::call_once(once_, [this] { codec_ = LoadNow(program_dir_); });
        return *codec_;
    }

    std::filesystem::path program_dir_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<LwCodec> codec_;
};

}  // namespace

std::unique_ptr<LwCodec> LoadLwCodec(const std::filesystem::path& program_dir) {
    return std::make_unique<DeferredLwCodec>(program_dir);
}

}  // namespace tavrel
