#pragma once

#include <array>
#include <cstddef>

// The hottest loops of the block encoders, also built for AVX2 (eight floats at a time) where
// the compiler can target it; the wide forms are taken only when the processor and the
// system support AVX2. A wide kernel does exactly the float operations of its four-wide
// form, lane for lane and in the same order, so the bytes encoded never depend on the
// processor.
namespace tavrel::detail {

// True when the AVX2 kernels are built in and this processor and system can run them.
bool WideKernelsSupported();

// Whether the encoders take the AVX2 kernels: at first WideKernelsSupported(). Turning them
// off (or on again, where supported) is for comparing the two forms.
bool WideKernelsEnabled();
void EnableWideKernels(bool on);

// Prefix sums of a block's 16 colours in axis order, padded with the total to 20 for
// four-wide reads.
struct SplitPrefix {
    float r[20], g[20], b[20];
};

// The cluster fit's splits (i <= j <= k) in slots: for each i a group holding the pairs
// (j, k) with i <= j <= k <= 16, j first, then k, padded to a multiple of eight. The pairs of
// a group are the tail, from the first pair with j = i, of the list of all 153 pairs.
inline constexpr int kSplitPairs = 153;
inline constexpr int kSplitPairSlots = 160;  // room for eight-wide reads past the last pair
constexpr int FirstPairOf(int j) { return j * 17 - j * (j - 1) / 2; }
constexpr int GroupSlots(int i) { return (kSplitPairs - FirstPairOf(i) + 7) & ~7; }
inline constexpr auto kGroupStarts = [] {
    std::array<int, 18> start{};
    for (int i = 0; i < 17; ++i) start[i + 1] = start[i] + GroupSlots(i);
    return start;
}();
constexpr int GroupStart(int i) { return kGroupStarts[static_cast<std::size_t>(i)]; }
inline constexpr int kSplitSlots = GroupStart(17);

// For every pair slot its P[j] and P[k] of the prefix sums, per channel.
struct SplitPairs {
    alignas(32) float jr[kSplitPairSlots], jg[kSplitPairSlots], jb[kSplitPairSlots];
    alignas(32) float kr[kSplitPairSlots], kg[kSplitPairSlots], kb[kSplitPairSlots];
};

// The cluster fit's continuous error of every split slot: negative_scale[slot] *
// |(P[i] + P[j]) + P[k]|^2, summed r, g, b in that order, and the least error of each group
// (3e38 when all its errors are NaN).
void SplitErrorsAvx2(const SplitPrefix& p, const SplitPairs& pairs, const float* negative_scale,
                     float* errors, float* group_least);

// The steps of the eight candidates of a channel in the grid refinement: lane l moves the
// channel of colour 0 by kGridLaneStep0[l] and that of colour 1 by kGridLaneStep1[l].
inline constexpr int kGridLaneStep0[8] = {1, -1, 0, 0, 1, -1, 1, -1};
inline constexpr int kGridLaneStep1[8] = {0, 0, 1, -1, 1, -1, -1, 1};

// The grid refinement's errors of eight candidates per channel at once, one in each lane,
// each differing from a base pair in that channel alone: pixels x[c] (16 values of channel
// c), the base palette's values base[c][k] of step k, the base pair's grid values ends[c]
// (colour 0, colour 1; 5 bits for red and blue, 6 for green) and the channel weights w[c].
// Each lane forms its candidate's palette as MakePalette does. errors[c][lane] is the sum
// over the pixels of the least over k of the weighted squared distance, computed as the
// four-wide form in ColourFit.cpp does: the other two channels' distances to the base added
// first, rows of four pixels summed as (p0 + p2) + (p1 + p3), rows added in order. Bit
// `lane` of valid[c] is set where the candidate stays on the grid.
void GridMoveErrorsAvx2(const float* const* x, const float* const* base, const float* w,
                        const int (*ends)[2], float (*errors)[8], int* valid);

}  // namespace tavrel::detail
