#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/ArchiveIndex.h"
#include "batch/BatchState.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// What interrupted work leaves beside the archive and in its copy folder: every command that
// holds the archive alone clears it; commands that only read leave it.
namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

struct Game {
    test::TestDir dir;
    fs::path archive = dir / "RES" / "faces.bin";
    fs::path program = dir / "prog";
    fs::path pictures = dir / "pictures";
    fs::path out = dir / "out";

    Game() {
        fs::create_directories(archive.parent_path());
        fs::create_directories(pictures);
        fs::create_directories(out);
        WriteFile(archive, test::ArchiveBytes(test::StandardBlocks()));
    }
    test::CliRun Run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--program-dir", program.string()});
        return test::RunCli(dir.path(), args);
    }
    std::string Picture(std::uint8_t seed) const {
        const fs::path path = dir / ("p" + std::to_string(seed) + ".bmp");
        WriteFile(path, test::BmpBytes(test::PatternPicture(4, 4, seed), 32, true));
        return path.string();
    }
    fs::path CopyFolder() const {
        ArchiveIndex index;
        index.archive_path = archive;
        index.archive_name = "faces.bin";
        return BlockTempDir(index, program);
    }
};

TEST(Leftovers, CommandsThatHoldTheArchiveClearWhatInterruptedWorkLeft) {
    struct Case {
        std::string name;
        std::vector<std::string> args;  // ARCHIVE stands for the archive
        bool clears;
    };
    const std::vector<Case> cases = {
        {"info", {"info", "ARCHIVE"}, false},
        {"frames", {"frames", "ARCHIVE", "3"}, false},
        {"export", {"export", "ARCHIVE", "--out", "OUT", "--first", "3", "--last", "3"}, false},
        {"replace", {"replace", "ARCHIVE", "4", "1", "PICTURE"}, true},
        {"restore", {"restore", "ARCHIVE"}, true},
        {"save", {"save", "ARCHIVE"}, true},
        {"import", {"import", "ARCHIVE", "--from", "PICTURES"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        // A copy of block 3, so the copy folder exists, then what two kills left.
        ASSERT_EQ(g.Run({"replace", g.archive.string(), "3", "1", g.Picture(1)}).exit_code, 0);
        const fs::path folder = g.CopyFolder();
        const std::vector<fs::path> leftovers = {
            g.archive.string() + ".new.Ab12Cd",
            g.archive.string() + ".new",
            folder / "00003.data.Xy12Zw",
            folder / "00007.data.q1W2e3",
        };
        const std::vector<fs::path> others = {
            g.archive.parent_path() / "other.bin.new.Ab12Cd",
            g.archive.string() + ".newer",
            folder / "00003.data",
        };
        for (const fs::path& path : leftovers) WriteFile(path, Bytes(100, 7));
        for (const fs::path& path : others)
            if (!fs::exists(path)) WriteFile(path, Bytes(100, 7));
        const Bytes copy = ReadFile(folder / "00003.data");

        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "ARCHIVE") arg = g.archive.string();
            if (arg == "OUT") arg = g.out.string();
            if (arg == "PICTURES") arg = g.pictures.string();
            if (arg == "PICTURE") arg = g.Picture(2);
        }
        const test::CliRun run = g.Run(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        for (const fs::path& path : leftovers)
            EXPECT_EQ(fs::exists(path), !c.clears) << path.filename();
        // What is not a left-over of this archive stays; the copy itself is taken only by
        // the commands that rebuild or restore.
        EXPECT_TRUE(fs::exists(others[0]));
        EXPECT_TRUE(fs::exists(others[1]));
        if (c.name != "save" && c.name != "restore" && c.name != "import") {
            EXPECT_EQ(ReadFile(folder / "00003.data"), copy);
        }
    }
}

// A picture export killed while it wrote leaves "<file>.tavrel-part-<process>-<token>-<n>":
// the next export into that folder removes those of processes that have gone, and leaves
// a running writer's and the user's own files.
TEST(Leftovers, ExportClearsSideFilesOfGoneWriters) {
    Game g;
    const std::string live =
        "00003_00001.bmp.tavrel-part-" + std::to_string(getpid()) + "-0123456789ab-1";
    const std::vector<std::string> gone = {
        "00001_00001.bmp.tavrel-part-999999999-0123456789ab-7",  // no such process
        "00002_00001.png.tavrel-part-0123456789ab-3",            // no writer named
    };
    const std::vector<std::string> kept = {live, "notes.tavrel-part-mine.txt",
                                           "x.tavrel-part-12-zz-1"};
    for (const auto& name : gone) WriteFile(g.out / name, Bytes(10, 1));
    for (const auto& name : kept) WriteFile(g.out / name, Bytes(10, 1));
    const test::CliRun run = g.Run(
        {"export", g.archive.string(), "--out", g.out.string(), "--first", "4", "--last", "4"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const auto& name : gone) EXPECT_FALSE(fs::exists(g.out / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(g.out / name)) << name;
    EXPECT_TRUE(fs::exists(g.out / "00004_00001.bmp"));
}

}  // namespace
}  // namespace tavrel
