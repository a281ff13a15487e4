#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/ArchiveIndex.h"
#include "archive/BlockWriter.h"
#include "archive/ContainerBuilder.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::ReadFile;
using test::TestDir;
using test::WriteFile;
namespace fs = std::filesystem;

// An archive of `count` blocks, block n holding n bytes of value n.
fs::path MakeArchive(const fs::path& path, std::uint32_t count = 10) {
    std::vector<Bytes> entries;
    for (std::uint32_t n = 1; n <= count; ++n)
        entries.push_back(Bytes(n, static_cast<std::uint8_t>(n)));
    fs::create_directories(path.parent_path());
    WriteFile(path, BuildLink(entries));
    return path;
}

class BlockStore : public ::testing::Test {
protected:
    void TearDown() override {
        CloseArchive(a_);
        CloseArchive(b_);
    }
    void Open(ArchiveIndex& index, const fs::path& path) {
        ASSERT_TRUE(OpenArchive(index, path).ok());
    }
    void WriteCopy(const ArchiveIndex& index, std::uint32_t block, const Bytes& bytes) {
        ASSERT_TRUE(EnsureBlockTempDir(index, program_.path()));
        WriteFile(BlockTempPath(index, program_.path(), block), bytes);
    }

    TestDir game_;
    TestDir program_;
    ArchiveIndex a_;
    ArchiveIndex b_;
};

TEST_F(BlockStore, TempPathsFollowTheArchiveFileName) {
    Open(a_, MakeArchive(game_ / "abc.bin"));
    EXPECT_EQ(BlockTempDir(a_, program_.path()), program_ / "temppacks" / "abc.bin");
    EXPECT_EQ(BlockTempPath(a_, program_.path(), 7),
              program_ / "temppacks" / "abc.bin" / "00007.data");
    EXPECT_EQ(BlockTempPath(a_, program_.path(), 123456).filename(), "123456.data");
    EXPECT_FALSE(fs::exists(program_ / "temppacks"));  // naming creates nothing
    ASSERT_TRUE(EnsureBlockTempDir(a_, program_.path()));
    EXPECT_TRUE(fs::is_directory(program_ / "temppacks" / "abc.bin"));
    EXPECT_TRUE(EnsureBlockTempDir(a_, program_.path()));  // again: nothing to do
}

TEST_F(BlockStore, TemporaryCopyIsPreferredOverTheArchive) {
    Open(a_, MakeArchive(game_ / "abc.bin"));
    EXPECT_FALSE(HasTempCopies(a_, program_.path(), 10));
    const Bytes copy = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    WriteCopy(a_, 7, copy);
    EXPECT_TRUE(HasTempCopies(a_, program_.path(), 10));
    EXPECT_FALSE(HasTempCopies(a_, program_.path(), 6));

    auto seven = ReadBlock(a_, program_.path(), 7);
    ASSERT_TRUE(seven.ok());
    EXPECT_TRUE(seven->from_temp);
    EXPECT_EQ(seven->bytes, copy);
    EXPECT_FALSE(seven->unread_copy);
    auto six = ReadBlock(a_, program_.path(), 6);
    ASSERT_TRUE(six.ok());
    EXPECT_FALSE(six->from_temp);
    EXPECT_EQ(six->bytes, Bytes(6, 6));
}

TEST_F(BlockStore, UnreadableCopyFallsBackToTheArchiveWithAnError) {
    Open(a_, MakeArchive(game_ / "abc.bin"));
    ASSERT_TRUE(EnsureBlockTempDir(a_, program_.path()));
    fs::create_directory(
        BlockTempPath(a_, program_.path(), 3));  // exists, cannot be read as a file
    auto read = ReadBlock(a_, program_.path(), 3);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->from_temp);
    EXPECT_EQ(read->bytes, Bytes(3, 3));
    ASSERT_TRUE(read->unread_copy);
    EXPECT_EQ(read->unread_copy->block, 3u);
    EXPECT_EQ(read->unread_copy->path, BlockTempPath(a_, program_.path(), 3));

    // A FIFO in a copy's place is refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo(BlockTempPath(a_, program_.path(), 2).c_str(), 0600), 0);
    auto second = ReadBlock(a_, program_.path(), 2);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->from_temp);
    ASSERT_TRUE(second->unread_copy);
    EXPECT_NE(second->unread_copy->reason.find("not a regular file"), std::string::npos)
        << second->unread_copy->reason;
}

TEST_F(BlockStore, ProgramDirectoryThatCannotBeWrittenIsReported) {
    // The program directory's path runs through a regular file (this binds root too): no
    // folder can be made, no copy written, and blocks still read from the archive.
    Open(a_, MakeArchive(game_ / "abc.bin"));
    WriteFile(program_ / "file", {'x'});
    const fs::path program = program_ / "file" / "prog";
    EXPECT_FALSE(EnsureBlockTempDir(a_, program));
    BlockTree tree;
    ParseBlock(tree, BuildLink({Bytes(5, 5)}), nullptr);
    const auto written = WriteBlockTemp(tree, BlockTempPath(a_, program, 3), nullptr);
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(ErrorText(written).empty());
    EXPECT_FALSE(HasTempCopies(a_, program, 10));
    const auto read = ReadBlock(a_, program, 3);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->bytes, Bytes(3, 3));
    EXPECT_FALSE(read->unread_copy);
}

TEST_F(BlockStore, BlockNumbersOutsideTheTableAreRefused) {
    Open(a_, MakeArchive(game_ / "abc.bin", 2));
    for (std::uint32_t n : {0u, 3u, 0xFFFFFFFFu}) {
        auto read = ReadBlock(a_, program_.path(), n);
        ASSERT_FALSE(read.ok()) << n;
        EXPECT_FALSE(ErrorText(read).empty()) << n;
    }
}

// Two archives named abc.bin in different folders: each keeps its own copies, this run and
// the next (the folders are found again from what is on disk).
TEST_F(BlockStore, SameNamedArchivesKeepSeparateCopies) {
    const auto path_a = MakeArchive(game_ / "maps" / "abc.bin");
    const auto path_b = MakeArchive(game_ / "faces" / "abc.bin");
    Open(a_, path_a);
    WriteCopy(a_, 2, Bytes{0xAA});
    Open(b_, path_b);
    EXPECT_NE(BlockTempDir(a_, program_.path()), BlockTempDir(b_, program_.path()));
    EXPECT_FALSE(HasTempCopies(b_, program_.path(), 10));
    EXPECT_EQ(ReadBlock(b_, program_.path(), 2)->bytes, Bytes(2, 2));
    WriteCopy(b_, 2, Bytes{0xBB});
    EXPECT_EQ(ReadBlock(a_, program_.path(), 2)->bytes, Bytes{0xAA});
    EXPECT_EQ(ReadBlock(b_, program_.path(), 2)->bytes, Bytes{0xBB});

    // Next run, opened in the other order.
    const auto dir_a = BlockTempDir(a_, program_.path());
    const auto dir_b = BlockTempDir(b_, program_.path());
    CloseArchive(a_);
    CloseArchive(b_);
    ArchiveIndex b2;
    ArchiveIndex a2;
    Open(b2, path_b);
    Open(a2, path_a);
    EXPECT_EQ(BlockTempDir(b2, program_.path()), dir_b);
    EXPECT_EQ(BlockTempDir(a2, program_.path()), dir_a);
    EXPECT_EQ(ReadBlock(b2, program_.path(), 2)->bytes, Bytes{0xBB});
    EXPECT_EQ(ReadBlock(a2, program_.path(), 2)->bytes, Bytes{0xAA});
    CloseArchive(a2);
    CloseArchive(b2);
}

// The first line of a folder's owner record: the owning archive's path.
std::string RecordedOwner(const fs::path& dir) {
    const Bytes record = ReadFile(dir / ".owner");
    const std::string text(record.begin(), record.end());
    return text.substr(0, text.find('\n'));
}

// Copies left in temppacks/abc.bin/ without an owner record: nothing shows which archive
// they were made from, so no same-named archive takes them, and each is told where they are.
TEST_F(BlockStore, CopiesWithoutARecordAreLeftAloneAndNamed) {
    const auto path_a = MakeArchive(game_ / "maps" / "abc.bin");
    const auto path_b = MakeArchive(game_ / "faces" / "abc.bin");
    const fs::path left = program_ / "temppacks" / "abc.bin";
    fs::create_directories(left);
    WriteFile(left / "00004.data", Bytes{0x44});

    for (ArchiveIndex* index : {&b_, &a_}) {
        Open(*index, index == &a_ ? path_a : path_b);
        EXPECT_NE(BlockTempDir(*index, program_.path()), left);
        EXPECT_FALSE(HasTempCopies(*index, program_.path(), 10));
        EXPECT_EQ(ReadBlock(*index, program_.path(), 4)->bytes, Bytes(4, 4));
        EXPECT_NE(TempFolderNotice(*index, program_.path()).find(left.string()), std::string::npos);
        ASSERT_TRUE(EnsureBlockTempDir(*index, program_.path()));
    }
    EXPECT_NE(BlockTempDir(a_, program_.path()), BlockTempDir(b_, program_.path()));
    EXPECT_EQ(ReadFile(left / "00004.data"), Bytes{0x44});
    EXPECT_FALSE(fs::exists(left / ".owner"));
}

// A game folder moved within its drive keeps its copies: the record's identity is that of
// the moved file. Another archive of the same name never takes them, whether it holds the
// same bytes (a copy of the game) or others, and whether the owner is still where it was.
TEST_F(BlockStore, CopiesFollowAMovedArchiveAndNoOtherOne) {
    const auto g1 = MakeArchive(game_ / "g1" / "RES" / "abc.bin");
    MakeArchive(game_ / "g2" / "RES" / "abc.bin");      // the same bytes
    MakeArchive(game_ / "g3" / "RES" / "abc.bin", 12);  // other bytes
    Open(a_, g1);
    WriteCopy(a_, 4, Bytes{0x44});
    const fs::path dir = BlockTempDir(a_, program_.path());
    CloseArchive(a_);
    fs::rename(game_ / "g1", game_ / "g1moved");

    for (const char* other : {"g2", "g3"}) {
        SCOPED_TRACE(other);
        ArchiveIndex index;
        Open(index, game_ / other / "RES" / "abc.bin");
        EXPECT_NE(BlockTempDir(index, program_.path()), dir);
        EXPECT_FALSE(ReadBlock(index, program_.path(), 4)->from_temp);
        EXPECT_NE(TempFolderNotice(index, program_.path()).find(dir.string()), std::string::npos);
        ASSERT_TRUE(ClaimBlockTempDir(index, program_.path()));
        ASSERT_TRUE(EnsureBlockTempDir(index, program_.path()));
        const auto deleted = DeleteTempCopies(index, program_.path(), 10);
        ASSERT_TRUE(deleted);
        EXPECT_EQ(*deleted, 0u);
        CloseArchive(index);
    }
    EXPECT_EQ(ReadFile(dir / "00004.data"), Bytes{0x44});

    const fs::path moved = game_ / "g1moved" / "RES" / "abc.bin";
    Open(b_, moved);
    EXPECT_EQ(BlockTempDir(b_, program_.path()), dir);
    EXPECT_EQ(ReadBlock(b_, program_.path(), 4)->bytes, Bytes{0x44});
    EXPECT_TRUE(TempFolderNotice(b_, program_.path()).empty());
    ASSERT_TRUE(ClaimBlockTempDir(b_, program_.path()));
    EXPECT_EQ(RecordedOwner(dir), fs::canonical(moved).string());

    // A same-named archive moved into the old place does not take them back.
    fs::rename(game_ / "g2", game_ / "g1");
    ArchiveIndex newcomer;
    Open(newcomer, g1);
    EXPECT_NE(BlockTempDir(newcomer, program_.path()), dir);
    CloseArchive(newcomer);
}

// Copies recorded for this path but made from an archive that has changed since (replaced by
// a game update, or swapped for another file of the same name) are left alone and named; an
// empty folder of this path is simply taken again, its record brought up to date.
TEST_F(BlockStore, CopiesOfAChangedArchiveAreLeftAlone) {
    const auto path = MakeArchive(game_ / "abc.bin");
    Open(a_, path);
    WriteCopy(a_, 4, Bytes{0x44});
    const fs::path dir = BlockTempDir(a_, program_.path());
    CloseArchive(a_);
    MakeArchive(game_ / "abc.bin", 12);
    Open(b_, path);
    EXPECT_NE(BlockTempDir(b_, program_.path()), dir);
    EXPECT_FALSE(ReadBlock(b_, program_.path(), 4)->from_temp);
    EXPECT_NE(TempFolderNotice(b_, program_.path()).find(dir.string()), std::string::npos);
    CloseArchive(b_);

    fs::remove(dir / "00004.data");
    ArchiveIndex again;
    Open(again, path);
    ASSERT_TRUE(EnsureBlockTempDir(again, program_.path()));
    EXPECT_EQ(BlockTempDir(again, program_.path()), dir);
    const Bytes bytes = ReadFile(dir / ".owner");
    const auto record = ParseOwnerRecord(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(record && record->identity);
    EXPECT_EQ(*record->identity, again.identity);
    CloseArchive(again);
}

// Which folder an archive takes, by the records it meets. A record of this very file (an
// archive moved within its drive) is taken; a record of an owner that is gone proves nothing
// (a path only, without an identity; an empty or damaged record; no record; the same
// bytes in another file): such copies are left alone and named. A folder of a living owner,
// a link in a folder's place and a choice between several proven folders are never taken.
TEST_F(BlockStore, FolderIsTakenOnlyWithEvidence) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> folders;  // folder, owner record
        const char* expected;                                      // folder the archive takes
        bool adopted;  // sees the copy of block 4 and records itself as the owner
        bool notice;
    };
    const fs::path archive = MakeArchive(game_ / "maps" / "abc.bin");
    const fs::path twin = game_ / "twin" / "abc.bin";
    fs::create_directories(twin.parent_path());
    fs::copy_file(archive, twin);
    ArchiveIndex probe;
    Open(probe, archive);
    const ArchiveIdentity self = probe.identity;
    Open(probe, twin);
    const ArchiveIdentity other_file = probe.identity;
    CloseArchive(probe);
    const std::string gone = (game_ / "moved-away" / "abc.bin").string();
    const std::string living = (game_ / "faces" / "abc.bin").string();
    const std::string moved_here = FormatOwnerRecord({gone, self});
    const std::string same_bytes_elsewhere = FormatOwnerRecord({gone, other_file});
    const std::vector<Case> cases = {
        {"this file, moved", {{"abc.bin", moved_here}}, "abc.bin", true, false},
        {"owner gone, path only", {{"abc.bin", gone + "\n"}}, "abc.bin~2", false, true},
        {"owner gone, same bytes in another file",
         {{"abc.bin", same_bytes_elsewhere}},
         "abc.bin~2",
         false,
         true},
        {"empty owner record", {{"abc.bin", ""}}, "abc.bin~2", false, true},
        {"damaged identity", {{"abc.bin", gone + "\nidentity x\n"}}, "abc.bin~2", false, true},
        {"owner record is a folder", {{"abc.bin", "<dir>"}}, "abc.bin~2", false, true},
        {"no owner record", {{"abc.bin", "<none>"}}, "abc.bin~2", false, true},
        {"owner still there", {{"abc.bin", living + "\n"}}, "abc.bin~2", false, false},
        {"two proven folders",
         {{"abc.bin", moved_here}, {"abc.bin~2", moved_here}},
         "abc.bin~3",
         false,
         true},
        {"a link in the folder's place", {{"abc.bin", "<link>"}}, "abc.bin~2", false, false},
    };
    MakeArchive(game_ / "faces" / "abc.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir program;
        TestDir outside;
        const fs::path root = program / "temppacks";
        for (const auto& [folder, owner] : c.folders) {
            if (owner == "<link>") {
                fs::create_directories(root);
                WriteFile(outside / "00004.data", Bytes{0x44});
                fs::create_directory_symlink(outside.path(), root / folder);
                continue;
            }
            fs::create_directories(root / folder);
            WriteFile(root / folder / "00004.data", Bytes{0x44});
            if (owner == "<dir>") {
                fs::create_directory(root / folder / ".owner");
            } else if (owner != "<none>") {
                WriteFile(root / folder / ".owner", Bytes(owner.begin(), owner.end()));
            }
        }
        ArchiveIndex index;
        Open(index, archive);
        EXPECT_EQ(BlockTempDir(index, program.path()), root / c.expected);
        EXPECT_EQ(HasTempCopies(index, program.path(), 10), c.adopted);
        EXPECT_EQ(ReadBlock(index, program.path(), 4)->from_temp, c.adopted);
        EXPECT_EQ(TempFolderNotice(index, program.path()).empty(), !c.notice);
        ASSERT_TRUE(EnsureBlockTempDir(index, program.path()));
        EXPECT_EQ(BlockTempDir(index, program.path()), root / c.expected);
        EXPECT_EQ(RecordedOwner(root / c.expected), fs::canonical(index.archive_path).string());
        for (const auto& [folder, owner] : c.folders) {
            const fs::path dir = owner == "<link>" ? outside.path() : root / folder;
            EXPECT_EQ(ReadFile(dir / "00004.data"), Bytes{0x44});
        }
        CloseArchive(index);
    }
}

// Once found, the folder is held for the whole open: a record changed on disk meanwhile does
// not send later copies of this archive elsewhere, and a folder another archive claimed
// between finding and claiming is left to it.
TEST_F(BlockStore, FolderIsHeldOnceFound) {
    Open(a_, MakeArchive(game_ / "maps" / "abc.bin"));
    ASSERT_TRUE(EnsureBlockTempDir(a_, program_.path()));
    const fs::path dir = BlockTempDir(a_, program_.path());
    const std::string other = MakeArchive(game_ / "faces" / "abc.bin").string() + "\n";
    WriteFile(dir / ".owner", Bytes(other.begin(), other.end()));
    EXPECT_EQ(BlockTempPath(a_, program_.path(), 3), dir / "00003.data");
    EXPECT_TRUE(EnsureBlockTempDir(a_, program_.path()));
    EXPECT_EQ(BlockTempDir(a_, program_.path()), dir);

    ArchiveIndex first;
    ArchiveIndex second;
    Open(first, MakeArchive(game_ / "one" / "abc.bin"));
    Open(second, MakeArchive(game_ / "two" / "abc.bin"));
    const fs::path found = BlockTempDir(first, program_.path());
    ASSERT_EQ(BlockTempDir(second, program_.path()), found);
    ASSERT_TRUE(EnsureBlockTempDir(second, program_.path()));
    ASSERT_TRUE(EnsureBlockTempDir(first, program_.path()));
    EXPECT_NE(BlockTempDir(first, program_.path()), found);
    EXPECT_EQ(BlockTempDir(second, program_.path()), found);
    EXPECT_EQ(RecordedOwner(found), (game_ / "two" / "abc.bin").string());
    CloseArchive(first);
    CloseArchive(second);
}

// Listing, and deleting without following links; left-overs of interrupted writes go too.
TEST_F(BlockStore, RemovingCopiesTakesLeftOversAndNeverFollowsLinks) {
    Open(a_, MakeArchive(game_ / "abc.bin"));
    WriteCopy(a_, 2, Bytes{2});
    WriteCopy(a_, 9, Bytes{9});
    const fs::path dir = BlockTempDir(a_, program_.path());
    WriteFile(dir / "00005.data.a1B2c3", Bytes{5});  // an interrupted write
    WriteFile(dir / "notes.txt", Bytes{1});
    WriteFile(game_ / "precious", Bytes{7});
    fs::create_symlink(game_ / "precious", dir / "00003.data");
    EXPECT_EQ(ListTempCopies(a_, program_.path(), 10), (std::vector<std::uint32_t>{2, 3, 9}));
    EXPECT_EQ(ListTempCopies(a_, program_.path(), 8), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_FALSE(ReadBlock(a_, program_.path(), 3)->from_temp);  // the link is not followed
    const auto deleted = DeleteTempCopies(a_, program_.path(), 10);
    ASSERT_TRUE(deleted) << ErrorText(deleted);
    EXPECT_EQ(*deleted, 3u);
    EXPECT_FALSE(fs::exists(dir / "00005.data.a1B2c3"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_EQ(ReadFile(game_ / "precious"), Bytes{7});
}

}  // namespace
}  // namespace tavrel
