// The file a pack holds for a frame gives back the frame's entry byte for byte: DDS files of
// every level the entry holds, 32-bit DDS for Bgra32, and the entry's bytes as they are where
// no whole chain of levels fits.
#include <gtest/gtest.h>

#include "archive/ContainerBuilder.h"
#include "modpack/FrameFile.h"
#include "modpack/Sha256.h"
#include "picture/DdsFile.h"

namespace tavrel::test {
namespace {

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// The manifest's fields for `entry` and its file.
PackFrame FrameOf(ByteView entry, const FrameFile& file) {
    const TextureInfo info = ReadTextureInfo(entry);
    PackFrame f;
    f.width = info.width;
    f.height = info.height;
    f.pixel_class = info.pixel_class;
    f.levels = file.levels;
    f.header.assign(entry.begin(), entry.begin() + info.header_length);
    f.size = entry.size();
    f.new_sha256 = Sha256Hex(entry);
    f.file = "frames/f" + file.extension;
    return f;
}

TEST(FrameFile, EveryKindOfEntryComesBackByteForByte) {
    const struct {
        const char* what;
        Bytes entry;
        const char* extension;
        int levels;
    } cases[] = {
        {"Dxt1 16 x 16, top level", BuildTextureEntry(5, 6, 4, 4, Pattern(128, 1)), ".dds", 1},
        {"Dxt1 16 x 16, every level down to 1 x 1",
         BuildTextureEntry(5, 6, 4, 4, Pattern(128 + 32 + 8 + 8 + 8, 2)), ".dds", 5},
        {"Dxt5 32 x 8 with a long header, three levels",
         BuildTextureEntry(3, 8, 5, 3, Pattern(256 + 64 + 32, 3), 0x10011111), ".dds", 3},
        {"Bgra32 8 x 4", BuildTextureEntry(1, 1, 3, 2, Pattern(8 * 4 * 4, 4)), ".dds", 1},
        // Below 4 x 4 a DDS level is a whole block; the entry holds less.
        {"Dxt1 2 x 2", BuildTextureEntry(1, 6, 1, 1, Pattern(2, 5)), ".entry", 0},
        {"Dxt5 8 x 8 with bytes behind its levels",
         BuildTextureEntry(1, 8, 3, 3, Pattern(64 + 5, 6)), ".entry", 0},
        {"an entry shorter than its top level", BuildTextureEntry(1, 6, 4, 4, Pattern(20, 7)),
         ".entry", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameFile file = FileOfEntry(c.entry);
        EXPECT_EQ(file.extension, c.extension);
        EXPECT_EQ(file.levels, c.levels);
        const PackFrame frame = FrameOf(c.entry, file);
        EXPECT_TRUE(FrameFileFits(frame));
        EXPECT_LE(file.bytes.size(), FrameFileLimit(frame, frame.file));
        auto back = EntryOfFile(frame, frame.file, file.bytes);
        ASSERT_TRUE(back.ok()) << ErrorText(back);
        EXPECT_EQ(*back, c.entry);
        if (file.extension == std::string(".dds")) {
            const DdsDecode dds = DecodeDds(file.bytes);  // what a viewer is given
            ASSERT_EQ(dds.outcome, DdsOutcome::Success);
            EXPECT_EQ(dds.image.levels.size(), static_cast<std::size_t>(c.levels));
        }
    }
}

// A file of another frame's size, class or levels is refused, not squeezed in.
TEST(FrameFile, AFileForAnotherFrameIsRefused) {
    const Bytes entry = BuildTextureEntry(5, 6, 4, 4, Pattern(128 + 32, 1));
    const FrameFile file = FileOfEntry(entry);
    const PackFrame frame = FrameOf(entry, file);
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"a Dxt5 file", EncodeDds(DdsFormat::Dxt5, 16, 16, Pattern(256, 1)),
         "format, size or levels"},
        {"one level only", EncodeDds(DdsFormat::Dxt1, 16, 16, Pattern(128, 1)),
         "format, size or levels"},
        {"a cut file", Bytes(file.bytes.begin(), file.bytes.end() - 1), "not a readable DDS file"},
        {"not a DDS file", Pattern(300, 9), "not a readable DDS file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto back = EntryOfFile(frame, frame.file, c.file);
        ASSERT_FALSE(back.ok());
        EXPECT_NE(ErrorText(back).find(c.message), std::string::npos) << ErrorText(back);
        EXPECT_NE(ErrorText(back).find("frames/f.dds"), std::string::npos) << ErrorText(back);
    }
}

}  // namespace
}  // namespace tavrel::test
