// The batch import: round trip, refusals block by block, the change log, return to the frame.
#include <SimpleIni.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "archive/ContainerBuilder.h"
#include "archive/LwCodec.h"
#include "base/Utf8Path.h"
#include "batch/BatchHarness.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "format/TextureInfo.h"
#include "picture/PictureFile.h"
#include "picture/PngFile.h"
#include "support/DdsWriter.h"
#include "support/PngWriter.h"
#include "support/TestDir.h"
#include "texture/TextureEncoder.h"

namespace tavrel::test {
namespace {

std::filesystem::path File(const std::filesystem::path& folder, std::uint32_t block,
                           std::uint32_t frame) {
    return BatchFileName(folder.string(), block, frame);
}

std::vector<std::string> RefusedPaths(const BatchReport& report) {
    std::vector<std::string> paths;
    for (const RefusedFile& file : report.refused_files) paths.push_back(file.path);
    return paths;
}

std::vector<std::string> Keys(const std::filesystem::path& log, const std::string& section) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    const Bytes text = ReadFile(log);
    EXPECT_GE(ini.LoadData(reinterpret_cast<const char*>(text.data()), text.size()), 0);
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section.c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& k : keys)
        out.push_back(std::string(k.pItem) + "=" + ini.GetValue(section.c_str(), k.pItem));
    return out;
}

TEST(BatchImport, ExportedFolderImportsBackByteForByte) {
    BatchHarness h;
    const auto archive = h.AddArchive("bgra.bin", Bgra32Blocks());
    h.SelectOnUi(archive);
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    h.Export("1", "24", out);
    h.OnUi([&] {
        h.s.state.current_block = 5;
        LoadBlock(h.s);
        NextFrame(h.s);
    });
    h.progress.Reset();
    h.Import(out);
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(Bgra32Blocks()));
    // Nothing changed: the archive is left as it is, not rebuilt.
    EXPECT_FALSE(h.report().rebuilt);
    EXPECT_TRUE(h.report().archive_untouched);
    EXPECT_EQ(h.report().frames_refused, 0u);
    EXPECT_EQ(h.report().frames_unchanged, 46u);
    EXPECT_EQ(h.report().frames_done, 0u);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.ui.OffUiThreadCalls(), 0);
    EXPECT_EQ(h.progress.texts, (std::vector<std::string>{"初始化导入......", "正在处理......"}));
    // Each block's frames on the bar: the last block's one frame, gone through.
    EXPECT_EQ(h.progress.steps.back().maximum, 1);
    EXPECT_EQ(h.progress.steps.back().position, 1);
    for (std::uint32_t b = 1; b <= 24; ++b)
        EXPECT_FALSE(std::filesystem::exists(h.TempCopy(b))) << b;
    // Back where the user was.
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 5/24  帧 2/3");
    EXPECT_TRUE(h.s.state.archive_open);
    EXPECT_TRUE(h.s.state.frames_available);
    EXPECT_FALSE(h.s.state.busy);
    EXPECT_FALSE(h.s.state.save_enabled);
    EXPECT_FALSE(CommandsHeldOff(h.s));
}

// Frames encoded side by side give what one thread gives: the same archive, counts, refusals
// and messages, whether a frame's block is in hand with others or alone.
TEST(BatchImport, EncodingOnEveryCoreImportsWhatOneThreadImports) {
    struct Outcome {
        Bytes archive;
        std::uint32_t done = 0, unchanged = 0, refused = 0;
        std::vector<std::string> refused_paths;
        std::vector<std::string> messages;
    };
    const auto run = [](int threads) {
        BatchHarness h;
        const auto archive = h.AddArchive("abc.bin", StandardBlocks());
        h.SelectOnUi(archive);
        const auto in = h.dir / "in";
        std::filesystem::create_directories(in);
        h.Export("1", "24", in);
        // Every third picture changed (DXT1, DXT5 and Bgra32 frames among them); one frame
        // with two files, one with a file of the wrong size.
        std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(in), {});
        std::sort(files.begin(), files.end());
        std::uint32_t n = 0;
        for (const auto& file : files) {
            if (++n % 3 != 0) continue;
            auto read = ReadPictureFile(file, std::nullopt, std::nullopt);
            EXPECT_TRUE(read.ok()) << file;
            if (!read) continue;
            const Picture& old = read->picture;
            WriteFile(file, BmpBytes(PatternPicture(old.width, old.height,
                                                    static_cast<std::uint8_t>(n), n % 2 ? 255 : 90),
                                     32, true));
        }
        WriteFile(BatchFileName(in.string(), 4, 1, PictureFileFormat::Png),
                  *EncodePng(PatternPicture(4, 4, 7), true, 6));
        WriteFile(File(in, 6, 1), BmpBytes(PatternPicture(8, 8, 9), 32, true));
        h.s.encode_options.threads = threads;
        h.Import(in);
        std::vector<std::string> refused;
        for (const std::string& path : RefusedPaths(h.report()))
            refused.push_back(PathFromUtf8(path).filename().string());
        return Outcome{ReadFile(archive),
                       h.report().frames_done,
                       h.report().frames_unchanged,
                       h.report().frames_refused,
                       refused,
                       h.ui.MessageTexts()};
    };
    const Outcome one = run(1);
    const Outcome all = run(0);
    EXPECT_GT(one.done, 5u);
    EXPECT_EQ(one.refused, 2u);  // two files for block 4's frame, block 6's wrong size
    EXPECT_EQ(one.messages.size(), 2u);
    EXPECT_EQ(all.archive, one.archive);
    EXPECT_EQ(all.done, one.done);
    EXPECT_EQ(all.unchanged, one.unchanged);
    EXPECT_EQ(all.refused, one.refused);
    EXPECT_EQ(all.refused_paths, one.refused_paths);
    EXPECT_EQ(all.messages, one.messages);
}

TEST(BatchImport, PngAndDdsFoldersImportBackByteForByte) {
    const struct {
        PictureFileFormat format;
        std::vector<Bytes> blocks;  // PNG keeps Bgra32 frames exactly; DDS every class
    } cases[] = {{PictureFileFormat::Png, Bgra32Blocks()},
                 {PictureFileFormat::Dds, StandardBlocks()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(PictureFileExtension(c.format));
        BatchHarness h;
        const auto archive = h.AddArchive("abc.bin", c.blocks);
        h.SelectOnUi(archive);
        const auto out = h.dir / "out";
        std::filesystem::create_directories(out);
        h.batch.export_format = c.format;
        h.Export("1", "24", out);
        h.Import(out);
        EXPECT_TRUE(h.ui.Messages().empty());
        EXPECT_EQ(h.report().frames_refused, 0u);
        // Every file gives back its frame's entry: nothing is replaced.
        EXPECT_GT(h.report().frames_unchanged, 20u);
        EXPECT_EQ(h.report().frames_done, 0u);
        EXPECT_EQ(ReadFile(archive), ArchiveBytes(c.blocks));
    }
}

TEST(BatchImport, TwoFilesForOneFrameAreRefusedNamingBoth) {
    BatchHarness h;
    std::vector<Bytes> blocks = Bgra32Blocks();
    const auto archive = h.AddArchive("bgra.bin", blocks);
    h.SelectOnUi(archive);
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    const Picture first = PatternPicture(4, 4, 3, 128);  // block 1: 4 x 4, then 8 x 4
    const Picture second = PatternPicture(8, 4, 4, 128);
    WriteFile(BatchFileName(in.string(), 1, 1, PictureFileFormat::Bmp), BmpBytes(first, 32, true));
    ASSERT_TRUE(WritePictureFile(BatchFileName(in.string(), 1, 1, PictureFileFormat::Png),
                                 PictureFileFormat::Png, first, PixelClass::Bgra32, {}));
    ASSERT_TRUE(WritePictureFile(BatchFileName(in.string(), 1, 2, PictureFileFormat::Dds),
                                 PictureFileFormat::Dds, second, PixelClass::Bgra32, {}));
    h.Import(in);
    EXPECT_EQ(h.ui.MessageTexts(),
              std::vector<std::string>{
                  "同一帧有两个图片文件：00001_00001.bmp 和 00001_00001.png，此帧未导入！\n "});
    EXPECT_EQ(h.report().frames_refused, 1u);
    EXPECT_EQ(RefusedPaths(h.report()),
              (std::vector<std::string>{BatchFileName(in.string(), 1, 1, PictureFileFormat::Bmp),
                                        BatchFileName(in.string(), 1, 1, PictureFileFormat::Png)}));
    EXPECT_EQ(h.report().refused_files.at(1).reason, h.ui.MessageTexts().at(0));
    EXPECT_EQ(h.report().frames_done, 1u);
    const Bytes archive_after = ReadFile(archive);
    EXPECT_NE(archive_after, ArchiveBytes(blocks));  // frame 2 was replaced
}

// The rebuild tells its progress under its own text, up to its last block (block by block
// when it runs after the import; once when it grew beside the import).
TEST(BatchImport, TheRebuildTellsItsProgressUpToTheLastBlock) {
    BatchHarness h;
    const std::vector<Bytes> blocks = Bgra32Blocks();
    const auto archive = h.AddArchive("bgra.bin", blocks);
    h.SelectOnUi(archive);
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    WriteFile(BatchFileName(in.string(), 1, 2), BmpBytes(PatternPicture(8, 4, 4, 128), 32, true));
    h.Import(in);
    EXPECT_EQ(h.report().frames_done, 1u);
    EXPECT_TRUE(h.report().rebuilt);
    EXPECT_NE(ReadFile(archive), ArchiveBytes(blocks));
    std::vector<std::int32_t> rebuilt;
    for (const BatchProgress& p : h.progress.steps) {
        if (p.text == text::kStatusRebuild) rebuilt.push_back(p.position);
    }
    ASSERT_FALSE(rebuilt.empty());
    EXPECT_TRUE(std::is_sorted(rebuilt.begin(), rebuilt.end()));
    EXPECT_EQ(rebuilt.back(), 24);
    EXPECT_EQ(h.progress.texts.back(), text::kStatusCleanup);
    EXPECT_FALSE(h.s.state.busy);
}

// A stop between blocks keeps nothing of the batch: the archive and every copy, the one
// pending from a single import before the batch included, keep their bytes, and the copies
// the batch wrote are gone. The window is back where it was, the pending copy offered.
TEST(BatchImport, AStopBetweenBlocksLeavesTheArchiveAndEveryCopyAsTheyWere) {
    BatchHarness h;
    const std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.SelectOnUi(archive);
    const Picture single = PatternPicture(4, 4, 80);
    h.OnUi([&] {
        h.ui.number_answers.push_back("9");
        GoToBlock(h.s);
        ImportPicture(h.s, h.Bmp("p.bmp", BmpBytes(single, 32, true)), SizeRule::SameAsFrame);
        ASSERT_TRUE(FlushModifiedBlock(h.s));
    });
    const auto copies_before = [&] {
        std::map<std::string, Bytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(h.program_dir)) {
            if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path());
        }
        return files;
    };
    const auto before = copies_before();
    ASSERT_TRUE(std::filesystem::exists(h.TempCopy(9)));
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    WriteFile(File(in, 1, 1), BmpBytes(PatternPicture(8, 8, 81), 32, true));
    for (std::uint32_t b : {3u, 6u, 9u}) {
        WriteFile(File(in, b, 1), BmpBytes(PatternPicture(4, 4, 80 + b), 32, true));
    }
    // As block 3 begins (the bar back at 0 for the third time after "正在处理......"):
    // block 1's copy is written by then, block 3's follows before the stop takes effect.
    int starts = 0;
    h.on_progress = [&](const BatchProgress& p) {
        if (p.text == text::kStatusWorking && p.position == 0 && ++starts == 4) {
            h.stop.request_stop();
        }
    };
    h.Import(in);
    EXPECT_TRUE(h.report().stopped);
    EXPECT_FALSE(h.report().aborted);
    EXPECT_FALSE(h.report().rebuilt);
    EXPECT_EQ(h.report().frames_done, 0u);
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_EQ(copies_before(), before);
    for (const auto& entry : std::filesystem::directory_iterator(archive.parent_path()))
        EXPECT_EQ(entry.path(), archive);
    for (const auto& t : h.ui.MessageTexts()) ADD_FAILURE() << t;
    EXPECT_EQ(h.s.state.current_block, 9u);
    EXPECT_TRUE(h.s.state.save_enabled);
    EXPECT_FALSE(h.s.state.busy);
    EXPECT_FALSE(CommandsHeldOff(h.s));
}

TEST(BatchImport, RefusedFilesAreReportedAndTheRestIsImported) {
    BatchHarness h;
    h.s.logout = true;
    std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.SelectOnUi(archive);
    h.OnUi([&] {
        h.ui.number_answers.push_back("3");
        GoToFrame(h.s);
    });
    // A copy of block 7 made earlier by navigation goes into the archive too.
    const Bytes block7 = PictureBlock({Bgra32Entry(2, 2, 200)});
    ASSERT_TRUE(EnsureBlockTempDir(h.s.state.archive, h.program_dir));
    WriteFile(h.TempCopy(7), block7);
    WriteFile(h.program_dir / kChangeLogName, Bytes{'[', 'x', ']', '\n', '9', '=', '1', '\n'});

    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    const Picture dxt1 = PatternPicture(8, 8, 21);
    const Picture small = PatternPicture(4, 4, 22);
    WriteFile(File(in, 1, 2), BmpBytes(dxt1, 32, true));
    WriteFile(File(in, 3, 1), BmpBytes(PatternPicture(8, 8, 1), 32, true));  // wrong size
    std::filesystem::create_directories(File(in, 5, 1));                     // cannot be read
    WriteFile(File(in, 6, 1), BmpBytes(small, 24, false));
    for (const char* ignored :
         {"2_3.bmp", "00006_1.bmp", "00006_00009.bmp", "00099_00001.bmp", "00006_00001.bmp.txt"}) {
        WriteFile(in / ignored, BmpBytes(small, 24, false));
    }
    h.Import(in);

    EXPECT_EQ(h.ui.MessageTexts(),
              (std::vector<std::string>{"图片大小不相符！\n 应为 4 X 4 像素的图片\n ",
                                        "文件读取失败！\n "}));
    EXPECT_EQ(h.report().frames_done, 2u);
    EXPECT_EQ(h.report().frames_refused, 2u);
    const Bytes chain = EncodeLevelChain(
        dxt1, PixelClass::Dxt1, LevelChainSize(8, 8, 1, PixelClass::Dxt1), h.s.encode_options);
    blocks[0] = PictureBlock(
        {Bgra32Entry(3, 3, 10), WithData(Dxt1Entry(3, 3, 11), 8, chain), Dxt5Entry(3, 3, 12, 2)});
    blocks[5] = PictureBlock({WithData(Bgra32Entry(2, 2, 6), 8, small.pixels)});
    blocks[6] = block7;
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(7)));
    EXPECT_EQ(Keys(h.program_dir / kChangeLogName, "abc.bin"),
              (std::vector<std::string>{"1=1", "6=1"}));
    EXPECT_TRUE(Keys(h.program_dir / kChangeLogName, "x").empty());
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 1/24  帧 3/3    调试码 000000010002");
    EXPECT_EQ(h.ui.OffUiThreadCalls(), 0);
}

// Files of a few bytes declaring 16384 x 16384 are refused for their size from their headers
// (a PNG was decoded first, 1 GB for each, and under a memory limit stopped the whole
// batch); the other files of the folder are imported.
TEST(BatchImport, FilesDeclaringAHugeSizeAreRefusedAndTheRestGoesOn) {
    BatchHarness h;
    const std::vector<Bytes> blocks = Bgra32Blocks();  // block 1: 4 x 4, 8 x 4; block 2: 4 x 4 ...
    const auto archive = h.AddArchive("bgra.bin", blocks);
    h.SelectOnUi(archive);
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    WriteFile(BatchFileName(in.string(), 1, 1, PictureFileFormat::Png),
              WithPngSize(*EncodePng(PatternPicture(4, 4, 1), true, 6), 16384, 16384));
    DdsLayout huge;
    huge.width = huge.height = 16384;
    huge.four_cc = FourCc("DXT5");
    huge.data = Bytes(256, 0);
    WriteFile(BatchFileName(in.string(), 1, 2, PictureFileFormat::Dds), MakeDds(huge));
    const Picture small = PatternPicture(4, 4, 5, 128);
    WriteFile(BatchFileName(in.string(), 2, 1), BmpBytes(small, 32, true));
    h.Import(in);
    EXPECT_EQ(h.ui.MessageTexts(),
              (std::vector<std::string>{"图片大小不相符！\n 应为 4 X 4 像素的图片\n ",
                                        "图片大小不相符！\n 应为 8 X 4 像素的图片\n "}));
    EXPECT_EQ(h.report().frames_refused, 2u);
    EXPECT_EQ(RefusedPaths(h.report()),
              (std::vector<std::string>{BatchFileName(in.string(), 1, 1, PictureFileFormat::Png),
                                        BatchFileName(in.string(), 1, 2, PictureFileFormat::Dds)}));
    EXPECT_EQ(h.report().frames_done, 1u);
    EXPECT_TRUE(h.report().rebuilt);
    EXPECT_NE(ReadFile(archive), ArchiveBytes(blocks));
}

TEST(BatchImport, ChangeLogIsOnlyWrittenWithLogout) {
    BatchHarness h;
    const auto archive = h.AddArchive("abc.bin", StandardBlocks());
    h.SelectOnUi(archive);
    WriteFile(h.program_dir / kChangeLogName, Bytes{'[', 'x', ']', '\n'});
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    WriteFile(File(in, 3, 1), BmpBytes(PatternPicture(4, 4, 3), 32, false));
    h.Import(in);
    EXPECT_EQ(h.report().frames_done, 1u);
    EXPECT_FALSE(std::filesystem::exists(h.program_dir / kChangeLogName));
}

TEST(BatchImport, ChangeLogIsKeptInAProgramFolderWithAChineseName) {
    TestDir dir;
    const auto program_dir = dir.path() / PathFromUtf8("程序");
    std::filesystem::create_directories(program_dir);
    ASSERT_TRUE(WriteChangeLogEntry(program_dir, "abc.bin", 4));
    ASSERT_TRUE(WriteChangeLogEntry(program_dir, "abc.bin", 2));
    // A log that cannot be written (a folder in its place) says which file it was.
    const auto blocked = dir.path() / "blocked";
    std::filesystem::create_directories(blocked / kChangeLogName);
    const auto refused = WriteChangeLogEntry(blocked, "abc.bin", 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().path, blocked / kChangeLogName);
    EXPECT_EQ(Keys(program_dir / kChangeLogName, "abc.bin"),
              (std::vector<std::string>{"4=1", "2=1"}));
}

TEST(BatchImport, PendingSingleImportIsKeptByTheBatch) {
    BatchHarness h;
    std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.SelectOnUi(archive);
    const Picture picture = PatternPicture(4, 4, 50);
    h.OnUi([&] {
        h.ui.number_answers.push_back("9");
        GoToBlock(h.s);
        ImportPicture(h.s, h.Bmp("p.bmp", BmpBytes(picture, 32, true)), SizeRule::SameAsFrame);
    });
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);  // no files at all
    h.Import(in);
    blocks[8] = PictureBlock({WithData(Bgra32Entry(2, 2, 9), 8, picture.pixels)});
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    EXPECT_EQ(h.s.state.current_block, 9u);
}

// Each frame takes its own file when some frames of a block sit in a compressed entry: the
// next block is prepared ahead without the codec, so there its first frame is the one after
// the compressed entry, which must not be taken for the load's first frame.
TEST(BatchImport, FramesOfACompressedEntryTakeTheirOwnFiles) {
    BatchHarness h;
    const Bytes packed = *MakeBuiltinLwCodec()->Encode(
        BuildGt1g({Bgra32Entry(2, 2, 31), Bgra32Entry(2, 2, 32)}));  // frames 1, 2: 4 x 4
    std::vector<Bytes> blocks = StandardBlocks();
    blocks[3] = BuildLink({Bytes(12, 4), packed, BuildGt1g({Bgra32Entry(3, 2, 33)})});  // 8 x 4
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.SelectOnUi(archive);
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    const Picture pictures[] = {PatternPicture(4, 4, 71), PatternPicture(4, 4, 72),
                                PatternPicture(8, 4, 73)};
    for (std::uint32_t f = 1; f <= 3; ++f) {
        WriteFile(File(in, 4, f), BmpBytes(pictures[f - 1], 32, true));
    }
    // Block 3 is replaced and written too: block 4 is read ahead meanwhile.
    WriteFile(File(in, 3, 1), BmpBytes(PatternPicture(4, 4, 70), 32, true));
    h.Import(in);
    EXPECT_TRUE(h.ui.Messages().empty());
    EXPECT_EQ(h.report().frames_done, 4u);
    h.OnUi([&] {
        h.s.state.current_block = 4;
        LoadBlock(h.s);
    });
    ASSERT_EQ(h.s.state.frame_count, 3u);
    for (std::uint32_t f = 1; f <= 3; ++f) {
        const ByteView entry = LeafEntry(h.Leaf(f));
        EXPECT_EQ(Bytes(entry.begin() + 8, entry.end()), pictures[f - 1].pixels) << f;
    }
}

// A block whose copy cannot be written stops the batch before the rebuild: the archive keeps
// its old bytes, the copies written so far stay, the counts say what really was kept.
TEST(BatchImport, CopyThatCannotBeWrittenStopsTheBatchBeforeTheRebuild) {
    BatchHarness h;
    const std::vector<Bytes> blocks = StandardBlocks();
    const auto archive = h.AddArchive("abc.bin", blocks);
    h.SelectOnUi(archive);
    ASSERT_TRUE(EnsureBlockTempDir(h.s.state.archive, h.program_dir));
    std::filesystem::create_directories(h.TempCopy(5));  // block 5's copy cannot be written
    const auto in = h.dir / "in";
    std::filesystem::create_directories(in);
    const Picture picture = PatternPicture(4, 4, 60);
    for (std::uint32_t b : {3u, 5u, 7u}) WriteFile(File(in, b, 1), BmpBytes(picture, 32, true));
    h.Import(in);
    EXPECT_TRUE(h.report().aborted);
    EXPECT_FALSE(h.report().stopped);
    EXPECT_FALSE(h.report().rebuilt);
    EXPECT_EQ(h.report().frames_done, 1u);     // block 3, kept in its copy
    EXPECT_EQ(h.report().frames_refused, 1u);  // block 5; block 7 was not reached
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(blocks));
    // The new archive begun beside the copies is gone too.
    for (const auto& entry : std::filesystem::directory_iterator(archive.parent_path()))
        EXPECT_EQ(entry.path(), archive);
    EXPECT_TRUE(std::filesystem::is_regular_file(h.TempCopy(3)));
    EXPECT_FALSE(std::filesystem::exists(h.TempCopy(7)));
    const auto texts = h.ui.MessageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find(text::kBatchStopped), std::string::npos) << texts.back();
    for (const auto& t : texts) EXPECT_EQ(t.find("修改仍保留在内存中"), std::string::npos) << t;
    EXPECT_FALSE(h.s.state.busy);
}

}  // namespace
}  // namespace tavrel::test
