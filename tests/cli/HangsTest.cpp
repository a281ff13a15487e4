#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// tavrel-cli never waits for good on something other than its own work: a FIFO or a device
// under an archive's name is refused at once.
namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

// Each command gets this long; a command that waits on what it opened is killed by then.
const std::string kTimeout = "timeout -s KILL 20 ";

struct GameFolder {
    test::TestDir dir;
    fs::path program = dir / "prog";
    fs::path out = dir / "out";
    fs::path picture = dir / "p.bmp";

    GameFolder() {
        fs::create_directories(out);
        test::WriteFile(picture, test::BmpBytes(test::PatternPicture(4, 4, 1), 32, true));
    }

    test::CliRun Run(const std::vector<std::string>& args) const {
        std::string line = "--program-dir " + ShellQuote(program.string());
        for (const auto& a : args) line += " " + ShellQuote(a);
        return test::RunCliLine(dir.path(), line, kTimeout);
    }
};

TEST(Hangs, WhatIsNotARegularFileIsRefusedAtOnce) {
    GameFolder g;
    const fs::path fifo = g.dir / "Stuck.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const fs::path& archive : {fifo, fs::path("/dev/zero")}) {
        const std::string a = archive.string();
        const std::vector<std::vector<std::string>> commands = {
            {"info", a},
            {"info", a, "--json"},
            {"frames", a, "1"},
            {"export", a, "--out", g.out.string()},
            {"replace", a, "3", "1", g.picture.string()},
            {"save", a},
            {"restore", a},
        };
        for (const auto& args : commands) {
            const test::CliRun run = g.Run(args);
            EXPECT_EQ(run.exit_code, 1) << args[0] << " " << a << "\n" << run.err;
            EXPECT_NE(run.err.find("该文件打开失败"), std::string::npos) << args[0] << "\n"
                                                                         << run.err;
        }
    }
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);  // its mode untouched
    EXPECT_TRUE(fs::is_empty(g.out));
}

}  // namespace
}  // namespace tavrel
