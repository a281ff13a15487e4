/*
 * AVX2 forms of two cluster-fit kernels, compiled only when TAVREL_WIDE_KERNELS is set.
 * SplitErrorsAvx2 walks the split slots in the header's run order, eight at a time with one
 * four-wide tail per run. It stores every error and keeps the least for each i. GridMoveErrorsAvx2
 * first computes each channel's weighted squared distances to the base palette. Then, channel by
 * channel, it scores eight candidates at once, adding the other two channels' base distances.
 */
#include "WideKernels.h"

#if TAVREL_WIDE_KERNELS

#include <immintrin.h>

// Built with AVX2 enabled for this file only; nothing here runs unless WideKernelsEnabled().
namespace tavrel::detail {
namespace {

// Horizontal minimum of four lanes: the high pair against the low pair, then lane 1 against lane
// 0.
inline float Least4(__m128 a) {
    __m128 s = _mm_min_ps(a, _mm_movehl_ps(a, a));
    s = _mm_min_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

}  // namespace

void SplitErrorsAvx2(const SplitPrefix& p, const float* negative_scale, float* errors,
                     float* group_least) {
    std::size_t at = 0;
    for (int i = 0; i <= 16; ++i) {
        // The running least is passed second to min, and min returns its second operand when
        // either is NaN, so an all-NaN group stays at 3e38.
        __m256 least = _mm256_set1_ps(3e38f);
        __m128 least4 = _mm_set1_ps(3e38f);
        for (int j = i; j <= 16; ++j) {
            const float ir = p.r[i] + p.r[j], ig = p.g[i] + p.g[j], ib = p.b[i] + p.b[j];
            const __m256 ijr = _mm256_set1_ps(ir), ijg = _mm256_set1_ps(ig),
                         ijb = _mm256_set1_ps(ib);
            // Runs are multiples of four: j = 5 gives (12 + 3) & ~3 = 12 slots, one eight-wide
            // step then one four-wide. Reads reach at most index 19, inside the 20 padded sums.
            const int end = j + PaddedSplitRun(j);
            int k = j;
            for (; k + 8 <= end; k += 8, at += 8) {
                const __m256 sr = _mm256_add_ps(ijr, _mm256_loadu_ps(p.r + k));
                const __m256 sg = _mm256_add_ps(ijg, _mm256_loadu_ps(p.g + k));
                const __m256 sb = _mm256_add_ps(ijb, _mm256_loadu_ps(p.b + k));
                const __m256 q = _mm256_add_ps(
                    _mm256_add_ps(_mm256_mul_ps(sr, sr), _mm256_mul_ps(sg, sg)),
                    _mm256_mul_ps(sb, sb));
                const __m256 e = _mm256_mul_ps(_mm256_loadu_ps(negative_scale + at), q);
                _mm256_storeu_ps(errors + at, e);
                least = _mm256_min_ps(e, least);
            }
            // Since runs are multiples of four, at most one four-wide step is left.
            if (k < end) {
                const __m128 sr = _mm_add_ps(_mm_set1_ps(ir), _mm_loadu_ps(p.r + k));
                const __m128 sg = _mm_add_ps(_mm_set1_ps(ig), _mm_loadu_ps(p.g + k));
                const __m128 sb = _mm_add_ps(_mm_set1_ps(ib), _mm_loadu_ps(p.b + k));
                const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sr, sr), _mm_mul_ps(sg, sg)),
                                            _mm_mul_ps(sb, sb));
                const __m128 e = _mm_mul_ps(_mm_loadu_ps(negative_scale + at), q);
                _mm_storeu_ps(errors + at, e);
                least4 = _mm_min_ps(e, least4);
                at += 4;
            }
        }
        // Folds both halves of the eight-wide least into the four-wide one before the last
        // horizontal minimum.
        least4 = _mm_min_ps(least4, _mm_min_ps(_mm256_castps256_ps128(least),
                                               _mm256_extractf128_ps(least, 1)));
        group_least[i] = Least4(least4);
    }
}

void GridMoveErrorsAvx2(const float* const* x, const float* const* base, const float* w,
                        const float (*v)[4][8], float (*errors)[8]) {
    // d[c][k]: weighted squared distance of each pixel to the base palette in channel c.
    alignas(32) float d[3][4][16];
    for (int c = 0; c < 3; ++c) {
        const __m256 weight = _mm256_set1_ps(w[c]);
        for (int k = 0; k < 4; ++k) {
            const __m256 b = _mm256_set1_ps(base[c][k]);
            // Two eight-wide steps cover the 16 pixels.
            for (int q = 0; q < 16; q += 8) {
                const __m256 e = _mm256_sub_ps(_mm256_loadu_ps(x[c] + q), b);
                _mm256_store_ps(d[c][k] + q, _mm256_mul_ps(_mm256_mul_ps(e, e), weight));
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // The other two channels, in rotated order; their sum is each pixel's distance to palette
        // entry k outside channel c.
        const float(*d1)[16] = d[(c + 1) % 3];
        const float(*d2)[16] = d[(c + 2) % 3];
        alignas(32) float rest[4][16];
        for (int k = 0; k < 4; ++k) {
            for (int q = 0; q < 16; q += 8) {
                _mm256_store_ps(rest[k] + q, _mm256_add_ps(_mm256_load_ps(d1[k] + q),
                                                           _mm256_load_ps(d2[k] + q)));
            }
        }
        const __m256 weight = _mm256_set1_ps(w[c]);
        const __m256 v0 = _mm256_loadu_ps(v[c][0]), v1 = _mm256_loadu_ps(v[c][1]),
                     v2 = _mm256_loadu_ps(v[c][2]), v3 = _mm256_loadu_ps(v[c][3]);
        const float* px = x[c];
        // Lane l: the other channels' distance r plus this channel's weighted squared distance to
        // candidate l's value.
        auto term = [&](__m256 xp, __m256 vk, float r) {
            const __m256 e = _mm256_sub_ps(xp, vk);
            return _mm256_add_ps(_mm256_set1_ps(r), _mm256_mul_ps(_mm256_mul_ps(e, e), weight));
        };
        auto nearest = [&](int p) {
            const __m256 xp = _mm256_set1_ps(px[p]);
            __m256 best = _mm256_set1_ps(3e38f);
            best = _mm256_min_ps(term(xp, v0, rest[0][p]), best);
            best = _mm256_min_ps(term(xp, v1, rest[1][p]), best);
            best = _mm256_min_ps(term(xp, v2, rest[2][p]), best);
            best = _mm256_min_ps(term(xp, v3, rest[3][p]), best);
            return best;
        };
        __m256 total = _mm256_setzero_ps();
        // Pixels q to q + 3 form one row; pairing 0 with 2 and 1 with 3 before adding keeps the
        // order of additions the header sets.
        for (int q = 0; q < 16; q += 4) {
            const __m256 row = _mm256_add_ps(_mm256_add_ps(nearest(q), nearest(q + 2)),
                                             _mm256_add_ps(nearest(q + 1), nearest(q + 3)));
            total = _mm256_add_ps(total, row);
        }
        _mm256_storeu_ps(errors[c], total);
    }
}

}  // namespace tavrel::detail

#endif
