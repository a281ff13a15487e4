#include "AlphaBlockEncoder.h"

#include <algorithm>
#include <cstring>

#include "AlphaCandidates.h"
#include "Float4.h"
#include "WideKernels.h"

namespace tavrel::detail {
namespace {

// The endpoint pairs a block's search tries, in the order it tries them. The first pair with
// the least error wins.
// Lanes past the last pair hold (0, 0); their errors are never read.
struct CandidateList {
    alignas(32) std::uint8_t a0[kMaxAlphaCandidates] = {};
    alignas(32) std::uint8_t a1[kMaxAlphaCandidates] = {};
    int count = 0;
    void Add(int x0, int x1) {
        a0[count] = static_cast<std::uint8_t>(x0);
        a1[count] = static_cast<std::uint8_t>(x1);
        ++count;
    }
};

#if TAVREL_FLOAT4_SSE2

// Sixteen candidates at once, one in each byte lane (AlphaCandidates.h).
void AlphaErrors16(const std::uint8_t* alpha, const std::uint8_t* a0, const std::uint8_t* a1,
                   std::uint32_t* errors) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a0));
    const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a1));
    // Lanes where alpha 0 <= alpha 1: the six-value palette.
    const __m128i six = _mm_cmpeq_epi8(_mm_max_epu8(e0, e1), e1);
    const __m128i e0l = _mm_unpacklo_epi8(e0, zero), e0h = _mm_unpackhi_epi8(e0, zero);
    const __m128i e1l = _mm_unpacklo_epi8(e1, zero), e1h = _mm_unpackhi_epi8(e1, zero);
    // (w0 a0 + w1 a1 + round) / divisor, the division as a multiply by the rounded-up
    // reciprocal (exact for these sums, AlphaCandidates.h).
    auto mix = [&](int w0, int w1, int round, int reciprocal) {
        const __m128i r = _mm_set1_epi16(static_cast<short>(round));
        const __m128i m = _mm_set1_epi16(static_cast<short>(reciprocal));
        const __m128i a = _mm_set1_epi16(static_cast<short>(w0));
        const __m128i b = _mm_set1_epi16(static_cast<short>(w1));
        const __m128i lo = _mm_mulhi_epu16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(e0l, a), _mm_mullo_epi16(e1l, b)), r), m);
        const __m128i hi = _mm_mulhi_epu16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(e0h, a), _mm_mullo_epi16(e1h, b)), r), m);
        return _mm_packus_epi16(lo, hi);
    };
    __m128i v[8];
    v[0] = e0;
    v[1] = e1;
    for (int k = 1; k <= 6; ++k) {
        const __m128i eight = mix(7 - k, k, 3, kSeventh);
        const __m128i sixv = k <= 4 ? mix(5 - k, k, 2, kFifth) : _mm_set1_epi8(k == 5 ? 0 : -1);
        v[k + 1] = _mm_or_si128(_mm_and_si128(six, sixv), _mm_andnot_si128(six, eight));
    }
    __m128i acc[4] = {zero, zero, zero, zero};
    for (int p = 0; p < 16; p += 2) {
        __m128i d[2];
        for (int n = 0; n < 2; ++n) {
            const __m128i a = _mm_set1_epi8(static_cast<char>(alpha[p + n]));
            __m128i nearest = _mm_set1_epi8(-1);
            for (int k = 0; k < 8; ++k) {
                nearest = _mm_min_epu8(
                    nearest, _mm_or_si128(_mm_subs_epu8(a, v[k]), _mm_subs_epu8(v[k], a)));
            }
            d[n] = nearest;
        }
        // Two pixels' distances side by side in 16-bit lanes: madd adds their squares.
        const __m128i lo = _mm_unpacklo_epi8(d[0], d[1]), hi = _mm_unpackhi_epi8(d[0], d[1]);
        const __m128i w[4] = {_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero),
                              _mm_unpacklo_epi8(hi, zero), _mm_unpackhi_epi8(hi, zero)};
        for (int q = 0; q < 4; ++q) acc[q] = _mm_add_epi32(acc[q], _mm_madd_epi16(w[q], w[q]));
    }
    for (int q = 0; q < 4; ++q) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(errors + 4 * q), acc[q]);
    }
}

// Each pixel's nearest palette value (first on ties).
void NearestIndices(const std::uint8_t* alpha, const int* values, std::uint8_t* idx) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha));
    __m128i best = _mm_set1_epi8(-1), index = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(values[k]));
        const __m128i d = _mm_or_si128(_mm_subs_epu8(a, v), _mm_subs_epu8(v, a));
        const __m128i not_less = _mm_cmpeq_epi8(_mm_subs_epu8(best, d), _mm_setzero_si128());
        index = _mm_or_si128(_mm_and_si128(not_less, index),
                             _mm_andnot_si128(not_less, _mm_set1_epi8(static_cast<char>(k))));
        best = _mm_min_epu8(best, d);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(idx), index);
}

#else

void NearestIndices(const std::uint8_t* alpha, const int* values, std::uint8_t* idx) {
    for (int i = 0; i < 16; ++i) {
        int best = 256, best_k = 0;
        for (int k = 0; k < 8; ++k) {
            const int d = alpha[i] > values[k] ? alpha[i] - values[k] : values[k] - alpha[i];
            if (d < best) {
                best = d;
                best_k = k;
            }
        }
        idx[i] = static_cast<std::uint8_t>(best_k);
    }
}

#endif

// The error of every candidate, errors[c] for c < list.count.
void CandidateErrors(const std::uint8_t* alpha, const CandidateList& list, std::uint32_t* errors) {
    const int width = WideKernelsEnabled() ? 32 : 16;
    for (int c = 0; c < list.count; c += width) {
#if TAVREL_FLOAT4_SSE2
#if TAVREL_WIDE_KERNELS
        if (width == 32) {
            AlphaErrorsAvx2(alpha, list.a0 + c, list.a1 + c, errors + c);
            continue;
        }
#endif
        AlphaErrors16(alpha, list.a0 + c, list.a1 + c, errors + c);
#else
        for (int n = c; n < c + width; ++n) errors[n] = AlphaErrorOf(alpha, list.a0[n], list.a1[n]);
#endif
    }
}

// The first candidate with the least error. Each error (at most 16 * 255^2, 21 bits) goes
// with its index into one key, so the least key names it; four running minima keep the
// comparisons independent of each other.
int FirstLeast(std::uint32_t* errors, int count) {
    static_assert(kMaxAlphaCandidates <= 64 && 16 * 255 * 255 < (1 << 25));
    const int padded = (count + 3) & ~3;
    for (int c = count; c < padded; ++c) errors[c] = 0xffffffffu >> 6;
    std::uint32_t least[4] = {~0u, ~0u, ~0u, ~0u};
    for (int c = 0; c < padded; c += 4) {
        for (int l = 0; l < 4; ++l) {
            least[l] = std::min(least[l], errors[c + l] << 6 | static_cast<std::uint32_t>(c + l));
        }
    }
    return static_cast<int>(std::min(std::min(least[0], least[1]), std::min(least[2], least[3])) &
                            63);
}

// The 16 alpha values of a block, their least and largest value, and the least and largest
// of those that are neither 0 nor 255 (lo6 > hi6 when there are none).
void AlphaRange(const std::uint8_t* bgra, std::uint8_t* alpha, int& lo, int& hi, int& lo6,
                int& hi6) {
#if TAVREL_FLOAT4_SSE2
    __m128i words[4];
    for (int q = 0; q < 4; ++q) {
        words[q] =
            _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 16 * q)), 24);
    }
    const __m128i a =
        _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
    _mm_store_si128(reinterpret_cast<__m128i*>(alpha), a);
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    // 0 and 255 replaced by values that change neither the least nor the largest.
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(a, full));
    const __m128i for_least = _mm_or_si128(a, ends);        // 255 there
    const __m128i for_largest = _mm_andnot_si128(ends, a);  // 0 there
    auto reduce = [](__m128i v, auto op) {
        v = op(v, _mm_srli_si128(v, 8));
        v = op(v, _mm_srli_si128(v, 4));
        v = op(v, _mm_srli_si128(v, 2));
        v = op(v, _mm_srli_si128(v, 1));
        return _mm_cvtsi128_si32(v) & 0xff;
    };
    auto least = [](__m128i x, __m128i y) { return _mm_min_epu8(x, y); };
    auto largest = [](__m128i x, __m128i y) { return _mm_max_epu8(x, y); };
    lo = reduce(a, least);
    hi = reduce(a, largest);
    lo6 = reduce(for_least, least);
    hi6 = reduce(for_largest, largest);
#else
    for (int i = 0; i < 16; ++i) {
        const int a = bgra[4 * i + 3];
        alpha[i] = static_cast<std::uint8_t>(a);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        if (a != 0 && a != 255) {
            lo6 = std::min(lo6, a);
            hi6 = std::max(hi6, a);
        }
    }
#endif
}

}  // namespace

std::uint32_t AlphaErrorOf(const std::uint8_t* alpha, int a0, int a1) {
    int values[8];
    AlphaPalette(a0, a1, values);
    std::uint32_t total = 0;
    for (int i = 0; i < 16; ++i) {
        int nearest = 255;
        for (int k = 0; k < 8; ++k) {
            const int d = alpha[i] > values[k] ? alpha[i] - values[k] : values[k] - alpha[i];
            nearest = std::min(nearest, d);
        }
        total += static_cast<std::uint32_t>(nearest * nearest);
    }
    return total;
}

void AlphaPalette(int a0, int a1, int* v) {
    v[0] = a0;
    v[1] = a1;
    if (a0 > a1) {
        for (int k = 1; k <= 6; ++k) v[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (int k = 1; k <= 4; ++k) v[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
}

void EncodeAlphaBlock(const std::uint8_t* bgra, EncodeQuality quality, std::uint8_t* out) {
    alignas(16) std::uint8_t alpha[16];
    int lo = 255, hi = 0;    // over all pixels
    int lo6 = 255, hi6 = 0;  // over the pixels that are neither 0 nor 255
    AlphaRange(bgra, alpha, lo, hi, lo6, hi6);
    const int reach = quality == EncodeQuality::Fast ? 1 : 3;
    int best0 = lo, best1 = lo;
    if (lo != hi) {
        CandidateList list;
        // Eight-value mode: endpoints near the extremes, alpha 0 the larger.
        for (int a0 = std::max(hi - reach, 1); a0 <= std::min(hi + 1, 255); ++a0) {
            for (int a1 = std::max(lo - 1, 0); a1 <= std::min(lo + reach, a0 - 1); ++a1) {
                list.Add(a0, a1);
            }
        }
        // Six-value mode: 0 and 255 come free, the endpoints span what lies between. Where
        // the block holds neither 0 nor 255 the free values are of no use, and the default
        // level leaves the mode out: the eight-value mode spans the same values in finer
        // steps, and half the candidates are judged.
        const bool six_value = quality != EncodeQuality::Default || lo == 0 || hi == 255;
        if (six_value && lo6 > hi6) {
            list.Add(0, 0);
        } else if (six_value) {
            for (int a0 = std::max(lo6 - 1, 0); a0 <= std::min(lo6 + reach, hi6); ++a0) {
                for (int a1 = std::max(hi6 - reach, a0); a1 <= std::min(hi6 + 1, 255); ++a1) {
                    list.Add(a0, a1);
                }
            }
        }
        alignas(32) std::uint32_t errors[kMaxAlphaCandidates];
        CandidateErrors(alpha, list, errors);
        const int best = FirstLeast(errors, list.count);
        best0 = list.a0[best];
        best1 = list.a1[best];
    }
    int values[8];
    AlphaPalette(best0, best1, values);
    std::uint8_t idx[16];
    NearestIndices(alpha, values, idx);
    out[0] = static_cast<std::uint8_t>(best0);
    out[1] = static_cast<std::uint8_t>(best1);
    for (int half = 0; half < 2; ++half) {
        std::uint32_t bits = 0;
        for (int n = 0; n < 8; ++n)
            bits |= static_cast<std::uint32_t>(idx[8 * half + n]) << (3 * n);
        out[2 + 3 * half] = static_cast<std::uint8_t>(bits);
        out[3 + 3 * half] = static_cast<std::uint8_t>(bits >> 8);
        out[4 + 3 * half] = static_cast<std::uint8_t>(bits >> 16);
    }
}

}  // namespace tavrel::detail
