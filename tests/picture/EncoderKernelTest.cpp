// The encoder's inner loops exist in several forms: four-wide floats (SSE2 or plain arrays),
// AVX2 kernels taken where the processor has them, and the fast level's search of four
// blocks at once. Every form must give the same bytes for every block.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "AlphaBlockEncoder.h"
#include "ColourBlockEncoder.h"
#include "WideKernels.h"

namespace tavrel::detail {
namespace {

using Block = std::array<std::uint8_t, 64>;  // blue, green, red, alpha per pixel

constexpr EncodeQuality kQualities[] = {EncodeQuality::Fast, EncodeQuality::Default,
                                        EncodeQuality::Best};

Block Filled(auto pixel) {
    Block b{};
    for (int i = 0; i < 16; ++i) {
        const std::array<int, 4> p = pixel(i % 4, i / 4);
        for (int c = 0; c < 4; ++c) b[4 * i + c] = static_cast<std::uint8_t>(p[c]);
    }
    return b;
}

struct Kind {
    std::string what;
    Block block;
};

// Blocks of the kinds where the searches take their special turns: one colour, two colours,
// ramps ending at the top values of the tool's widening (247 for 5 bits, 251 for 6), hard
// alpha masks of 0 and 255, edges, and noise.
std::vector<Kind> BlockKinds() {
    std::vector<Kind> kinds;
    kinds.push_back({"flat", Filled([](int, int) { return std::array{90, 140, 200, 255}; })});
    kinds.push_back({"black", Filled([](int, int) { return std::array{0, 0, 0, 0}; })});
    kinds.push_back(
        {"two colours", Filled([](int x, int y) {
             return (x + y) % 2 ? std::array{10, 200, 30, 255} : std::array{220, 20, 120, 255};
         })});
    kinds.push_back({"ramp to 247/251", Filled([](int x, int y) {
                         const int t = x + 4 * y;
                         return std::array{247 - 3 * t, 251 - 2 * t, 247 - t, 255 - 17 * t};
                     })});
    kinds.push_back({"grey ramp", Filled([](int x, int y) {
                         const int v = 17 * (x + 4 * y);
                         return std::array{v, v, v, v};
                     })});
    kinds.push_back({"alpha 0/255 mask", Filled([](int x, int y) {
                         return std::array{60 + 10 * x, 80, 100 + 5 * y, x < 2 ? 0 : 255};
                     })});
    kinds.push_back({"alpha 0/255 and between", Filled([](int x, int y) {
                         return std::array{30, 60, 90, y == 0 ? 0 : y == 3 ? 255 : 40 * x + 50};
                     })});
    kinds.push_back({"edge", Filled([](int x, int) {
                         return x < 2 ? std::array{5, 5, 5, 250} : std::array{250, 250, 250, 3};
                     })});
    kinds.push_back({"one odd pixel", Filled([](int x, int y) {
                         return x == 3 && y == 3 ? std::array{255, 0, 255, 128}
                                                 : std::array{128, 128, 128, 128};
                     })});
    std::mt19937 random(19);
    for (int n = 0; n < 200; ++n) {
        // Noise over a narrow or a wide range, a few levels or all of them.
        const int base = static_cast<int>(random() % 200),
                  spread = 1 + static_cast<int>(random() % 56);
        const int levels = n % 3 == 0 ? 2 : 256;
        Block b{};
        for (auto& v : b) {
            const int step = static_cast<int>(random() % static_cast<unsigned>(levels));
            v = static_cast<std::uint8_t>(base + step * spread / std::max(1, levels - 1));
        }
        kinds.push_back({"noise " + std::to_string(n), b});
    }
    return kinds;
}

std::array<std::uint8_t, 16> EncodeBc3Block(const Block& b, EncodeQuality q) {
    std::array<std::uint8_t, 16> out{};
    EncodeAlphaBlock(b.data(), q, out.data());
    EncodeColourBlock(b.data(), q, out.data() + 8);
    return out;
}

// Restores the processor's choice after a test that turned the wide kernels off.
struct WideKernelsRestored {
    ~WideKernelsRestored() { EnableWideKernels(true); }
};

TEST(EncoderKernels, WideAndFourWideFormsGiveTheSameBlocks) {
    if (!WideKernelsSupported()) GTEST_SKIP() << "no AVX2 here: only the four-wide form runs";
    WideKernelsRestored restore;
    for (const Kind& kind : BlockKinds()) {
        for (EncodeQuality q : kQualities) {
            EnableWideKernels(true);
            const auto wide = EncodeBc3Block(kind.block, q);
            EnableWideKernels(false);
            const auto narrow = EncodeBc3Block(kind.block, q);
            EXPECT_EQ(wide, narrow) << kind.what << " level " << static_cast<int>(q);
        }
    }
}

TEST(EncoderKernels, BlocksEncodedTogetherEqualBlocksEncodedAlone) {
    const std::vector<Kind> kinds = BlockKinds();
    // Runs of 1 to 5 blocks, so that groups of four are full, partial and split.
    std::size_t at = 0;
    for (int count = 1; at + static_cast<std::size_t>(count) <= kinds.size();
         at += static_cast<std::size_t>(count), count = count % 5 + 1) {
        std::vector<std::uint8_t> pixels;
        for (int n = 0; n < count; ++n) {
            pixels.insert(pixels.end(), kinds[at + n].block.begin(), kinds[at + n].block.end());
        }
        for (EncodeQuality q : kQualities) {
            std::vector<std::array<std::uint8_t, 8>> together(static_cast<std::size_t>(count));
            std::vector<std::uint8_t*> targets;
            for (auto& t : together) targets.push_back(t.data());
            EncodeColourBlocks(pixels.data(), count, q, targets.data());
            for (int n = 0; n < count; ++n) {
                std::array<std::uint8_t, 8> alone{};
                EncodeColourBlock(kinds[at + n].block.data(), q, alone.data());
                EXPECT_EQ(together[static_cast<std::size_t>(n)], alone)
                    << kinds[at + n].what << " level " << static_cast<int>(q) << " in a run of "
                    << count;
            }
        }
    }
}

}  // namespace
}  // namespace tavrel::detail
