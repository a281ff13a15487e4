// Importing a frame's own export changes nothing: the entry stays byte for byte, the block is
// not marked modified, no copy is written and Save stays as it was; an edited picture still
// replaces the frame.
#include <gtest/gtest.h>

#include "browse/Browsing.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"
#include "support/Harness.h"
#include "texture/TextureEncoder.h"

namespace tavrel::test {
namespace {

// One block of frames: Bgra32 with alpha 0 at odd sizes (1 x 1, 2 x 8), Dxt1 and Dxt5 with
// arbitrary stored bytes, and an opaque Dxt5 encoded from a picture.
std::vector<Bytes> Blocks() {
    const Bytes opaque =
        EncodeLevelChain(PatternPicture(8, 8, 9), PixelClass::Dxt5, 64, {EncodeQuality::Fast});
    std::vector<Bytes> blocks = StandardBlocks();
    blocks[0] = PictureBlock({
        WithData(Bgra32Entry(0, 0, 1), 8, {1, 2, 3, 0}),
        WithData(Bgra32Entry(1, 3, 2), 8, PatternPicture(2, 8, 3, 0).pixels),
        Dxt1Entry(3, 3, 11),
        Dxt5Entry(3, 3, 12, 2),
        WithData(Dxt5Entry(3, 3, 13, 2), 8, opaque),
    });
    return blocks;
}

struct Case {
    std::uint32_t frame;
    int bits;  // 32: the export itself; 24: the export without its alpha
    ImportOutcome outcome;
};

TEST(UnchangedImport, ExportImportedBackLeavesTheFrameAlone) {
    const Case cases[] = {
        {1, 32, ImportOutcome::Unchanged},
        {2, 32, ImportOutcome::Unchanged},
        {3, 32, ImportOutcome::Unchanged},
        {4, 32, ImportOutcome::Unchanged},
        {5, 32, ImportOutcome::Unchanged},
        // A 24-bit file has alpha 255: the same for Dxt1 and opaque Dxt5, a change for
        // alpha-0 Bgra32.
        {3, 24, ImportOutcome::Unchanged},
        {5, 24, ImportOutcome::Unchanged},
        {2, 24, ImportOutcome::Replaced},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("frame " + std::to_string(k.frame) + ", " + std::to_string(k.bits) + " bits");
        Harness h;
        h.Select(h.AddArchive("a.bin", Blocks()));
        for (std::uint32_t f = 1; f < k.frame; ++f) NextFrame(h.s);
        const Bytes before = h.LeafBytes(k.frame);
        const auto exported = h.dir / "e.bmp";
        h.ui.save_answers.push_back(exported);
        ExportPicture(h.s);
        auto file = exported;
        if (k.bits == 24) {
            const auto picture = ReadReplacementBitmap(exported, std::nullopt, std::nullopt);
            ASSERT_TRUE(picture);
            file = h.Bmp("e24.bmp", BmpBytes(*picture, 24, false));
        }
        EXPECT_EQ(ImportPicture(h.s, file, SizeRule::SameAsFrame), k.outcome);
        EXPECT_TRUE(h.ui.Messages().empty());
        const bool replaced = k.outcome == ImportOutcome::Replaced;
        EXPECT_EQ(h.LeafBytes(k.frame) == before, !replaced);
        EXPECT_EQ(h.s.state.tree.root.modified, replaced);
        EXPECT_EQ(h.s.state.save_enabled.load(), replaced);
        NextBlock(h.s);
        EXPECT_EQ(std::filesystem::exists(h.TempCopy(1)), replaced);
    }
}

// An edited picture still replaces the frame; its own export then comes back unchanged.
TEST(UnchangedImport, EditedDxtFrameSettlesAfterOneRoundTrip) {
    Harness h;
    h.Select(h.AddArchive("a.bin", Blocks()));
    for (int i = 0; i < 3; ++i) NextFrame(h.s);  // frame 4: Dxt5, arbitrary stored bytes
    const Picture edited = PatternPicture(8, 8, 50);
    EXPECT_EQ(
        ImportPicture(h.s, h.Bmp("edit.bmp", BmpBytes(edited, 32, true)), SizeRule::SameAsFrame),
        ImportOutcome::Replaced);
    const Bytes replaced = h.LeafBytes(4);

    h.ui.save_answers.push_back(h.dir / "again.bmp");
    ExportPicture(h.s);
    EXPECT_EQ(ImportPicture(h.s, h.dir / "again.bmp", SizeRule::SameAsFrame),
              ImportOutcome::Unchanged);
    EXPECT_EQ(h.LeafBytes(4), replaced);
}

}  // namespace
}  // namespace tavrel::test
