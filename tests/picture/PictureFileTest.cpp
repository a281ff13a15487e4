/*
 * Tests picture files written from a texture frame and read back as BMP, PNG or DDS. The format is
 * told by the file's content, not its name. Each refusal must map to its own error. Chosen formats
 * are turned into extensions, and a required size is checked before any decoding. On Linux, bytes
 * lying past a picture must not be read. Frame ties an entry to its parsed info and the picture
 * the tool decodes from it; MakeFrame fills the info before decoding because the decoder takes it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "format/TextureInfo.h"
#include "picture/PictureFile.h"
#include "picture/PngFile.h"
#include "support/BmpWriter.h"
#include "support/DdsWriter.h"
#include "support/Fixtures.h"
#include "support/PngWriter.h"
#include "support/TestDir.h"
#include "texture/TextureDecoder.h"

namespace tavrel {
namespace {

using test::ReadFile;
using test::WriteFile;

struct Frame {
    Bytes entry;
    TextureInfo info;
    Picture picture;  // as the tool decodes it
    // The bytes after the header, which is the stored top level that a DDS file can keep without
    // re-encoding.
    ByteView top_level() const {
        return ByteView(entry).subspan(static_cast<std::size_t>(info.header_length));
    }
};

Frame MakeFrame(Bytes entry) {
    Frame f;
    f.entry = std::move(entry);
    f.info = ReadTextureInfo(f.entry);
    f.picture = DecodeTexture(f.entry, f.info);
    return f;
}

TEST(PictureFile, EveryFormatOfEveryClassReadsBack) {
    const struct {
        const char* name;
        Bytes entry;
    } frames[] = {
        {"Bgra32", test::Bgra32Entry(3, 2, 7)},
        {"Dxt1", test::Dxt1Entry(3, 3, 8)},
        {"Dxt5", test::Dxt5Entry(4, 3, 9)},
    };
    test::TestDir dir;
    for (const auto& f : frames) {
        const Frame frame = MakeFrame(f.entry);
        const PixelClass c = frame.info.pixel_class;
        for (const auto format :
             {PictureFileFormat::Bmp, PictureFileFormat::Png, PictureFileFormat::Dds}) {
            SCOPED_TRACE(std::string(f.name) + " as " + PictureFileExtension(format));
            const auto path = dir / (std::string("frame.") + PictureFileExtension(format));
            // The top level goes along so the DDS writer can store the frame's own blocks.
            ASSERT_TRUE(WritePictureFile(path, format, frame.picture, c, frame.top_level()));
            const auto read = ReadPictureFile(path, frame.info.width, frame.info.height);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->format, format);
            // Alpha survives every format: Bgra32 and Dxt5 keep theirs, Dxt1's is 255.
            EXPECT_EQ(read->picture.pixels, frame.picture.pixels);
            EXPECT_EQ(read->dds.has_value(), format == PictureFileFormat::Dds);
            if (read->dds) {
                // The stored data itself, not a re-encoding of the picture.
                EXPECT_EQ(read->dds->format, DdsFormatOf(c));
                ASSERT_EQ(read->dds->levels.size(), 1u);
                // Bgra32 stores raw pixels, so its DDS level equals the picture; DXT classes store
                // their compressed top level.
                const Bytes expected = c == PixelClass::Bgra32 ? frame.picture.pixels
                                                               : Bytes(frame.top_level().begin(),
                                                                       frame.top_level().end());
                EXPECT_EQ(read->dds->levels[0], expected);
            }
            if (format == PictureFileFormat::Png) {
                const Bytes file = ReadFile(path);
                // Byte 25 is the PNG header's colour type: an 8-byte signature, then chunk length
                // and type (8 bytes), width and height (8 bytes) and bit depth at byte 24.
                EXPECT_EQ(file[25], c == PixelClass::Dxt1 ? 2 : 6);  // RGB for Dxt1, else RGBA
            }
        }
    }
}

TEST(PictureFile, TellsFormatsByContentAndRefusesWithTheRightOutcome) {
    const Picture picture = test::PatternPicture(8, 4);
    const Bytes bmp = test::MakeBmp(picture);
    test::TestDir dir;
    ASSERT_TRUE(
        WritePictureFile(dir / "p.png", PictureFileFormat::Png, picture, PixelClass::Bgra32, {}));
    const Bytes png = ReadFile(dir / "p.png");
    test::DdsLayout dxt5;
    dxt5.width = 8;
    dxt5.height = 4;
    dxt5.four_cc = test::FourCc("DXT5");
    // An 8 x 4 DXT5 picture is 2 blocks of 16 bytes, so 32 bytes fill it.
    dxt5.data = Bytes(32, 0x11);
    const Bytes dds = test::MakeDds(dxt5);
    test::DdsLayout dxt3 = dxt5;
    dxt3.four_cc = test::FourCc("DXT3");
    const Bytes junk = {'j', 'u', 'n', 'k', 0, 0, 0, 0, 0, 0};

    const struct {
        const char* name;
        const char* file_name;
        Bytes file;
        std::int32_t width, height;
        std::optional<PictureFileError> error;  // none: the file is read
    } cases[] = {
        {"BMP named .png", "a.png", bmp, 8, 4, std::nullopt},
        {"24-bit BMP", "a.bmp", test::MakeBmp(picture, {.bits = 24}), 8, 4, std::nullopt},
        {"BMP of 16 bits", "a.bmp", test::MakeBmp(picture, {.bits = 16}), 8, 4,
         PictureFileError::BadDepth},
        {"BMP of another size", "a.bmp", bmp, 8, 8, PictureFileError::SizeMismatch},
        {"BMP cut short", "a.bmp", Bytes(bmp.begin(), bmp.end() - 1), 8, 4,
         PictureFileError::OpenFailed},
        {"BMP header cut short", "a.bmp", Bytes(bmp.begin(), bmp.begin() + 5), 8, 4,
         PictureFileError::OpenFailed},
        {"PNG named .bmp", "a.bmp", png, 8, 4, std::nullopt},
        {"DDS named .txt", "a.txt", dds, 8, 4, std::nullopt},
        {"junk named .bmp", "a.bmp", junk, 8, 4, PictureFileError::NotBmp},
        {"junk named .png", "a.PNG", junk, 8, 4, PictureFileError::BadPng},
        {"junk named .dds", "a.dds", junk, 8, 4, PictureFileError::BadDds},
        {"empty .png", "a.png", {}, 8, 4, PictureFileError::BadPng},
        {"PNG cut short", "a.png", Bytes(png.begin(), png.begin() + png.size() / 2), 8, 4,
         PictureFileError::BadPng},
        {"DDS cut short", "a.dds", Bytes(dds.begin(), dds.end() - 1), 8, 4,
         PictureFileError::BadDds},
        {"DXT3", "a.dds", test::MakeDds(dxt3), 8, 4, PictureFileError::BadDdsFormat},
        {"PNG of another size", "a.png", png, 4, 4, PictureFileError::SizeMismatch},
        {"DDS of another size", "a.dds", dds, 8, 8, PictureFileError::SizeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file_name;
        WriteFile(path, c.file);
        const auto read = ReadPictureFile(path, c.width, c.height);
        // A read must succeed exactly when the case names no error.
        EXPECT_EQ(read.ok(), !c.error);
        if (read) {
            // The picture itself (a DDS file's blocks aside): its colours in every layout.
            ASSERT_EQ(read->picture.pixels.size(), picture.pixels.size());
            // DDS cases are skipped entirely, since their picture comes from filler blocks rather
            // than the pattern; alpha is skipped because a 24-bit BMP holds none.
            for (std::size_t i = 0;
                 read->format != PictureFileFormat::Dds && i < picture.pixels.size(); ++i) {
                if (i % 4 == 3) continue;
                ASSERT_EQ(read->picture.pixels[i], picture.pixels[i]) << i;
            }
        } else {
            EXPECT_EQ(read.error(), c.error);
        }
        std::filesystem::remove(path);
    }
    // A missing file and a directory are both refused as failed opens.
    for (const auto& missing : {dir / "missing.png", dir.path()}) {
        const auto read = ReadPictureFile(missing, 8, 4);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), PictureFileError::OpenFailed);
    }
    // Without a required size (forced portrait import) any size is taken.
    WriteFile(dir / "any.dds", dds);
    const auto any = ReadPictureFile(dir / "any.dds", std::nullopt, std::nullopt);
    ASSERT_TRUE(any);
    // With no size required, the width is the one the DDS header declares.
    EXPECT_EQ(any->picture.width, 8);
}

TEST(PictureFile, ExtensionsAndFormatNames) {
    const struct {
        const char* typed;
        PictureFileFormat format;
        const char* saved;
    } names[] = {
        {"a", PictureFileFormat::Bmp, "a.bmp"},
        {"a.BMP", PictureFileFormat::Bmp, "a.BMP"},
        {"a.png", PictureFileFormat::Bmp, "a.png.bmp"},
        {"a", PictureFileFormat::Png, "a.png"},
        {"a.Png", PictureFileFormat::Png, "a.Png"},
        {"a.bmp", PictureFileFormat::Dds, "a.bmp.dds"},
        {"dir.x/a", PictureFileFormat::Dds, "dir.x/a.dds"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(WithPictureExtension(n.typed, n.format), std::filesystem::path(n.saved))
            << n.typed;
    }
    // Names match case-insensitively; an unknown or empty name gives no format.
    EXPECT_EQ(PictureFileFormatNamed("PNG"), PictureFileFormat::Png);
    EXPECT_EQ(PictureFileFormatNamed("dds"), PictureFileFormat::Dds);
    EXPECT_EQ(PictureFileFormatNamed("jpg"), std::nullopt);
    EXPECT_EQ(PictureFileFormatNamed(""), std::nullopt);
    // A path whose file name has no dot, like png, gives no format.
    EXPECT_EQ(PictureFileFormatOf("x/00001_00002.DDS"), PictureFileFormat::Dds);
    EXPECT_EQ(PictureFileFormatOf("x/png"), std::nullopt);
}

// Each format's declared size is compared with the frame's before its data is looked at: a
// file of a few bytes declaring 16384 x 16384 is refused for its size (it was decoded, or
// refused as damaged, first), and a DDS header is refused for what it is.
TEST(PictureFile, DeclaredSizeIsCheckedBeforeDecoding) {
    test::TestDir dir;
    // A valid 8 x 8 PNG whose header is rewritten to claim 16384 x 16384.
    const Bytes png =
        test::WithPngSize(*EncodePng(test::PatternPicture(8, 8), true, 6), 16384, 16384);
    test::DdsLayout dxt5;
    dxt5.width = dxt5.height = 16384;
    dxt5.four_cc = test::FourCc("DXT5");
    dxt5.data = Bytes(64, 0x11);  // a sliver of the 256 MiB it declares
    test::DdsLayout cube = dxt5;
    cube.width = cube.height = 8;
    // The DDS cube-map flag plus the six face flags, refused for its kind even at 8 x 8.
    cube.caps2 = 0x200 | 0xFC00;
    const struct {
        const char* name;
        Bytes file;
        PictureFileError refusal;
    } cases[] = {
        {"a.png", png, PictureFileError::SizeMismatch},
        {"a.dds", test::MakeDds(dxt5), PictureFileError::SizeMismatch},
        {"a.bmp", test::MakeBmp(test::PatternPicture(8, 8)), PictureFileError::SizeMismatch},
        {"cube.dds", test::MakeDds(cube), PictureFileError::DdsCubeMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.file);
        // Sixteen by sixteen is required, so every other case fails on size before its data is
        // touched.
        const auto read = ReadPictureFile(dir / c.name, 16, 16);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.refusal);
    }
}

#ifdef __linux__
// Bytes this process has read from files so far (the kernel's count).
std::uint64_t BytesRead() {
    // rchar in this file counts bytes the process has taken through read calls.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// A surplus of 1 GiB behind the picture's data (a file written over a larger one, say) is
// accepted and not read: each reader takes what the picture needs and stops.
TEST(PictureFile, SurplusBehindThePictureIsNotRead) {
    test::TestDir dir;
    const Picture picture = test::PatternPicture(8, 4);
    ASSERT_TRUE(
        WritePictureFile(dir / "a.png", PictureFileFormat::Png, picture, PixelClass::Bgra32, {}));
    ASSERT_TRUE(
        WritePictureFile(dir / "a.dds", PictureFileFormat::Dds, picture, PixelClass::Bgra32, {}));
    ASSERT_TRUE(
        WritePictureFile(dir / "a.bmp", PictureFileFormat::Bmp, picture, PixelClass::Bgra32, {}));
    for (const char* name : {"a.png", "a.dds", "a.bmp"}) {
        SCOPED_TRACE(name);
        const auto path = dir / name;
        // Grows the file by 1 GiB behind the valid picture.
        std::filesystem::resize_file(path,
                                     std::filesystem::file_size(path) + (std::uint64_t{1} << 30));
        const std::uint64_t before = BytesRead();
        const auto read = ReadPictureFile(path, 8, 4);
        const std::uint64_t read_bytes = BytesRead() - before;
        ASSERT_TRUE(read);
        EXPECT_EQ(read->picture.pixels, picture.pixels);
        // Reading the whole surplus would need 1 GiB; under 1 MiB shows each reader stopped at
        // what the picture needs.
        EXPECT_LT(read_bytes, std::uint64_t{1} << 20);
        std::filesystem::remove(path);
    }
}
#endif

}  // namespace
}  // namespace tavrel
