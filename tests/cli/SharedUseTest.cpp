#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "archive/ArchiveIndex.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// tavrel-cli when other processes use the same archive or program folder: a save keeps the
// archive to itself until its copies are gone, never puts another process's file in place
// of the archive, and changes nothing it was not asked to; a moved game folder finds its
// copies again.
namespace tavrel {
namespace {

using test::ReadFile;
using test::ShellQuote;
using test::WriteFile;

namespace fs = std::filesystem;

// A 24-block archive (blocks 3..24 hold one 4 x 4 picture) with a program folder of its own.
struct Game {
    test::TestDir dir;
    fs::path archive;
    fs::path program = dir / "prog";

    explicit Game(const std::string& folder = "RES") : archive(dir / folder / "faces.bin") {
        fs::create_directories(archive.parent_path());
        WriteFile(archive, test::ArchiveBytes(test::StandardBlocks()));
    }
    std::string Picture(std::uint8_t seed) {
        const fs::path path = dir / ("p" + std::to_string(seed) + ".bmp");
        WriteFile(path, test::BmpBytes(test::PatternPicture(4, 4, seed), 32, true));
        return path.string();
    }
    std::string Line(const std::string& command, const fs::path& archive_path) const {
        return "--program-dir " + ShellQuote(program.string()) + " " + command + " " +
               ShellQuote(archive_path.string());
    }
    test::CliRun Run(const std::string& command, const std::string& env = "") {
        return test::RunCliLine(dir.path(), Line(command, archive), env);
    }
    test::CliRun Replace(std::uint32_t block, std::uint8_t seed) {
        return test::RunCliLine(dir.path(), Line("replace", archive) + " " + std::to_string(block) +
                                                " 1 " + ShellQuote(Picture(seed)));
    }
    std::vector<std::uint32_t> Copies() {
        ArchiveIndex index;
        EXPECT_TRUE(OpenArchive(index, archive, OpenMode::ReadOnly).ok());
        auto copies = ListTempCopies(index, program, 24);
        CloseArchive(index);
        return copies;
    }
};

#ifdef TAVREL_KILL_AT_CALL_LIB
// The environment that runs `command` in the shell just before the save renames its new
// archive into place.
std::string BeforeRename(const std::string& command) {
    return "env " + ShellQuote(std::string("LD_PRELOAD=") + TAVREL_KILL_AT_CALL_LIB) + " " +
           ShellQuote("TAVREL_BEFORE_RENAME=" + command) + " ";
}

// A replace of the same archive while a save is under way is refused as "in use", so the
// save's deletion of the copies cannot take its change with it.
TEST(SharedUse, SaveKeepsTheArchiveUntilItsCopiesAreDeleted) {
    Game g;
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    const fs::path result = g.dir / "during";
    const std::string during = ShellQuote(std::getenv("TAVREL_CLI")) + " " +
                               g.Line("replace", g.archive) + " 4 1 " + ShellQuote(g.Picture(2)) +
                               " 2>" + ShellQuote((result.string() + ".err")) +
                               " >/dev/null; echo $? >" + ShellQuote(result.string());
    const test::CliRun save = g.Run("save", BeforeRename(during));
    ASSERT_EQ(save.exit_code, 0) << save.err;
    const Bytes code = ReadFile(result);
    const Bytes err = ReadFile(result.string() + ".err");
    const std::string err_text(err.begin(), err.end());
    EXPECT_EQ(std::string(code.begin(), code.end()), "1\n") << err_text;
    EXPECT_NE(err_text.find("该文件正被 tavrel-cli（进程 "), std::string::npos) << err_text;
    EXPECT_TRUE(g.Copies().empty());
    // Asked again afterwards, the replace is kept.
    ASSERT_EQ(g.Replace(4, 2).exit_code, 0);
    EXPECT_EQ(g.Copies(), std::vector<std::uint32_t>{4});
}

// A file another program puts at "<archive>.new" meanwhile is neither renamed over the
// archive nor deleted.
TEST(SharedUse, SaveRenamesOnlyTheFileItWrote) {
    Game reference;
    ASSERT_EQ(reference.Replace(3, 1).exit_code, 0);
    ASSERT_EQ(reference.Run("save").exit_code, 0);
    Game g;
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    const std::string other = g.archive.string() + ".new";
    const test::CliRun save = g.Run("save", BeforeRename("rm -f " + ShellQuote(other) +
                                                         "; printf other >" + ShellQuote(other)));
    ASSERT_EQ(save.exit_code, 0) << save.err;
    EXPECT_EQ(ReadFile(g.archive), ReadFile(reference.archive));
    EXPECT_EQ(ReadFile(other), (Bytes{'o', 't', 'h', 'e', 'r'}));
}
#endif

// Reading commands change nothing: not the archive's mode, not the program folder.
TEST(SharedUse, ReadingCommandsChangeNothing) {
    Game g;
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    fs::permissions(g.archive,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = fs::last_write_time(g.archive);
    fs::remove(g.program / "temppacks" / ".lock");
    for (const std::string tail :
         {std::string(), std::string(" 3"), " --out " + ShellQuote(g.dir.path().string())}) {
        const std::string command = tail.empty() ? "info" : tail == " 3" ? "frames" : "export";
        const test::CliRun run = test::RunCliLine(g.dir.path(), g.Line(command, g.archive) + tail);
        EXPECT_EQ(run.exit_code, 0) << command << run.err;
    }
    EXPECT_EQ(fs::status(g.archive).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::last_write_time(g.archive), before);
    EXPECT_FALSE(fs::exists(g.program / "temppacks" / ".lock"));
}

// The rebuilt archive keeps the old file's mode, and its owner where this process may set it.
TEST(SharedUse, SaveKeepsOwnerAndMode) {
    Game g;
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    ASSERT_EQ(chmod(g.archive.c_str(), 0664), 0);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(chown(g.archive.c_str(), 4242, 4343), 0);
    ASSERT_EQ(g.Run("save").exit_code, 0);
    struct stat st {};
    ASSERT_EQ(stat(g.archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
    }
    EXPECT_TRUE(g.Copies().empty());
}

// A read-only archive stays read-only until it is really rewritten: a replace writes only a
// copy, a restore only deletes copies. The save's new archive is writable for its owner.
TEST(SharedUse, OnlyARewriteChangesAReadOnlyArchive) {
    Game g;
    ASSERT_EQ(chmod(g.archive.c_str(), 0444), 0);
    auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(stat(g.archive.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    EXPECT_EQ(mode(), 0444u);
    ASSERT_EQ(g.Run("restore").exit_code, 0);
    EXPECT_EQ(mode(), 0444u);
    ASSERT_EQ(g.Replace(3, 2).exit_code, 0);
    const Bytes before = ReadFile(g.archive);
    ASSERT_EQ(g.Run("save").exit_code, 0);
    EXPECT_NE(ReadFile(g.archive), before);
    EXPECT_EQ(mode(), 0644u);
}

// The game folder renamed after a replace: the archive at its new place takes the copies.
TEST(SharedUse, MovedGameFolderFindsItsCopies) {
    Game g("Game/RES");
    ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
    const Bytes original = ReadFile(g.archive);
    fs::rename(g.dir / "Game", g.dir / "Renamed");
    g.archive = g.dir / "Renamed" / "RES" / "faces.bin";
    EXPECT_EQ(g.Copies(), std::vector<std::uint32_t>{3});
    const test::CliRun save = g.Run("save");
    ASSERT_EQ(save.exit_code, 0) << save.err;
    EXPECT_NE(save.out.find("1 blocks taken"), std::string::npos) << save.out;
    EXPECT_NE(ReadFile(g.archive), original);
    EXPECT_TRUE(g.Copies().empty());
}

// Two game folders and one program folder: with the first moved away, the second (holding
// the same bytes, or others) takes nothing of the first's copies, whatever is asked of it,
// and the first still finds its copy at its new place.
TEST(SharedUse, AnotherGameNeverTakesAMovedGamesCopies) {
    for (const bool same_bytes : {true, false}) {
        SCOPED_TRACE(same_bytes ? "same bytes" : "other bytes");
        Game g("g1/RES");
        const fs::path other = g.dir / "g2" / "RES" / "faces.bin";
        fs::create_directories(other.parent_path());
        auto blocks = test::StandardBlocks();
        if (!same_bytes) blocks[1].push_back(0);
        WriteFile(other, test::ArchiveBytes(blocks));
        const Bytes other_before = ReadFile(other);
        ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
        fs::rename(g.dir / "g1", g.dir / "g1moved");

        const test::CliRun info = test::RunCliLine(g.dir.path(), g.Line("info", other));
        EXPECT_EQ(info.exit_code, 0) << info.err;
        EXPECT_EQ(info.out.find("(temporary copy"), std::string::npos) << info.out;
        EXPECT_NE(info.err.find("left alone"), std::string::npos) << info.err;
        for (const char* command : {"save", "restore"}) {
            const test::CliRun run = test::RunCliLine(g.dir.path(), g.Line(command, other));
            EXPECT_EQ(run.exit_code, 0) << command << ": " << run.err;
        }
        EXPECT_EQ(ReadFile(other), other_before);

        g.archive = g.dir / "g1moved" / "RES" / "faces.bin";
        EXPECT_EQ(g.Copies(), std::vector<std::uint32_t>{3});
        const test::CliRun save = g.Run("save");
        ASSERT_EQ(save.exit_code, 0) << save.err;
        EXPECT_NE(save.out.find("1 blocks taken"), std::string::npos) << save.out;
    }
}

// A copy that does not stand for its block (cut short, another block's copy under its name,
// a link to a file outside) is named by info and refused by save and replace: the archive
// and the copy stay as they are.
TEST(SharedUse, CopiesThatDoNotFitTheirBlockAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& outside)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut to half",
         [](const fs::path& copy, const fs::path&) {
             const Bytes whole = ReadFile(copy);
             WriteFile(copy, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
         },
         "cut short"},
        {"block 1 under block 3's name",
         [](const fs::path& copy, const fs::path&) { WriteFile(copy, test::StandardBlocks()[0]); },
         "3 frames"},
        {"a link to a file outside",
         [](const fs::path& copy, const fs::path& outside) {
             WriteFile(outside, test::StandardBlocks()[2]);
             fs::remove(copy);
             fs::create_symlink(outside, copy);
         },
         "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        ASSERT_EQ(g.Replace(3, 1).exit_code, 0);
        ArchiveIndex index;
        ASSERT_TRUE(OpenArchive(index, g.archive, OpenMode::ReadOnly).ok());
        const fs::path copy = BlockTempPath(index, g.program, 3);
        CloseArchive(index);
        c.damage(copy, g.dir / "outside.data");
        const Bytes archive_before = ReadFile(g.archive);
        const Bytes copy_before = ReadFile(copy);

        const test::CliRun info = g.Run("info");
        EXPECT_EQ(info.exit_code, 0) << info.err;
        EXPECT_NE(info.out.find("cannot be used"), std::string::npos) << info.out;
        EXPECT_NE(info.err.find(c.reason), std::string::npos) << info.err;
        const test::CliRun save = g.Run("save");
        EXPECT_EQ(save.exit_code, 1) << save.out;
        EXPECT_NE(save.err.find(copy.string()), std::string::npos) << save.err;
        const test::CliRun replace = g.Replace(3, 2);
        EXPECT_EQ(replace.exit_code, 1) << replace.out;
        EXPECT_NE(replace.err.find(copy.string()), std::string::npos) << replace.err;
        EXPECT_NE(replace.err.find(c.reason), std::string::npos) << replace.err;

        EXPECT_EQ(ReadFile(g.archive), archive_before);
        EXPECT_EQ(ReadFile(copy), copy_before);
        EXPECT_EQ(g.Copies(), std::vector<std::uint32_t>{3});
    }
}

}  // namespace
}  // namespace tavrel
