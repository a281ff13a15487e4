// The forced portrait import: any power-of-two size, the dump file with LOGOUT.
#include <gtest/gtest.h>

#include "archive/ResourceTree.h"
#include "batch/BatchState.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "format/TextureInfo.h"
#include "support/Harness.h"
#include "support/Platform.h"
#include "texture/TextureEncoder.h"

namespace tavrel::test {
namespace {

struct Portrait : ::testing::Test {
    Harness h;
    void SetUp() override {
        h.Select(h.AddArchive("faces.bin", PortraitBlocks()));
        h.s.state.current_block = 35;
        LoadBlock(h.s);
        NextFrame(h.s);  // frame 2: Dxt5 8x8, two levels
        ASSERT_TRUE(h.s.state.portrait_import_enabled);
    }
    void Force(const Picture& picture, int bits = 24) {
        ImportPicture(h.s, h.Bmp("face.bmp", BmpBytes(picture, bits, false)),
                      SizeRule::AnyPowerOfTwo);
    }
};

TEST_F(Portrait, TakesAnyPowerOfTwoSizeAndKeepsTheHeader) {
    const Picture picture = PatternPicture(16, 32, 7);
    Force(picture);
    EXPECT_TRUE(h.ui.Messages().empty());
    const std::int64_t n = LevelChainSize(16, 32, 2, PixelClass::Dxt5);
    Bytes expected = Dxt5Entry(3, 3, 36, 2);
    expected.resize(8);
    expected[2] = 0x54;  // height 2^5, width 2^4
    const Bytes chain = EncodeLevelChain(picture, PixelClass::Dxt5, n, h.s.encode_options);
    expected.insert(expected.end(), chain.begin(),
                    chain.begin() + 16 * 32);  // the display keeps the top level
    EXPECT_EQ(h.LeafBytes(2), expected);
    EXPECT_EQ(h.s.display.size_text, "图片大小:  16 X 32");
    EXPECT_EQ(h.ui.Extent(), std::make_pair(16, 32));
    EXPECT_TRUE(h.s.state.save_enabled);
    EXPECT_TRUE(h.s.state.restore_enabled);
    EXPECT_FALSE(std::filesystem::exists(h.program_dir / "facetemp"));  // LOGOUT off

    // The block reaches its copy like any other change and reads back at the new size.
    NextBlock(h.s);
    PrevBlock(h.s);
    NextFrame(h.s);
    EXPECT_EQ(h.s.display.size_text, "图片大小:  16 X 32");
    EXPECT_TRUE(LeafHoldsEntry(h.Leaf(2)));
}

TEST_F(Portrait, Bgra32FrameTakesThePictureItself) {
    PrevFrame(h.s);
    const Picture picture = PatternPicture(32, 16, 8);
    Force(picture);
    const Bytes leaf = h.LeafBytes(1);
    ASSERT_EQ(leaf.size(), 8u + 32 * 16 * 4);
    EXPECT_EQ(leaf[2], 0x45);
    EXPECT_EQ(Bytes(leaf.begin() + 8, leaf.end()), picture.pixels);
}

TEST_F(Portrait, RefusesSidesThatAreNoPowerOfTwo) {
    for (const auto& [w, hgt] : {std::pair{12, 16}, std::pair{16, 24}}) {
        h.ui.Clear();
        Force(PatternPicture(w, hgt, 1));
        EXPECT_EQ(h.ui.MessageTexts(),
                  std::vector<std::string>{"图片的宽和高必须是2的幂（最大32768）！\n "});
        EXPECT_FALSE(h.s.state.tree.root.modified);
    }
    h.ui.Clear();
    ImportPicture(h.s, h.dir / "missing.bmp", SizeRule::AnyPowerOfTwo);
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"文件读取失败！\n "});
    EXPECT_FALSE(h.s.state.tree.root.modified);
    EXPECT_FALSE(h.s.state.save_enabled);
}

// The frame's top level holds w * h bytes of blocks (Dxt5): a picture with a side below 4
// would leave it without a single whole block, so the game would show nothing. Refused.
TEST_F(Portrait, RefusesSidesTooSmallForBlocks) {
    const Bytes before = h.LeafBytes(2);
    for (const auto& [w, hgt] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{8, 2},
                                 std::pair{256, 1}, std::pair{256, 2}, std::pair{2, 256}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(hgt));
        h.ui.Clear();
        Force(PatternPicture(w, hgt, 1));
        EXPECT_EQ(h.ui.MessageTexts(),
                  std::vector<std::string>{"DXT1和DXT5格式的图片宽和高都至少需要4像素！\n "});
        EXPECT_FALSE(h.s.state.tree.root.modified);
        EXPECT_FALSE(h.s.state.save_enabled);
        EXPECT_EQ(h.LeafBytes(2), before);
    }
    // A Bgra32 frame stores pixels, not blocks: any size is fine there.
    PrevFrame(h.s);
    h.ui.Clear();
    Force(PatternPicture(2, 1, 1));
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.LeafBytes(1).size(), 8u + 2 * 1 * 4);
}

// Every level of the chain a forced import stores takes whole 4x4 blocks, as DDS lays levels
// out: the 8 x 2 level of a 16 x 4 picture takes two blocks (32 bytes), where the level
// count's formula counts 16 bytes and would cut the chain inside the level's first block.
TEST_F(Portrait, EveryLevelOfTheChainTakesWholeBlocks) {
    const Picture picture = PatternPicture(16, 4, 9);
    const auto file = h.Bmp("wide.bmp", BmpBytes(picture, 32, false));
    const auto imported =
        ImportIntoFrame(h.s, h.s.state.tree, 2, file, SizeRule::AnyPowerOfTwo, h.s.encode_options);
    ASSERT_TRUE(imported);
    const Bytes entry = h.LeafBytes(2);  // the whole chain: nothing was shown yet
    ASSERT_EQ(entry.size(), 8u + 64 + 32);
    const Bytes lower(entry.begin() + 8 + 64, entry.end());
    EXPECT_EQ(lower, EncodeBc3(HalvePicture(picture), h.s.encode_options));
    EXPECT_EQ(WholeBlockChainSize(16, 4, 2, PixelClass::Dxt5), 96);
    EXPECT_EQ(WholeBlockChainSize(16, 16, 3, PixelClass::Dxt5),
              LevelChainSize(16, 16, 3, PixelClass::Dxt5));  // square: the same
}

TEST_F(Portrait, DumpFileWithLogout) {
    h.s.logout = true;
    const auto dump = PortraitDumpPath(h.program_dir, 35, 2);
    EXPECT_EQ(dump, h.program_dir / "facetemp" / "00035" / "00002.data");
    std::filesystem::create_directories(dump.parent_path());
    WriteFile(dump, {1, 2, 3});  // replaced
    Force(PatternPicture(8, 8, 3));
    EXPECT_TRUE(h.ui.Messages().empty());
    // A one-entry texture pack holding the new entry.
    BlockTree dumped;
    ParseBlock(dumped, ReadFile(dump), h.s.codec.get());
    ASSERT_EQ(dumped.frames.size(), 1u);
    ResourceNode* entry = FindFrameNode(dumped, dumped.frames[0]);
    ASSERT_NE(entry, nullptr);
    const Bytes leaf = h.LeafBytes(2);
    EXPECT_EQ(Bytes(entry->data.begin(), entry->data.begin() + leaf.size()), leaf);
}

// The frame's own export, forced back at its own size, changes nothing and dumps nothing.
TEST_F(Portrait, OwnExportAtTheSameSizeIsUnchanged) {
    h.s.logout = true;
    const Bytes before = h.LeafBytes(2);
    h.ui.save_answers.push_back(h.dir / "own.bmp");
    ExportPicture(h.s);
    EXPECT_EQ(ImportPicture(h.s, h.dir / "own.bmp", SizeRule::AnyPowerOfTwo),
              ImportOutcome::Unchanged);
    EXPECT_EQ(h.LeafBytes(2), before);
    EXPECT_FALSE(h.s.state.tree.root.modified);
    EXPECT_FALSE(h.s.state.save_enabled);
    EXPECT_FALSE(std::filesystem::exists(h.program_dir / "facetemp"));
}

TEST_F(Portrait, FailedDumpLeavesTheReplacementWhole) {
    h.s.logout = true;
    WriteFile(h.program_dir / "facetemp", {0});  // a file where the folder must go
    Force(PatternPicture(16, 16, 4));
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{text::kPortraitDumpFailed});
    EXPECT_TRUE(h.s.state.tree.root.modified);
    EXPECT_EQ(h.s.display.size_text, "图片大小:  16 X 16");
    EXPECT_TRUE(h.s.state.save_enabled);
}

// Links inside facetemp/ are never followed out of the program directory.
TEST_F(Portrait, DumpNeverWritesThroughALink) {
    if (test::kWindows)
        GTEST_SKIP() << "links to folders need rights a test does not have on Windows";
    h.s.logout = true;
    const auto outside = h.dir / "outside";
    std::filesystem::create_directories(outside);
    WriteFile(outside / "00002.data", {9});
    std::filesystem::create_directories(h.program_dir / "facetemp");
    std::filesystem::create_directory_symlink(outside, h.program_dir / "facetemp" / "00035");
    Force(PatternPicture(8, 8, 3));
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{text::kPortraitDumpFailed});
    EXPECT_EQ(ReadFile(outside / "00002.data"), Bytes{9});

    // A link at the dump file's own name is replaced by the dump, its target left alone.
    h.ui.Clear();
    std::filesystem::remove(h.program_dir / "facetemp" / "00035");
    std::filesystem::create_directories(h.program_dir / "facetemp" / "00035");
    std::filesystem::create_symlink(outside / "00002.data", PortraitDumpPath(h.program_dir, 35, 2));
    Force(PatternPicture(8, 8, 4));
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(ReadFile(outside / "00002.data"), Bytes{9});
    EXPECT_FALSE(std::filesystem::is_symlink(PortraitDumpPath(h.program_dir, 35, 2)));
}

}  // namespace
}  // namespace tavrel::test
