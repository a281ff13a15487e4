/*
 * Builds deterministic archive bytes for tests. Pattern fills texture entries of three pixel
 * formats. Picture and plain blocks wrap entries in links, and ArchiveBytes wraps blocks into the
 * archive. Three fixed block sets give known layouts for checking indices, and BmpBytes writes
 * pictures as plain BMP files with a 40-byte info header.
 */
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "archive/ContainerBuilder.h"

namespace tavrel::test {

namespace {

// Byte i is seed*31 + i*7 + i/32, cut to 8 bits; for seed 1, byte 0 is 31, byte 1 is 38 and byte
// 32 wraps to 0.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 5));
    return out;
}

}  // namespace

Bytes Bgra32Entry(int wexp, int hexp, std::uint8_t seed, int levels) {
    // Sides are powers of two given as exponents: 3 and 3 give 8 x 8 pixels, 256 bytes.
    const std::size_t n = (std::size_t{1} << wexp) * (std::size_t{1} << hexp) * 4;
    return BuildTextureEntry(levels, kFormatBgra32, wexp, hexp, Pattern(n, seed));
}

Bytes Dxt1Entry(int wexp, int hexp, std::uint8_t seed, int levels) {
    // Half a byte per pixel: an 8 x 8 entry gets 32 data bytes.
    const std::size_t n = (std::size_t{1} << wexp) * (std::size_t{1} << hexp) / 2;
    return BuildTextureEntry(levels, kFormatDxt1, wexp, hexp, Pattern(n, seed));
}

Bytes Dxt5Entry(int wexp, int hexp, std::uint8_t seed, int levels) {
    // One byte per pixel: 8 x 8 gives 64 data bytes.
    const std::size_t n = (std::size_t{1} << wexp) * (std::size_t{1} << hexp);
    return BuildTextureEntry(levels, kFormatDxt5, wexp, hexp, Pattern(n, seed));
}

// Keeps the entry's first header bytes and puts data in place of the rest. A header longer than
// the entry adds a failure and keeps the whole entry.
Bytes WithData(const Bytes& entry, std::size_t header, const Bytes& data) {
    EXPECT_LE(header, entry.size()) << "the entry is shorter than its header";
    const std::size_t keep = std::min(header, entry.size());
    // Sized once and filled by copies: growing the vector by inserting at its end makes GCC 12
    // warn (-Warray-bounds) about the empty tail it would move.
    Bytes out(keep + data.size());
    std::copy_n(entry.begin(), keep, out.begin());
    std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(keep));
    return out;
}

Bytes PictureBlock(const std::vector<Bytes>& entries) {
    // Twelve and five pattern bytes surround the entries' container, so it sits at a nonzero
    // offset inside the link.
    return BuildLink({Pattern(12, 1), BuildGt1g(entries), Pattern(5, 2)});
}

Bytes PlainBlock(std::uint8_t seed) { return BuildLink({Pattern(40, seed)}); }

Bytes ArchiveBytes(const std::vector<Bytes>& blocks) {
    return BuildLink(blocks, LinkHeader::Long32, kTflag);
}

// There are 24 blocks: the first holds three 8 x 8 entries, the second is plain, and blocks 3 to
// 24 each hold one 4 x 4 entry seeded with their number.
std::vector<Bytes> StandardBlocks() {
    std::vector<Bytes> blocks;
    blocks.push_back(
        PictureBlock({Bgra32Entry(3, 3, 10), Dxt1Entry(3, 3, 11), Dxt5Entry(3, 3, 12, 2)}));
    blocks.push_back(PlainBlock(3));
    for (int b = 3; b <= 24; ++b)
        blocks.push_back(PictureBlock({Bgra32Entry(2, 2, static_cast<std::uint8_t>(b))}));
    return blocks;
}

// There are 49 blocks. Block 34 is plain, blocks 33 and 35 to 37 hold an 8 x 8 BGRA entry and a
// two-level DXT5 entry, and the rest hold one 4 x 4 entry.
std::vector<Bytes> PortraitBlocks() {
    std::vector<Bytes> blocks;
    for (int b = 1; b <= 49; ++b) {
        if (b == 34) {
            blocks.push_back(PlainBlock(static_cast<std::uint8_t>(b)));
        } else if (b >= 33 && b <= 37) {
            blocks.push_back(PictureBlock({Bgra32Entry(3, 3, static_cast<std::uint8_t>(b)),
                                           Dxt5Entry(3, 3, static_cast<std::uint8_t>(b + 1), 2)}));
        } else {
            blocks.push_back(PictureBlock({Bgra32Entry(2, 2, static_cast<std::uint8_t>(b))}));
        }
    }
    return blocks;
}

// Block 4 is plain; each other block b gets 1 + b % 3 entries, so block 1 gets 2, block 2 gets 3
// and block 3 gets 1.
std::vector<Bytes> Bgra32Blocks() {
    std::vector<Bytes> blocks;
    for (int b = 1; b <= 24; ++b) {
        if (b == 4) {
            blocks.push_back(PlainBlock(4));
            continue;
        }
        std::vector<Bytes> entries;
        for (int f = 0; f < 1 + b % 3; ++f) {
            // The width exponent alternates between 2 and 3, giving 4- and 8-pixel-wide entries;
            // seeds are b*5 + f.
            entries.push_back(Bgra32Entry(2 + f % 2, 2, static_cast<std::uint8_t>(b * 5 + f)));
        }
        blocks.push_back(PictureBlock(entries));
    }
    return blocks;
}

// With alpha 0 or above, byte 3 of every pixel is that alpha; a negative alpha lets the pattern
// fill it too.
Picture PatternPicture(int width, int height, std::uint8_t seed, int alpha) {
    Picture p(width, height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        p.pixels[i] = (i % 4 == 3 && alpha >= 0)
                          ? static_cast<std::uint8_t>(alpha)
                          : static_cast<std::uint8_t>(seed + i * 13 + (i >> 6));
    }
    return p;
}

// Writes a 54-byte header with compression 0; each pixel keeps its first bits/8 bytes, so 24-bit
// drops alpha.
Bytes BmpBytes(const Picture& picture, int bits, bool top_down) {
    const int w = picture.width;
    const int h = picture.height;
    const std::size_t bpp = static_cast<std::size_t>(bits / 8);
    // Rows round up to four bytes: 3 pixels at 24 bits take 9 bytes, padded to 12.
    const std::size_t row = (w * bpp + 3) / 4 * 4;
    const auto data = static_cast<std::uint32_t>(row * h);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    AppendU32(out, 54 + data);
    AppendU32(out, 0);
    AppendU32(out, 54);
    AppendU32(out, 40);
    AppendU32(out, static_cast<std::uint32_t>(w));
    // A negative height marks top-down rows, which are then written from the top; otherwise the
    // bottom row comes first.
    AppendU32(out, static_cast<std::uint32_t>(top_down ? -h : h));
    AppendU16(out, 1);
    AppendU16(out, static_cast<std::uint16_t>(bits));
    AppendU32(out, 0);
    AppendU32(out, data);
    // The last 16 header bytes are zero.
    for (int i = 0; i < 4; ++i) AppendU32(out, 0);
    for (int r = 0; r < h; ++r) {
        const int y = top_down ? r : h - 1 - r;
        const std::uint8_t* src = picture.row(y);
        std::size_t written = 0;
        for (int x = 0; x < w; ++x) {
            out.insert(out.end(), src + x * 4, src + x * 4 + bpp);
            written += bpp;
        }
        // Row padding is zeros.
        out.resize(out.size() + (row - written), 0);
    }
    return out;
}

}  // namespace tavrel::test
