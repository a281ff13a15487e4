#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "picture/BitmapFile.h"
#include "support/BmpWriter.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::BmpLayout;
using test::MakeBmp;
using test::PatternPicture;
using test::ReadFile;
using test::WriteFile;

// No side file of a write is left behind in `folder`.
void ExpectNoSideFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tavrel-part"), std::string::npos)
            << entry.path();
    }
}

Picture Opaque(Picture p) {
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 255;
    return p;
}

TEST(BitmapFile, WrittenFileHasTheHeaderAndReadsBackUnchanged) {
    test::TestDir dir;
    const Picture picture = PatternPicture(5, 3);
    const auto path = dir / "00001_00002.bmp";
    ASSERT_TRUE(WriteBitmapFile(path, picture));

    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 5 * 3 * 4);
    const std::string encoded = EncodeBitmapFile(picture);
    EXPECT_EQ(std::string(file.begin(), file.end()), encoded);
    const std::uint8_t* h = file.data();
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(LoadU32(h + 2), 54u + 60);
    EXPECT_EQ(LoadU32(h + 6), 0u);
    EXPECT_EQ(LoadU32(h + 10), 54u);
    EXPECT_EQ(LoadU32(h + 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(LoadU32(h + 18)), 5);
    EXPECT_EQ(static_cast<std::int32_t>(LoadU32(h + 22)), -3);
    EXPECT_EQ(LoadU16(h + 26), 1);
    EXPECT_EQ(LoadU16(h + 28), 32);
    EXPECT_EQ(LoadU32(h + 30), 0u);
    EXPECT_EQ(LoadU32(h + 34), 60u);
    EXPECT_EQ(Bytes(h + 38, h + 54), Bytes(16, 0));
    EXPECT_EQ(Bytes(h + 54, h + file.size()), picture.pixels);

    const auto read = ReadReplacementBitmap(path, 5, 3);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->width, 5);
    EXPECT_EQ(read->height, 3);
    EXPECT_EQ(read->pixels, picture.pixels);  // alpha included
    ExpectNoSideFiles(dir.path());
}

struct LayoutCase {
    const char* name;
    int width;
    int height;
    BmpLayout layout;
    bool opaque = false;  // the file has no alpha: every alpha reads as 255
};

constexpr std::array<std::uint32_t, 4> kBgrx = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
constexpr std::array<std::uint32_t, 4> kRgba = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};

TEST(BitmapFile, ReadsEveryLayoutAsTopDownPicture) {
    const LayoutCase cases[] = {
        {"24-bit bottom-up, width 1", 1, 3, {24}, true},
        {"24-bit bottom-up, width 2", 2, 3, {24}, true},
        {"24-bit bottom-up, width 3", 3, 2, {24}, true},
        {"24-bit bottom-up, width 5", 5, 4, {24}, true},
        {"24-bit top-down, width 3", 3, 3, {24, true}, true},
        {"32-bit bottom-up", 4, 3, {32}},
        {"32-bit bottom-up, one row", 3, 1, {32}},
        {"32-bit top-down", 4, 3, {32, true}},
        {"24-bit V5 header", 5, 3, {24, false, 124}, true},
        {"32-bit V5 header, top-down", 4, 2, {32, true, 124}},
        {"32-bit V4 header", 2, 2, {32, false, 108}},
        // Bit fields as editors write them: BGRA or BGRX in every header version.
        {"bit fields, V5 header", 4, 3, {32, false, 124, 3}},
        {"bit fields BGRX, V4 header", 3, 2, {32, false, 108, 3, 0xEE, kBgrx}, true},
        {"bit fields BGRA, V3 header", 2, 3, {32, true, 56, 3}},
        {"bit fields, V2 header (no alpha mask)", 2, 3, {32, false, 52, 3}, true},
        {"bit fields behind a 40-byte header", 4, 2, {32, true, 40, 3}, true},
        {"alpha bit fields behind a 40-byte header", 4, 2, {32, false, 40, 6}},
        {"bit fields in another byte order", 3, 3, {32, false, 124, 3, 0xEE, kRgba}},
        // OS/2: the core header with 16-bit sides, and the 2.x header.
        {"OS/2 core header, 24-bit, width 5", 5, 3, {24, false, 12}, true},
        {"OS/2 2.x header, 24-bit", 3, 2, {24, false, 64}, true},
    };
    test::TestDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = PatternPicture(c.width, c.height);
        const auto path = dir / "in.bmp";
        WriteFile(path, MakeBmp(picture, c.layout));
        const auto read = ReadReplacementBitmap(path, c.width, c.height);
        ASSERT_TRUE(read.ok()) << static_cast<int>(read.error());
        const Picture expected = c.opaque ? Opaque(picture) : picture;
        EXPECT_EQ(read->pixels, expected.pixels);
        // Without a required size (forced portrait import) the same picture is read.
        EXPECT_EQ(ReadReplacementBitmap(path, std::nullopt, std::nullopt)->pixels, expected.pixels);
    }
}

// The refusal of a read, or nullopt when the picture was read.
std::optional<PictureFileError> Refusal(const Result<Picture, PictureFileError>& read) {
    if (read) return std::nullopt;
    return read.error();
}

struct RefusalCase {
    const char* name;
    Bytes file;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    PictureFileError refusal;
};

Bytes WithU32(Bytes file, std::size_t offset, std::uint32_t value) {
    StoreU32(file.data() + offset, value);
    return file;
}

TEST(BitmapFile, RefusesWithTheRightOutcome) {
    const Bytes good32 = MakeBmp(PatternPicture(4, 2), {32});
    const Bytes good24 = MakeBmp(PatternPicture(3, 2), {24});
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    Bytes short_header(good32.begin(), good32.begin() + 40);
    Bytes short_pixels(good24.begin(), good24.end() - 1);  // last row's padding missing
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };

    const RefusalCase cases[] = {
        {"PNG named .bmp", png, 4, 2, PictureFileError::NotBmp},
        {"empty file", {}, 4, 2, PictureFileError::OpenFailed},
        // Other bit counts keep the system's text; what else is refused is named.
        {"8-bit", MakeBmp(PatternPicture(4, 2), {8}), 4, 2, PictureFileError::BadDepth},
        {"16-bit", MakeBmp(PatternPicture(4, 2), {16}), 4, 2, PictureFileError::BadDepth},
        {"16-bit bit fields 5-6-5",
         MakeBmp(PatternPicture(4, 2), {16, false, 124, 3, 0xEE, {0xF800, 0x07E0, 0x001F, 0}}), 4,
         2, PictureFileError::BadDepth},
        {"8-bit run lengths", MakeBmp(PatternPicture(4, 2), {8, false, 40, 1}), 4, 2,
         PictureFileError::BadDepth},
        {"OS/2 core header, 8-bit", MakeBmp(PatternPicture(4, 2), {8, false, 12}), 4, 2,
         PictureFileError::BadDepth},
        {"bit fields of 10 bits",
         MakeBmp(PatternPicture(4, 2),
                 {32, false, 124, 3, 0xEE, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}}),
         4, 2, PictureFileError::BmpMasks},
        {"bit fields with one byte twice",
         MakeBmp(PatternPicture(4, 2), {32, false, 40, 3, 0xEE, {0xFF, 0xFF00, 0xFF, 0}}), 4, 2,
         PictureFileError::BmpMasks},
        {"24-bit with bit fields", MakeBmp(PatternPicture(4, 2), {24, false, 124, 3}), 4, 2,
         PictureFileError::BmpCompressed},
        {"32-bit JPEG", MakeBmp(PatternPicture(4, 2), {32, false, 124, 4}), 4, 2,
         PictureFileError::BmpCompressed},
        {"OS/2 2.x Huffman", MakeBmp(PatternPicture(4, 2), {24, false, 64, 3}), 4, 2,
         PictureFileError::BmpCompressed},
        {"info header of 8 bytes", WithU32(good32, 14, 8), 4, 2, PictureFileError::BmpHeader},
        {"width differs", good32, 8, 2, PictureFileError::SizeMismatch},
        {"height differs", good32, 4, 4, PictureFileError::SizeMismatch},
        {"header cut short", short_header, 4, 2, PictureFileError::OpenFailed},
        {"pixels cut short", short_pixels, 3, 2, PictureFileError::OpenFailed},
        {"pixel offset past the end", WithU32(good32, 10, 1u << 31), 4, 2,
         PictureFileError::OpenFailed},
        {"claims 32768 x 32768", WithU32(WithU32(good32, 18, 32768), 22, 32768), std::nullopt,
         std::nullopt, PictureFileError::OpenFailed},
        {"width 0", WithU32(good32, 18, 0), std::nullopt, std::nullopt,
         PictureFileError::OpenFailed},
        {"width negative", WithU32(good32, 18, u(-4)), std::nullopt, std::nullopt,
         PictureFileError::OpenFailed},
        {"width above 32768", WithU32(good32, 18, 40000), std::nullopt, std::nullopt,
         PictureFileError::OpenFailed},
        {"height 0", WithU32(good32, 22, 0), std::nullopt, std::nullopt,
         PictureFileError::OpenFailed},
        {"height INT_MIN", WithU32(good32, 22, 0x80000000u), std::nullopt, std::nullopt,
         PictureFileError::OpenFailed},
        {"height INT_MIN, size required", WithU32(good32, 22, 0x80000000u), 4, 2,
         PictureFileError::SizeMismatch},
        {"width negative, size required", WithU32(good32, 18, u(-4)), 4, 2,
         PictureFileError::SizeMismatch},
    };
    test::TestDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "in.bmp";
        WriteFile(path, c.file);
        EXPECT_EQ(Refusal(ReadReplacementBitmap(path, c.width, c.height)), c.refusal);
    }
    EXPECT_EQ(Refusal(ReadReplacementBitmap(dir / "missing.bmp", 4, 2)),
              PictureFileError::OpenFailed);
    EXPECT_EQ(Refusal(ReadReplacementBitmap(dir.path(), 4, 2)), PictureFileError::OpenFailed);
    // A FIFO under a picture's name is refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    EXPECT_EQ(Refusal(ReadReplacementBitmap(dir / "fifo.bmp", 4, 2)), PictureFileError::OpenFailed);

    // Opposite-sign height is accepted: only the absolute value is compared.
    const auto path = dir / "top-down.bmp";
    WriteFile(path, MakeBmp(PatternPicture(4, 2), {32, true}));
    EXPECT_EQ(Refusal(ReadReplacementBitmap(path, 4, 2)), std::nullopt);
}

TEST(BitmapFile, WriteFailureIsReportedAndLeavesNoPartialFile) {
    test::TestDir dir;
    const Picture picture = PatternPicture(64, 64);
    // The target is a directory; the target's folder does not exist.
    std::filesystem::create_directory(dir / "taken");
    EXPECT_EQ(WriteBitmapFile(dir / "taken", picture).error(), PictureFileError::NotAFile);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken"));
    EXPECT_EQ(WriteBitmapFile(dir / "no-such-folder" / "x.bmp", picture).error(),
              PictureFileError::WriteFailed);
    EXPECT_EQ(WriteBitmapFile(dir / "short.bmp", 4, 4, ByteView(picture.pixels).first(60)).error(),
              PictureFileError::NotWholePicture);
    EXPECT_FALSE(std::filesystem::exists(dir / "short.bmp"));

    // A read-only file of that name is refused and kept (file modes do not bind root).
    const auto read_only = dir / "read-only.bmp";
    WriteFile(read_only, {'r', 'o'});
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read);
    if (geteuid() != 0) {
        EXPECT_EQ(WriteBitmapFile(read_only, picture).error(), PictureFileError::ReadOnly);
        EXPECT_EQ(ReadFile(read_only), (Bytes{'r', 'o'}));
    }

    // A short write (file size limit standing in for a full disk): the old file survives.
    const auto path = dir / "old.bmp";
    WriteFile(path, {'o', 'l', 'd'});
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<void, PictureFileError> written = WriteBitmapFile(path, picture);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), PictureFileError::WriteFailed);
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    ExpectNoSideFiles(dir.path());
}

// Two writers of one file at once (two exports into one folder): each writes a whole side
// file of its own and renames it in place, so every write succeeds and the file is always
// one of the two pictures, never a mix or a half.
TEST(BitmapFile, TwoWritersOfOneFileNeverShareASideFile) {
    test::TestDir dir;
    const auto path = dir / "00001_00001.bmp";
    const Picture pictures[] = {test::PatternPicture(256, 256, std::uint8_t{1}),
                                test::PatternPicture(128, 64, std::uint8_t{2})};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (const Picture& picture : pictures) {
        writers.emplace_back([&] {
            for (int i = 0; i < 40; ++i) failed += WriteBitmapFile(path, picture) ? 0 : 1;
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failed, 0);
    const auto read = ReadReplacementBitmap(path, std::nullopt, std::nullopt);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read->pixels == pictures[0].pixels || read->pixels == pictures[1].pixels);
    ExpectNoSideFiles(dir.path());
}

}  // namespace
}  // namespace tavrel
