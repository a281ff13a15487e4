// A pack applied frame by frame as a window chooses them: only the chosen frames change, a
// conflict is replaced when chosen and forced, progress counts every frame of the pack, and the
// preview shows a frame as the game folder holds it and as the pack would make it.
#include <set>
#include <utility>

#include "ModPackFixture.h"
#include "modpack/ModPack.h"
#include "modpack/PackPreview.h"

namespace tavrel::test {
namespace {

// Fixture for games A and B; Request aims the pack at game B, and each test then sets force,
// chosen or dry_run on it.
struct ChosenFrames : ModPackGames {
    // Applying the pack to game B.
    ApplyRequest Request() const {
        ApplyRequest request;
        request.pack = pack;
        request.res = Res(b);
        request.program_dir = program_b;
        return request;
    }
};

// The stored entry of one frame of an archive as saved.
Bytes EntryOf(const fs::path& archive, std::uint32_t block, std::uint32_t frame) {
    ArchiveIndex index;
    EXPECT_TRUE(OpenArchive(index, archive, OpenMode::ReadOnly).ok()) << archive;
    // Reads the block as the archive holds it for the test to compare.
    auto read = ReadBlockWithCopyAt(index, fs::path(), block);
    if (!read) return {};
    auto codec = MakeBuiltinLwCodec();
    BlockTree tree;
    ParseBlock(tree, std::move(read->bytes), codec.get());
    const ResourceNode* leaf = FrameLeaf(tree, frame);
    // An unreadable block or a missing frame gives empty bytes; otherwise only the first size
    // bytes of the leaf's data.
    return leaf ? Bytes(leaf->data.begin(), leaf->data.begin() + leaf->size) : Bytes{};
}

// Joins the game's resource folder with the frame's archive name.
Bytes EntryOf(const fs::path& res, const FrameRef& f) {
    return EntryOf(res / f.archive, f.block, f.frame);
}

// The archive, block and frame triple used both in the chosen set and to match outcomes to frames.
PackFrameKey Key(const FrameRef& f) { return {f.archive, f.block, f.frame}; }

// Decodes with the texture information read from the entry itself.
Picture Decoded(const Bytes& entry) {
    Picture picture;
    EXPECT_TRUE(DecodeEntryInto(entry, ReadTextureInfo(entry), picture));
    return picture;
}

TEST_F(ChosenFrames, OnlyChosenFramesChangeAndProgressCountsEveryFrame) {
    ModGameA();
    PackGameA();
    // Game B's copy of frame 0 is changed and saved, so the pack meets a picture it did not expect
    // there.
    Replace(b, program_b, kModdedFrames[0], 99);  // a conflict
    Save(b, program_b, kModdedFrames[0].archive);
    std::vector<Bytes> before;
    for (const FrameRef& f : kModdedFrames) before.push_back(EntryOf(Res(b), f));

    ApplyRequest request = Request();
    request.force = true;
    request.chosen = std::set<PackFrameKey>{Key(kModdedFrames[0]), Key(kModdedFrames[2])};
    std::vector<std::pair<std::size_t, std::size_t>> told;
    request.progress = [&](std::size_t done, std::size_t total) { told.emplace_back(done, total); };

    request.dry_run = true;
    auto plan = ApplyPack(request);
    ASSERT_TRUE(plan.ok()) << ErrorText(plan);
    // Progress is reported once per frame of the pack, all 4, though only 2 are chosen.
    EXPECT_EQ(told.size(), kModdedFrames.size());
    for (std::size_t i = 0; i < kModdedFrames.size(); ++i)
        EXPECT_EQ(EntryOf(Res(b), kModdedFrames[i]), before[i]) << i;  // the plan writes nothing

    told.clear();
    request.dry_run = false;
    auto report = ApplyPack(request);
    ASSERT_TRUE(report.ok()) << ErrorText(report);
    // The total stays 4 throughout: frames not chosen still count as done.
    const std::vector<std::pair<std::size_t, std::size_t>> expected_told = {
        {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(told, expected_told);
    EXPECT_FALSE(report->Refused());

    // Frame 0 is a chosen conflict under force, so it is Forced; frame 2 is a plain Replace;
    // frames 1 and 3 are left alone.
    const FrameAction expected[] = {FrameAction::Forced, FrameAction::NotChosen,
                                    FrameAction::Replace, FrameAction::NotChosen};
    ASSERT_EQ(report->frames.size(), kModdedFrames.size());
    for (std::size_t i = 0; i < kModdedFrames.size(); ++i) {
        SCOPED_TRACE(i);
        const FrameRef& f = kModdedFrames[i];
        const FrameOutcome* outcome = nullptr;
        // Outcomes are found by key, so the report's order does not matter.
        for (const FrameOutcome& o : report->frames) {
            if (KeyOf(o.frame) == Key(f)) outcome = &o;
        }
        ASSERT_NE(outcome, nullptr);
        EXPECT_EQ(outcome->action, expected[i]);
        if (i == 0) {
            EXPECT_EQ(outcome->problem, FrameProblem::AnotherPicture);
        }
        const bool chosen = i == 0 || i == 2;
        // Chosen frames now hold game A's entry; the others keep what B had before.
        EXPECT_EQ(EntryOf(Res(b), f), chosen ? EntryOf(Res(a), f) : before[i]);
    }
}

// Forcing reaches the chosen conflicts only; one not chosen is refused with its reason.
TEST_F(ChosenFrames, AConflictNotChosenIsNotForced) {
    ModGameA();
    PackGameA();
    Replace(b, program_b, kModdedFrames[0], 99);
    Save(b, program_b, kModdedFrames[0].archive);
    const Bytes before = EntryOf(Res(b), kModdedFrames[0]);
    ApplyRequest request = Request();
    request.force = true;
    request.chosen = std::set<PackFrameKey>{Key(kModdedFrames[1])};
    auto report = ApplyPack(request);
    ASSERT_TRUE(report.ok()) << ErrorText(report);
    // The refusal covers frame 0 only: frame 1, chosen, is still written to match game A.
    EXPECT_TRUE(report->Refused());
    for (const FrameOutcome& o : report->frames) {
        if (KeyOf(o.frame) == Key(kModdedFrames[0])) {
            EXPECT_EQ(o.action, FrameAction::Conflict);
            EXPECT_EQ(o.problem, FrameProblem::AnotherPicture);
        }
    }
    EXPECT_EQ(EntryOf(Res(b), kModdedFrames[0]), before);
    EXPECT_EQ(EntryOf(Res(b), kModdedFrames[1]), EntryOf(Res(a), kModdedFrames[1]));
}

TEST_F(ChosenFrames, PreviewShowsTheFrameNowAndThePacksPicture) {
    ModGameA();
    PackGameA();
    auto preview = PackPreview::Open(pack, Res(b), program_b);
    ASSERT_TRUE(preview.ok()) << ErrorText(preview);
    auto planned = [&] {
        ApplyRequest request = Request();
        request.dry_run = true;
        auto plan = ApplyPack(request);
        EXPECT_TRUE(plan.ok());
        return plan ? plan->frames : std::vector<FrameOutcome>{};
    }();
    ASSERT_EQ(planned.size(), kModdedFrames.size());
    // Before is B's frame decoded as it is now and After is A's, and for every planned frame they
    // differ.
    for (const FrameOutcome& o : planned) {
        SCOPED_TRACE(FrameName(o.frame));
        const FrameRef f{o.frame.archive, o.frame.block, o.frame.frame};
        const auto now = (*preview)->Before(o.frame);
        const auto after = (*preview)->After(o.frame);
        ASSERT_TRUE(now && after);
        EXPECT_EQ(now->pixels, Decoded(EntryOf(Res(b), f)).pixels);
        EXPECT_EQ(after->pixels, Decoded(EntryOf(Res(a), f)).pixels);
        EXPECT_NE(now->pixels, after->pixels);
    }
    PackFrame missing = planned.front().frame;
    // Before gives nothing for a block the archive lacks.
    missing.block = 60000;  // no such block
    EXPECT_FALSE((*preview)->Before(missing));
}

}  // namespace
}  // namespace tavrel::test
