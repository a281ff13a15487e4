// The holds on a file on every system: who stands beside whom, a read-only file held as it
// is, and the holder never named when it is this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "archive/DurableFile.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// One pairing of two opens of the same file: `first` stays open while `second` is tried, and
// `second_opens` says whether that second open is expected to succeed.
struct HoldCase {
    const char* name;
    FileAccess first;
    FileAccess second;
    bool second_opens;
};

class Holds : public testing::TestWithParam<HoldCase> {};

// The first descriptor lives to the end of the test, so the second open meets its hold; a refusal
// must come back as operation_would_block rather than as some other error.
TEST_P(Holds, ASecondOpenerStandsBesideOrIsRefused) {
    const HoldCase& c = GetParam();
    TestDir dir;
    const fs::path path = dir / "held.bin";
    WriteFile(path, {1, 2, 3, 4});
    const auto first = OpenFile(path, c.first);
    ASSERT_TRUE(first);
    const auto second = OpenFile(path, c.second);
    EXPECT_EQ(second.ok(), c.second_opens);
    if (!c.second_opens) {
        EXPECT_EQ(second.error(), std::errc::operation_would_block);
    }
    // Holds never stop a read of the file's bytes.
    std::uint8_t bytes[4] = {};
    EXPECT_TRUE(ReadExactAt(first->get(), bytes, 4, 0));
    EXPECT_EQ(bytes[3], 4);
}

// Across the six cases, ReadWriteHeld refuses a second Held or Shared open in either order, two
// Shared opens stand together, and plain Read ignores holds in either order; the lambda turns each
// case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Holds,
    testing::Values(
        HoldCase{"HeldTwice", FileAccess::ReadWriteHeld, FileAccess::ReadWriteHeld, false},
        HoldCase{"SharedBesideHeld", FileAccess::ReadWriteHeld, FileAccess::ReadShared, false},
        HoldCase{"HeldBesideShared", FileAccess::ReadShared, FileAccess::ReadWriteHeld, false},
        HoldCase{"SharedTwice", FileAccess::ReadShared, FileAccess::ReadShared, true},
        HoldCase{"ReaderBesideHeld", FileAccess::ReadWriteHeld, FileAccess::Read, true},
        HoldCase{"HeldBesideReader", FileAccess::Read, FileAccess::ReadWriteHeld, true}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// Every write bit is removed, yet a ReadWriteHeld open still succeeds and leaves the owner write
// bit cleared.
TEST(HeldFile, AReadOnlyFileIsHeldAsItIs) {
    TestDir dir;
    const fs::path path = dir / "read-only.bin";
    WriteFile(path, {1, 2, 3, 4});
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    {
        const auto held = OpenFile(path, FileAccess::ReadWriteHeld);
        EXPECT_TRUE(held);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
    }
    // The held descriptor has closed at the end of the block above before the owner write bit is
    // given back.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// A hold taken by this process is not reported: the holder pid stays 0 and the message falls back
// to the generic wording.
TEST(HeldFile, ThisProcessIsNeverNamedAsTheHolder) {
    TestDir dir;
    const fs::path path = dir / "held.bin";
    WriteFile(path, {1, 2, 3, 4});
    const auto held = OpenFile(path, FileAccess::ReadWriteHeld);
    ASSERT_TRUE(held);
    EXPECT_EQ(FindFileHolder(path).pid, 0);
    EXPECT_EQ(InUseMessage(path), "the file is in use by another program");
}

}  // namespace
}  // namespace tavrel::test
