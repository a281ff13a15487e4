#pragma once

#include <cstdint>

// The alpha encoder's search judges many endpoint pairs of one block at once, one pair in
// each byte lane: each lane builds its pair's palette (both modes, as AlphaPalette) and sums
// the squared distance of the 16 pixels to their nearest palette value.
namespace tavrel::detail {

// At most 5 x 5 pairs in each mode, rounded up to whole batches of 32 lanes.
inline constexpr int kMaxAlphaCandidates = 64;

// The divisions of the palette by 7 and by 5, as a 16-bit multiply keeping the high half:
// exact for every sum the palettes form (up to 7 * 255 + 3 and 5 * 255 + 2).
inline constexpr int kSeventh = 9363;  // 65536 / 7, rounded up
inline constexpr int kFifth = 13108;   // 65536 / 5, rounded up
constexpr bool DividesExactly(int reciprocal, int divisor, int largest) {
    for (int x = 0; x <= largest; ++x) {
        if ((x * reciprocal) >> 16 != x / divisor) return false;
    }
    return true;
}
static_assert(DividesExactly(kSeventh, 7, 7 * 255 + 3) && DividesExactly(kFifth, 5, 5 * 255 + 2));

// The error of the pair (a0, a1) for the 16 alpha values: the sum of squared distances to
// the nearest value of its palette.
std::uint32_t AlphaErrorOf(const std::uint8_t* alpha, int a0, int a1);

// The errors of 32 pairs (a0[c], a1[c]) at once, in errors[c]; the same values as
// AlphaErrorOf. AVX2 (WideKernels.h).
void AlphaErrorsAvx2(const std::uint8_t* alpha, const std::uint8_t* a0, const std::uint8_t* a1,
                     std::uint32_t* errors);

}  // namespace tavrel::detail
