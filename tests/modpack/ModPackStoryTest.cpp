// A modder's game A packed and applied to a player's untouched game B, applied again,
// taken out again, and A taken back to the game's own pictures: every step byte for byte.
#include <nlohmann/json.hpp>

#include "ModPackFixture.h"

namespace tavrel::test {
namespace {

using ModPackStory = ModPackGames;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ModPackStory, ApplyAgainUnapplyAndRevertEndWhereTheyShould) {
    ModGameA();
    PackGameA();

    CliRun r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(FolderBytes(Res(b)), FolderBytes(Res(a)));  // every frame, and every byte

    const auto applied = FolderBytes(Res(b));
    r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
    EXPECT_TRUE(Contains(r.out, "already applied  Maps/World.bin block 1 frame 1")) << r.out;
    EXPECT_FALSE(Contains(r.out, "saved")) << r.out;
    EXPECT_EQ(FolderBytes(Res(b)), applied);

    r = Run(program_b, {"unapply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_EQ(FolderBytes(Res(b)), FolderBytes(Res(untouched)));

    // A: one archive reverted whole, the other frame by frame.
    r = Run(program_a, {"revert", Archive(a, "Interface/Icons.kx4").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = Run(program_a,
            {"revert", Archive(a, "Maps/World.bin").string(), "--block", "1", "--frame", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Save(a, program_a, "Interface/Icons.kx4");
    Save(a, program_a, "Maps/World.bin");
    EXPECT_EQ(FolderBytes(Res(a)), FolderBytes(Res(untouched)));
}

TEST_F(ModPackStory, AFrameChangedBeforehandIsAConflictAndTheRestIsApplied) {
    ModGameA();
    PackGameA();
    Replace(b, program_b, kModdedFrames[0], 99);
    Save(b, program_b, "Interface/Icons.kx4");
    const std::vector<Bytes> before = FrameEntries(Archive(b, "Interface/Icons.kx4"));

    const auto b_before = FolderBytes(Res(b));
    CliRun r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string(), "--dry-run"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_EQ(FolderBytes(Res(b)), b_before);  // the plan changes nothing

    r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         "conflict         Interface/Icons.kx4 block 2 frame 1: another "
                         "picture"))
        << r.out;
    EXPECT_EQ(FrameEntries(Archive(b, "Maps/World.bin")),
              FrameEntries(Archive(a, "Maps/World.bin")));
    const std::vector<Bytes> icons_a = FrameEntries(Archive(a, "Interface/Icons.kx4"));
    const std::vector<Bytes> icons_b = FrameEntries(Archive(b, "Interface/Icons.kx4"));
    ASSERT_EQ(icons_a.size(), icons_b.size());
    for (std::size_t i = 0; i < icons_a.size(); ++i) {
        // Frames 2 and 3 of block 2 (entries 4 and 5 after block 1's frames) are A's; frame
        // 1 kept B's own change.
        SCOPED_TRACE(i);
        if (icons_b[i] != icons_a[i]) EXPECT_EQ(icons_b[i], before[i]);
    }

    r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string(), "--force"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "forced           Interface/Icons.kx4 block 2 frame 1")) << r.out;
    EXPECT_EQ(FrameEntries(Archive(b, "Interface/Icons.kx4")), icons_a);
}

// Unsaved copies of an archive are its owner's work in progress: apply leaves that archive.
TEST_F(ModPackStory, AnArchiveWithUnsavedCopiesIsRefused) {
    ModGameA();
    PackGameA();
    Replace(b, program_b, kModdedFrames[1], 5);
    const auto b_before = FolderBytes(Res(b));
    const CliRun r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_TRUE(Contains(r.out, "unsaved temporary copies")) << r.out;
    EXPECT_EQ(FolderBytes(Res(b))["Interface/Icons.kx4"], b_before.at("Interface/Icons.kx4"));
    EXPECT_EQ(FrameEntries(Archive(b, "Maps/World.bin")),
              FrameEntries(Archive(a, "Maps/World.bin")));
}

// A pack carrying its originals is taken out again on a machine that kept none; a pack made
// against an untouched folder names the same frames as one made from the kept originals.
TEST_F(ModPackStory, OriginalsCarriedOrComparedWithAnUntouchedFolder) {
    ModGameA();
    const fs::path against = dir / "against.zip";
    // A title that is not UTF-8 (POSIX hands such bytes on; Windows passes wide text only).
    const std::string title = kWindows ? "Blue banners" : "Blue \xff banners";
    CliRun r =
        Run(dir / "program-none", {"pack", "--game", Res(a).string(), "--out", against.string(),
                                   "--against", Res(untouched).string(), "--title", title});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    PackGameA({"--with-originals"});
    const auto info = [&](const fs::path& file) {
        const CliRun run = Run(program_a, {"packinfo", file.string(), "--json"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        auto frames = nlohmann::json::parse(run.out)["frames"];
        for (auto& f : frames) f.erase("with_original");
        return frames;
    };
    EXPECT_EQ(info(against), info(pack));
    EXPECT_EQ(info(pack).size(), kModdedFrames.size());

    r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const fs::path elsewhere = dir / "program-elsewhere";
    r = Run(elsewhere, {"unapply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
    for (const char* name : {"Interface/Icons.kx4", "Maps/World.bin"})
        EXPECT_EQ(FrameEntries(Archive(b, name)), FrameEntries(Archive(untouched, name))) << name;
}

TEST_F(ModPackStory, NothingToPackOrRevertExitsOne) {
    CliRun r = Run(program_a, {"pack", "--game", Res(a).string(), "--out", pack.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(pack));
    r = Run(program_a, {"revert", Archive(a, "Maps/World.bin").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "no original is kept")) << r.err;
}

// Kept originals are never written over, and a game update that replaces an archive is told
// apart from the archive Tavrel saved: its old originals are not put into the new version.
TEST_F(ModPackStory, KeptOriginalsSurviveLaterSavesAndAreNotUsedAfterAGameUpdate) {
    const std::string icons = "Interface/Icons.kx4";
    Replace(a, program_a, kModdedFrames[0], 1);
    Save(a, program_a, icons);
    const auto kept = FolderBytes(program_a / "originals");
    Replace(a, program_a, kModdedFrames[0], 2);
    Save(a, program_a, icons);
    EXPECT_EQ(FolderBytes(program_a / "originals"), kept);

    // The update: the untouched archive with 16 bytes more at its end.
    Bytes update = ReadFile(Archive(untouched, icons));
    update.resize(update.size() + 16, 0x5A);
    WriteFile(Archive(a, icons), update);
    const CliRun r = Run(program_a, {"revert", Archive(a, icons).string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "game update")) << r.err;
    EXPECT_EQ(ReadFile(Archive(a, icons)), update);
}

// The originals folder is never reached through a link: a save that would have to is refused
// and writes nothing where the link points.
TEST_F(ModPackStory, ALinkInPlaceOfTheOriginalsFolderIsNotFollowed) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    std::error_code ec;
    fs::create_directory_symlink(elsewhere, program_a / "originals", ec);
    if (ec)
        GTEST_SKIP() << "no link can be made here (Windows without the right): " << ec.message();
    const Bytes before = ReadFile(Archive(a, "Maps/World.bin"));
    Replace(a, program_a, kModdedFrames[3], 3);
    const CliRun r = Run(program_a, {"save", Archive(a, "Maps/World.bin").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(ReadFile(Archive(a, "Maps/World.bin")), before);
}

}  // namespace
}  // namespace tavrel::test
