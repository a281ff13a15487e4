// A Save holds the old archive until the new one takes its name; where the system cannot
// replace a held file, the hold ends only just before the rename. A read-only archive on
// Windows stays read-only: opening it, saving nothing and saving a change all keep it.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "archive/DurableFile.h"
#include "browse/Browsing.h"
#include "support/Harness.h"
#include "support/Platform.h"

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// What another process meets at each moment the rebuild pauses.
struct Seen {
    fs::path archive;
    std::vector<std::string> events;
    bool held_when_written = false;  // the archive was refused to another holder then
    bool free_when_let_go = false;   // another holder got the archive then
};
Seen* seen = nullptr;

// Whether another opener gets the archive now (and lets go of it at once).
bool OthersCanHold(const fs::path& archive, bool& refused) {
    const auto held = OpenFile(archive, FileAccess::ReadWriteHeld);
    refused = !held && held.error() == std::errc::operation_would_block;
    return held.ok();
}

void Watch(const char* event, const fs::path&) {
    seen->events.push_back(event);
    bool refused = false;
    if (std::string(event) == "rebuild-written") {
        OthersCanHold(seen->archive, refused);
        seen->held_when_written = refused;
    } else if (std::string(event) == "archive-let-go") {
        seen->free_when_let_go = OthersCanHold(seen->archive, refused);
    }
}

// Every Save in a test runs with the pause hook and the let-go hook it asks for, and leaves
// both unset.
struct Watching {
    Seen record;
    explicit Watching(const fs::path& archive, bool let_go) {
        record.archive = archive;
        seen = &record;
        SetPauseHook(Watch);
        SetLetGoBeforeReplace(let_go);
    }
    ~Watching() {
        SetPauseHook(nullptr);
        SetLetGoBeforeReplace(false);
        seen = nullptr;
    }
    bool LetGo() const {
        for (const auto& e : record.events)
            if (e == "archive-let-go") return true;
        return false;
    }
};

void ImportInto(Harness& h, std::uint8_t seed) {
    ImportPicture(h.s, h.Bmp("in.bmp", BmpBytes(PatternPicture(8, 8, seed), 32, true)),
                  SizeRule::SameAsFrame);
    ASSERT_TRUE(h.s.state.tree.root.modified);
}

class SaveHold : public testing::TestWithParam<bool> {};

TEST_P(SaveHold, TheOldArchiveIsHeldUntilTheNewOneTakesItsName) {
    const bool let_go = GetParam();
    Harness h;
    const fs::path archive = h.AddArchive("abc.bin", StandardBlocks());
    h.Select(archive);
    ImportInto(h, 7);
    h.ui.Clear();
    {
        Watching watch(archive, let_go);
        SaveArchive(h.s);
        EXPECT_TRUE(watch.record.held_when_written);
        // The hold ends before the rename only where the test asks for that way.
        EXPECT_EQ(watch.LetGo(), let_go);
        EXPECT_EQ(watch.record.free_when_let_go, let_go);
    }
    EXPECT_TRUE(h.ui.MessageTexts().empty());
    EXPECT_NE(ReadFile(archive), ArchiveBytes(StandardBlocks()));
    EXPECT_FALSE(fs::exists(h.TempCopy(1)));
    EXPECT_TRUE(h.s.state.archive_open);
    EXPECT_EQ(h.s.display.bitmap.pixels, PatternPicture(8, 8, 7).pixels);
    // Held again after the save: another holder is refused.
    bool refused = false;
    EXPECT_FALSE(OthersCanHold(archive, refused));
    EXPECT_TRUE(refused);
}

INSTANTIATE_TEST_SUITE_P(HeldOrLetGo, SaveHold, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LetGoFirst" : "Held");
                         });

bool ReadOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

class ReadOnlyArchive : public testing::TestWithParam<bool> {};

// Windows only: a POSIX Save makes the new archive writable for its owner, as it always did.
TEST_P(ReadOnlyArchive, KeepsItsAttributeUnlessRewrittenAndThenToo) {
    if (!kWindows) GTEST_SKIP() << "the read-only attribute is Windows'";
    const bool let_go = GetParam();
    Harness h;
    const fs::path archive = h.AddArchive("abc.bin", StandardBlocks());
    MakeReadOnly(archive);
    h.Select(archive);
    ASSERT_TRUE(h.s.state.archive_open);
    EXPECT_TRUE(ReadOnly(archive));  // opened and held, attribute left alone
    SaveArchive(h.s);                // nothing to save
    EXPECT_TRUE(ReadOnly(archive));
    EXPECT_EQ(ReadFile(archive), ArchiveBytes(StandardBlocks()));
    ImportInto(h, 9);
    h.ui.Clear();
    {
        Watching watch(archive, let_go);
        SaveArchive(h.s);
        EXPECT_EQ(watch.LetGo(), let_go);
    }
    EXPECT_TRUE(h.ui.MessageTexts().empty());
    EXPECT_NE(ReadFile(archive), ArchiveBytes(StandardBlocks()));
    EXPECT_TRUE(ReadOnly(archive));
    EXPECT_EQ(h.s.display.bitmap.pixels, PatternPicture(8, 8, 9).pixels);
    CloseArchive(h.s.state.archive);
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);  // for the clean-up
}

INSTANTIATE_TEST_SUITE_P(HeldOrLetGo, ReadOnlyArchive, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LetGoFirst" : "Held");
                         });

}  // namespace
}  // namespace tavrel::test
