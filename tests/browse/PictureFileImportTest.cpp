// Importing PNG and DDS files into frames: alpha, DDS blocks taken as they are, levels, the
// three-colour DXT1 blocks.
#include <gtest/gtest.h>

#include "browse/Browsing.h"
#include "format/TextureInfo.h"
#include "picture/DdsFile.h"
#include "picture/PictureFile.h"
#include "picture/PngFile.h"
#include "support/DdsWriter.h"
#include "support/Harness.h"
#include "texture/TextureDecoder.h"

namespace tavrel::test {
namespace {

// Frame 1: Bgra32 8x8, frame 2: Dxt1 8x8, frame 3: Dxt5 8x8 with two levels.
struct ImportHarness : Harness {
    ImportHarness() { Select(AddArchive("abc.bin", StandardBlocks())); }

    ImportOutcome Import(std::uint32_t frame, const std::string& name, const Bytes& file) {
        s.state.current_frame = frame;
        ShowCurrentFrame(s);
        ui.Clear();
        return ImportPicture(s, Bmp(name, file), SizeRule::SameAsFrame);
    }
    Picture Shown(std::uint32_t frame) {
        const Bytes entry = LeafBytes(frame);
        return DecodeTexture(entry, ReadTextureInfo(entry));
    }
};

// 8x8 with alpha 0 in the left half and 255 in the right: exact in every block of DXT5.
Picture HalfTransparent() {
    Picture p = PatternPicture(8, 8, 5);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) p.row(y)[x * 4 + 3] = x < 4 ? 0 : 255;
    }
    return p;
}

std::vector<int> Alphas(const Picture& p) {
    std::vector<int> a;
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) a.push_back(p.pixels[i]);
    return a;
}

TEST(PictureFileImport, PngAlphaReachesTheFrameOrIsOpaque) {
    const Picture picture = HalfTransparent();
    const struct {
        const char* name;
        std::uint32_t frame;
        bool with_alpha;
    } cases[] = {
        {"RGBA PNG into Bgra32", 1, true},
        {"RGB PNG into Bgra32", 1, false},
        {"RGBA PNG into Dxt5", 3, true},
        {"RGB PNG into Dxt5", 3, false},  // as for a 24-bit BMP: alpha 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportHarness h;
        h.Import(c.frame, "in.png", *EncodePng(picture, c.with_alpha, 6));
        EXPECT_TRUE(h.ui.Messages().empty());
        EXPECT_TRUE(h.s.state.save_enabled);
        Picture expected = picture;
        if (!c.with_alpha) {
            for (std::size_t i = 3; i < expected.pixels.size(); i += 4) expected.pixels[i] = 255;
        }
        const Picture shown = h.Shown(c.frame);
        EXPECT_EQ(Alphas(shown), Alphas(expected));
        if (c.frame == 1) EXPECT_EQ(shown.pixels, expected.pixels);  // byte for byte
    }
}

TEST(PictureFileImport, DdsOfTheFramesFormatGivesItsBlocksAndLevels) {
    ImportHarness h;
    const Bytes top(64, 0x3C);
    Bytes level2(16, 0);
    for (std::size_t i = 0; i < level2.size(); ++i) level2[i] = static_cast<std::uint8_t>(i * 9);
    DdsLayout layout;
    layout.width = layout.height = 8;
    layout.mip_count = 2;
    layout.four_cc = FourCc("DXT5");
    layout.data = top;
    layout.data.insert(layout.data.end(), level2.begin(), level2.end());
    const Bytes old = h.LeafBytes(3);
    h.Import(3, "in.dds", MakeDds(layout));
    EXPECT_TRUE(h.ui.Messages().empty());
    // The entry keeps its header and takes the file's top level as it is; the display cuts the
    // entry to that level, so the lower one is not stored.
    const ResourceNode& leaf = h.Leaf(3);
    ASSERT_EQ(leaf.data.size(), 8u + 64);
    EXPECT_EQ(Bytes(leaf.data.begin(), leaf.data.begin() + 8), Bytes(old.begin(), old.begin() + 8));
    EXPECT_EQ(Bytes(leaf.data.begin() + 8, leaf.data.begin() + 72), top);

    // Exported as DDS and imported again: the stored blocks come back, so the frame is left
    // as it was (its stored levels, nothing to save), whether the file holds the whole chain
    // (Dxt1, one level) or the lower level would be built from the picture (Dxt5).
    const struct {
        std::uint32_t frame;
        PixelClass pixel_class;
    } cases[] = {{2, PixelClass::Dxt1}, {3, PixelClass::Dxt5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        ImportHarness g;
        const Bytes stored = g.LeafBytes(c.frame);
        ASSERT_TRUE(WritePictureFile(g.dir / "f.dds", PictureFileFormat::Dds, g.Shown(c.frame),
                                     c.pixel_class, ByteView(stored).subspan(8)));
        EXPECT_EQ(g.Import(c.frame, "again.dds", ReadFile(g.dir / "f.dds")),
                  ImportOutcome::Unchanged);
        EXPECT_TRUE(g.ui.Messages().empty());
        EXPECT_EQ(g.LeafBytes(c.frame), stored);
        EXPECT_EQ(g.Leaf(c.frame).data.size(), stored.size());
        EXPECT_FALSE(g.s.state.save_enabled);
    }
}

TEST(PictureFileImport, ThreeColourBlocksOfAForeignDdsAreReencodedAndCounted) {
    ImportHarness h;
    Bytes blocks;
    for (int i = 0; i < 4; ++i) {
        const bool three_colour = i == 1;
        const std::uint16_t c0 = three_colour ? 0x001F : 0xF800,
                            c1 = three_colour ? 0xF800 : 0x001F;
        Bytes b(8, 0);
        StoreU16(b.data(), c0);
        StoreU16(b.data() + 2, c1);
        b[4] = 0xFF;  // row 0: index 3 (transparent black in three-colour mode)
        b[5] = three_colour ? 0x00 : 0xAA;  // the rest of the three-colour block: colour 0
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    DdsLayout layout;
    layout.width = layout.height = 8;
    layout.four_cc = FourCc("DXT1");
    layout.data = blocks;
    h.Import(2, "in.dds", MakeDds(layout));
    EXPECT_EQ(
        h.ui.MessageTexts(),
        std::vector<std::string>{"dds图片中有1个三色模式的DXT1块，已按四色模式重新编码。\n "});
    const Bytes entry = h.LeafBytes(2);
    ASSERT_EQ(entry.size(), 8u + 32);
    // The other blocks are the file's; the three-colour one became a four-colour block.
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(Bytes(entry.begin() + 8 + 8 * i, entry.begin() + 16 + 8 * i),
                  Bytes(blocks.begin() + 8 * i, blocks.begin() + 8 + 8 * i))
            << i;
    }
    const std::uint8_t* reencoded = entry.data() + 16;
    EXPECT_GT(LoadU16(reencoded), LoadU16(reencoded + 2));
    // The frame shows what the file meant: black in row 0, colour 0 (blue) below.
    const Picture shown = h.Shown(2);
    for (int x = 4; x < 8; ++x) {
        EXPECT_EQ(Bytes(shown.row(0) + x * 4, shown.row(0) + x * 4 + 3), Bytes({0, 0, 0})) << x;
        EXPECT_NEAR(shown.row(1)[x * 4], 247, 8) << x;  // the encoder's nearest step of blue
        EXPECT_EQ(Bytes(shown.row(1) + x * 4 + 1, shown.row(1) + x * 4 + 3), Bytes({0, 0})) << x;
    }
}

// A block with colour 0 below colour 1 that uses indices 0, 1 and 2 only means, to the tool
// that wrote it, the mean of the two colours at index 2: it is re-encoded too. Only the top
// level's blocks are counted: the lower levels are not written with the frame.
TEST(PictureFileImport, EveryThreeColourBlockOfTheTopLevelIsReencodedAndCounted) {
    ImportHarness h;
    Bytes top;
    for (int i = 0; i < 4; ++i) {
        Bytes b(8, 0);
        StoreU16(b.data(), i == 2 ? 0x001F : 0xF800);  // block 2: blue below red
        StoreU16(b.data() + 2, i == 2 ? 0xF800 : 0x001F);
        for (int y = 0; y < 4; ++y) b[4 + y] = i == 2 ? 0x24 : 0x00;  // indices 0, 1, 2, 0
        top.insert(top.end(), b.begin(), b.end());
    }
    Bytes lower(8, 0);  // the 4 x 4 level: one more such block
    StoreU16(lower.data(), 0x0001);
    StoreU16(lower.data() + 2, 0x0002);
    DdsLayout layout;
    layout.width = layout.height = 8;
    layout.mip_count = 2;
    layout.four_cc = FourCc("DXT1");
    layout.data = top;
    layout.data.insert(layout.data.end(), lower.begin(), lower.end());
    h.Import(2, "in.dds", MakeDds(layout));
    EXPECT_EQ(
        h.ui.MessageTexts(),
        std::vector<std::string>{"dds图片中有1个三色模式的DXT1块，已按四色模式重新编码。\n "});
    const Bytes entry = h.LeafBytes(2);
    ASSERT_EQ(entry.size(), 8u + 32);
    const std::uint8_t* reencoded = entry.data() + 8 + 16;
    EXPECT_GT(LoadU16(reencoded), LoadU16(reencoded + 2));
    // Pixel 2 of each row (index 2) is meant as the mean of blue and red, (123, 0, 123); the
    // block kept as it was would show the four-colour palette's (165, 0, 82) there.
    const Picture shown = h.Shown(2);
    const std::uint8_t* middle = shown.row(4) + 2 * 4;
    const auto distance = [](int blue, int red) {
        return std::abs(blue - 123) + std::abs(red - 123);
    };
    EXPECT_LT(distance(middle[0], middle[2]), distance(165, 82));
    EXPECT_EQ(Bytes(entry.begin() + 8, entry.begin() + 24), Bytes(top.begin(), top.begin() + 16));
}

TEST(PictureFileImport, OtherFormatsAndSizesGoThroughThePicture) {
    ImportHarness h;
    // A DXT1 DDS into the Dxt5 frame: decoded and encoded, alpha 255.
    h.Import(3, "dxt1.dds", EncodeDds(DdsFormat::Dxt1, 8, 8, Bytes(32, 0x11)));
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.LeafBytes(3).size(), 8u + 64);
    for (const int a : Alphas(h.Shown(3))) EXPECT_EQ(a, 255);
    // A DDS of another size and a damaged PNG are refused; nothing changes.
    const Bytes before = h.LeafBytes(2);
    h.Import(2, "big.dds", EncodeDds(DdsFormat::Dxt1, 16, 8, Bytes(64, 0)));
    EXPECT_EQ(h.ui.MessageTexts(),
              std::vector<std::string>{"图片大小不相符！\n 应为 8 X 8 像素的图片\n "});
    h.Import(2, "bad.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"png图片已损坏，无法读取！\n "});
    EXPECT_EQ(h.LeafBytes(2), before);
}

// Frames of a block class less than 4 pixels wide or high hold no whole block: their own
// export, in any format, comes back unchanged (a batch round trip goes through), and any
// other picture is refused, since the frame could not show it.
TEST(PictureFileImport, FramesTooSmallForBlocksTakeOnlyTheirOwnPicture) {
    Harness h;
    std::vector<Bytes> blocks = StandardBlocks();
    blocks[2] = PictureBlock({Dxt1Entry(1, 1, 3), Dxt5Entry(2, 0, 4)});  // 2 x 2 and 4 x 1
    h.Select(h.AddArchive("tiny.bin", blocks));
    h.s.state.current_block = 3;
    LoadBlock(h.s);
    ASSERT_EQ(h.s.state.frame_count, 2u);
    for (const std::uint32_t frame : {1u, 2u}) {
        h.s.state.current_frame = frame;
        ShowCurrentFrame(h.s);
        const Bytes stored = h.LeafBytes(frame);
        const TextureInfo info = ReadTextureInfo(stored);
        const Picture shown = DecodeTexture(stored, info);
        for (const auto format :
             {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
            SCOPED_TRACE(std::to_string(frame) + " as " + PictureFileExtension(format));
            const auto path = h.dir / (std::string("own.") + PictureFileExtension(format));
            ASSERT_TRUE(WritePictureFile(path, format, shown, info.pixel_class,
                                         ByteView(stored).subspan(8)));
            h.ui.Clear();
            EXPECT_EQ(ImportPicture(h.s, path, SizeRule::SameAsFrame), ImportOutcome::Unchanged);
            EXPECT_TRUE(h.ui.Messages().empty());
        }
        h.ui.Clear();
        const auto other =
            h.Bmp("other.bmp", BmpBytes(PatternPicture(info.width, info.height, 9), 32, false));
        EXPECT_EQ(ImportPicture(h.s, other, SizeRule::SameAsFrame), ImportOutcome::Refused);
        EXPECT_EQ(h.ui.MessageTexts(),
                  std::vector<std::string>{"DXT1和DXT5格式的图片宽和高都至少需要4像素！\n "});
        EXPECT_EQ(h.LeafBytes(frame), stored);
        EXPECT_FALSE(h.s.state.save_enabled);
    }
}

}  // namespace
}  // namespace tavrel::test
