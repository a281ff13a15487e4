/*
 * Encodes the alpha channel of a 4×4 block of BGRA pixels into 8 bytes: two endpoints and sixteen
 * 3-bit indices into the palette that AlphaPalette derives from them. EncodeAlphaBlock tries a
 * small window of endpoint pairs near the block's extremes, in both the eight-value and the
 * six-value mode. It scores each pair with AlphaErrorOnly, using SSE2 when TAVREL_FLOAT4_SSE2 is
 * set and scalar code otherwise. AlphaError then recomputes the winner's indices for packing.
 */
#include "AlphaBlockEncoder.h"

#include <algorithm>

#include "Float4.h"

namespace tavrel::detail {
namespace {

// An error of -1 means no pair has been considered yet, so Consider takes the first one.
struct AlphaChoice {
    int a0 = 0, a1 = 0;
    int error = -1;
};

// Returns the total squared distance of the 16 alphas to their nearest palette values, and writes
// the chosen indices to idx when it is given; the strict comparison keeps the lower index on a
// tie.
int AlphaError(const int* alpha, int a0, int a1, int* idx = nullptr) {
    int values[8];
    AlphaPalette(a0, a1, values);
    int total = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 1 << 30, best_k = 0;
        for (int k = 0; k < 8; ++k) {
            const int d = alpha[i] - values[k];
            if (d * d < best) {
                best = d * d;
                best_k = k;
            }
        }
        total += best;
        if (idx) idx[i] = best_k;
    }
    return total;
}

// The 16 alpha values of a block, one byte each, for the search's error sums.
struct AlphaBytes {
    // The 16-byte alignment is what _mm_load_si128 requires.
    alignas(16) std::uint8_t a[16];
};

#if TAVREL_FLOAT4_SSE2
// The same total error, all 16 pixels at once: the distance to the nearest palette value is
// the least absolute byte difference, squared and summed in 32-bit lanes only at the end.
int AlphaErrorOnly(const AlphaBytes& alpha, int a0, int a1) {
    int values[8];
    AlphaPalette(a0, a1, values);
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(alpha.a));
    __m128i nearest = _mm_set1_epi8(-1);
    for (int k = 0; k < 8; ++k) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(values[k]));
        // Saturating subtraction in both directions leaves one side at 0, so the OR gives |a - v|
        // for each byte.
        const __m128i d = _mm_or_si128(_mm_subs_epu8(a, v), _mm_subs_epu8(v, a));
        nearest = _mm_min_epu8(nearest, d);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(nearest, zero), hi = _mm_unpackhi_epi8(nearest, zero);
    // madd squares the 16-bit distances and adds neighbours into four 32-bit sums, and the two
    // shuffles fold those into lane 0. The total is at most 16 × 255² = 1040400, which fits an
    // int.
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
}
#else
int AlphaErrorOnly(const AlphaBytes& alpha, int a0, int a1) {
    int values[8];
    AlphaPalette(a0, a1, values);
    int total = 0;
    for (int i = 0; i < 16; ++i) {
        int nearest = 255;
        for (int k = 0; k < 8; ++k) {
            const int d = alpha.a[i] > values[k] ? alpha.a[i] - values[k] : values[k] - alpha.a[i];
            nearest = std::min(nearest, d);
        }
        total += nearest * nearest;
    }
    return total;
}
#endif

void Consider(const AlphaBytes& alpha, int a0, int a1, AlphaChoice& best) {
    const int e = AlphaErrorOnly(alpha, a0, a1);
    // A tie keeps the earlier pair, so an eight-value pair wins a tie against a six-value one.
    if (best.error < 0 || e < best.error) best = {a0, a1, e};
}

}  // namespace

void AlphaPalette(int a0, int a1, int* v) {
    v[0] = a0;
    v[1] = a1;
    if (a0 > a1) {
        // Interpolation rounded to nearest: a0 = 70, a1 = 0 gives 60 for k = 1 down to 10 for k =
        // 6.
        for (int k = 1; k <= 6; ++k) v[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (int k = 1; k <= 4; ++k) v[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
}

void EncodeAlphaBlock(const std::uint8_t* bgra, EncodeQuality quality, std::uint8_t* out) {
    int alpha[16];
    AlphaBytes bytes;
    int lo = 255, hi = 0;    // over all pixels
    int lo6 = 255, hi6 = 0;  // over the pixels that are neither 0 nor 255
    for (int i = 0; i < 16; ++i) {
        alpha[i] = bgra[4 * i + 3];
        bytes.a[i] = bgra[4 * i + 3];
        lo = std::min(lo, alpha[i]);
        hi = std::max(hi, alpha[i]);
        if (alpha[i] != 0 && alpha[i] != 255) {
            lo6 = std::min(lo6, alpha[i]);
            hi6 = std::max(hi6, alpha[i]);
        }
    }
    const int reach = quality == EncodeQuality::Fast ? 1 : 3;
    AlphaChoice best;
    if (lo == hi) {
        // With one value everywhere, equal endpoints select the six-value mode with v[0] = lo;
        // every index is 0 and the error is 0.
        best = {lo, lo, 0};
    } else {
        // Eight-value mode: endpoints near the extremes, alpha 0 the larger.
        for (int a0 = std::max(hi - reach, 1); a0 <= std::min(hi + 1, 255); ++a0) {
            // a1 stays below a0, which keeps the eight-value mode. For lo = 20 and hi = 200, the
            // default reach tries a0 = 197..201 and a1 = 19..23, 25 pairs in all.
            for (int a1 = std::max(lo - 1, 0); a1 <= std::min(lo + reach, a0 - 1); ++a1) {
                Consider(bytes, a0, a1, best);
            }
        }
        // Six-value mode: 0 and 255 come free, the endpoints span what lies between.
        if (lo6 > hi6) {
            // Every pixel is 0 or 255, and the pair 0, 0 holds both values exactly (0 at index 0,
            // 255 at index 7).
            Consider(bytes, 0, 0, best);
        } else {
            for (int a0 = std::max(lo6 - 1, 0); a0 <= std::min(lo6 + reach, hi6); ++a0) {
                // Keeping a1 ≥ a0 keeps the six-value mode.
                for (int a1 = std::max(hi6 - reach, a0); a1 <= std::min(hi6 + 1, 255); ++a1) {
                    Consider(bytes, a0, a1, best);
                }
            }
        }
    }
    int idx[16];
    AlphaError(alpha, best.a0, best.a1, idx);
    out[0] = static_cast<std::uint8_t>(best.a0);
    out[1] = static_cast<std::uint8_t>(best.a1);
    // The sixteen 3-bit indices fill two 24-bit halves of eight each, pixel n at bit 3n, stored
    // low byte first in bytes 2–4 and 5–7.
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
