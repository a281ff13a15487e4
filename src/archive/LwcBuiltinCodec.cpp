#include <zstd.h>

#include "archive/LwCodec.h"

// The built-in "LWC" codec, used when no plug-in library is installed.
//
// Stream layout (268-byte header, then a zstd frame):
//   0   "LWC"
//   3   u8  codec version, 1
//   4   u32 expanded length
//   8   u32 c, the byte count of the zstd frame that follows the header
//   12  256 bytes, zero
//   268 zstd frame of c bytes (content size and checksum included)
// Output is deterministic: the same input always gives the same stream.
namespace tavrel {

namespace {

constexpr std::uint8_t kBuiltinVersion = 1;
// Only changed entries are encoded (unchanged ones keep their stored streams). On Dxt5
// texture packs level 3 encodes about 3.6 times as fast as level 9 for a stream about 4 %
// longer (bench_writeback_bench, BM_LwcEncodeLevel); level 1 is faster still but 29 % longer.
constexpr int kCompressionLevel = 3;

class BuiltinLwCodec final : public LwCodec {
public:
    Result<Bytes, LwcError> Decode(ByteView stream, std::uint32_t /*expected_length*/) override {
        if (stream.size() < kLwcHeaderSize || !StartsWithLwc(stream)) return Fail(LwcError::NotLwc);
        const std::uint32_t expanded = LoadU32(stream.data() + 4);
        const std::uint32_t c = LoadU32(stream.data() + 8);
        if (expanded > kLwcMaxExpanded || c > stream.size() - kLwcHeaderSize)
            return Fail(LwcError::LengthOutOfBounds);
        const std::uint8_t* frame = stream.data() + kLwcHeaderSize;
        if (ZSTD_findFrameCompressedSize(frame, c) != c) return Fail(LwcError::CorruptData);
        if (ZSTD_getFrameContentSize(frame, c) != expanded) return Fail(LwcError::CorruptData);
        Bytes out(expanded);
        const std::size_t got = ZSTD_decompress(out.data(), out.size(), frame, c);
        if (ZSTD_isError(got) || got != expanded) return Fail(LwcError::CorruptData);
        return out;
    }

    Result<Bytes, LwcError> Encode(ByteView input) override {
        if (input.size() > kLwcMaxExpanded) return Fail(LwcError::InputTooLarge);
        ZSTD_CCtx* ctx = ZSTD_createCCtx();
        if (!ctx) return Fail(LwcError::EncoderFailed);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, kCompressionLevel);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
        ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, 1);
        Bytes out(kLwcHeaderSize + ZSTD_compressBound(input.size()), 0);
        const std::size_t c =
            ZSTD_compress2(ctx, out.data() + kLwcHeaderSize, out.size() - kLwcHeaderSize,
                           input.data(), input.size());
        ZSTD_freeCCtx(ctx);
        if (ZSTD_isError(c)) return Fail(LwcError::EncoderFailed);
        out.resize(kLwcHeaderSize + c);
        out[0] = 'L';
        out[1] = 'W';
        out[2] = 'C';
        out[3] = kBuiltinVersion;
        StoreU32(out.data() + 4, static_cast<std::uint32_t>(input.size()));
        StoreU32(out.data() + 8, static_cast<std::uint32_t>(c));
        return out;
    }

    const char* Name() const override { return "built-in"; }
};

}  // namespace

const char* LwcErrorText(LwcError error) {
    switch (error) {
        case LwcError::NotLwc:
            return "the stream has no LWC header";
        case LwcError::LengthOutOfBounds:
            return "a declared length of the LWC stream is out of bounds";
        case LwcError::CorruptData:
            return "the LWC stream's compressed data is damaged";
        case LwcError::InputTooLarge:
            return "the entry is too large for an LWC stream";
        case LwcError::EncoderFailed:
            return "the built-in LWC encoder failed";
        case LwcError::PluginFailed:
            return "the LWC plug-in failed";
    }
    return "the LWC codec failed";
}

std::unique_ptr<LwCodec> MakeBuiltinLwCodec() { return std::make_unique<BuiltinLwCodec>(); }

}  // namespace tavrel
