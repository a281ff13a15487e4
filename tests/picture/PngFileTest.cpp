#include <gtest/gtest.h>

#include <array>
#include <string>

#include "picture/PngFile.h"
#include "support/BmpWriter.h"
#include "support/PngWriter.h"

namespace tavrel {
namespace {

using test::AppendPackedRow;
using test::MakePng;
using test::PngLayout;

constexpr std::uint32_t kWidth = 13;  // odd sides: packed rows end mid-byte, passes are uneven
constexpr std::uint32_t kHeight = 11;

int Channels(std::uint8_t colour_type) {
    switch (colour_type) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
    }
    return 4;
}

// The sample of channel c at (x, y). 16-bit samples are 257 k + 129, which rounds to k + 1
// but truncates to k: the reader must round.
std::uint16_t Sample(std::uint32_t x, std::uint32_t y, int c, int depth) {
    const std::uint32_t k = x * 3 + y * 5 + static_cast<std::uint32_t>(c) * 7;
    if (depth == 16) return static_cast<std::uint16_t>(257 * (k % 254) + 129);
    return static_cast<std::uint16_t>(k % (1u << depth));
}

std::uint8_t Expected8(std::uint16_t sample, int depth) {
    if (depth == 16) return static_cast<std::uint8_t>((sample - 129) / 257 + 1);
    return static_cast<std::uint8_t>(sample * 255 / ((1u << depth) - 1));
}

std::array<std::uint8_t, 3> PaletteColour(std::uint32_t i) {
    return {static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i * 5)};
}

struct PngCase {
    const char* name;
    std::uint8_t colour_type;
    std::uint8_t depth;
    bool interlaced = false;
    bool transparent = false;  // tRNS: a colour key, or alpha for the first palette entries
};

// The file of a case and the BGRA picture it must read as.
std::pair<Bytes, Picture> Fixture(const PngCase& c) {
    PngLayout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.colour_type = c.colour_type;
    layout.bit_depth = c.depth;
    layout.interlaced = c.interlaced;
    const int channels = Channels(c.colour_type);
    if (c.colour_type == 3) {
        for (std::uint32_t i = 0; i < (1u << c.depth); ++i)
            layout.palette.push_back(PaletteColour(i));
        if (c.transparent) layout.palette_alpha = {0, 50, 100, 150};
    }
    // The colour key is the colour of pixel (1, 0).
    std::array<std::uint16_t, 3> key{};
    for (int ch = 0; ch < std::min(channels, 3); ++ch) key[ch] = Sample(1, 0, ch, c.depth);
    if (c.transparent && c.colour_type != 3) layout.transparent = key;

    Picture expected(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::vector<std::uint16_t> row;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint16_t s[4];
            for (int ch = 0; ch < channels; ++ch) row.push_back(s[ch] = Sample(x, y, ch, c.depth));
            std::uint8_t* px = expected.row(y) + x * 4;
            std::uint8_t r, g, b, a = 255;
            if (c.colour_type == 3) {
                const auto colour = PaletteColour(s[0]);
                r = colour[0], g = colour[1], b = colour[2];
                if (s[0] < layout.palette_alpha.size()) a = layout.palette_alpha[s[0]];
            } else if (channels <= 2) {
                r = g = b = Expected8(s[0], c.depth);
                if (channels == 2) a = Expected8(s[1], c.depth);
                if (c.transparent && s[0] == key[0]) a = 0;
            } else {
                r = Expected8(s[0], c.depth), g = Expected8(s[1], c.depth),
                b = Expected8(s[2], c.depth);
                if (channels == 4) a = Expected8(s[3], c.depth);
                if (c.transparent && s[0] == key[0] && s[1] == key[1] && s[2] == key[2]) a = 0;
            }
            px[0] = b, px[1] = g, px[2] = r, px[3] = a;
        }
        AppendPackedRow(layout.samples, row, c.depth);
    }
    return {MakePng(layout), expected};
}

TEST(PngFile, ReadsEveryColourTypeAndDepth) {
    const PngCase cases[] = {
        {"grey 1", 0, 1},
        {"grey 2", 0, 2},
        {"grey 4", 0, 4},
        {"grey 8", 0, 8},
        {"grey 16", 0, 16},
        {"grey 8 colour key", 0, 8, false, true},
        {"grey 16 colour key", 0, 16, false, true},
        {"palette 1", 3, 1},
        {"palette 2 alpha", 3, 2, false, true},
        {"palette 4 alpha", 3, 4, false, true},
        {"palette 8 alpha", 3, 8, false, true},
        {"grey+alpha 8", 4, 8},
        {"grey+alpha 16", 4, 16},
        {"RGB 8", 2, 8},
        {"RGB 16", 2, 16},
        {"RGB 8 colour key", 2, 8, false, true},
        {"RGBA 8", 6, 8},
        {"RGBA 16", 6, 16},
        {"interlaced RGBA 8", 6, 8, true},
        {"interlaced palette 4", 3, 4, true, true},
        {"interlaced grey 16", 0, 16, true},
        {"interlaced RGB 16", 2, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [file, expected] = Fixture(c);
        ASSERT_FALSE(file.empty());
        const PngDecode decoded = DecodePng(file);
        ASSERT_EQ(decoded.outcome, PngOutcome::Success);
        EXPECT_EQ(decoded.picture.width, static_cast<std::int32_t>(kWidth));
        EXPECT_EQ(decoded.picture.height, static_cast<std::int32_t>(kHeight));
        EXPECT_EQ(decoded.picture.pixels, expected.pixels);
    }
}

TEST(PngFile, WritesRgbaOrRgbThatReadsBack) {
    const Picture picture = test::PatternPicture(7, 5);  // alpha varies
    const Bytes rgba = *EncodePng(picture, true, 1);
    ASSERT_GT(rgba.size(), 33u);
    EXPECT_EQ(rgba[24], 8);  // bit depth
    EXPECT_EQ(rgba[25], 6);  // colour type RGBA
    const PngDecode back = DecodePng(rgba);
    ASSERT_EQ(back.outcome, PngOutcome::Success);
    EXPECT_EQ(back.picture.pixels, picture.pixels);

    const Bytes rgb = *EncodePng(picture, false, 9);
    ASSERT_GT(rgb.size(), 33u);
    EXPECT_EQ(rgb[25], 2);  // colour type RGB
    Picture opaque = picture;
    for (std::size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    EXPECT_EQ(DecodePng(rgb).picture.pixels, opaque.pixels);

    EXPECT_EQ(EncodePng(Picture(), true, 1).error(), PictureFileError::NotWholePicture);
}

Bytes WithSize(const Bytes& file, std::uint32_t width, std::uint32_t height) {
    return test::WithPngSize(file, width, height);
}

TEST(PngFile, RefusesDamagedFiles) {
    const Bytes good = *EncodePng(test::PatternPicture(16, 16), true, 6);
    ASSERT_EQ(DecodePng(good).outcome, PngOutcome::Success);
    Bytes bad_crc = good;
    bad_crc[30] ^= 1;
    Bytes bad_data = good;
    bad_data[45] ^= 0x5A;  // inside the compressed image
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in the image data", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"header checksum wrong", bad_crc},
        {"image data damaged", bad_data},
        {"width 0", WithSize(good, 0, 16)},
        // Far more pixels than the compressed bytes can hold: refused before allocating.
        {"claims 16000 x 16000", WithSize(good, 16000, 16000)},
        {"claims 40000 x 1", WithSize(good, 40000, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngDecode decoded = DecodePng(c.file);
        EXPECT_EQ(decoded.outcome, PngOutcome::Damaged);
        EXPECT_TRUE(decoded.picture.empty());
    }
}

// A zlib stream of `data` in stored (uncompressed) blocks: what a text chunk inflates to is
// `data`, whatever its length.
Bytes ZlibStored(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        out.push_back(at + n == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Where the chunk of `type` starts (its length field) in `file`.
std::size_t ChunkAt(const Bytes& file, const char (&type)[5]) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        if (std::equal(type, type + 4, file.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            return at;
        at += 12 + (std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                    std::size_t{file[at + 2]} << 8 | file[at + 3]);
    }
    return file.size();
}

// Metadata of any size or number, where editors put it, never stops a picture: every
// ancillary chunk but tRNS is passed over unread, a damaged one included.
TEST(PngFile, AncillaryChunksNeverStopAPicture) {
    const Bytes good = *EncodePng(test::PatternPicture(16, 16), true, 6);
    const PngDecode expected = DecodePng(good);
    ASSERT_EQ(expected.outcome, PngOutcome::Success);
    const Bytes long_text(100 << 10, 'x');  // inflates far past 16 KiB
    const Bytes xmp =
        Text("<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + std::string(9700, ' ') + "</x:xmpmeta>");
    Bytes many_texts = good;
    for (int i = 0; i < 1200; ++i)
        many_texts = test::WithPngChunk(many_texts, "tEXt",
                                        Text("Comment" + std::string(1, '\0') + std::to_string(i)));
    const std::size_t iend = good.size() - 12;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"zTXt inflating to 100 KiB",
         test::WithPngChunk(good, "zTXt",
                            Joined({Text("Comment"), {0, 0}, ZlibStored(long_text)}))},
        {"compressed iTXt of 100 KiB",
         test::WithPngChunk(good, "iTXt",
                            Joined({Text("Description"), {0, 1, 0, 0, 0}, ZlibStored(long_text)}))},
        {"XMP packet of 9.7 KB",
         test::WithPngChunk(good, "iTXt",
                            Joined({Text("XML:com.adobe.xmp"), {0, 0, 0, 0, 0}, xmp}))},
        {"1,200 tEXt chunks", many_texts},
        {"private chunk of 4 MiB", test::WithPngChunk(good, "prVt", Bytes(4 << 20, 7))},
        {"tEXt with a wrong checksum",
         test::WithPngChunk(good, "tEXt", Text("Title" + std::string(1, '\0') + "x"), 33, true)},
        {"text behind the image data",
         test::WithPngChunk(good, "zTXt", Joined({Text("Comment"), {0, 0}, ZlibStored(long_text)}),
                            iend)},
        {"a surplus behind IEND", Joined({good, Bytes(1 << 20, 0xAB)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngDecode decoded = DecodePng(c.file);
        ASSERT_EQ(decoded.outcome, PngOutcome::Success);
        EXPECT_EQ(decoded.picture.pixels, expected.picture.pixels);
    }
}

// A wrong checksum of a critical chunk is damage, in the image data too (PngSuite's
// xcsn0g01), also when the decoder has what it needs before the chunk ends.
TEST(PngFile, WrongChecksumOfACriticalChunkIsDamage) {
    const Bytes good = *EncodePng(test::PatternPicture(16, 16), true, 6);
    const std::size_t idat = ChunkAt(good, "IDAT");
    ASSERT_LT(idat, good.size());
    const std::size_t idat_crc = ChunkAt(good, "IEND") - 4;
    Bytes bad_idat = good;
    bad_idat[idat_crc] ^= 0x40;
    EXPECT_EQ(DecodePng(bad_idat).outcome, PngOutcome::Damaged);
    // The same image data followed by bytes of no use inside the chunk: the decoder stops
    // early, the checksum over the whole chunk is still checked.
    const std::uint32_t length = static_cast<std::uint32_t>(idat_crc - idat - 8);
    Bytes padded(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat));
    padded = test::WithPngChunk(
        padded, "IDAT",
        Joined({Bytes(good.begin() + static_cast<std::ptrdiff_t>(idat + 8),
                      good.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length)),
                Bytes(64, 0)}),
        padded.size());
    padded.insert(padded.end(), good.end() - 12, good.end());
    EXPECT_EQ(DecodePng(padded).outcome, PngOutcome::Success);
    padded[padded.size() - 13] ^= 1;  // the padded chunk's checksum
    EXPECT_EQ(DecodePng(padded).outcome, PngOutcome::Damaged);
}

// The header's size is checked against the required one before any image data is looked
// at: a file declaring 16384 x 16384 is refused for its size, damaged data or not.
TEST(PngFile, SizeIsCheckedBeforeTheImageIsDecoded) {
    const Bytes good = *EncodePng(test::PatternPicture(16, 16), true, 6);
    const Bytes huge = WithSize(good, 16384, 16384);
    EXPECT_EQ(DecodePng(huge, 16, 16).outcome, PngOutcome::SizeMismatch);
    EXPECT_EQ(DecodePng(huge).outcome, PngOutcome::Damaged);  // far too short for its size
    EXPECT_EQ(DecodePng(good, 16, 8).outcome, PngOutcome::SizeMismatch);
    EXPECT_EQ(DecodePng(good, 16, 16).outcome, PngOutcome::Success);
    EXPECT_EQ(DecodePng(good, std::nullopt, 16).outcome, PngOutcome::Success);
}

}  // namespace
}  // namespace tavrel
