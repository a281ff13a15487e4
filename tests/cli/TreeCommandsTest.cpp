/*
 * Runs tavrel-cli as a child process against a 24-block archive that each test builds in its own
 * TestDir, then reads the exit code, standard output and standard error. CliArchive ties the parts
 * together. It writes the archive, places temporary copies where the tool looks for them, and
 * passes the same program folder on every command line, so the tool and the test agree on where
 * copies live. The tests check the frames listing with and without a copy, and check that save
 * rebuilds the archive and removes its copies. They also check that a failed save or a restore
 * leaves the archive byte for byte as built. Argument mistakes exit with 2 and runtime failures
 * with 1.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// tavrel-cli frames, save and restore.
namespace tavrel {
namespace {

using test::ReadFile;
using test::ShellQuote;
using test::WriteFile;

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An archive of 24 blocks (a count the tool browses); block 2 is a LINK of 3 entries whose
// entry 2 is a pack of 4 textures of different kinds.
struct CliArchive {
    // Members are initialised in declaration order, so dir must stay first: archive and program
    // are built from it.
    test::TestDir dir;
    fs::path archive = dir / "faces.bin";
    // The program folder: WriteCopy and CopyPath place copies under it, and Run passes it as
    // --program-dir.
    fs::path program = dir / "prog";
    // The archive exactly as first written, compared against after a save that must fail and after
    // a restore.
    Bytes original;

    CliArchive() {
        // The order of these four entries is the order the frames listing reports; EditedBlock2
        // must repeat it with only pixels changed.
        const Bytes pack = BuildGt1g({
            BuildTextureEntry(1, 1, 1, 1, Bytes(16, 1)),              // 2 x 2 Bgra32
            BuildTextureEntry(1, 6, 3, 2, Bytes(16, 2), 0x10111000),  // 8 x 4 Dxt1, long header
            BuildTextureEntry(3, 8, 2, 2, Bytes(16, 3)),              // 4 x 4 Dxt5, 3 levels
            BuildTextureEntry(0, 0, 0, 0, Bytes(1, 4)),               // 1 x 1 Dxt5
        });
        // Every block is 3 plain bytes except index 1, which the tool calls block 2: blocks are
        // numbered from 1 on the command line.
        std::vector<Bytes> blocks(24, Bytes{1, 2, 3});
        blocks[1] = BuildLink({Bytes(10, 0xAA), pack, Bytes(5, 0xBB)});
        // An outer LINK of all 24 blocks with the long header form, written once as the starting
        // archive.
        original = BuildLink(blocks, LinkHeader::Long32, Bytes(4, 0));
        WriteFile(archive, original);
    }
    // Writes `bytes` as the temporary copy of `block`.
    void WriteCopy(std::uint32_t block, const Bytes& bytes) {
        // ASSERT inside a void helper only leaves the helper, so a failure here is recorded but
        // the test body goes on.
        ArchiveIndex index;
        ASSERT_TRUE(OpenArchive(index, archive).ok());
        // The temporary folder must exist before the copy can be written into it.
        ASSERT_TRUE(EnsureBlockTempDir(index, program));
        WriteFile(BlockTempPath(index, program, block), bytes);
        CloseArchive(index);
    }
    // Builds the index by hand and never opens the archive, so the path can be asked for whatever
    // state the archive or copy is in.
    fs::path CopyPath(std::uint32_t block) {
        ArchiveIndex index;
        index.archive_path = archive;  // the copy's name needs the path and file name only
        index.archive_name = fs::path(archive).filename().string();
        auto path = BlockTempPath(index, program, block);
        return path;
    }
    // Runs from the test folder, with the program folder named first so every command sees the
    // copies WriteCopy made.
    test::CliRun Run(const std::string& command) {
        return test::RunCliLine(dir.path(),
                                "--program-dir " + ShellQuote(program.string()) + " " + command);
    }
};

TEST(TreeCommands, FramesListsEveryFrameAsJson) {
    CliArchive a;
    const auto run = a.Run("frames " + ShellQuote(a.archive.string()) + " 2 --json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The only newline is the last character, so the JSON comes as a single line.
    ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    // Each entry_size is header_length plus the entry's data: 8 + 16 = 24, 20 + 16 = 36, and 8 + 1
    // = 9 for the one-byte last texture.
    EXPECT_EQ(Json::parse(run.out), Json::parse(R"({"block": 2, "from_temp": false, "frames": [
        {"frame": 1, "width": 2, "height": 2, "class": "Bgra32", "header_length": 8,
         "entry_size": 24, "levels": 1, "debug_code": "000000010000"},
        {"frame": 2, "width": 8, "height": 4, "class": "Dxt1", "header_length": 20,
         "entry_size": 36, "levels": 1, "debug_code": "000000010001"},
        {"frame": 3, "width": 4, "height": 4, "class": "Dxt5", "header_length": 8,
         "entry_size": 24, "levels": 3, "debug_code": "000000010002"},
        {"frame": 4, "width": 1, "height": 1, "class": "Dxt5", "header_length": 8,
         "entry_size": 9, "levels": 0, "debug_code": "000000010003"}]})"))
        << run.out;
}

// Block 2 of CliArchive with other pixels in its 2 x 2 Bgra32 frame: a copy that fits.
Bytes EditedBlock2() {
    // Same four entries as the fixture; only the first one's 16 bytes change from 1 to 9, so the
    // copy keeps the block's shape.
    const Bytes pack = BuildGt1g({
        BuildTextureEntry(1, 1, 1, 1, Bytes(16, 9)),
        BuildTextureEntry(1, 6, 3, 2, Bytes(16, 2), 0x10111000),
        BuildTextureEntry(3, 8, 2, 2, Bytes(16, 3)),
        BuildTextureEntry(0, 0, 0, 0, Bytes(1, 4)),
    });
    return BuildLink({Bytes(10, 0xAA), pack, Bytes(5, 0xBB)});
}

// A copy is read when it stands for its block; one of another shape is passed over, named.
TEST(TreeCommands, FramesReadsTheTemporaryCopy) {
    CliArchive a;
    // This copy fits, so the listing comes from it and from_temp is true.
    a.WriteCopy(2, EditedBlock2());
    const auto run = a.Run("frames " + ShellQuote(a.archive.string()) + " 2 --json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Json::parse(run.out)["from_temp"], true) << run.out;
    EXPECT_EQ(Json::parse(run.out)["frames"].size(), 4u) << run.out;

    // A lone pack of one texture does not match the block's shape: the tool falls back to the
    // archive's 4 frames and says why on standard error.
    a.WriteCopy(2, BuildGt1g({BuildTextureEntry(1, 1, 2, 3, Bytes(128, 1))}));
    const auto misfit = a.Run("frames " + ShellQuote(a.archive.string()) + " 2 --json");
    ASSERT_EQ(misfit.exit_code, 0) << misfit.err;
    EXPECT_EQ(Json::parse(misfit.out)["from_temp"], false) << misfit.out;
    EXPECT_EQ(Json::parse(misfit.out)["frames"].size(), 4u) << misfit.out;
    EXPECT_NE(misfit.err.find("cannot be used"), std::string::npos) << misfit.err;

    // Block 1 is three plain bytes with no textures: an empty frames list, not an error.
    const auto plain = a.Run("frames " + ShellQuote(a.archive.string()) + " 1 --json");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(Json::parse(plain.out),
              Json::parse(R"({"block": 1, "from_temp": false, "frames": []})"));
}

TEST(TreeCommands, FramesRefusesBadArguments) {
    CliArchive a;
    const std::string archive = ShellQuote(a.archive.string());
    // Block missing, block 0 or not a number are usage errors (2); block 25, one past the 24
    // blocks, is a runtime failure (1).
    EXPECT_EQ(a.Run("frames " + archive).exit_code, 2);
    EXPECT_EQ(a.Run("frames " + archive + " 0").exit_code, 2);
    EXPECT_EQ(a.Run("frames " + archive + " x").exit_code, 2);
    EXPECT_EQ(a.Run("frames " + archive + " 25").exit_code, 1);
    const auto missing = a.Run("frames " + ShellQuote((a.dir / "gone.bin").string()) + " 1");
    EXPECT_EQ(missing.exit_code, 1);
    // The missing archive is reported with the tool's own fixed message.
    EXPECT_NE(missing.err.find("数据包路径错误!"), std::string::npos) << missing.err;
}

TEST(TreeCommands, SaveRebuildsThenDeletesTheCopies) {
    CliArchive a;
    // Block 3 is index 2 in the archive index, hence entry_sizes[2] and entry_offsets[2] below.
    a.WriteCopy(3, Bytes(7, 0x33));
    const auto run = a.Run("save " + ShellQuote(a.archive.string()));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(fs::exists(a.CopyPath(3)));

    ArchiveIndex index;
    ASSERT_TRUE(OpenArchive(index, a.archive).ok());
    ASSERT_EQ(index.entry_count, 24u);
    EXPECT_EQ(index.entry_sizes[2], 7u);
    const Bytes saved = ReadFile(a.archive);
    EXPECT_EQ(
        Bytes(saved.begin() + index.entry_offsets[2], saved.begin() + index.entry_offsets[2] + 7),
        Bytes(7, 0x33));
    CloseArchive(index);
    // No ".new" file is left behind after the rebuild.
    EXPECT_FALSE(fs::exists(a.archive.string() + ".new"));
}

TEST(TreeCommands, FailedSaveKeepsArchiveAndCopies) {
    CliArchive a;
    a.WriteCopy(3, Bytes(7, 0x33));
    // A folder at block 5's copy path makes reading that copy fail, so the whole save must fail.
    fs::create_directory(a.CopyPath(5));  // a copy that cannot be read
    const auto run = a.Run("save " + ShellQuote(a.archive.string()));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(run.err.empty());
    // Nothing is half-written: the archive is unchanged and block 3's copy survives to be saved
    // again.
    EXPECT_EQ(ReadFile(a.archive), a.original);
    EXPECT_EQ(ReadFile(a.CopyPath(3)), Bytes(7, 0x33));
    EXPECT_FALSE(fs::exists(a.archive.string() + ".new"));
}

TEST(TreeCommands, SaveWithoutCopiesLeavesTheArchiveAlone) {
    CliArchive a;
    const auto run = a.Run("save " + ShellQuote(a.archive.string()));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(a.archive), a.original);
    // A missing archive fails with 1; a missing argument is a usage error (2).
    EXPECT_EQ(a.Run("save " + ShellQuote((a.dir / "gone.bin").string())).exit_code, 1);
    EXPECT_EQ(a.Run("save").exit_code, 2);
}

TEST(TreeCommands, RestoreDeletesTheCopiesOnly) {
    CliArchive a;
    a.WriteCopy(3, Bytes(7, 0x33));
    a.WriteCopy(9, Bytes(2, 0x99));
    // Both copies go, and the archive itself is not touched.
    const auto run = a.Run("restore " + ShellQuote(a.archive.string()));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(fs::exists(a.CopyPath(3)));
    EXPECT_FALSE(fs::exists(a.CopyPath(9)));
    EXPECT_EQ(ReadFile(a.archive), a.original);
    EXPECT_EQ(a.Run("restore").exit_code, 2);
}

}  // namespace
}  // namespace tavrel
