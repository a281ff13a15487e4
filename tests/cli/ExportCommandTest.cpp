/*
 * Runs the export command end to end: Fixture writes a three-block archive into a scratch folder,
 * whose middle block holds no frames, and Export runs the command-line tool on it with that folder
 * as the program directory. Output files are named by block and frame in five-digit numbers, and
 * block 2 is skipped without renumbering. Expected contents come from decoding the same entries:
 * BMP files are compared byte for byte, and PNG and DDS files by their pixels. Exit code 0 means
 * success, 2 wrong usage, 1 a missing output folder, and 3 frames that could not be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "archive/ContainerBuilder.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"
#include "support/CliRunner.h"
#include "support/TestDir.h"
#include "texture/TextureDecoder.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::TestDir;

// Byte i is seed + 37 * i modulo 256; for seed 1 that gives 1, 38, 75, ...
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 37);
    return b;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The BMP expected for an entry: the entry is decoded at its own texture info, then encoded as a
// bitmap file.
std::string ExpectedFile(const Bytes& entry) {
    return EncodeBitmapFile(DecodeTexture(entry, ReadTextureInfo(entry)));
}

// Three blocks: two frames (Dxt1 8x4, Bgra32 2x2 with its own alpha), none, one (Dxt5 4x4).
struct Fixture {
    TestDir dir;
    fs::path archive = dir / "pics.bin";
    fs::path out = dir / "out";
    Bytes dxt1 = BuildTextureEntry(1, 6, 3, 2, Pattern(16, 1));
    Bytes bgra = BuildTextureEntry(1, 1, 1, 1, Pattern(16, 2));
    Bytes dxt5 = BuildTextureEntry(1, 0, 2, 2, Pattern(16, 3));

    Fixture() {
        const Bytes archive_bytes =
            BuildLink({BuildLink({BuildGt1g({dxt1, bgra})}), BuildLink({Pattern(10, 4)}),
                       BuildLink({BuildGt1g({dxt5})})});
        // Written in binary at its exact length; the stream closes before any export runs.
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive_bytes.data()),
                   static_cast<std::streamsize>(archive_bytes.size()));
        fs::create_directory(out);
    }

    test::CliRun Export(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--program-dir", dir.path().string(),
                                         "export",        archive.string(),
                                         "--out",         out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(dir.path(), args);
    }

    // Sorted because directory_iterator gives no fixed order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(ExportCommand, WritesEveryFrameOfEveryBlockByDefault) {
    Fixture f;
    const auto run = f.Export({});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(f.Files(),
              (std::vector<std::string>{"00001_00001.bmp", "00001_00002.bmp", "00003_00001.bmp"}));
    EXPECT_EQ(ReadAll(f.out / "00001_00001.bmp"), ExpectedFile(f.dxt1));
    EXPECT_EQ(ReadAll(f.out / "00001_00002.bmp"), ExpectedFile(f.bgra));  // alpha as stored
    EXPECT_EQ(ReadAll(f.out / "00003_00001.bmp"), ExpectedFile(f.dxt5));
}

TEST(ExportCommand, FormatOptionPicksTheFilesWritten) {
    const struct {
        std::vector<std::string> args;
        const char* ext;
    } cases[] = {
        {{"--format", "png"}, "png"}, {{"--format=DDS"}, "dds"}, {{"--format", "bmp"}, "bmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        Fixture f;
        const auto run = f.Export(c.args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const std::string ext = c.ext;
        EXPECT_EQ(f.Files(), (std::vector<std::string>{"00001_00001." + ext, "00001_00002." + ext,
                                                       "00003_00001." + ext}));
        const std::pair<const char*, const Bytes*> frames[] = {
            {"00001_00001.", &f.dxt1}, {"00001_00002.", &f.bgra}, {"00003_00001.", &f.dxt5}};
        for (const auto& [name, entry] : frames) {
            const TextureInfo info = ReadTextureInfo(*entry);
            // The file is read back at the frame's own size and compared by pixels, since PNG and
            // DDS bytes are not compared directly.
            const auto read = ReadPictureFile(f.out / (name + ext), info.width, info.height);
            ASSERT_TRUE(read) << name;
            EXPECT_EQ(read->picture.pixels, DecodeTexture(*entry, info).pixels) << name;
        }
    }
    Fixture f;
    const auto run = f.Export({"--format", "jpg"});
    EXPECT_EQ(run.exit_code, 2);
    // The message names the accepted formats, and no file is written.
    EXPECT_NE(run.err.find("bmp, png or dds"), std::string::npos) << run.err;
    EXPECT_TRUE(f.Files().empty());
}

// A range inside the archive is exported; one that the window's dialog would have to bring
// into the archive is wrong usage on the command line, and nothing is written.
TEST(ExportCommand, RangeOutsideTheArchiveIsWrongUsage) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> files;
    };
    const std::vector<std::string> block1 = {"00001_00001.bmp", "00001_00002.bmp"};
    const std::vector<std::string> block3 = {"00003_00001.bmp"};
    // "+2" is read as 2, and --first alone runs to the last block; reversed, negative, zero and
    // past-the-end ranges, and numbers beyond 32 bits, are all refused.
    const Case cases[] = {
        {{"--first", "1", "--last", "1"}, 0, block1},
        {{"--first", "+2", "--last", "3"}, 0, block3},
        {{"--first", "3"}, 0, block3},  // to the last block
        {{"--first", "3", "--last", "1"}, 2, {}},
        {{"--first", "-1"}, 2, {}},
        {{"--first", "-5"}, 2, {}},
        {{"--first", "0", "--last", "0"}, 2, {}},
        {{"--last", "0"}, 2, {}},
        {{"--first", "2", "--last", "4"}, 2, {}},
        {{"--first", "4"}, 2, {}},
        {{"--first", "99999999999"}, 2, {}},
        {{"--first", "4294967297", "--last", "1"}, 2, {}},  // 2^32 + 1 is not 1
    };
    for (const auto& c : cases) {
        Fixture f;
        const auto run = f.Export(c.args);
        // The label takes only the first option and its value.
        const std::string line = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.exit_code, c.exit_code) << line << "\n" << run.err;
        EXPECT_EQ(f.Files(), c.files) << line;
        // Every refusal names the valid block range of this three-block archive.
        if (c.exit_code == 2) EXPECT_NE(run.err.find("1..3"), std::string::npos) << run.err;
    }
}

TEST(ExportCommand, MissingFolderAndUnwritableFiles) {
    Fixture f;
    auto run = RunCli(f.dir.path(), {"--program-dir", f.dir.path().string(), "export",
                                     f.archive.string(), "--out", (f.dir / "nowhere").string()});
    // A missing output folder is not created, and the command ends with exit code 1.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("该路径文件夹不存在，请手动创建！"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(f.dir / "nowhere"));

    // A folder in the way of one file: that frame fails, the others are written.
    fs::create_directory(f.out / "00001_00002.bmp");
    run = f.Export({});
    // 3 reports a partial failure: the other two frames were still written correctly.
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_NE(run.err.find("导出失败！"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(f.out / "00001_00001.bmp"), ExpectedFile(f.dxt1));
    EXPECT_EQ(ReadAll(f.out / "00003_00001.bmp"), ExpectedFile(f.dxt5));
    EXPECT_TRUE(fs::is_directory(f.out / "00001_00002.bmp"));

    // A FIFO of that name is refused at once instead of waiting for a reader.
    Fixture p;
    // A FIFO opened for writing would block until a reader appeared, so this checks that the
    // export does not wait on it.
    ASSERT_EQ(mkfifo((p.out / "00001_00002.bmp").c_str(), 0600), 0);
    run = p.Export({});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(ReadAll(p.out / "00003_00001.bmp"), ExpectedFile(p.dxt5));
    // The FIFO is left in place, not replaced by a file.
    EXPECT_EQ(fs::status(p.out / "00001_00002.bmp").type(), fs::file_type::fifo);

    // Trailing separators on the folder change nothing.
    Fixture g;
    run =
        RunCli(g.dir.path(), {"--program-dir", g.dir.path().string(), "export", g.archive.string(),
                              "--out", g.out.string() + "//", "--first", "3"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(g.Files(), (std::vector<std::string>{"00003_00001.bmp"}));
}

}  // namespace
}  // namespace tavrel
