// tavrel-cli's command line: what it does not understand stops it before any command runs.
#include <gtest/gtest.h>

#include "batch/BatchState.h"
#include "support/CliRunner.h"
#include "support/Harness.h"

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// An archive of 24 blocks with a temporary copy of block 5, a folder with a picture for
// block 3 for the batch import, and an empty folder for exports.
struct CliArguments : ::testing::Test {
    // The harness provides the scratch folder and the program folder that every run uses.
    Harness h;
    fs::path archive;
    fs::path bmp;
    // Initialised from h, which is declared first and so is already constructed here.
    fs::path in = h.dir / "in";
    fs::path out = h.dir / "out";

    void SetUp() override {
        archive = h.AddArchive("abc.bin", StandardBlocks());
        bmp = h.Bmp("f.bmp", BmpBytes(PatternPicture(4, 4, 3), 24, false));
        fs::create_directories(in);
        fs::create_directories(out);
        // A picture for block 3 frame 1 waits in the import folder; a copy of block 3 appearing
        // would show that an import ran.
        WriteFile(BatchFileName(in.string(), 3, 1), BmpBytes(PatternPicture(4, 4, 7), 32, true));
        // A real replace of block 5 creates the temporary copy whose bytes every failed command
        // must leave alone.
        ASSERT_EQ(Run({"replace", archive.string(), "5", "1", bmp.string()}).exit_code, 0);
    }
    CliRun Run(std::vector<std::string> args) {
        // The program folder goes first, so copies land under the harness and not in a default
        // location.
        args.insert(args.begin(), {"--program-dir", h.program_dir.string()});
        return RunCli(h.dir.path(), args);
    }
    // BlockTempPath needs only the archive's path and name, so the index is never opened.
    fs::path Copy(std::uint32_t block) {
        ArchiveIndex index;
        index.archive_path = archive;
        index.archive_name = "abc.bin";
        return BlockTempPath(index, h.program_dir, block);
    }
};

TEST_F(CliArguments, WhatIsNotUnderstoodIsAUsageErrorAndChangesNothing) {
    const std::string a = archive.string();
    // Covers unknown and misspelled options, a missing required option, numbers that are
    // non-decimal, signed, fractional or suffixed, an unknown format, too few or too many
    // arguments, an unknown command, and no arguments at all.
    const std::vector<std::vector<std::string>> cases = {
        {"save", a, "--dry-run"},  // unknown options are not ignored
        {"import", a, "--froce", "--from", in.string()},
        {"restore", a, "--all"},
        {"import", a},  // required option missing
        {"export", a, "--out", out.string(), "--first", "abc"},
        {"export", a, "--out", out.string(), "--last", "3x"},
        {"export", a, "--out", out.string(), "--first", " +2"},
        {"export", a, "--out", out.string(), "--format", "jpg"},
        {"export", a, "--out", out.string(), "--max-output", "4G"},
        {"export", a, "--out", out.string(), "--max-output", "-1"},
        {"replace", a, "0x3", "1", bmp.string()},  // numbers are decimal
        {"replace", a, "3", "1.0", bmp.string()},
        {"replace", a, "-3", "1", bmp.string()},
        {"replace", a, "3", "1"},
        {"frames", a, "2", "3"},
        {"save", a, a},
        {"sav", a},
        {},
    };
    const Bytes original = ReadFile(archive);
    const Bytes copy = ReadFile(Copy(5));
    for (const auto& args : cases) {
        const CliRun run = Run(args);
        // The failure label; with no arguments, args[0] does not exist.
        const std::string line = args.empty() ? "" : args[0] + " ... " + args.back();
        EXPECT_EQ(run.exit_code, 2) << line << "\n" << run.out << run.err;
        EXPECT_FALSE(run.err.empty()) << line;
        // After each refused command, neither the archive, the block 5 copy nor the output folder
        // has changed, and there is no block 3 copy.
        EXPECT_EQ(ReadFile(archive), original) << line;
        EXPECT_EQ(ReadFile(Copy(5)), copy) << line;
        EXPECT_FALSE(fs::exists(Copy(3))) << line;
        EXPECT_TRUE(fs::is_empty(out)) << line;
    }
}

// "010" is block 10, as in the batch file names: no octal or hexadecimal reading.
TEST_F(CliArguments, NumbersWithLeadingZerosAreDecimal) {
    const CliRun run = Run({"replace", archive.string(), "010", "01", bmp.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Read as octal, "010" would be block 8, so the test checks both copies.
    EXPECT_TRUE(fs::exists(Copy(10)));
    EXPECT_FALSE(fs::exists(Copy(8)));
}

TEST_F(CliArguments, OptionsTakeTheirValueEitherWayAndMayFollowTheCommand) {
    // Mixes the "--opt=value" and "--opt value" forms and puts --program-dir after the command,
    // where Run would put it first.
    const CliRun run =
        RunCli(h.dir.path(), {"export", archive.string(), "--out=" + out.string(), "--first=3",
                              "--last", "3", "--program-dir", h.program_dir.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::exists(out / "00003_00001.bmp"));
}

TEST_F(CliArguments, HelpIsNotAnError) {
    // Help at top level, after a command, and in its short form; all need no program folder, and
    // each output must mention the save command.
    for (const auto& args : {std::vector<std::string>{"--help"}, {"save", "--help"}, {"-h"}}) {
        const CliRun run = RunCli(h.dir.path(), args);
        EXPECT_EQ(run.exit_code, 0) << args[0] << run.err;
        EXPECT_NE(run.out.find("save"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace tavrel::test
