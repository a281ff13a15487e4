/*
 * Tests for RebuildArchive and StagedRebuild, which write a new LINK archive from the old file's
 * blocks and any temporary copies (NNNNN.data in a copies folder), first to "<archive>.new", and
 * put it in the archive's place only on success. ThreeBlocks provides a small archive with an
 * empty copies folder; other tests build one byte by byte. Success tests compare the rebuilt bytes
 * and table with what is expected; failure tests (damaged input, a cancelling progress callback, a
 * file size limit, a FIFO, links) check that the old archive and the copies stay and no new file
 * is left.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/ArchiveRebuild.h"
#include "archive/ContainerBuilder.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// An archive of 3 blocks with a 32-byte header, block 1 at 56 + gap (100 bytes), each block
// followed by the tflag 00 00 00 00 and `gap` zero bytes.
struct ThreeBlocks {
    test::TestDir dir;
    fs::path archive = dir / "abc.bin";
    // Only created empty here; each test puts the copies it needs in this folder.
    fs::path temp = dir / "temppacks" / "abc.bin";
    Bytes original;

    // The default gap of 8 puts block 1 at 64: 32 header bytes plus a table of three 8-byte pairs
    // ends at 56, and 8 gap bytes follow.
    explicit ThreeBlocks(std::uint32_t gap = 8)
        : original(BuildLink({Fill(100, 1), Fill(40, 2), Fill(3, 3)}, LinkHeader::Long32,
                             Bytes(4, 0), gap)) {
        WriteFile(archive, original);
        fs::create_directories(temp);
    }
    void ExpectUntouched() const {
        EXPECT_EQ(ReadFile(archive), original);
        EXPECT_FALSE(fs::exists(archive.string() + ".new"));
    }
};

TEST(ArchiveRebuild, TakesTemporaryCopiesAndRewritesTheTable) {
    ThreeBlocks a;
    ASSERT_EQ(LoadU32(a.original.data() + 32), 64u);
    WriteFile(a.temp / "00002.data", Fill(80, 0x22));
    std::vector<std::uint32_t> progress;
    const auto result =
        RebuildArchive(a.archive, a.temp, [&](std::uint32_t done, std::uint32_t count) {
            EXPECT_EQ(count, 3u);
            progress.push_back(done);
            return true;
        });
    ASSERT_TRUE(result.ok()) << result.error().detail;

    Bytes expected(a.original.begin(), a.original.begin() + 64);
    // The rebuild keeps the first 64 bytes (header, table, gap before block 1) and drops the gaps
    // between blocks, so each block is followed only by its 4-byte tflag: block 1 at 64 with 100
    // bytes, block 2 at 64 + 100 + 4 = 168 with the copy's 80 bytes, block 3 at 168 + 80 + 4 = 252
    // with 3 bytes.
    const std::uint32_t table[6] = {64, 100, 168, 80, 252, 3};
    for (int i = 0; i < 6; ++i) StoreU32(expected.data() + 32 + 4 * i, table[i]);
    for (const Bytes& block : {Fill(100, 1), Fill(80, 0x22), Fill(3, 3)}) {
        expected.insert(expected.end(), block.begin(), block.end());
        expected.insert(expected.end(), 4, 0);
    }
    EXPECT_EQ(ReadFile(a.archive), expected);
    EXPECT_FALSE(fs::exists(a.archive.string() + ".new"));
    EXPECT_TRUE(fs::exists(a.temp / "00002.data"));  // deleting the copies is the caller's
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(ArchiveRebuild, WritesBlocksInTableOrderWithTheTflagOfBlockOne) {
    // Short header; blocks stored in reverse order with gaps; tflag AB CD EF 01 behind block 1.
    test::TestDir dir;
    // Short header: magic at 0, count 2 at 4, the table of two pairs at 16..31, zeros up to 40.
    Bytes old(40, 0);
    StoreU32(old.data(), kMagicLink);
    StoreU32(old.data() + 4, 2);
    old.insert(old.end(), {9, 9, 9, 0x77, 0x77});                 // block 2 at 40
    old.insert(old.end(), 6, 0x55);                               // gap
    old.insert(old.end(), {5, 5, 5, 5, 0xAB, 0xCD, 0xEF, 0x01});  // block 1 at 51, tflag
    // Block 1 at 51 with 4 bytes, block 2 at 40 with 3 bytes; the trailing 0x77 0x77 and the six
    // 0x55 bytes belong to no block.
    const std::uint32_t table[4] = {51, 4, 40, 3};
    for (int i = 0; i < 4; ++i) StoreU32(old.data() + 16 + 4 * i, table[i]);
    WriteFile(dir / "x.kx4", old);

    // The copies folder does not exist, so every block comes from the old file.
    const auto result = RebuildArchive(dir / "x.kx4", dir / "none");
    ASSERT_TRUE(result.ok()) << result.error().detail;
    const Bytes out = ReadFile(dir / "x.kx4");
    // Block 1 keeps its offset 51; the tflag follows it, block 2 moves to 51 + 4 + 4 = 59, and
    // block 2 also gets block 1's tflag, giving 66 bytes; the stray bytes are gone.
    ASSERT_EQ(out.size(), 51u + 4 + 4 + 3 + 4);
    EXPECT_EQ(LoadU32(out.data() + 16), 51u);
    EXPECT_EQ(LoadU32(out.data() + 20), 4u);
    EXPECT_EQ(LoadU32(out.data() + 24), 59u);
    EXPECT_EQ(LoadU32(out.data() + 28), 3u);
    EXPECT_EQ(Bytes(out.begin() + 51, out.end()),
              (Bytes{5, 5, 5, 5, 0xAB, 0xCD, 0xEF, 0x01, 9, 9, 9, 0xAB, 0xCD, 0xEF, 0x01}));
}

TEST(ArchiveRebuild, StaleNewFileIsReplaced) {
    // Without gaps the rebuilt bytes equal the old ones, so any trace of the 5000-byte stale file
    // would show in the comparison.
    ThreeBlocks a(0);  // no gaps: the rebuilt archive has the same bytes
    WriteFile(a.archive.string() + ".new", Fill(5000, 0xEE));
    ASSERT_TRUE(RebuildArchive(a.archive, a.temp).ok());
    EXPECT_EQ(ReadFile(a.archive), a.original);
    EXPECT_FALSE(fs::exists(a.archive.string() + ".new"));

    // A stale .new that is a link to another file: that file is not written through.
    WriteFile(a.dir / "other", Fill(7, 7));
    fs::create_symlink(a.dir / "other", a.archive.string() + ".new");
    ASSERT_TRUE(RebuildArchive(a.archive, a.temp).ok());
    EXPECT_EQ(ReadFile(a.dir / "other"), Fill(7, 7));
    EXPECT_EQ(ReadFile(a.archive), a.original);
}

// No "<archive>.new..." file of any rebuild is left in the archive's folder.
bool NoNewFileLeft(const fs::path& archive) {
    for (const auto& entry : fs::directory_iterator(archive.parent_path())) {
        // rfind with position 0 tests for the prefix, so "<archive>.new" and any longer name
        // starting with it both count.
        if (entry.path().filename().string().rfind(archive.filename().string() + ".new", 0) == 0)
            return false;
    }
    return true;
}

// A rebuild taken block by block writes what RebuildArchive writes for the same blocks,
// whether a block comes from a file written under another name, from its copy or from the
// old file. A Finish before every block is in and a rebuild dropped
// half-way change nothing and leave no new file behind.
TEST(ArchiveRebuild, StagedRebuildWritesWhatRebuildArchiveWrites) {
    // The reference takes blocks 2 and 3 from copies in the folder, block 1 from the old file.
    ThreeBlocks reference;
    WriteFile(reference.temp / "00002.data", Fill(80, 0x22));
    WriteFile(reference.temp / "00003.data", Fill(9, 0x33));
    ASSERT_TRUE(RebuildArchive(reference.archive, reference.temp).ok());
    const Bytes expected = ReadFile(reference.archive);

    ThreeBlocks a;
    WriteFile(a.temp / "00002.data", Fill(80, 0x22));  // a copy made before
    WriteFile(a.dir / "00003.data.pending", Fill(9, 0x33));
    auto staged = StagedRebuild::Begin(a.archive);
    ASSERT_TRUE(staged.ok()) << staged.error().detail;
    StagedRebuild& rebuild = **staged;
    EXPECT_EQ(rebuild.block_count(), 3u);
    // Blocks are added in table order: block 1 has no copy, so its bytes come from the old
    // archive; the second call finds 00002.data.
    ASSERT_TRUE(rebuild.AddStored(a.temp).ok());
    ASSERT_TRUE(rebuild.AddStored(a.temp).ok());
    ASSERT_TRUE(rebuild.AddFromFile(a.dir / "00003.data.pending").ok());
    EXPECT_EQ(ReadFile(a.archive), a.original);  // nothing in place before Finish
    const auto done = rebuild.Finish();
    ASSERT_TRUE(done.ok()) << done.error().detail;
    EXPECT_EQ(ReadFile(a.archive), expected);
    EXPECT_FALSE(rebuild.AddStored(a.temp).ok());  // nothing more once finished
    EXPECT_TRUE(NoNewFileLeft(a.archive));

    // Both endings leave the scope without a successful Finish; destroying the StagedRebuild must
    // then remove its new file and leave the archive as it was.
    for (const char* ending : {"a block missing", "dropped"}) {
        SCOPED_TRACE(ending);
        ThreeBlocks b;
        {
            auto unfinished = StagedRebuild::Begin(b.archive);
            ASSERT_TRUE(unfinished.ok());
            StagedRebuild& r = **unfinished;
            ASSERT_TRUE(r.AddStored(b.temp).ok());
            ASSERT_TRUE(r.AddStored(b.temp).ok());
            EXPECT_FALSE(NoNewFileLeft(b.archive));
            if (std::string(ending) == "a block missing") {
                // Finish with two of three blocks fails; later calls return that same failure.
                const auto finished = r.Finish();
                ASSERT_FALSE(finished.ok());
                const auto after = r.AddStored(b.temp);  // nothing more after a failure
                ASSERT_FALSE(after.ok());
                EXPECT_EQ(after.error().detail, finished.error().detail);
            }
        }
        b.ExpectUntouched();
        EXPECT_TRUE(NoNewFileLeft(b.archive));
    }
}

TEST(ArchiveRebuild, MissingArchiveIsReported) {
    test::TestDir dir;
    const auto result = RebuildArchive(dir / "gone.bin", dir.path());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, RebuildFailure::ArchiveMissing);
    EXPECT_FALSE(fs::exists(dir / "gone.bin.new"));
}

TEST(ArchiveRebuild, StoppedByItsProgressCallbackChangesNothing) {
    ThreeBlocks a;
    WriteFile(a.temp / "00002.data", Fill(80, 0x22));
    const auto result = RebuildArchive(a.archive, a.temp,
                                       [](std::uint32_t done, std::uint32_t) { return done < 2; });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, RebuildFailure::Cancelled);
    EXPECT_EQ(ReadFile(a.archive), a.original);
    EXPECT_EQ(ReadFile(a.temp / "00002.data"), Fill(80, 0x22));
    EXPECT_FALSE(fs::exists(a.archive.string() + ".new"));
}

TEST(ArchiveRebuild, FailureKeepsTheOldArchiveAndTheCopies) {
    struct Case {
        const char* name;
        std::function<void(ThreeBlocks&)> damage;
    };
    const std::vector<Case> cases = {
        {"block 3 runs past the end of the file",
         [](ThreeBlocks& a) {
             a.original = Bytes(a.original.begin(), a.original.end() - 5);
             WriteFile(a.archive, a.original);
         }},
        {"entry table runs past the end of the file",
         [](ThreeBlocks& a) {
             StoreU32(a.original.data() + 4, 1000);
             WriteFile(a.archive, a.original);
         }},
        {"not a LINK archive",
         [](ThreeBlocks& a) {
             a.original[0] = 'X';
             WriteFile(a.archive, a.original);
         }},
        {"block 1 begins inside the table",
         [](ThreeBlocks& a) {
             // Block 1 at 40 falls inside the table, which runs from 32 to 56.
             StoreU32(a.original.data() + 32, 40);
             WriteFile(a.archive, a.original);
         }},
        {"a copy that cannot be read",
         [](ThreeBlocks& a) { fs::create_directory(a.temp / "00003.data"); }},
        {"a FIFO in a copy's place (must not hang)",
         [](ThreeBlocks& a) { ASSERT_EQ(mkfifo((a.temp / "00002.data").c_str(), 0600), 0); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ThreeBlocks a;
        // A copy for block 1 is present so each case also checks that a failed rebuild keeps the
        // copies.
        WriteFile(a.temp / "00001.data", Fill(10, 0x11));
        k.damage(a);
        const auto result = RebuildArchive(a.archive, a.temp);
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().detail.empty());
        EXPECT_EQ(ReadFile(a.archive), a.original);
        EXPECT_EQ(ReadFile(a.temp / "00001.data"), Fill(10, 0x11));
        EXPECT_FALSE(fs::is_regular_file(a.archive.string() + ".new"));
    }
}

TEST(ArchiveRebuild, FullDiskKeepsTheOldArchive) {
    // A file size limit makes the writes of .new fail as a full disk would.
    ThreeBlocks a;
    // Replaces the constructor's archive: the new file would need about 400000 bytes (100000 of
    // block 1 plus the 300000-byte copy of block 2), well past the 150000-byte limit set in the
    // child.
    a.original =
        BuildLink({Fill(100000, 1), Fill(200000, 2), Fill(3, 3)}, LinkHeader::Long32, Bytes(4, 0));
    WriteFile(a.archive, a.original);
    WriteFile(a.temp / "00002.data", Fill(300000, 0x22));
    // The limit is set in a forked child so the test process itself keeps writing normally; the
    // result comes back as the exit code: 0 success, 1 failure with a detail, 2 failure without
    // one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{150000, 150000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = RebuildArchive(a.archive, a.temp);
        _exit(result.ok() ? 0 : result.error().detail.empty() ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    a.ExpectUntouched();
    EXPECT_EQ(ReadFile(a.temp / "00002.data").size(), 300000u);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(ArchiveRebuild, ArchiveBehindALinkIsReplacedWhereItIs) {
    ThreeBlocks a(0);
    const fs::path link = a.dir / "link.bin";
    // The rebuild is asked for through the link; the new bytes must land in the target while the
    // link stays a link.
    fs::create_symlink(a.archive, link);
    WriteFile(a.temp / "00003.data", Fill(2, 9));
    ASSERT_TRUE(RebuildArchive(link, a.temp).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(link), ReadFile(a.archive));
    // No gaps, so replacing block 3's 3 bytes with the 2-byte copy shortens the file by exactly 1.
    EXPECT_EQ(ReadFile(a.archive).size(), a.original.size() - 1);
}

}  // namespace
}  // namespace tavrel
