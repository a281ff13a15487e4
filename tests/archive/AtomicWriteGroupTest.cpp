#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::ReadFile;

std::size_t EntriesIn(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator{}));
}

// Files appear under their names only at the commit; what could not be put in place leaves
// nothing behind, and what was put in place before a failure stays whole.
TEST(AtomicWriteGroup, FilesAppearAtTheCommitAndAFailureKeepsTheEarlierOnes) {
    test::TestDir dir;
    const Bytes a(3000, 1), b(10, 2), c(7, 3);
    {
        AtomicWriteGroup group;
        ASSERT_TRUE(group.Add(dir / "a.data", a).ok());
        ASSERT_TRUE(group.Add(dir / "b.data", b).ok());
        ASSERT_TRUE(group.Add(dir / "c.data", c).ok());
        EXPECT_FALSE(std::filesystem::exists(dir / "a.data"));
        std::filesystem::create_directory(dir / "b.data");  // b's name is taken meanwhile
        const auto committed = group.Commit();
        EXPECT_FALSE(committed.ok());
        EXPECT_NE(ErrorText(committed).find("b.data"), std::string::npos) << ErrorText(committed);
        EXPECT_EQ(group.committed(), 1u);
    }
    EXPECT_EQ(ReadFile(dir / "a.data"), a);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "b.data"));
    EXPECT_FALSE(std::filesystem::exists(dir / "c.data"));
    EXPECT_EQ(EntriesIn(dir.path()), 2u);  // no temporary file left
}

TEST(AtomicWriteGroup, GroupNeverCommittedLeavesTheOldFiles) {
    test::TestDir dir;
    const Bytes old(5, 9);
    test::WriteFile(dir / "a.data", old);
    {
        AtomicWriteGroup group;
        ASSERT_TRUE(group.Add(dir / "a.data", Bytes(8, 1)).ok());
        ASSERT_TRUE(group.Add(dir / "b.data", Bytes(8, 2)).ok());
    }
    EXPECT_EQ(ReadFile(dir / "a.data"), old);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
    AtomicWriteGroup group;
    ASSERT_TRUE(group.Add(dir / "a.data", Bytes(8, 1)).ok());
    ASSERT_TRUE(group.Commit().ok());
    EXPECT_EQ(ReadFile(dir / "a.data"), Bytes(8, 1));
    EXPECT_TRUE(group.Commit().ok());  // nothing left to do
}

// A file created exclusively never replaces one that is there: the refusal says so, apart
// from other failures, and leaves the file there and no temporary file.
TEST(CreateFileExclusively, RefusesATakenNameAndSaysSo) {
    test::TestDir dir;
    const Bytes first(5, 1), second(9, 2);
    ASSERT_TRUE(CreateFileExclusively(dir / "owner", first).ok());
    const auto again = CreateFileExclusively(dir / "owner", second);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.error().exists);
    EXPECT_NE(again.error().message.find("owner"), std::string::npos) << again.error().message;
    EXPECT_EQ(ReadFile(dir / "owner"), first);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);

    const auto nowhere = CreateFileExclusively(dir / "missing" / "owner", second);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_FALSE(nowhere.error().exists);
}

// A failure names what could not be done, the path, and the system's reason for it.
TEST(WriteFileAtomically, AFailureNamesThePathAndTheSystemsReason) {
    test::TestDir dir;
    const std::filesystem::path path = dir / "missing" / "a.data";
    const auto written = WriteFileAtomically(path, Bytes(4, 1));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(ErrorText(written),
              "cannot create a temporary file next to " + PathToUtf8(path) + ": " +
                  std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
}  // namespace tavrel
