/*
 * Gives eight-lane forms of three encoder loops: the cluster fit's split errors, the grid
 * refinement's candidate errors, and the alpha encoder's errors over 32 endpoint pairs. Each
 * kernel reads plain arrays its caller prepared and writes plain arrays back. The float kernels
 * keep the four-wide order of every addition and minimum, so the chosen encodings match bit for
 * bit.
 */
#include "AlphaCandidates.h"
#include "WideKernels.h"

#if TAVREL_WIDE_KERNELS

#include <immintrin.h>

// Built with AVX2 enabled for this file only; nothing here runs unless WideKernelsEnabled().
namespace tavrel::detail {
namespace {

// Horizontal minimum of four lanes: first the high pair against the low pair, then lane 1 against
// lane 0.
inline float Least4(__m128 a) {
    __m128 s = _mm_min_ps(a, _mm_movehl_ps(a, a));
    s = _mm_min_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

}  // namespace

void SplitErrorsAvx2(const SplitPrefix& p, const SplitPairs& pairs, const float* negative_scale,
                     float* errors, float* group_least) {
    for (int i = 0; i <= 16; ++i) {
        const __m256 ir = _mm256_set1_ps(p.r[i]), ig = _mm256_set1_ps(p.g[i]),
                     ib = _mm256_set1_ps(p.b[i]);
        // The least error starts at 3e38 so that a group of NaN errors reports 3e38.
        __m256 least = _mm256_set1_ps(3e38f);
        // Pair data is indexed by the global pair number from `first`, while errors and scales use
        // the group's slot offset `start`. For i = 16, first is 152 and slots is 8, so one pass
        // reads pairs 152 to 159, within the 160 padded slots.
        const int first = FirstPairOf(i), start = GroupStart(i), slots = GroupStart(i + 1) - start;
        for (int s = 0; s < slots; s += 8) {
            const int at = first + s;
            const __m256 sr = _mm256_add_ps(_mm256_add_ps(ir, _mm256_loadu_ps(pairs.jr + at)),
                                            _mm256_loadu_ps(pairs.kr + at));
            const __m256 sg = _mm256_add_ps(_mm256_add_ps(ig, _mm256_loadu_ps(pairs.jg + at)),
                                            _mm256_loadu_ps(pairs.kg + at));
            const __m256 sb = _mm256_add_ps(_mm256_add_ps(ib, _mm256_loadu_ps(pairs.jb + at)),
                                            _mm256_loadu_ps(pairs.kb + at));
            const __m256 q = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(sr, sr), _mm256_mul_ps(sg, sg)), _mm256_mul_ps(sb, sb));
            // Aligned load and store: start and s are multiples of 8, so the caller's scale and
            // error arrays must be 32-byte aligned.
            const __m256 e = _mm256_mul_ps(_mm256_load_ps(negative_scale + start + s), q);
            _mm256_store_ps(errors + start + s, e);
            // Operand order matters: min_ps returns its second operand when either is NaN, so a
            // NaN error never replaces the running least.
            least = _mm256_min_ps(e, least);
        }
        // The least of eight lanes is the least of both 128-bit halves.
        group_least[i] =
            Least4(_mm_min_ps(_mm256_castps256_ps128(least), _mm256_extractf128_ps(least, 1)));
    }
}

// The palette values of the eight candidates of channel c, as MakePalette forms them: the
// endpoints widened by bit replication, the middle ones (2 a + b + 1) / 3 with the division
// as a multiply by 65536 / 3 rounded up, exact up to 3 * 255 + 1.
static void CandidatePalettes(int c, const int* ends, __m256* v, int* valid) {
    const __m256i step0 = _mm256_setr_epi32(kGridLaneStep0[0], kGridLaneStep0[1], kGridLaneStep0[2],
                                            kGridLaneStep0[3], kGridLaneStep0[4], kGridLaneStep0[5],
                                            kGridLaneStep0[6], kGridLaneStep0[7]);
    const __m256i step1 = _mm256_setr_epi32(kGridLaneStep1[0], kGridLaneStep1[1], kGridLaneStep1[2],
                                            kGridLaneStep1[3], kGridLaneStep1[4], kGridLaneStep1[5],
                                            kGridLaneStep1[6], kGridLaneStep1[7]);
    const int bits = c == 1 ? 6 : 5;
    const __m256i top = _mm256_set1_epi32((1 << bits) - 1);
    const __m256i v0 = _mm256_add_epi32(_mm256_set1_epi32(ends[0]), step0);
    const __m256i v1 = _mm256_add_epi32(_mm256_set1_epi32(ends[1]), step1);
    const __m256i below = _mm256_set1_epi32(-1);
    const __m256i off = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(below, v0), _mm256_cmpgt_epi32(v0, top)),
        _mm256_or_si256(_mm256_cmpgt_epi32(below, v1), _mm256_cmpgt_epi32(v1, top)));
    *valid = ~_mm256_movemask_ps(_mm256_castsi256_ps(off)) & 0xff;
    // Shifts of 3 and 2 for 5 bits, and 2 and 4 for 6 bits, reproduce Widen5 and Widen6; for
    // example, 5-bit 31 gives 248 | 7 = 255.
    const __m128i up = _mm_cvtsi32_si128(8 - bits), down = _mm_cvtsi32_si128(2 * bits - 8);
    auto widen = [&](__m256i g) {
        // Masking keeps every lane within 0..top before widening.
        g = _mm256_and_si256(g, top);
        return _mm256_or_si256(_mm256_sll_epi32(g, up), _mm256_srl_epi32(g, down));
    };
    const __m256i a = widen(v0), b = widen(v1);
    // 21846 is 65536 / 3 rounded up. With near 255 and far 0, the sum 511 times 21846, shifted
    // right 16, gives 170, as 511 / 3 does.
    const __m256i one = _mm256_set1_epi32(1), third = _mm256_set1_epi32(21846);
    auto mix = [&](__m256i near, __m256i far) {
        const __m256i sum =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(near, near), far), one);
        return _mm256_srli_epi32(_mm256_mullo_epi32(sum, third), 16);
    };
    // Palette order: colour 0, its two-thirds mix, the other mix, colour 1.
    v[0] = _mm256_cvtepi32_ps(a);
    v[1] = _mm256_cvtepi32_ps(mix(a, b));
    v[2] = _mm256_cvtepi32_ps(mix(b, a));
    v[3] = _mm256_cvtepi32_ps(b);
}

void GridMoveErrorsAvx2(const float* const* x, const float* const* base, const float* w,
                        const int (*ends)[2], float (*errors)[8], int* valid) {
    // d[c][k]: weighted squared distance of each pixel to the base palette in channel c.
    alignas(32) float d[3][4][16];
    // The first pass weights each pixel's squared distance to every base palette step, per
    // channel, for reuse by the other channels' candidates.
    for (int c = 0; c < 3; ++c) {
        const __m256 weight = _mm256_set1_ps(w[c]);
        for (int k = 0; k < 4; ++k) {
            const __m256 b = _mm256_set1_ps(base[c][k]);
            for (int q = 0; q < 16; q += 8) {
                const __m256 e = _mm256_sub_ps(_mm256_loadu_ps(x[c] + q), b);
                _mm256_store_ps(d[c][k] + q, _mm256_mul_ps(_mm256_mul_ps(e, e), weight));
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Each lane changes channel c alone, so the other two channels keep their base distances.
        // They are summed as (c + 1) then (c + 2), an order that must stay in step with the
        // four-wide form, since float rounding depends on it.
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
        __m256 v[4];
        CandidatePalettes(c, ends[c], v, valid + c);
        const __m256 v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
        const float* px = x[c];
        auto term = [&](__m256 xp, __m256 vk, float r) {
            const __m256 e = _mm256_sub_ps(xp, vk);
            return _mm256_add_ps(_mm256_set1_ps(r), _mm256_mul_ps(_mm256_mul_ps(e, e), weight));
        };
        auto nearest = [&](int p) {
            const __m256 xp = _mm256_set1_ps(px[p]);
            __m256 best = _mm256_set1_ps(3e38f);
            // Same NaN-aware operand order as in the split kernel, with steps tried 0 to 3.
            best = _mm256_min_ps(term(xp, v0, rest[0][p]), best);
            best = _mm256_min_ps(term(xp, v1, rest[1][p]), best);
            best = _mm256_min_ps(term(xp, v2, rest[2][p]), best);
            best = _mm256_min_ps(term(xp, v3, rest[3][p]), best);
            return best;
        };
        __m256 total = _mm256_setzero_ps();
        // Within each row of four pixels, the sum is (p0 + p2) + (p1 + p3), and rows are added in
        // order; both orders match the four-wide form.
        for (int q = 0; q < 16; q += 4) {
            const __m256 row = _mm256_add_ps(_mm256_add_ps(nearest(q), nearest(q + 2)),
                                             _mm256_add_ps(nearest(q + 1), nearest(q + 3)));
            total = _mm256_add_ps(total, row);
        }
        // Unaligned store, so the caller's error rows need no alignment.
        _mm256_storeu_ps(errors[c], total);
    }
}

// For 32 candidate endpoint pairs at once, one per byte lane, sums over 16 pixels the squared
// distance from each pixel's alpha to the nearest of the candidate's eight palette values. The
// largest possible sum, 16 * 255 * 255, fits a 32-bit lane.
void AlphaErrorsAvx2(const std::uint8_t* alpha, const std::uint8_t* a0, const std::uint8_t* a1,
                     std::uint32_t* errors) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i e0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a0));
    const __m256i e1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a1));
    // A lane whose first endpoint is not above the second takes the six-value palette with 0 and
    // 255; for example, 200 and 40 takes the eight-value palette.
    const __m256i six = _mm256_cmpeq_epi8(_mm256_max_epu8(e0, e1), e1);
    // Widened per 128-bit half, so packing back restores the lane order.
    const __m256i e0l = _mm256_unpacklo_epi8(e0, zero), e0h = _mm256_unpackhi_epi8(e0, zero);
    const __m256i e1l = _mm256_unpacklo_epi8(e1, zero), e1h = _mm256_unpackhi_epi8(e1, zero);
    // The weighted sum plus rounding reaches at most 7 * 255 + 3 = 1788, well inside 16 bits. The
    // unsigned high-half multiply by the reciprocal stands for the division.
    auto mix = [&](int w0, int w1, int round, int reciprocal) {
        const __m256i r = _mm256_set1_epi16(static_cast<short>(round));
        const __m256i m = _mm256_set1_epi16(static_cast<short>(reciprocal));
        const __m256i a = _mm256_set1_epi16(static_cast<short>(w0));
        const __m256i b = _mm256_set1_epi16(static_cast<short>(w1));
        const __m256i lo = _mm256_mulhi_epu16(
            _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(e0l, a), _mm256_mullo_epi16(e1l, b)), r),
            m);
        const __m256i hi = _mm256_mulhi_epu16(
            _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(e0h, a), _mm256_mullo_epi16(e1h, b)), r),
            m);
        return _mm256_packus_epi16(lo, hi);
    };
    __m256i v[8];
    v[0] = e0;
    v[1] = e1;
    // Palette slot k + 1 mixes with weights (7 - k, k) in eight-value lanes. In six-value lanes it
    // mixes with (5 - k, k) up to k = 4, then holds 0 and 255, since the byte -1 is 0xFF. blendv
    // picks per byte by the 0xFF mask.
    for (int k = 1; k <= 6; ++k) {
        const __m256i eight = mix(7 - k, k, 3, kSeventh);
        const __m256i sixv = k <= 4 ? mix(5 - k, k, 2, kFifth) : _mm256_set1_epi8(k == 5 ? 0 : -1);
        v[k + 1] = _mm256_blendv_epi8(eight, sixv, six);
    }
    __m256i acc[4] = {zero, zero, zero, zero};
    for (int p = 0; p < 16; p += 2) {
        __m256i d[2];
        for (int n = 0; n < 2; ++n) {
            const __m256i a = _mm256_set1_epi8(static_cast<char>(alpha[p + n]));
            // The two saturating differences OR to |a - v|, and the running minimum starting at
            // 255 gives the nearest distance.
            __m256i nearest = _mm256_set1_epi8(-1);
            for (int k = 0; k < 8; ++k) {
                nearest = _mm256_min_epu8(
                    nearest, _mm256_or_si256(_mm256_subs_epu8(a, v[k]), _mm256_subs_epu8(v[k], a)));
            }
            d[n] = nearest;
        }
        // Interleaving two pixels' distances and widening them lets madd add both squares per
        // candidate into one 32-bit lane; 2 * 255 * 255 fits.
        const __m256i lo = _mm256_unpacklo_epi8(d[0], d[1]), hi = _mm256_unpackhi_epi8(d[0], d[1]);
        const __m256i w[4] = {_mm256_unpacklo_epi8(lo, zero), _mm256_unpackhi_epi8(lo, zero),
                              _mm256_unpacklo_epi8(hi, zero), _mm256_unpackhi_epi8(hi, zero)};
        for (int q = 0; q < 4; ++q) {
            acc[q] = _mm256_add_epi32(acc[q], _mm256_madd_epi16(w[q], w[q]));
        }
    }
    // acc[q] holds pairs 4q..4q+3 in its low half and 16+4q.. in its high half.
    auto out = [&](int at, __m256i x) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(errors + at), x);
    };
    // Lane selectors 0x20 and 0x31 take the low and high halves, restoring candidate order 0 to
    // 31.
    out(0, _mm256_permute2x128_si256(acc[0], acc[1], 0x20));
    out(8, _mm256_permute2x128_si256(acc[2], acc[3], 0x20));
    out(16, _mm256_permute2x128_si256(acc[0], acc[1], 0x31));
    out(24, _mm256_permute2x128_si256(acc[2], acc[3], 0x31));
}

}  // namespace tavrel::detail

#endif
