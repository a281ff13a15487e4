#include "ColourBlockEncoder.h"

#include <algorithm>
#include <utility>

#include "ColourFit.h"
#include "FastFit.h"
#include "Rgb565.h"
#include "SingleColourFit.h"
#include "base/Bytes.h"

namespace tavrel::detail {
namespace {

bool IsSolid(const std::uint8_t* bgra) {
    for (int i = 1; i < 16; ++i) {
        if (bgra[4 * i] != bgra[0] || bgra[4 * i + 1] != bgra[1] || bgra[4 * i + 2] != bgra[2]) {
            return false;
        }
    }
    return true;
}

// A solid block: each channel from the table of exact endpoint pairs, every pixel on the
// colour two thirds of the way from colour 0 to colour 1.
EndpointPair565 SolidEndpoints(const std::uint8_t* bgra) {
    const EndpointPair& r = FiveBitPairs()[bgra[2]];
    const EndpointPair& g = SixBitPairs()[bgra[1]];
    const EndpointPair& b = FiveBitPairs()[bgra[0]];
    return {{r.near, g.near, b.near}, {r.far, g.far, b.far}};
}

// Orders the endpoints so that colour 0 > colour 1 and picks the indices for that palette.
// Equal endpoints are pulled apart by one step of the packed value; the old colour stays an
// endpoint, so the error cannot grow.
void WriteFourColourBlock(const BlockPixels& px, EndpointPair565 ep, std::uint8_t* out) {
    std::uint16_t c0 = ep.c0.Packed();
    std::uint16_t c1 = ep.c1.Packed();
    if (c0 == c1) {
        if (c0 == 0) {
            c0 = 1;
        } else {
            c1 = static_cast<std::uint16_t>(c0 - 1);
        }
    } else if (c0 < c1) {
        std::swap(c0, c1);
    }
    const Palette palette = MakePalette({Colour565::Unpack(c0), Colour565::Unpack(c1)});
    std::uint32_t indices = 0;
    AssignIndices(px, palette, &indices);
    StoreU16(out, c0);
    StoreU16(out + 2, c1);
    StoreU32(out + 4, indices);
}

}  // namespace

void EncodeColourBlock(const std::uint8_t* bgra, EncodeQuality quality, std::uint8_t* out) {
    const BlockPixels px = LoadBlockPixels(bgra);
    if (IsSolid(bgra)) {
        WriteFourColourBlock(px, SolidEndpoints(bgra), out);
        return;
    }
    WriteFourColourBlock(px, FitEndpoints(px, quality), out);
}

void EncodeColourBlocks(const std::uint8_t* bgra, int count, EncodeQuality quality,
                        std::uint8_t* const* out) {
    if (quality != EncodeQuality::Fast) {
        for (int n = 0; n < count; ++n) EncodeColourBlock(bgra + 64 * n, quality, out[n]);
        return;
    }
    for (int first = 0; first < count; first += kFastFitBlocks) {
        const int group = std::min(kFastFitBlocks, count - first);
        BlockPixels px[kFastFitBlocks];
        for (int n = 0; n < kFastFitBlocks; ++n) {
            // Lanes past the last block repeat it; their endpoints are not used.
            px[n] = LoadBlockPixels(bgra + 64 * (first + std::min(n, group - 1)));
        }
        EndpointPair565 fit[kFastFitBlocks];
        FitFastFour(px, fit);
        for (int n = 0; n < group; ++n) {
            const std::uint8_t* block = bgra + 64 * (first + n);
            WriteFourColourBlock(px[n], IsSolid(block) ? SolidEndpoints(block) : fit[n],
                                 out[first + n]);
        }
    }
}

}  // namespace tavrel::detail
