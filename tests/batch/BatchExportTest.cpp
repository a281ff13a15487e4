// The batch runner and the batch export: range, progress, abort, held-off commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "batch/BatchHarness.h"
#include "batch/BatchState.h"
#include "browse/Messages.h"
#include "picture/PictureFile.h"
#include "texture/TextureDecoder.h"

namespace tavrel::test {
namespace {

std::string Name(std::uint32_t block, std::uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%.5u_%.5u.bmp", block, frame);
    return name;
}

std::uint32_t FramesOf(std::uint32_t block) {
    return block == 4 ? 0 : 1 + block % 3;
}  // Bgra32Blocks

TEST(BatchRange, ExportRangeIsClampedAsUnsignedValues) {
    const struct {
        std::string first, last;
        std::uint32_t from, to;
    } cases[] = {{"5", "3", 5, 5},         {"0", "0", 1, 1},
                 {"1", "200", 1, 131},     {"200", "1", 131, 131},
                 {"-4", "2", 131, 131},    {"3", "-1", 3, 131},
                 {"12abc", " 20", 12, 20}, {"99999999999999999999999999999999999", "1", 131, 131}};
    for (const auto& c : cases) {
        BatchState batch;
        batch.first_block_text = c.first;
        batch.last_block_text = c.last;
        ComputeExportRange(batch, 131);
        EXPECT_EQ(batch.first_block, c.from) << c.first << " " << c.last;
        EXPECT_EQ(batch.last_block, c.to) << c.first << " " << c.last;
    }
}

TEST(BatchRange, ParameterChecksAndProgressText) {
    TestDir dir;
    BatchState batch;
    const std::string missing = (dir / "nowhere").string();
    const auto refusal = [](const Result<void, ParameterRefusal>& checked) {
        return checked ? std::string() : checked.error().text;
    };
    EXPECT_EQ(refusal(CheckExportParameters(batch, "", "", missing)),
              "该路径文件夹不存在，请手动创建！\n ");
    EXPECT_EQ(refusal(CheckExportParameters(batch, "", "3", dir.path().string())),
              "序号不能为空！\n ");
    const std::string separators(3, static_cast<char>(std::filesystem::path::preferred_separator));
    EXPECT_TRUE(CheckExportParameters(batch, "1", "3", dir.path().string() + separators));
    EXPECT_EQ(batch.picture_dir, dir.path().string());
    EXPECT_EQ(refusal(CheckImportParameters(batch, "")), "非法路径！\n ");
    EXPECT_EQ(refusal(CheckImportParameters(batch, missing)), "非法路径！\n ");
    EXPECT_TRUE(CheckImportParameters(batch, dir.path().string() + "/"));
    EXPECT_EQ(ExportProgressText(3, 10), "导出图片  3/10");
}

TEST(BatchExport, ExportsEveryFrameOfTheRangeOnTheWorker) {
    BatchHarness h;
    h.SelectOnUi(h.AddArchive("bgra.bin", Bgra32Blocks()));
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    WriteFile(out / Name(2, 1), {1, 2, 3});  // overwritten without a question
    h.Export("2", "6", out);
    for (std::uint32_t b = 1; b <= 7; ++b) {
        for (std::uint32_t f = 1; f <= 3; ++f) {
            const bool expected = b >= 2 && b <= 6 && f <= FramesOf(b);
            EXPECT_EQ(std::filesystem::exists(out / Name(b, f)), expected) << b << "_" << f;
        }
    }
    // Bgra32 frames export as stored, alpha included.
    const Bytes entry = Bgra32Entry(3, 2, 2 * 5 + 1);
    Picture stored(8, 4);
    stored.pixels.assign(entry.begin() + 8, entry.end());
    EXPECT_EQ(ReadFile(out / Name(2, 2)), BmpBytes(stored, 32, true));

    EXPECT_EQ(h.progress.ranges, std::vector<std::uint16_t>{5});
    EXPECT_EQ(h.progress.positions, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(h.progress.texts.back(), "导出图片  5/5");
    EXPECT_EQ(h.ui.OffUiThreadCalls(), 0);
    EXPECT_EQ(h.report().frames_done, 8u);
    EXPECT_FALSE(h.report().stopped);
    EXPECT_TRUE(h.ui.Messages().empty());
    // The last block of the range stays loaded, its first frame shown: the display, held
    // while the batch ran, is made again at its end.
    EXPECT_EQ(h.s.state.current_block, 6u);
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 6/24  帧 1/1");
    EXPECT_FALSE(h.s.display_held);
    EXPECT_TRUE(h.s.display.picture_shown);
    EXPECT_EQ(h.s.display.bitmap.width, h.s.display.width);
    EXPECT_FALSE(CommandsHeldOff(h.s));
}

TEST(BatchExport, EachFormatKeepsTheNamesAndWhatEveryClassNeeds) {
    const Bytes entries[] = {Bgra32Entry(3, 3, 10), Dxt1Entry(3, 3, 11), Dxt5Entry(3, 3, 12, 2)};
    for (const auto format : {PictureFileFormat::Png, PictureFileFormat::Dds}) {
        SCOPED_TRACE(PictureFileExtension(format));
        BatchHarness h;
        h.SelectOnUi(h.AddArchive("abc.bin", StandardBlocks()));
        const auto out = h.dir / "out";
        std::filesystem::create_directories(out);
        h.batch.export_format = format;
        h.Export("1", "1", out);
        EXPECT_TRUE(h.ui.Messages().empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 3);
        for (std::uint32_t f = 1; f <= 3; ++f) {
            const Bytes& entry = entries[f - 1];
            const TextureInfo info = ReadTextureInfo(entry);
            const auto path = BatchFileName(out.string(), 1, f, format);
            EXPECT_EQ(std::filesystem::path(path).filename().string(),
                      Name(1, f).substr(0, 12) + PictureFileExtension(format));
            const auto read = ReadPictureFile(path, 8, 8);
            ASSERT_TRUE(read) << f;
            // Alpha survives: Bgra32's stored alpha, Dxt5's decoded alpha.
            EXPECT_EQ(read->picture.pixels, DecodeTexture(entry, info).pixels) << f;
            if (read->dds && info.pixel_class != PixelClass::Bgra32) {
                EXPECT_EQ(read->dds->levels.at(0),
                          Bytes(entry.begin() + 8, entry.begin() + info.entry_size))
                    << f;
            }
        }
    }
}

// The second core changes nothing the user gets: the same files with the same bytes, the
// same counts and messages, the same frame current at the end, as on the worker alone. The
// blocks it reads ahead are read as their loads read them: a block's copy is used, and a copy
// that cannot be read is told of and the archive's block used.
TEST(BatchExport, TwoThreadsWriteWhatOneWrites) {
    struct Outcome {
        std::map<std::string, Bytes> files;
        std::uint32_t done = 0, refused = 0, block = 0, frame = 0;
        std::vector<std::string> messages;
    };
    const auto run = [](int threads) {
        BatchHarness h;
        h.SelectOnUi(h.AddArchive("abc.bin", StandardBlocks()));
        const auto out = h.dir / "out";
        std::filesystem::create_directories(out / Name(1, 2));  // a folder of that name
        std::filesystem::create_directories(h.TempCopy(3).parent_path());
        WriteFile(h.TempCopy(3), PictureBlock({Bgra32Entry(2, 2, 99)}));
        std::filesystem::create_directories(h.TempCopy(5));  // not a file: unreadable
        h.batch.export_threads = threads;
        h.Export("1", std::to_string(h.s.state.block_count), out);
        Outcome o{{},
                  h.report().frames_done,
                  h.report().frames_refused,
                  h.s.state.current_block,
                  h.s.state.current_frame,
                  h.ui.MessageTexts()};
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            if (entry.is_regular_file())
                o.files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return o;
    };
    const Outcome one = run(1);
    const Outcome two = run(0);
    EXPECT_GT(one.files.size(), 2u);
    EXPECT_EQ(one.refused, 1u);
    const Bytes copied = Bgra32Entry(2, 2, 99);
    Picture from_copy(4, 4);
    from_copy.pixels.assign(copied.begin() + 8, copied.end());
    EXPECT_EQ(one.files.at(Name(3, 1)), BmpBytes(from_copy, 32, true));
    EXPECT_EQ(std::count(one.messages.begin(), one.messages.end(), text::kTempCopyUnreadable), 1);
    EXPECT_EQ(two.files, one.files);
    EXPECT_EQ(two.done, one.done);
    EXPECT_EQ(two.refused, one.refused);
    EXPECT_EQ(two.messages, one.messages);
    EXPECT_EQ(two.block, one.block);
    EXPECT_EQ(two.frame, one.frame);
}

TEST(BatchExport, AStopEndsTheExportBeforeTheNextFrame) {
    BatchHarness h;
    h.SelectOnUi(h.AddArchive("bgra.bin", Bgra32Blocks()));
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    // "中止" pressed while block 2 (three frames) is being exported. On one thread, so the
    // frame after the stop is not already being written on the other core.
    h.batch.export_threads = 1;
    h.on_progress = [&](const BatchProgress& p) {
        if (p.text == "导出图片  2/10") h.stop.request_stop();
    };
    h.Export("1", "10", out);
    EXPECT_TRUE(std::filesystem::exists(out / Name(1, 1)));
    EXPECT_TRUE(std::filesystem::exists(out / Name(1, 2)));
    EXPECT_TRUE(std::filesystem::exists(out / Name(2, 1)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 3);
    EXPECT_TRUE(h.report().stopped);
    EXPECT_EQ(h.report().frames_done, 3u);
    // The window shows the frame the export stopped after.
    EXPECT_EQ(h.s.state.current_block, 2u);
    EXPECT_EQ(h.ui.Title(), "Tavrel:    数据包 2/24  帧 1/3");
    EXPECT_FALSE(CommandsHeldOff(h.s));
}

TEST(BatchExport, AStopBeforeTheStartExportsNothing) {
    BatchHarness h;
    h.SelectOnUi(h.AddArchive("bgra.bin", Bgra32Blocks()));
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    h.stop.request_stop();
    h.Export("1", "24", out);
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_TRUE(h.report().stopped);
    EXPECT_EQ(h.report().frames_done, 0u);
    EXPECT_FALSE(CommandsHeldOff(h.s));
}

// One window keeps one batch state from run to run: a run that stopped at the decode limit
// must not make the next, complete one look stopped too ("导出已被中止。").
TEST(BatchExport, ANewRunForgetsWhereTheLastOneStopped) {
    BatchHarness h;
    h.SelectOnUi(h.AddArchive("bgra.bin", Bgra32Blocks()));
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    h.batch.decode_limit = 1;
    h.Export("1", "3", out);
    ASSERT_TRUE(h.report().limit_reached);
    h.batch.decode_limit = kDefaultDecodeLimit;
    h.Export("1", "3", out);
    EXPECT_FALSE(h.report().limit_reached);
    EXPECT_FALSE(h.report().stopped);
    EXPECT_TRUE(std::filesystem::exists(out / Name(3, 1)));
}

TEST(BatchExport, UncreatableFilesAreReportedAndTheBatchGoesOn) {
    BatchHarness h;
    h.SelectOnUi(h.AddArchive("bgra.bin", Bgra32Blocks()));
    const auto out = h.dir / "out";
    std::filesystem::create_directories(out / Name(2, 2));  // a folder of that name
    h.Export("2", "2", out);
    // The failure's first line, then why the file could not be written.
    const std::string told =
        std::string(text::kExportFailed) + text::ForPictureFileError(PictureFileError::NotAFile);
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{told});
    EXPECT_TRUE(std::filesystem::exists(out / Name(2, 1)));
    EXPECT_TRUE(std::filesystem::exists(out / Name(2, 3)));
    EXPECT_EQ(h.progress.texts, std::vector<std::string>{"导出图片  1/1"});
    ASSERT_EQ(h.report().refused_files.size(), 1u);
    EXPECT_EQ(h.report().refused_files[0].path, (out / Name(2, 2)).string());
    EXPECT_EQ(h.report().refused_files[0].reason, told);
    EXPECT_EQ(h.report().frames_done, 2u);
    EXPECT_EQ(h.ui.OffUiThreadCalls(), 0);
}

TEST(BatchExport, PendingChangeIsWrittenAndCommandsAreHeldOffMeanwhile) {
    BatchHarness h;
    const auto archive = h.AddArchive("bgra.bin", Bgra32Blocks());
    h.SelectOnUi(archive);
    const Picture picture = PatternPicture(4, 4, 99);
    h.OnUi([&] {
        ImportPicture(h.s, h.Bmp("p.bmp", BmpBytes(picture, 32, true)), SizeRule::SameAsFrame);
    });
    ASSERT_TRUE(h.s.state.tree.root.modified);

    const auto out = h.dir / "out";
    std::filesystem::create_directories(out);
    int held_off = 0;
    int steps = 0;
    h.on_progress = [&](const BatchProgress&) {
        // The user presses keys in the main window while the export runs.
        h.OnUi([&] {
            const std::uint32_t block = h.s.state.current_block;
            ++steps;
            held_off += CommandsHeldOff(h.s);
            NextBlock(h.s);
            FirstBlock(h.s);
            ImportPicture(h.s, h.dir / "p.bmp", SizeRule::SameAsFrame);
            ExportPicture(h.s);
            SaveArchive(h.s);
            RestoreArchive(h.s);
            EXPECT_EQ(h.s.state.current_block, block);
        });
    };
    h.Export("1", "3", out);
    EXPECT_GT(held_off, 0);
    EXPECT_EQ(held_off, steps);
    EXPECT_EQ(h.ui.DialogsAsked(), 0);  // the import before the batch asked for nothing either
    EXPECT_FALSE(CommandsHeldOff(h.s));
    // The change reached its copy before block 1 was loaded for the export; Save and Restore
    // are offered for it when the export ends.
    ASSERT_TRUE(std::filesystem::exists(h.TempCopy(1)));
    EXPECT_EQ(ReadFile(out / Name(1, 1)), BmpBytes(picture, 32, true));
    EXPECT_TRUE(h.s.state.save_enabled);
    EXPECT_TRUE(h.s.state.restore_enabled);
}

}  // namespace
}  // namespace tavrel::test
