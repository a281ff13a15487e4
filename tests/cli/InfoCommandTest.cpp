/*
 * Runs the tavrel-cli info command on archives built in a temporary directory and checks its exit
 * codes, error text and JSON output. Archives are made with BuildLink or BuildGt1g and written
 * with the local WriteFile. Some tests first open the archive through ArchiveIndex, either to
 * create a temporary block copy or to hold the archive open while the command runs. Every command
 * is started through RunCliLine with shell-quoted paths.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "support/CliRunner.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::CliRun;
using test::RunCliLine;
using test::ShellQuote;
using test::TestDir;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Truncates any existing file and returns the path, so building and writing fit in one expression;
// a failed write goes unnoticed here.
fs::path WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(InfoCommand, ListsBlocksAndTheirTemporaryCopiesAsJson) {
    TestDir dir;
    // 24 entries of 3 bytes each, with block 2 given 10 bytes so that its size, and the offset of
    // the block after it, differ from the rest.
    std::vector<Bytes> entries(24, Bytes{1, 2, 3});
    entries[1] = Bytes(10, 9);
    const auto archive = WriteFile(dir / "faces.bin", BuildLink(entries));
    {
        // The index is closed at the end of this scope so the CLI can open the archive; a one-byte
        // file at block 2's copy path is what makes that block report temp as true.
        ArchiveIndex index;
        ASSERT_TRUE(OpenArchive(index, archive).ok());
        ASSERT_TRUE(EnsureBlockTempDir(index, dir / "prog"));
        WriteFile(BlockTempPath(index, dir / "prog", 2), Bytes{7});
        CloseArchive(index);
    }
    const CliRun run =
        RunCliLine(dir.path(), "--program-dir " + ShellQuote((dir / "prog").string()) + " info " +
                                   ShellQuote(archive.string()) + " --json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Json info = Json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items()) keys.push_back(key);
    // ordered_json keeps keys in the order they were parsed, so this checks the printed key order
    // as well as the key set.
    EXPECT_EQ(keys, (std::vector<std::string>{"archive", "entry_count", "recognised",
                                              "table_truncated", "blocks"}));
    EXPECT_EQ(info["archive"], archive.string());
    EXPECT_EQ(info["entry_count"], 24);
    EXPECT_EQ(info["recognised"], true);
    EXPECT_EQ(info["table_truncated"], false);
    ASSERT_EQ(info["blocks"].size(), 24u) << run.out;
    // Block 1 starts at 224 and is 3 bytes long, so block 2 starts at 224 + 3 = 227.
    EXPECT_EQ(info["blocks"][0],
              Json::parse(R"({"block": 1, "offset": 224, "size": 3, "temp": false})"));
    EXPECT_EQ(info["blocks"][1],
              Json::parse(R"({"block": 2, "offset": 227, "size": 10, "temp": true})"));
    EXPECT_EQ(info["blocks"][23]["block"], 24);
}

// File names are any bytes: the output stays valid JSON, with U+FFFD for what is not UTF-8.
TEST(InfoCommand, JsonNamesAnyFileFaithfully) {
    TestDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"中文路径.bin", "中文路径.bin"},
        {"quote\"back\\slash.bin", "quote\"back\\slash.bin"},
        {"tab\tline\nctl\x01.bin", "tab\tline\nctl\x01.bin"},
        {"bad\xff.bin", "bad\uFFFD.bin"},
        {"cut\xe4\xb8.bin", "cut\uFFFD.bin"},  // one for the whole broken sequence
    };
    // Each name gets a one-block archive; the expected path is compared only after JSON decoding.
    for (const auto& [name, shown] : cases) {
        const auto path = WriteFile(dir / name, BuildLink({Bytes{1}}));
        const CliRun run = RunCliLine(dir.path(), "info " + ShellQuote(path.string()) + " --json");
        ASSERT_EQ(run.exit_code, 0) << name << run.err;
        Json info;
        ASSERT_NO_THROW(info = Json::parse(run.out)) << run.out;
        EXPECT_EQ(info["archive"], (dir / shown).string()) << run.out;
    }
}

TEST(InfoCommand, ReportsUnrecognisedAndDamagedFilesWithoutFailing) {
    TestDir dir;
    Bytes damaged = BuildLink({Bytes(40, 1)});
    // Overwrites the 32-bit value at offset 4 with 0x7FFFFFFF, so the file no longer matches a
    // valid build.
    StoreU32(damaged.data() + 4, 0x7FFFFFFF);
    // Too short, all 0xFF under a quoted name, damaged, and a BuildGt1g pack: each must exit 0 and
    // report recognised as false.
    const std::pair<const char*, Bytes> cases[] = {
        {"short.bin", Bytes(32, 'L')},
        {"odd \"name\".bin", Bytes(100, 0xFF)},
        {"damaged.bin", damaged},
        {"pack.bin", BuildGt1g({Bytes(20, 0)})},
    };
    for (const auto& [name, bytes] : cases) {
        const auto path = WriteFile(dir / name, bytes);
        const CliRun run =
            RunCliLine(dir.path(), "--program-dir " + ShellQuote(dir.path().string()) + " info " +
                                       ShellQuote(path.string()) + " --json");
        EXPECT_EQ(run.exit_code, 0) << name << run.err;
        EXPECT_EQ(Json::parse(run.out)["recognised"], false) << run.out;
    }
}

TEST(InfoCommand, OpenFailureAndUsageErrors) {
    TestDir dir;
    // A missing file exits 1 with the open-failure message; no argument or two arguments are usage
    // errors with exit 2.
    CliRun run = RunCliLine(dir.path(), "info " + ShellQuote((dir / "missing.bin").string()));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("该文件打开失败！\n "), std::string::npos) << run.err;
    EXPECT_EQ(RunCliLine(dir.path(), "info").exit_code, 2);
    EXPECT_EQ(RunCliLine(dir.path(), "info a.bin b.bin").exit_code, 2);
}

// The archive is locked while another holder has it open.
TEST(InfoCommand, LockedArchiveCannotBeOpened) {
    TestDir dir;
    const auto archive = WriteFile(dir / "a.bin", BuildLink({Bytes{1}}));
    // While this process holds the archive open, the CLI exits 1; after CloseArchive the same
    // command exits 0.
    ArchiveIndex holder;
    ASSERT_TRUE(OpenArchive(holder, archive).ok());
    EXPECT_EQ(RunCliLine(dir.path(), "info " + ShellQuote(archive.string())).exit_code, 1);
    CloseArchive(holder);
    EXPECT_EQ(RunCliLine(dir.path(), "info " + ShellQuote(archive.string())).exit_code, 0);
}

}  // namespace
}  // namespace tavrel
