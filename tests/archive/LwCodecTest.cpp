/*
 * Checks the built-in LW codec: round trips over several sizes, the two u32 header fields
 * (expanded length at offset 4, payload length c at offset 8), deterministic encoding, and
 * trailing slack after the declared payload being ignored. Each kind of damaged stream must map to
 * one specific LwcError, and zeros must compress well.
 */
#include <gtest/gtest.h>

#include "archive/LwCodec.h"

namespace tavrel {
namespace {

// Deterministic input: every seventh byte is the top byte of a running multiply-add value, the
// rest are runs of i / 64, so bytes 64 to 127 that are not multiples of 7 are all 1.
Bytes Pattern(std::size_t size) {
    Bytes out(size);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<std::uint8_t>(i % 7 == 0 ? x >> 24 : i / 64);
    }
    return out;
}

TEST(BuiltinLwCodec, RoundTripsWithTheFieldsTheArchiveReadsBack) {
    auto codec = MakeBuiltinLwCodec();
    // Sizes 0, 1, 300 and 1 MiB cover an empty input, a single byte and a large buffer.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{1} << 20}) {
        const Bytes input = Pattern(size);
        auto stream = codec->Encode(input);
        ASSERT_TRUE(stream) << size;
        ASSERT_TRUE(StartsWithLwc(*stream));
        EXPECT_EQ(LoadU32(stream->data() + 4), size);
        // c counts the bytes after the header, so header plus c must equal the whole stream
        // length.
        EXPECT_EQ(LoadU32(stream->data() + 8) + kLwcHeaderSize, stream->size());
        EXPECT_EQ(*codec->Encode(input), *stream) << "output must be deterministic";
        auto back = codec->Decode(*stream, static_cast<std::uint32_t>(size));
        ASSERT_TRUE(back) << size;
        EXPECT_EQ(*back, input);
        // Bytes behind c + 268 (a leaf's slack) are not part of the stream.
        Bytes with_slack = *stream;
        // 256 extra bytes follow the stream; decoding must go by c and not by the buffer's size.
        with_slack.resize(with_slack.size() + 256, 0xEE);
        auto slack_back = codec->Decode(with_slack, static_cast<std::uint32_t>(size));
        ASSERT_TRUE(slack_back) << size;
        EXPECT_EQ(*slack_back, input);
    }
    // 100000 zero bytes must encode to fewer than 1000 bytes.
    EXPECT_LT(codec->Encode(Bytes(100000, 0))->size(), 1000u);
}

TEST(BuiltinLwCodec, DamagedStreamsAreRefused) {
    auto codec = MakeBuiltinLwCodec();
    const Bytes input = Pattern(5000);
    const Bytes good = *codec->Encode(input);
    struct Case {
        const char* name;
        Bytes stream;
        LwcError error;
    };
    auto with_u32 = [&](std::size_t at, std::uint32_t v) {
        Bytes s = good;
        StoreU32(s.data() + at, v);
        return s;
    };
    // `cut` drops the last byte so c outruns the bytes present, `flipped` alters a byte 10 from
    // the end inside the frame, and `not_lwc` spoils the first signature byte.
    const Bytes cut(good.begin(), good.end() - 1);
    Bytes flipped = good;
    flipped[flipped.size() - 10] ^= 0x5A;
    Bytes not_lwc = good;
    not_lwc[0] = 'X';
    // A 100-byte stream counts as NotLwc, so the header is longer than that. The expanded length
    // is checked twice: 5001 against the frame gives CorruptData, but past kLwcMaxExpanded it
    // gives LengthOutOfBounds.
    const Case cases[] = {
        {"empty", {}, LwcError::NotLwc},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 100), LwcError::NotLwc},
        {"not LWC", not_lwc, LwcError::NotLwc},
        {"stream cut short", cut, LwcError::LengthOutOfBounds},
        {"c past the bytes present", with_u32(8, LoadU32(good.data() + 8) + 1),
         LwcError::LengthOutOfBounds},
        {"c huge", with_u32(8, 0xFFFFFFF0u), LwcError::LengthOutOfBounds},
        {"c smaller than the frame", with_u32(8, LoadU32(good.data() + 8) - 1),
         LwcError::CorruptData},
        {"expanded length differs from the frame", with_u32(4, 5001), LwcError::CorruptData},
        {"expanded length beyond the ceiling", with_u32(4, kLwcMaxExpanded + 1),
         LwcError::LengthOutOfBounds},
        {"damaged frame bytes", flipped, LwcError::CorruptData},
    };
    // Every case is decoded with the expected length 5000 that matches `input`.
    for (const Case& c : cases) {
        auto decoded = codec->Decode(c.stream, 5000);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace tavrel
