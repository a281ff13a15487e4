/*
 * Tests the DDS reader and writer. Files are built with the test writer from a DdsLayout and
 * passed to DecodeDds, which must report the outcome, format, size and the bytes of each mip
 * level. Small helpers make fixed byte patterns, join levels, reorder pixel bytes and set one
 * layout field at a time, so each table case reads as a single layout expression. Refused files
 * must give their specific outcome and no levels. DXT1 files are also checked for how many
 * top-level blocks use three-colour mode and how DdsPicture renders them, and written files must
 * read back with the DDS header's size flags and pitch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "picture/DdsFile.h"
#include "support/DdsWriter.h"
#include "texture/TextureDecoder.h"

namespace tavrel {
namespace {

using test::DdsLayout;
using test::FourCc;
using test::MakeDds;

// Each byte depends on both seed and index, so levels made with different seeds differ and a
// swapped or shifted level fails the comparison; e.g. seed 1, i = 8 gives 1 + 296 + 1 = 298,
// stored as 42.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 37 + (i >> 3));
    return b;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    // Parts are appended in order, which matches a mip chain stored largest level first.
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// BGRA pixels stored with other byte orders: each source pixel's bytes taken in `order`.
Bytes Reordered(const Bytes& bgra, std::array<int, 4> order) {
    Bytes out(bgra.size());
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // Output byte k comes from source byte order[k] of the same pixel; with {2, 1, 0, 3} a
        // stored (B, G, R, A) becomes (R, G, B, A).
        for (int k = 0; k < 4; ++k) out[i + k] = bgra[i + order[k]];
    }
    return out;
}

Bytes Opaque(Bytes bgra) {
    // Every fourth byte from index 3 is alpha in BGRA; formats whose alpha is ignored must decode
    // with it set to 255.
    for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
    return bgra;
}

// One read case: the layout given to MakeDds and the format and level bytes DecodeDds must return.
struct ReadCase {
    const char* name;
    DdsLayout layout;
    DdsFormat format;
    std::vector<Bytes> levels;
};

// Fields not set here keep DdsLayout's defaults; the A8R8G8B8 case relies on those defaults
// decoding as Bgra32.
DdsLayout Layout(std::uint32_t w, std::uint32_t h, std::uint32_t mips, Bytes data) {
    DdsLayout s;
    s.width = w;
    s.height = h;
    s.mip_count = mips;
    s.data = std::move(data);
    return s;
}

// Takes the layout by value and returns the changed copy, so these helpers nest around
// Layout(...).
DdsLayout WithFourCc(DdsLayout s, std::uint32_t code) {
    s.four_cc = code;
    return s;
}

DdsLayout WithDxgi(DdsLayout s, std::uint32_t format) {
    s.dxgi_format = format;
    return s;
}

DdsLayout WithMasks(DdsLayout s, std::array<std::uint32_t, 4> masks) {
    s.masks = masks;
    return s;
}

TEST(DdsFile, ReadsEachVariantWithItsLevels) {
    // DXT1 uses 8 bytes per 4 x 4 block: 8 x 8 is four blocks (32 bytes), while 4 x 4 and 2 x 2
    // each fill one block (8 bytes).
    const Bytes dxt1_8 = Pattern(32, 1), dxt1_4 = Pattern(8, 2), dxt1_2 = Pattern(8, 3);
    const Bytes dxt5 = Pattern(32, 4);      // 8 x 4: two blocks
    // Sides round up to whole blocks, 6 x 5 to 8 x 8, and DXT5 blocks are 16 bytes: 4 x 16 = 64.
    const Bytes dxt5_odd = Pattern(64, 5);  // 6 x 5: 2 x 2 blocks
    // 4 x 3 pixels at 4 bytes each.
    const Bytes bgra = Pattern(4 * 3 * 4, 6);
    const Bytes rgba = Reordered(bgra, {2, 1, 0, 3});  // R, G, B, A in memory
    // A 4 x 4 chain has three levels (4, 2 and 1 pixels wide), each one 8-byte block, so a mip
    // count of 1000 is cut to 3. Mask cases describe where each channel sits in the pixel word; a
    // zero alpha mask makes alpha read as 255, and every 32-bit variant comes back in BGRA order.
    const ReadCase cases[] = {
        {"DXT1, three levels",
         WithFourCc(Layout(8, 8, 3, Concat({dxt1_8, dxt1_4, dxt1_2})), FourCc("DXT1")),
         DdsFormat::Dxt1,
         {dxt1_8, dxt1_4, dxt1_2}},
        {"DXT5", WithFourCc(Layout(8, 4, 1, dxt5), FourCc("DXT5")), DdsFormat::Dxt5, {dxt5}},
        {"DXT5, sides not multiples of 4",
         WithFourCc(Layout(6, 5, 1, dxt5_odd), FourCc("DXT5")),
         DdsFormat::Dxt5,
         {dxt5_odd}},
        {"mip count 0 is one level",
         WithFourCc(Layout(8, 4, 0, dxt5), FourCc("DXT5")),
         DdsFormat::Dxt5,
         {dxt5}},
        {"mip count beyond the chain is cut to it",
         WithFourCc(Layout(4, 4, 1000, Concat({dxt1_4, dxt1_2, dxt1_2})), FourCc("DXT1")),
         DdsFormat::Dxt1,
         {dxt1_4, dxt1_2, dxt1_2}},
        {"A8R8G8B8", Layout(4, 3, 1, bgra), DdsFormat::Bgra32, {bgra}},
        {"A8B8G8R8",
         WithMasks(Layout(4, 3, 1, rgba), {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
         DdsFormat::Bgra32,
         {bgra}},
        {"X8R8G8B8",
         WithMasks(Layout(4, 3, 1, bgra), {0xFF0000, 0xFF00, 0xFF, 0}),
         DdsFormat::Bgra32,
         {Opaque(bgra)}},
        {"DX10 BC1", WithDxgi(Layout(8, 8, 1, dxt1_8), 71), DdsFormat::Dxt1, {dxt1_8}},
        {"DX10 BC3 sRGB", WithDxgi(Layout(8, 4, 1, dxt5), 78), DdsFormat::Dxt5, {dxt5}},
        {"DX10 B8G8R8A8", WithDxgi(Layout(4, 3, 1, bgra), 87), DdsFormat::Bgra32, {bgra}},
        {"DX10 B8G8R8X8", WithDxgi(Layout(4, 3, 1, bgra), 88), DdsFormat::Bgra32, {Opaque(bgra)}},
        {"DX10 R8G8B8A8", WithDxgi(Layout(4, 3, 1, rgba), 28), DdsFormat::Bgra32, {bgra}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DdsDecode decoded = DecodeDds(MakeDds(c.layout));
        ASSERT_EQ(decoded.outcome, DdsOutcome::Success);
        EXPECT_EQ(decoded.image.format, c.format);
        // The decoded sizes are signed, so the layout's unsigned sides are cast before comparing.
        EXPECT_EQ(decoded.image.width, static_cast<std::int32_t>(c.layout.width));
        EXPECT_EQ(decoded.image.height, static_cast<std::int32_t>(c.layout.height));
        EXPECT_EQ(decoded.image.levels, c.levels);
    }
}

TEST(DdsFile, RefusesDamagedAndUnsupportedFiles) {
    const DdsLayout dxt5 = WithFourCc(Layout(8, 8, 1, Pattern(64, 1)), FourCc("DXT5"));
    Bytes bad_magic = MakeDds(dxt5);
    // Only the first magic byte changes; the rest of the file stays valid.
    bad_magic[0] = 'X';
    Bytes bad_header_size = MakeDds(dxt5);
    // Offset 4 holds the header size, which the DDS format fixes at 124.
    StoreU32(bad_header_size.data() + 4, 100);
    const Bytes whole = MakeDds(dxt5);
    DdsLayout two_levels = dxt5;
    // An 8 x 8 DXT5 file's second level is 4 x 4, one 16-byte block, and the data ends before it.
    two_levels.mip_count = 2;  // the 4 x 4 level's block is missing
    DdsLayout volume = dxt5;
    // In the DDS standard, 0x200000 in caps2 marks a volume texture and 0x200 a cube map, with
    // 0xFC00 as the six face bits.
    volume.caps2 = 0x200000;
    DdsLayout dx10_volume = WithDxgi(dxt5, 77);
    // DX10 resource dimension 4 is a 3D texture and misc flag 4 a cube texture.
    dx10_volume.dimension = 4;
    DdsLayout dxt1_volume = WithFourCc(dxt5, FourCc("DXT1"));
    dxt1_volume.caps2 = 0x200000;
    DdsLayout cube = dxt5;
    cube.caps2 = 0x200 | 0xFC00;  // all six faces
    DdsLayout dx10_cube = WithDxgi(dxt5, 77);
    dx10_cube.misc_flag = 4;
    DdsLayout dx10_array = WithDxgi(dxt5, 71);
    dx10_array.array_size = 3;
    DdsLayout no_array = WithDxgi(dxt5, 77);
    // An array size of 0 must be Unsupported, not Array.
    no_array.array_size = 0;
    DdsLayout bits16 = WithMasks(Layout(4, 4, 1, Pattern(32, 1)), {0xF800, 0x07E0, 0x001F, 0});
    bits16.rgb_bits = 16;
    DdsLayout bits24 = Layout(4, 4, 1, Pattern(48, 1));
    bits24.rgb_bits = 24;
    const Bytes dx10 = MakeDds(WithDxgi(dxt5, 77));
    // Magic and header take 128 bytes and the DX10 extension 20 more, so 140 bytes cuts that
    // extension.
    const Bytes dx10_cut(dx10.begin(), dx10.begin() + 140);

    // Refusals split into NotDds (not a DDS header), Unsupported (pixel format), Volume, CubeMap
    // or Array (layout) and Damaged (sizes or data inconsistent).
    const struct {
        const char* name;
        Bytes file;
        DdsOutcome outcome;
    } cases[] = {
        {"empty", {}, DdsOutcome::NotDds},
        {"magic wrong", bad_magic, DdsOutcome::NotDds},
        {"header size wrong", bad_header_size, DdsOutcome::NotDds},
        {"header cut", Bytes(whole.begin(), whole.begin() + 100), DdsOutcome::NotDds},
        {"DXT3", MakeDds(WithFourCc(dxt5, FourCc("DXT3"))), DdsOutcome::Unsupported},
        {"16-bit", MakeDds(bits16), DdsOutcome::Unsupported},
        {"24-bit", MakeDds(bits24), DdsOutcome::Unsupported},
        {"masks not whole bytes",
         MakeDds(
             WithMasks(Layout(4, 4, 1, Pattern(64, 1)), {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000})),
         DdsOutcome::Unsupported},
        {"DX10 BC7", MakeDds(WithDxgi(dxt5, 98)), DdsOutcome::Unsupported},
        // Several pictures, or a volume, are refused for that reason, whatever their format.
        {"DX10 volume", MakeDds(dx10_volume), DdsOutcome::Volume},
        {"DXT1 volume", MakeDds(dxt1_volume), DdsOutcome::Volume},
        {"cube map", MakeDds(cube), DdsOutcome::CubeMap},
        {"DX10 cube map", MakeDds(dx10_cube), DdsOutcome::CubeMap},
        {"DX10 array of 3", MakeDds(dx10_array), DdsOutcome::Array},
        {"DX10 array of 0", MakeDds(no_array), DdsOutcome::Unsupported},
        {"volume texture", MakeDds(volume), DdsOutcome::Volume},
        {"DX10 header cut", dx10_cut, DdsOutcome::Damaged},
        {"width 0", MakeDds(WithFourCc(Layout(0, 8, 1, Pattern(64, 1)), FourCc("DXT5"))),
         DdsOutcome::Damaged},
        {"height above 32768", MakeDds(WithFourCc(Layout(8, 40000, 1, {}), FourCc("DXT5"))),
         DdsOutcome::Damaged},
        {"32768 x 32768 in a few bytes",
         MakeDds(WithFourCc(Layout(32768, 32768, 1, Pattern(64, 1)), FourCc("DXT5"))),
         DdsOutcome::Damaged},
        {"top level one byte short", Bytes(whole.begin(), whole.end() - 1), DdsOutcome::Damaged},
        {"second level missing", MakeDds(two_levels), DdsOutcome::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DdsDecode decoded = DecodeDds(c.file);
        EXPECT_EQ(decoded.outcome, c.outcome);
        // Every refusal must also leave no levels behind.
        EXPECT_TRUE(decoded.image.levels.empty());
    }
}

// Two 5:6:5 endpoint colours, then four row bytes holding 2-bit indices.
Bytes Dxt1Block(std::uint16_t c0, std::uint16_t c1, std::array<std::uint8_t, 4> rows) {
    Bytes b(8);
    StoreU16(b.data(), c0);
    StoreU16(b.data() + 2, c1);
    for (int y = 0; y < 4; ++y) b[4 + y] = rows[y];
    return b;
}

// Another tool's decoder reads every DXT1 block whose colour 0 is not above colour 1 in
// three-colour mode, whichever indices it uses: index 2 is the mean of the two colours.
TEST(DdsFile, ThreeColourBlocksAreCountedAndShownAsMeant) {
    // A block is three-colour when colour 0 is not above colour 1, so the equal-colour block
    // counts too: three of these four.
    const Bytes blocks = Concat({
        Dxt1Block(0x0000, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF}),  // three-colour, index 3
        Dxt1Block(0x0000, 0xF800, {0x00, 0x55, 0xAA, 0xAA}),  // three-colour, indices 0, 1, 2
        Dxt1Block(0xFFFF, 0x0000, {0xFF, 0xFF, 0xFF, 0xFF}),  // four-colour
        Dxt1Block(0x1234, 0x1234, {0x00, 0x00, 0x00, 0xC0}),  // equal colours, index 3 once
    });
    // The 8 x 2 level below holds two more such blocks: only the top level is counted.
    const Bytes lower = Concat({Dxt1Block(0x0001, 0x0002, {0xAA, 0xAA, 0xAA, 0xAA}),
                                Dxt1Block(0x0001, 0x0002, {0xAA, 0xAA, 0xAA, 0xAA})});
    // 16 x 4 then 8 x 2: four blocks in the top level and two below.
    const DdsDecode decoded =
        DecodeDds(MakeDds(WithFourCc(Layout(16, 4, 2, Concat({blocks, lower})), FourCc("DXT1"))));
    ASSERT_EQ(decoded.outcome, DdsOutcome::Success);
    ASSERT_EQ(decoded.image.levels.size(), 2u);
    // The two blocks in the second level are three-colour but not counted.
    EXPECT_EQ(decoded.image.three_colour_blocks, 3u);

    const Picture picture = DdsPicture(decoded.image);
    ASSERT_EQ(picture.width, 16);
    // Returns the four bytes of pixel (x, y) in B, G, R, A order.
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = picture.row(y) + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 0, 0}));  // transparent black
    EXPECT_EQ(pixel(4, 0), (std::array<int, 4>{0, 0, 0, 255}));
    // Red 0xF800 has 31 in its 5-bit field, which the tool widens to 247.
    EXPECT_EQ(pixel(4, 1), (std::array<int, 4>{0, 0, 247, 255}));
    // Red (247) and black: the file means the mean, not the four-colour palette's third.
    EXPECT_EQ(pixel(4, 2), (std::array<int, 4>{0, 0, 123, 255}));
    // A four-colour block reads as the tool displays it.
    Picture shown(4, 4);
    // Offset 16 is the third block, the four-colour one, whose first pixel is (8, 0).
    DecodeDxt1Blocks(shown.pixels.data(), ByteView(blocks).subspan(16, 8), 4, 4);
    EXPECT_EQ(pixel(8, 0), (std::array<int, 4>{shown.pixels[0], shown.pixels[1], shown.pixels[2],
                                               shown.pixels[3]}));
    // Index 3 in four-colour mode is a third of colour 0 plus two thirds of colour 1; with white
    // widened to 247 and 251 that gives about 82 and 84.
    EXPECT_EQ(pixel(8, 0), (std::array<int, 4>{82, 84, 82, 255}));

    // The same blocks exported by this tool carry its mark: they mean what the tool shows.
    const DdsDecode own = DecodeDds(EncodeDds(DdsFormat::Dxt1, 16, 4, blocks));
    ASSERT_EQ(own.outcome, DdsOutcome::Success);
    // A file carrying the tool's mark is read with the four-colour palette and none of its blocks
    // counted as three-colour.
    EXPECT_TRUE(own.image.four_colour_palette);
    EXPECT_EQ(own.image.three_colour_blocks, 0u);
    Picture all(16, 4);
    DecodeDxt1Blocks(all.pixels.data(), blocks, 16, 4);
    // So the whole picture matches the tool's decoder on the raw blocks.
    EXPECT_EQ(DdsPicture(own.image).pixels, all.pixels);
}

TEST(DdsFile, WrittenFilesReadBack) {
    const Picture small(2, 2);
    const struct {
        const char* name;
        DdsFormat format;
        std::int32_t width, height;
        Bytes data;
        Bytes stored;  // the level read back
    } cases[] = {
        {"DXT1", DdsFormat::Dxt1, 8, 8, Pattern(32, 1), Pattern(32, 1)},
        {"DXT5", DdsFormat::Dxt5, 8, 4, Pattern(32, 2), Pattern(32, 2)},
        {"32-bit", DdsFormat::Bgra32, 3, 2, Pattern(24, 3), Pattern(24, 3)},
        // A 2 x 2 DXT5 frame stores 4 bytes; the file holds one whole block, zero-padded.
        {"DXT5 below one block", DdsFormat::Dxt5, 2, 2, Pattern(4, 4),
         Concat({Pattern(4, 4), Bytes(12, 0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = EncodeDds(c.format, c.width, c.height, c.data);
        // The file is the header followed by a single level.
        ASSERT_EQ(file.size(), kDdsHeaderSize + c.stored.size());
        // Offset 8 is the DDS flags word; 0x80000 means a linear size is given and 0x8 a pitch.
        const std::uint32_t flags = LoadU32(file.data() + 8);
        const bool blocks = c.format != DdsFormat::Bgra32;
        EXPECT_EQ((flags & 0x80000) != 0, blocks);  // linear size
        EXPECT_EQ((flags & 0x8) != 0, !blocks);     // pitch
        // Offset 20 holds the linear size of the level for block formats and the row pitch for
        // 32-bit, e.g. 3 x 4 = 12 bytes.
        EXPECT_EQ(LoadU32(file.data() + 20), blocks ? c.stored.size() : std::uint32_t(c.width) * 4);
        const DdsDecode back = DecodeDds(file);
        ASSERT_EQ(back.outcome, DdsOutcome::Success);
        EXPECT_EQ(back.image.format, c.format);
        EXPECT_EQ(back.image.levels, std::vector<Bytes>{c.stored});
        const Picture picture = DdsPicture(back.image);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

}  // namespace
}  // namespace tavrel
