#pragma once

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

// Length of the run of split slots with the first two split points at (i, j): the k = j..16
// of the cluster fit, padded to a multiple of four.
constexpr int PaddedSplitRun(int j) { return (17 - j + 3) & ~3; }

// Prefix sums of a block's 16 colours in axis order, padded with the total to 20 for
// four-wide reads.
struct SplitPrefix {
    float r[20], g[20], b[20];
};

// The cluster fit's continuous error of every split slot (runs of PaddedSplitRun(j) for
// i = 0..16, j = i..16): negative_scale[slot] * |P[i] + P[j] + P[k]|^2, and the least error of
// the slots of each i (3e38 when all are NaN).
void SplitErrorsAvx2(const SplitPrefix& p, const float* negative_scale, float* errors,
                     float* group_least);

// The grid refinement's errors of eight candidates per channel at once, one in each lane,
// each differing from a base pair in that channel alone: pixels x[c] (16 values of channel
// c), the base palette's values base[c][k] of step k, the candidates' values v[c][k][lane]
// and the channel weights w[c]. errors[c][lane] is the sum over the pixels of the least over
// k of the weighted squared distance, computed as the four-wide form in ColourFit.cpp does:
// the other two channels' distances to the base added first, rows of four pixels summed as
// (p0 + p2) + (p1 + p3), rows added in order.
void GridMoveErrorsAvx2(const float* const* x, const float* const* base, const float* w,
                        const float (*v)[4][8], float (*errors)[8]);

}  // namespace tavrel::detail
