// The user's story: import, navigate away, reopen, Save, Restore; export and refusals.
#include <gtest/gtest.h>

#include "browse/Browsing.h"
#include "format/TextureInfo.h"
#include "picture/PictureFile.h"
#include "support/Harness.h"
#include "texture/TextureEncoder.h"

namespace tavrel::test {
namespace {

// Blocks and frames are counted from 1 in the title and in current_block and current_frame, while
// the blocks vector counts from 0, so blocks[0] is block 1.
TEST(ImportSaveStory, ImportNavigateReopenSave) {
    Harness h;
    std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.Select(archive);

    // A 24-bit bottom-up BMP replaces the Bgra32 frame; alpha becomes 255.
    const Picture picture = PatternPicture(8, 8, 77);
    // SameAsFrame needs the picture to match the frame, here 8 x 8; a 24-bit file carries no
    // alpha, so every pixel gets 255.
    ImportPicture(h.s, h.Bmp("new.bmp", BmpBytes(picture, 24, false)), SizeRule::SameAsFrame);
    // The expected entry keeps the first 8 bytes of the stored Bgra32 entry as its header and
    // takes the picture's pixels, unchanged, as its data.
    const Bytes entry = WithData(Bgra32Entry(3, 3, 10), 8, picture.pixels);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.LeafBytes(1), entry);
    EXPECT_EQ(h.s.display.bitmap.pixels, picture.pixels);
    EXPECT_TRUE(h.s.state.save_enabled);
    EXPECT_TRUE(h.s.state.restore_enabled);
    // The import changes only the block held in memory: no copy of it is written yet.
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(1)));

    NextBlock(h.s);  // leaving the block writes its copy
    EXPECT_TRUE(std::filesystem::exists(h.TempCopy(1)));
    // Block 2 has no frames, so the title shows 2/24 and 0/0; Save stays enabled because block 1's
    // copy is still waiting to be saved.
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 2/24  帧 0/0");
    EXPECT_TRUE(h.s.state.save_enabled);

    // Loading block 1 again reads the copy instead of the archive, so the imported pixels come
    // back and Save and Restore stay enabled.
    h.Select(archive);  // reopening picks the copy up
    EXPECT_TRUE(h.s.state.save_enabled);
    EXPECT_TRUE(h.s.state.restore_enabled);
    EXPECT_EQ(h.s.display.bitmap.pixels, picture.pixels);

    NextFrame(h.s);
    // Save rebuilds the archive from the copies and deletes them, but keeps block 1 and frame 2
    // selected.
    SaveArchive(h.s);
    blocks[0] = PictureBlock({entry, Dxt1Entry(3, 3, 11), Dxt5Entry(3, 3, 12, 2)});
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(1)));
    EXPECT_EQ(h.s.state.current_block, 1u);
    EXPECT_EQ(h.s.state.current_frame, 2u);
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 1/24  帧 2/3");
    EXPECT_FALSE(h.s.state.save_enabled);
    EXPECT_FALSE(h.s.state.restore_enabled);
    EXPECT_FALSE(h.s.state.busy);
    EXPECT_TRUE(h.ui.Messages().empty());
}

// The change is still in memory when Save runs, because no navigation wrote it out, so Save must
// take it from the open block.
TEST(ImportSaveStory, SaveWritesAChangeNeverWrittenBefore) {
    Harness h;
    std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.Select(archive);
    // Sets the block number directly and then loads it, without going through the navigation
    // functions.
    h.s.state.current_block = 5;
    LoadBlock(h.s);
    // A 32-bit file keeps its alpha, so alpha 0 reaches the entry unchanged.
    const Picture picture = PatternPicture(4, 4, 5, 0);  // alpha 0 is stored as it is
    ImportPicture(h.s, h.Bmp("p.bmp", BmpBytes(picture, 32, true)), SizeRule::SameAsFrame);
    SaveArchive(h.s);
    // Index 4 is block 5; its single frame is the 4 x 4 Bgra32 entry with the imported pixels as
    // its data.
    blocks[4] = PictureBlock({WithData(Bgra32Entry(2, 2, 5), 8, picture.pixels)});
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 5/24  帧 1/1");
}

TEST(ImportSaveStory, DxtImportThenRestoreBringsTheArchiveBack) {
    Harness h;
    const std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.Select(archive);
    const Picture picture = PatternPicture(8, 8, 40);
    // number_answers queues the text that the next number prompt returns; GoToFrame reads this "3"
    // and goes to the Dxt5 frame.
    h.ui.number_answers.push_back("3");
    GoToFrame(h.s);
    ImportPicture(h.s, h.Bmp("d.bmp", BmpBytes(picture, 32, false)), SizeRule::SameAsFrame);
    // Dxt5 with two levels: the display cuts the leaf to the top level, which is what reaches
    // the copy, so the import encodes the top level alone.
    const Bytes top = EncodeLevelChain(picture, PixelClass::Dxt5, 64, h.s.encode_options);
    const Bytes entry = WithData(Dxt5Entry(3, 3, 12, 2), 8, top);
    EXPECT_EQ(h.Leaf(3).data.size(), 8u + 64);
    // Only the header and the top level are compared, since that is all the leaf holds.
    EXPECT_EQ(h.LeafBytes(3), Bytes(entry.begin(), entry.begin() + 8 + 64));

    h.ui.number_answers.push_back("3");
    // Going to block 3 writes block 1's copy; the 4 x 4 import then changes block 3 too.
    GoToBlock(h.s);
    ImportPicture(h.s, h.Bmp("b.bmp", BmpBytes(PatternPicture(4, 4, 1), 32, true)),
                  SizeRule::SameAsFrame);
    // Leaving block 3 writes its copy, so two copies now wait to be saved.
    FirstBlock(h.s);
    ASSERT_TRUE(std::filesystem::exists(h.TempCopy(1)));
    ASSERT_TRUE(std::filesystem::exists(h.TempCopy(3)));

    h.ui.number_answers.push_back("3");
    GoToFrame(h.s);
    // Restore deletes both copies and reloads block 1 from the unchanged archive, yet frame 3
    // stays selected.
    RestoreArchive(h.s);
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(1)));
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(3)));
    EXPECT_EQ(h.s.state.current_frame, 3u);
    EXPECT_EQ(h.LeafBytes(3), Dxt5Entry(3, 3, 12, 2));
    EXPECT_FALSE(h.s.state.save_enabled);
    EXPECT_FALSE(h.s.state.restore_enabled);
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_TRUE(h.ui.Messages().empty());
}

TEST(ImportSaveStory, RefusedFilesChangeNothing) {
    Harness h;
    h.Select(h.AddArchive("abc.bin", StandardBlocks()));
    // The 8-byte PNG signature, padded with zeros to 100 bytes, is taken as a PNG whatever the
    // file's name, and then fails to decode.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.resize(100, 0);
    const struct {
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {h.dir / "missing.bmp", "文件读取失败！\n "},
        // PNG files are read by their content whatever their name: this one is damaged.
        {h.Bmp("fake.bmp", png), "png图片已损坏，无法读取！\n "},
        {h.Bmp("neither.bmp", Bytes(100, 'x')), "目前只支持bmp格式图片的导入，请重新选择图片！\n "},
        {h.Bmp("16.bmp", BmpBytes(PatternPicture(8, 8, 1), 16, false)),
         "仅支持24位色和32位色的bmp图片！\n "},
        // The size refusal says which size the frame needs.
        {h.Bmp("small.bmp", BmpBytes(PatternPicture(4, 8, 1), 32, false)),
         "图片大小不相符！\n 应为 8 X 8 像素的图片\n "},
    };
    for (const auto& c : cases) {
        // Clearing first means each case sees only its own message.
        h.ui.Clear();
        ImportPicture(h.s, c.file, SizeRule::SameAsFrame);
        EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{c.message}) << c.file;
        EXPECT_FALSE(h.s.state.tree.root.modified);
        EXPECT_FALSE(h.s.state.save_enabled);
        // After each refusal the leaf still holds the stored entry, byte for byte.
        EXPECT_EQ(h.LeafBytes(1), Bgra32Entry(3, 3, 10));
    }
    EXPECT_FALSE(h.s.state.tree.root.modified);
}

TEST(ImportSaveStory, ExportNamesContentsAndRoundTrip) {
    Harness h;
    h.Select(h.AddArchive("abc.bin", StandardBlocks()));
    const Bytes stored = Bgra32Entry(3, 3, 10);
    Picture decoded(8, 8);
    // Bgra32 frames store their pixels as they are, so the decoded picture is the entry minus its
    // 8-byte header.
    decoded.pixels.assign(stored.begin() + 8, stored.end());
    const struct {
        std::string chosen;
        PictureFileFormat filter;
        std::string written;
    } names[] = {
        {"plain", PictureFileFormat::Bmp, "plain.bmp"},
        {"upper.BMP", PictureFileFormat::Bmp, "upper.BMP"},
        {"pic.png", PictureFileFormat::Bmp, "pic.png.bmp"},
        {"plain", PictureFileFormat::Png, "plain.png"},
        {"upper.PNG", PictureFileFormat::Png, "upper.PNG"},
        {"pic.bmp", PictureFileFormat::Dds, "pic.bmp.dds"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.chosen + " as " + PictureFileExtension(n.filter));
        // These answers are consumed by the save dialog that ExportPicture opens: a path and the
        // chosen filter.
        h.ui.save_answers.push_back(h.dir / n.chosen);
        h.ui.save_formats.push_back(n.filter);
        ExportPicture(h.s);
        const auto read = ReadPictureFile(h.dir / n.written, 8, 8);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->format, n.filter);
        EXPECT_EQ(read->picture.pixels, decoded.pixels);  // alpha included
        if (n.filter == PictureFileFormat::Bmp) {
            // A BMP export is a 32-bit file, so alpha is kept.
            EXPECT_EQ(ReadFile(h.dir / n.written), BmpBytes(decoded, 32, true));
        }
    }
    // Export then import of the same file leaves the entry's bytes unchanged.
    ImportPicture(h.s, h.dir / "plain.bmp", SizeRule::SameAsFrame);
    EXPECT_EQ(h.LeafBytes(1), stored);

    // Dxt1 pictures export with alpha 255 everywhere.
    NextFrame(h.s);
    h.ui.save_answers.push_back(h.dir / "dxt1.bmp");
    ExportPicture(h.s);
    const Bytes dxt1 = ReadFile(h.dir / "dxt1.bmp");
    // 54 bytes of headers plus 8 x 8 pixels of 4 bytes each makes 310 bytes, with no row padding
    // at 32 bits.
    ASSERT_EQ(dxt1.size(), 54u + 8 * 8 * 4);
    // Starting at 54 + 3 and stepping by 4 visits the alpha byte of each pixel.
    for (std::size_t i = 54 + 3; i < dxt1.size(); i += 4) EXPECT_EQ(dxt1[i], 255);

    // As DDS, a block-compressed frame's stored blocks are copied unchanged.
    h.ui.save_answers.push_back(h.dir / "dxt1");
    h.ui.save_formats.push_back(PictureFileFormat::Dds);
    ExportPicture(h.s);
    const auto dds = ReadPictureFile(h.dir / "dxt1.dds", 8, 8);
    ASSERT_TRUE(dds && dds->dds.has_value());
    EXPECT_EQ(dds->dds->format, DdsFormat::Dxt1);
    const Bytes dxt1_entry = h.LeafBytes(2);
    // The file's top level equals the entry's data after its 8-byte header.
    EXPECT_EQ(dds->dds->levels.at(0), Bytes(dxt1_entry.begin() + 8, dxt1_entry.end()));

    // A cancelled dialog writes nothing and shows no message, so only two messages appear below.
    h.ui.save_answers.push_back(std::nullopt);
    ExportPicture(h.s);
    // A failed write: the failure's text, then why.
    h.ui.save_answers.push_back(h.dir / "no-such-folder" / "x.bmp");
    ExportPicture(h.s);
    // A directory already holds the name, which gives the text for a path that is not a file.
    std::filesystem::create_directory(h.dir / "taken.bmp");
    h.ui.save_answers.push_back(h.dir / "taken.bmp");
    ExportPicture(h.s);
    EXPECT_EQ(h.ui.MessageTexts(),
              (std::vector<std::string>{
                  "导出失败！\n 文件写入失败（无法创建、磁盘已满或无法重命名）！\n ",
                  "导出失败！\n 该路径已被文件夹或设备占用，无法写入文件！\n "}));
}

}  // namespace
}  // namespace tavrel::test
