#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// tavrel-cli never waits for good on something other than its own work: a FIFO or a device
// under an archive's name is refused at once, a stopped holder of a lock is named.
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

// A process stopped while it holds temppacks/.lock: the commands that need the copy folder
// wait a bounded time, then stop and say which process holds it.
TEST(Hangs, AStoppedHolderOfTheCopyFolderLockIsNamed) {
    GameFolder g;
    const fs::path archive = g.dir / "faces.bin";
    test::WriteFile(archive, test::ArchiveBytes(test::StandardBlocks()));
    ASSERT_EQ(g.Run({"replace", archive.string(), "3", "1", g.picture.string()}).exit_code, 0);
    const fs::path lock = g.program / "temppacks" / ".lock";
    ASSERT_TRUE(fs::exists(lock));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(lock.c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        prctl(PR_SET_NAME, "stuck-holder");
        if (write(ready[1], "r", 1) != 1) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::string who = "stuck-holder (process " + std::to_string(holder) + ")";
    // An archive whose copy folder is not claimed yet: claiming it takes the lock.
    const fs::path other = g.dir / "other.bin";
    test::WriteFile(other, test::ArchiveBytes(test::StandardBlocks()));
    const fs::path in = g.dir / "in";
    fs::create_directories(in);
    test::WriteFile(in / "00004_00001.bmp",
                    test::BmpBytes(test::PatternPicture(4, 4, 9), 32, true));
    const std::vector<std::vector<std::string>> commands = {
        {"replace", other.string(), "4", "1", g.picture.string()},
        {"import", other.string(), "--from", in.string()},
    };
    for (const auto& args : commands) {
        const test::CliRun run = g.Run(args);
        EXPECT_EQ(run.exit_code, 1) << args[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(who), std::string::npos) << args[0] << "\n" << run.err;
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // Once it has gone, the same commands go through.
    for (const auto& args : commands) EXPECT_EQ(g.Run(args).exit_code, 0) << args[0];
}

}  // namespace
}  // namespace tavrel
