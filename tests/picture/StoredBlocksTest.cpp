// Imports keep the stored blocks of everything the modder did not change: an exported
// picture (the tool's own decode) comes back as the same bytes, an edited square changes
// only its own blocks, and a second round trip changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "EncoderTestSupport.h"
#include "archive/ContainerBuilder.h"
#include "converter/StoredBlocks.h"
#include "support/Platform.h"
#include "support/TestDir.h"
#include "texture/TextureDecoder.h"
#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// Photographic-like content: smooth gradients with fine grain on top.
Picture GrainyPhoto(int w, int h, unsigned seed) {
    Picture p = test::SmoothPicture(w, h);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        const int v = p.pixels[i] + static_cast<int>(rng() % 25) - 12;
        p.pixels[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    return p;
}

// Ramps that reach the extremes the tool's widening turns into 247 and 251 (and 255 itself).
Picture ExtremeRamps(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.row(y) + x * 4;
            const int top = (y / 4) % 3 == 0 ? 255 : (y / 4) % 3 == 1 ? 251 : 247;
            px[0] = static_cast<std::uint8_t>(top - x * top / std::max(1, w - 1) / 3);
            px[1] = static_cast<std::uint8_t>(top);
            px[2] = static_cast<std::uint8_t>(x % 8 < 4 ? top : 0);
            px[3] = 255;
        }
    }
    return p;
}

// Opaque colours with a hard-edged and a soft alpha mask.
Picture AlphaMasks(int w, int h) {
    Picture p = test::SmoothPicture(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            const bool inside = dx * dx + dy * dy < w * h / 8;
            p.row(y)[x * 4 + 3] = static_cast<std::uint8_t>(inside ? 255 : (x < w / 4 ? 0 : x * 3));
        }
    }
    return p;
}

struct Stored {
    Bytes entry;
    TextureInfo info;
};

// An entry as the game could hold it: `levels` levels encoded from `picture` (or, with
// random_data, any bytes at all: blocks from other encoders, colour 0 <= colour 1 included).
Stored MakeStored(const Picture& picture, PixelClass c, int levels, bool random_data = false) {
    const int wexp = SizeExponent(picture.width), hexp = SizeExponent(picture.height);
    const std::int64_t n = LevelChainSize(picture.width, picture.height, levels, c);
    Bytes data = EncodeLevelChain(picture, c, n, {EncodeQuality::Fast});
    if (random_data) {
        std::mt19937 rng(picture.width * 31 + levels);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    }
    Stored s;
    s.entry = BuildTextureEntry(levels, c == PixelClass::Dxt1 ? 6 : 8, wexp, hexp, data);
    s.info = ReadTextureInfo(s.entry);
    return s;
}

ByteView TopLevel(const Bytes& chain, const TextureInfo& info) {
    return ByteView(chain).first(
        static_cast<std::size_t>(TopLevelDataSize(info.width, info.height, info.pixel_class)));
}

ByteView StoredTop(const Stored& s) {
    return ByteView(s.entry).subspan(static_cast<std::size_t>(s.info.header_length));
}

void PaintSquare(Picture& p, int x0, int y0, int side) {
    for (int y = y0; y < y0 + side; ++y) {
        for (int x = x0; x < x0 + side; ++x) {
            std::uint8_t* px = p.row(y) + x * 4;
            px[0] = static_cast<std::uint8_t>(x * 13);
            px[1] = static_cast<std::uint8_t>(200 - y);
            px[2] = 40;
        }
    }
}

struct RoundTripCase {
    const char* name;
    Picture (*make)();
    PixelClass c;
    bool random_data;
};

const RoundTripCase kCases[] = {
    {"photo Dxt1", [] { return GrainyPhoto(64, 32, 1); }, PixelClass::Dxt1, false},
    {"photo Dxt5", [] { return GrainyPhoto(32, 64, 2); }, PixelClass::Dxt5, false},
    {"flat white Dxt1", [] { return test::SolidPicture(32, 32, 255, 255, 255); }, PixelClass::Dxt1,
     false},
    {"flat colour Dxt5", [] { return test::SolidPicture(32, 32, 10, 200, 31, 128); },
     PixelClass::Dxt5, false},
    {"247/251 ramps Dxt1", [] { return ExtremeRamps(64, 64); }, PixelClass::Dxt1, false},
    {"247/251 ramps Dxt5", [] { return ExtremeRamps(32, 32); }, PixelClass::Dxt5, false},
    {"alpha masks Dxt5", [] { return AlphaMasks(64, 64); }, PixelClass::Dxt5, false},
    {"foreign bytes Dxt1", [] { return Picture(32, 32); }, PixelClass::Dxt1, true},
    {"foreign bytes Dxt5", [] { return Picture(32, 32); }, PixelClass::Dxt5, true},
};

class StoredBlocksRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The export imported unchanged keeps the whole top level without encoding anything.
TEST_P(StoredBlocksRoundTrip, ExportComesBackUnchanged) {
    const Stored stored = MakeStored(GetParam().make(), GetParam().c, 3, GetParam().random_data);
    const Picture exported = DecodeTexture(stored.entry, stored.info);
    const std::int64_t n = LevelChainSize(exported.width, exported.height, 3, GetParam().c);
    const auto result = EncodeKeepingStoredBlocks("", stored.entry, stored.info, exported, 3, n);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->unchanged);
    EXPECT_EQ(result->blocks_kept, (exported.width / 4) * (exported.height / 4));
    EXPECT_EQ(result->blocks_encoded, 0);
}

// An edited 16 x 16 square at an odd place: only the blocks it touches are encoded, each as
// the encoder makes it for the whole picture; the lower levels are the picture's own chain;
// exporting and importing the result changes nothing any more.
TEST_P(StoredBlocksRoundTrip, EditedSquareChangesItsBlocksOnlyAndConverges) {
    const PixelClass c = GetParam().c;
    const Stored stored = MakeStored(GetParam().make(), c, 3, GetParam().random_data);
    Picture edited = DecodeTexture(stored.entry, stored.info);
    PaintSquare(edited, 6, 10, 16);  // blocks 1..5 across, 2..6 down
    const std::int64_t n = LevelChainSize(edited.width, edited.height, 3, c);
    const EncodeOptions fast{EncodeQuality::Fast};
    const auto result =
        EncodeKeepingStoredBlocks("", stored.entry, stored.info, edited, 3, n, fast);
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->unchanged);
    ASSERT_EQ(result->data.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(result->blocks_encoded, 25);

    const Bytes fresh = EncodeLevelChain(edited, c, n, fast);
    const std::size_t block_bytes = c == PixelClass::Dxt1 ? 8 : 16;
    const int columns = edited.width / 4;
    const ByteView old_top = StoredTop(stored);
    for (int i = 0; i < columns * (edited.height / 4); ++i) {
        const int bx = i % columns, by = i / columns;
        const bool touched = bx >= 1 && bx <= 5 && by >= 2 && by <= 6;
        const ByteView want = touched ? ByteView(fresh) : old_top;
        EXPECT_TRUE(std::equal(want.begin() + i * block_bytes, want.begin() + (i + 1) * block_bytes,
                               result->data.begin() + i * block_bytes))
            << "block " << bx << "," << by;
    }
    const std::size_t top = TopLevel(fresh, stored.info).size();
    EXPECT_TRUE(std::equal(fresh.begin() + top, fresh.end(), result->data.begin() + top));

    // Second round trip: the export of the new entry comes back unchanged.
    Stored second = stored;
    second.entry.resize(static_cast<std::size_t>(stored.info.header_length));
    const ByteView new_top = TopLevel(result->data, stored.info);
    second.entry.insert(second.entry.end(), new_top.begin(), new_top.end());
    const Picture exported = DecodeTexture(second.entry, second.info);
    const auto again =
        EncodeKeepingStoredBlocks("", second.entry, second.info, exported, 3, n, fast);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->unchanged);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StoredBlocksRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Which differences count: Dxt5 compares alpha, Dxt1 does not (it stores none); a colour
// change of one level in one pixel counts for both.
TEST(StoredBlocks, AlphaCountsWhereTheEntryStoresIt) {
    struct Case {
        PixelClass c;
        int channel;  // 0..3 = blue, green, red, alpha
        bool kept;
    };
    const Case cases[] = {
        {PixelClass::Dxt5, 3, false},
        {PixelClass::Dxt1, 3, true},
        {PixelClass::Dxt5, 1, false},
        {PixelClass::Dxt1, 0, false},
    };
    for (const Case& k : cases) {
        const Stored stored = MakeStored(AlphaMasks(16, 16), k.c, 1);
        Picture p = DecodeTexture(stored.entry, stored.info);
        std::uint8_t& sample = p.row(5)[6 * 4 + k.channel];  // block (1, 1)
        sample = static_cast<std::uint8_t>(sample ^ 1);
        const std::vector<bool> keep = MatchStoredBlocks(stored.entry, stored.info, p).keep;
        ASSERT_EQ(keep.size(), 16u);
        EXPECT_EQ(keep[5], k.kept) << PixelClassName(k.c) << " channel " << k.channel;
        EXPECT_EQ(std::count(keep.begin(), keep.end(), true), k.kept ? 16 : 15);
    }
}

// Every block's flag is what comparing the whole decode (DecodeTexture) with the picture
// gives: for blocks of any bytes (colour 0 <= colour 1 included), with whole rows of blocks
// unchanged, rows with one changed block and rows with many, one changed byte in any
// channel, and for Dxt1 alpha that differs from the decode's 255; on both decoder paths.
TEST(StoredBlocks, FlagsAgreeWithTheWholeDecode) {
    const bool vector_before = SetVectorDecoding(true);
    for (const bool vector : {true, false}) {
        SetVectorDecoding(vector);
        for (const PixelClass c : {PixelClass::Dxt1, PixelClass::Dxt5}) {
            const Stored stored = MakeStored(Picture(64, 32), c, 1, true);
            const Picture decoded = DecodeTexture(stored.entry, stored.info);
            Picture p = decoded;
            std::mt19937 rng(c == PixelClass::Dxt1 ? 11 : 12);
            for (int by = 0; by < 8; ++by) {
                // Row 0 and 4 unchanged, rows 1 and 5 one changed block, the others many.
                const int changes = by % 4 == 0 ? 0 : by % 4 == 1 ? 1 : 9;
                for (int i = 0; i < changes; ++i) {
                    const int x = static_cast<int>(rng() % 64),
                              y = by * 4 + static_cast<int>(rng() % 4);
                    p.row(y)[x * 4 + rng() % 4] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                }
            }
            if (c == PixelClass::Dxt1) {
                for (int x = 0; x < 64; ++x) p.row(13)[x * 4 + 3] = static_cast<std::uint8_t>(x);
            }
            const StoredBlockMatch match = MatchStoredBlocks(stored.entry, stored.info, p);
            const std::vector<bool>& keep = match.keep;
            ASSERT_EQ(keep.size(), 16u * 8u);
            EXPECT_EQ(match.kept, std::count(keep.begin(), keep.end(), true));
            for (int i = 0; i < 16 * 8; ++i) {
                const int bx = i % 16, by = i / 16;
                bool same = true;
                for (int y = by * 4; y < by * 4 + 4; ++y) {
                    for (int x = bx * 4; x < bx * 4 + 4; ++x) {
                        for (int ch = 0; ch < (c == PixelClass::Dxt5 ? 4 : 3); ++ch)
                            same = same && p.row(y)[x * 4 + ch] == decoded.row(y)[x * 4 + ch];
                    }
                }
                EXPECT_EQ(keep[i], same) << PixelClassName(c) << (vector ? " vector" : " portable")
                                         << " block " << bx << "," << by;
            }
        }
    }
    SetVectorDecoding(vector_before);
}

// Nothing is kept where the stored blocks cannot be the picture's: another size, a damaged
// entry shorter than its top level, a picture lower than one block.
TEST(StoredBlocks, NoBlockKeptWithoutAComparableEntry) {
    const Stored stored = MakeStored(GrainyPhoto(16, 16, 3), PixelClass::Dxt5, 1);
    const Picture exported = DecodeTexture(stored.entry, stored.info);
    EXPECT_TRUE(MatchStoredBlocks(stored.entry, stored.info, GrainyPhoto(32, 16, 3)).keep.empty());
    const Bytes shortened(stored.entry.begin(), stored.entry.end() - 1);
    EXPECT_TRUE(MatchStoredBlocks(shortened, stored.info, exported).keep.empty());
    const Stored thin = MakeStored(Picture(8, 2), PixelClass::Dxt1, 1);
    EXPECT_TRUE(MatchStoredBlocks(thin.entry, thin.info, DecodeTexture(thin.entry, thin.info))
                    .keep.empty());

    // Then the import is the plain encoder's.
    const auto result = EncodeKeepingStoredBlocks("", shortened, stored.info, exported, 1, 256);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data, EncodeLevelChain(exported, PixelClass::Dxt5, 256));
    EXPECT_EQ(result->blocks_kept, 0);
    EXPECT_EQ(result->blocks_encoded, 16);
}

// With an external converter the converter's top level is taken for the changed blocks and
// the stored bytes for the others; an unchanged picture does not start it at all.
TEST(StoredBlocks, ConverterOutputGetsTheKeptBlocks) {
    test::TestDir dir;
    const fs::path program_dir = dir.path();
    fs::create_directories(program_dir / "Plugins");
    const fs::path converter =
        program_dir / "Plugins" / (std::string("texconv") + test::kProgramSuffix);
    fs::copy_file(TAVREL_STAND_IN_TEXCONV, converter);
    fs::permissions(converter, fs::perms::owner_all);
    std::ofstream(program_dir / "stand-in-mode") << "ok 4096";

    const Stored stored = MakeStored(GrainyPhoto(16, 16, 4), PixelClass::Dxt5, 2);
    Picture p = DecodeTexture(stored.entry, stored.info);
    const std::int64_t n = LevelChainSize(16, 16, 2, PixelClass::Dxt5);
    const auto same = EncodeKeepingStoredBlocks(program_dir, stored.entry, stored.info, p, 2, n);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->unchanged);
    EXPECT_FALSE(fs::exists(program_dir / "stand-in-args"));

    p.row(0)[0] ^= 0x80;  // block 0 changed
    const auto result = EncodeKeepingStoredBlocks(program_dir, stored.entry, stored.info, p, 2, n);
    ASSERT_TRUE(result);
    EXPECT_TRUE(fs::exists(program_dir / "stand-in-args"));
    const int blue = p.pixels[0];
    for (std::size_t i = 0; i < result->data.size(); ++i) {
        const bool from_converter = i < 16 || i >= 256;
        const std::uint8_t want = from_converter ? static_cast<std::uint8_t>((i * 7 + blue) & 0xFF)
                                                 : StoredTop(stored)[i];
        ASSERT_EQ(result->data[i], want) << "byte " << i;
    }
    EXPECT_EQ(result->blocks_kept, 15);
}

}  // namespace
}  // namespace tavrel
