// tavrel-cli replace and import: the same operations as the window, refusals exit 3.
#include <gtest/gtest.h>

#include "batch/BatchState.h"
#include "picture/PictureFile.h"
#include "support/CliRunner.h"
#include "support/Harness.h"

namespace tavrel::test {
namespace {

// Each test gets a fresh harness holding abc.bin built from the standard blocks; the commands run
// against that archive, and Copy looks up where a replace leaves its block copy.
struct CliCommands : ::testing::Test {
    Harness h;  // only for its folders and archive writer
    std::filesystem::path archive;
    void SetUp() override { archive = h.AddArchive("abc.bin", StandardBlocks()); }
    // Prepends --program-dir so the CLI keeps its copies in the harness's program folder, the same
    // folder Copy looks in.
    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program-dir", h.program_dir.string()});
        return RunCli(h.dir.path(), args);
    }
    // Only the path and name are set, and nothing is opened; they are all BlockTempPath is given
    // to derive the copy's path for the block.
    std::filesystem::path Copy(std::uint32_t block) {
        ArchiveIndex index;
        index.archive_path = archive;
        index.archive_name = "abc.bin";
        return BlockTempPath(index, h.program_dir, block);
    }
};

// A 4 x 4 24-bit BMP fits block 5's single frame, so the replace succeeds and only writes a copy.
TEST_F(CliCommands, ReplaceWritesTheBlockCopy) {
    const auto bmp = h.Bmp("f.bmp", BmpBytes(PatternPicture(4, 4, 3), 24, false));
    const CliRun r = Run({"replace", archive.string(), "5", "1", bmp.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(Copy(5)));
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(StandardBlocks()));  // only Save rewrites it
}

// The frame's own export (block 1 frame 2: Dxt1) gives back its entry: nothing is written.
TEST_F(CliCommands, ReplaceWithTheFramesOwnExportIsUnchanged) {
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    // The export names its files with BatchFileName(out, block, frame), so the replace below can
    // find frame 2 of block 1 by the same name.
    CliRun r = Run({"export", archive.string(), "--out", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = Run({"replace", archive.string(), "1", "2", BatchFileName(out.string(), 1, 2)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "block 1 frame 2 unchanged\n");
    // Because the picture decodes back to the frame's own entry, no copy is created for block 1.
    EXPECT_FALSE(std::filesystem::exists(Copy(1)));
}

TEST_F(CliCommands, ReplaceTakesPngAndDdsFiles) {
    const Picture picture = PatternPicture(4, 4, 3, 77);
    const auto faces = h.AddArchive("faces.bin", PortraitBlocks());
    // A case without extra arguments targets block 5 of abc.bin; "big.png" targets portrait block
    // 33 of faces.bin, with --force allowing its 16 x 16 size.
    const struct {
        const char* name;
        PictureFileFormat format;
        std::filesystem::path archive;
        std::vector<std::string> extra;
        Picture picture;
    } cases[] = {
        {"r.png", PictureFileFormat::Png, archive, {}, picture},
        {"r.dds", PictureFileFormat::Dds, archive, {}, picture},
        {"big.png", PictureFileFormat::Png, faces, {"--force"}, PatternPicture(16, 16, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case file is written as Bgra32 in its own format, so the reader is tested for each
        // format on the same picture.
        ASSERT_TRUE(WritePictureFile(h.dir / c.name, c.format, c.picture, PixelClass::Bgra32, {}));
        std::vector<std::string> args = {"replace", c.archive.string(),
                                         c.extra.empty() ? "5" : "33", "1",
                                         (h.dir / c.name).string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun r = Run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    // Copy is bound to abc.bin, so only the block 5 copy is checked here; the faces.bin replace is
    // judged by its exit code alone.
    EXPECT_TRUE(std::filesystem::exists(Copy(5)));
}

TEST_F(CliCommands, ReplaceRefusalsExit3AndChangeNothing) {
    const auto wrong = h.Bmp("w.bmp", BmpBytes(PatternPicture(8, 8, 3), 24, false));
    // An 8 x 8 picture for a 4 x 4 frame is refused with exit 3, and the message names the size
    // the frame needs.
    CliRun r = Run({"replace", archive.string(), "5", "1", wrong.string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "图片大小不相符！\n应为 4 X 4 像素的图片\n");  // the size the frame needs
    r = Run({"replace", archive.string(), "5", "1", wrong.string(), "--force"});
    EXPECT_EQ(r.exit_code, 3);  // not a portrait block
    EXPECT_FALSE(std::filesystem::exists(Copy(5)));
    r = Run({"replace", archive.string(), "5", "2", wrong.string()});
    EXPECT_EQ(r.exit_code, 2);  // block 5 has one frame
}

// With --force, a portrait block takes a picture whose size differs from the frame's.
TEST_F(CliCommands, ForcedReplaceInAPortraitBlock) {
    const auto faces = h.AddArchive("faces.bin", PortraitBlocks());
    const auto bmp = h.Bmp("f.bmp", BmpBytes(PatternPicture(16, 16, 3), 24, false));
    CliRun r = Run({"replace", faces.string(), "33", "2", bmp.string(), "--force"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Frame 2 is Dxt5: a picture 2 pixels high would leave it without a whole block.
    const auto flat = h.Bmp("flat.bmp", BmpBytes(PatternPicture(256, 2, 3), 24, false));
    r = Run({"replace", faces.string(), "33", "2", flat.string(), "--force"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "DXT1和DXT5格式的图片宽和高都至少需要4像素！\n");
}

// Block 3's file fits its frame and block 5's does not, so the import changes one frame, refuses
// the other and exits 3. The refused file's path follows the size message on stderr.
TEST_F(CliCommands, ImportReportsRefusedFilesAndRebuilds) {
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    WriteFile(BatchFileName(in.string(), 3, 1), BmpBytes(PatternPicture(4, 4, 7), 32, true));
    WriteFile(BatchFileName(in.string(), 5, 1), BmpBytes(PatternPicture(8, 8, 7), 32, true));
    CliRun r = Run({"import", archive.string(), "--from", in.string()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "图片大小不相符！\n应为 4 X 4 像素的图片\nrefused: " +
                         BatchFileName(in.string(), 5, 1) + "\n");
    EXPECT_EQ(r.out, "0 frames unchanged, 1 changed, 1 refused\n");
    // The archive is rebuilt from the accepted change, which also removes block 3's copy.
    EXPECT_NE(ReadFile(archive), ArchiveBytes(StandardBlocks()));
    EXPECT_FALSE(std::filesystem::exists(Copy(3)));

    // With the bad file gone, block 3's file now matches the archive's rebuilt frame, so it counts
    // as unchanged and the archive is reported as left as it was.
    std::filesystem::remove(BatchFileName(in.string(), 5, 1));
    r = Run({"import", archive.string(), "--from", in.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "1 frames unchanged, 0 changed, 0 refused\nnothing changed: " +
                         archive.string() + " is left as it was\n");  // already in the archive
    // A source folder that does not exist is a plain failure: exit 1.
    r = Run({"import", archive.string(), "--from", (h.dir / "nowhere").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "非法路径！\n");
}

// An import that changes nothing (the archive's own export, or a folder without a matching
// file) leaves the archive byte for byte, though a rebuild would drop its trailing bytes. A
// copy pending from before is still saved.
TEST_F(CliCommands, ImportWithNothingChangedLeavesTheArchiveAlone) {
    Bytes bytes = ArchiveBytes(StandardBlocks());
    bytes.insert(bytes.end(), 16, 0x5A);  // after the last block: a rebuild drops these
    WriteFile(archive, bytes);
    const auto exported = h.dir / "exported";
    const auto empty = h.dir / "empty";
    std::filesystem::create_directories(exported);
    std::filesystem::create_directories(empty);
    ASSERT_EQ(Run({"export", archive.string(), "--out", exported.string()}).exit_code, 0);
    // The archive's own export matches every frame, and the empty folder matches none; in both
    // cases the archive keeps its bytes, including the 16 trailing ones.
    for (const auto& folder : {exported, empty}) {
        const CliRun r = Run({"import", archive.string(), "--from", folder.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(" 0 changed, 0 refused\nnothing changed: "), std::string::npos)
            << r.out;
        EXPECT_EQ(ReadFile(archive), bytes);
    }
    // This leaves a pending copy for block 5 before importing from the empty folder.
    const auto bmp = h.Bmp("f.bmp", BmpBytes(PatternPicture(4, 4, 3), 24, false));
    ASSERT_EQ(Run({"replace", archive.string(), "5", "1", bmp.string()}).exit_code, 0);
    // Nothing in the folder changes a frame, yet the pending copy is saved: no "nothing changed"
    // line appears, the archive changes, and the copy is deleted.
    const CliRun r = Run({"import", archive.string(), "--from", empty.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "0 frames unchanged, 0 changed, 0 refused\n");
    EXPECT_NE(ReadFile(archive), bytes);
    EXPECT_FALSE(std::filesystem::exists(Copy(5)));
}

}  // namespace
}  // namespace tavrel::test
