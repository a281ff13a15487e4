#include "ColourFit.h"

#include <algorithm>
#include <iterator>

#include "ClusterFit.h"
#include "Float4.h"
#include "WideKernels.h"

namespace tavrel::detail {
namespace {

int ToByte(float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

Colour565 Quantise(const Vec3& v) {
    return {Nearest5(ToByte(v.r)), Nearest6(ToByte(v.g)), Nearest5(ToByte(v.b))};
}

EndpointPair565 Quantise(const Vec3& e0, const Vec3& e1) { return {Quantise(e0), Quantise(e1)}; }

// Weighted squared distance of four pixels to palette colour k.
inline Float4 Distance(const Float4& r, const Float4& g, const Float4& b, const Palette& pal,
                       int k) {
    const Float4 dr = r - Float4::Splat(pal.r[k]);
    const Float4 dg = g - Float4::Splat(pal.g[k]);
    const Float4 db = b - Float4::Splat(pal.b[k]);
    return dr * dr * Float4::Splat(kWeightR) + dg * dg * Float4::Splat(kWeightG) +
           db * db * Float4::Splat(kWeightB);
}

// Each pixel's nearest palette step (0..3, as a float) and the total squared error.
float NearestSteps(const BlockPixels& px, const Palette& pal, float* steps) {
    Float4 total = Float4::Splat(0);
    for (int q = 0; q < 16; q += 4) {
        const Float4 r = Float4::Load(px.r + q), g = Float4::Load(px.g + q),
                     b = Float4::Load(px.b + q);
        Float4 best = Distance(r, g, b, pal, 0);
        Float4 step = Float4::Splat(0);
        for (int k = 1; k < 4; ++k) {
            const Float4 d = Distance(r, g, b, pal, k);
            step = SelectLess(d, best, Float4::Splat(static_cast<float>(k)), step);
            best = Min(d, best);
        }
        total = total + best;
        step.Store(steps + q);
    }
    return Sum(total);
}

// The error of a palette, or any value not below `bound` once the pixels summed so far reach
// it: candidates that cannot win stop after the first rows.
float PaletteErrorBelow(const BlockPixels& px, const Palette& pal, float bound) {
    float total = 0;
    for (int q = 0; q < 16; q += 4) {
        const Float4 r = Float4::Load(px.r + q), g = Float4::Load(px.g + q),
                     b = Float4::Load(px.b + q);
        Float4 best = Distance(r, g, b, pal, 0);
        for (int k = 1; k < 4; ++k) best = Min(Distance(r, g, b, pal, k), best);
        total += Sum(best);
        if (!(total < bound)) break;
    }
    return total;
}

// Steps by the position of each pixel's projection on the segment e0-e1, as if the palette
// lay exactly in thirds.
void ProjectedSteps(const BlockPixels& px, const Vec3& e0, const Vec3& e1, float* steps) {
    const Vec3 d{e1.r - e0.r, e1.g - e0.g, e1.b - e0.b};
    const float len2 = d.r * d.r + d.g * d.g + d.b * d.b;
    const float scale = len2 > 1e-6f ? 3.0f / len2 : 0.0f;
    const Float4 dr = Float4::Splat(d.r * scale), dg = Float4::Splat(d.g * scale),
                 db = Float4::Splat(d.b * scale);
    const Float4 r0 = Float4::Splat(e0.r), g0 = Float4::Splat(e0.g), b0 = Float4::Splat(e0.b);
    const Float4 zero = Float4::Splat(0), three = Float4::Splat(3);
    for (int q = 0; q < 16; q += 4) {
        const Float4 t = (Float4::Load(px.r + q) - r0) * dr + (Float4::Load(px.g + q) - g0) * dg +
                         (Float4::Load(px.b + q) - b0) * db;
        RoundNonNegative(Min(Max(t, zero), three)).Store(steps + q);
    }
}

// Endpoints that minimise the squared error for fixed steps (2x2 normal equations, the same
// for each channel). False when the steps do not determine both endpoints.
bool LeastSquaresEndpoints(const BlockPixels& px, const float* steps, Vec3& e0, Vec3& e1) {
    const Float4 third = Float4::Splat(1.0f / 3.0f), one = Float4::Splat(1);
    Float4 aa = Float4::Splat(0), ab = aa, bb = aa, x0r = aa, x0g = aa, x0b = aa, x1r = aa,
           x1g = aa, x1b = aa;
    for (int q = 0; q < 16; q += 4) {
        const Float4 v = Float4::Load(steps + q) * third;  // weight of colour 1
        const Float4 w = one - v;
        const Float4 r = Float4::Load(px.r + q), g = Float4::Load(px.g + q),
                     b = Float4::Load(px.b + q);
        aa = aa + w * w;
        ab = ab + w * v;
        bb = bb + v * v;
        x0r = x0r + w * r;
        x0g = x0g + w * g;
        x0b = x0b + w * b;
        x1r = x1r + v * r;
        x1g = x1g + v * g;
        x1b = x1b + v * b;
    }
    const float a = Sum(aa), c = Sum(ab), d = Sum(bb);
    const float det = a * d - c * c;
    if (det < 1e-3f) return false;
    const float inv = 1.0f / det;
    const Vec3 s0{Sum(x0r), Sum(x0g), Sum(x0b)}, s1{Sum(x1r), Sum(x1g), Sum(x1b)};
    e0 = {(d * s0.r - c * s1.r) * inv, (d * s0.g - c * s1.g) * inv, (d * s0.b - c * s1.b) * inv};
    e1 = {(a * s1.r - c * s0.r) * inv, (a * s1.g - c * s0.g) * inv, (a * s1.b - c * s0.b) * inv};
    return true;
}

// One move on the grid: a step of one channel of colour 0 (d0) and of colour 1 (d1).
struct GridMove {
    int channel, d0, d1;
};

// Single steps of one endpoint, and steps of both endpoints together, the same way (shift)
// or opposite ways (stretch).
constexpr GridMove kMoves[] = {
    {0, 1, 0}, {0, -1, 0},  {0, 0, 1},  {0, 0, -1}, {1, 1, 0}, {1, -1, 0},  {1, 0, 1},  {1, 0, -1},
    {2, 1, 0}, {2, -1, 0},  {2, 0, 1},  {2, 0, -1}, {0, 1, 1}, {0, -1, -1}, {0, 1, -1}, {0, -1, 1},
    {1, 1, 1}, {1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {2, 1, 1}, {2, -1, -1}, {2, 1, -1}, {2, -1, 1},
};

bool Apply(const GridMove& m, EndpointPair565& ep) {
    int* v0 = m.channel == 0 ? &ep.c0.r : m.channel == 1 ? &ep.c0.g : &ep.c0.b;
    int* v1 = m.channel == 0 ? &ep.c1.r : m.channel == 1 ? &ep.c1.g : &ep.c1.b;
    const int top = m.channel == 1 ? 63 : 31;
    *v0 += m.d0;
    *v1 += m.d1;
    return *v0 >= 0 && *v0 <= top && *v1 >= 0 && *v1 <= top;
}

// The four palette values of one channel (0 red, 1 green, 2 blue) of a pair of endpoints,
// in the order of MakePalette.
void ChannelPalette(const EndpointPair565& ep, int channel, float* v) {
    int a = 0, b = 0;
    if (channel == 1) {
        a = Widen6(ep.c0.g);
        b = Widen6(ep.c1.g);
    } else {
        a = Widen5(channel == 0 ? ep.c0.r : ep.c0.b);
        b = Widen5(channel == 0 ? ep.c1.r : ep.c1.b);
    }
    v[0] = static_cast<float>(a);
    v[1] = static_cast<float>(Third(a, b));
    v[2] = static_cast<float>(Third(b, a));
    v[3] = static_cast<float>(b);
}

constexpr float kChannelWeights[3] = {kWeightR, kWeightG, kWeightB};

// Palette errors of pairs that differ from one base pair in a single channel. For each
// channel, palette step and pixel the weighted squared distance in the two other channels
// is computed once, so a candidate costs one channel's distances instead of three.
class OneChannelErrors {
public:
    OneChannelErrors(const BlockPixels& px, const Palette& base) : px_(px) {
        alignas(16) float d[3][4][16];
        const float* values[3] = {base.r, base.g, base.b};
        for (int c = 0; c < 3; ++c) {
            const Float4 w = Float4::Splat(kWeights[c]);
            for (int k = 0; k < 4; ++k) {
                const Float4 v = Float4::Splat(values[c][k]);
                for (int q = 0; q < 16; q += 4) {
                    const Float4 e = Float4::Load(Channel(c) + q) - v;
                    (e * e * w).Store(d[c][k] + q);
                }
            }
        }
        for (int c = 0; c < 3; ++c) {
            const int o1 = (c + 1) % 3, o2 = (c + 2) % 3;
            for (int k = 0; k < 4; ++k) {
                for (int q = 0; q < 16; q += 4) {
                    (Float4::Load(d[o1][k] + q) + Float4::Load(d[o2][k] + q))
                        .Store(rest_[c][k] + q);
                }
            }
        }
    }

    // The error of the base pair with channel `c` changed to the palette values `v`, or any
    // value not below `bound` once the pixels summed so far reach it.
    float Below(int c, const float* v, float bound) const {
        const Float4 w = Float4::Splat(kWeights[c]);
        float total = 0;
        for (int q = 0; q < 16; q += 4) {
            const Float4 x = Float4::Load(Channel(c) + q);
            Float4 best = Float4::Splat(3e38f);
            for (int k = 0; k < 4; ++k) {
                const Float4 e = x - Float4::Splat(v[k]);
                best = Min(Float4::Load(rest_[c][k] + q) + e * e * w, best);
            }
            total += Sum(best);
            if (!(total < bound)) break;
        }
        return total;
    }

private:
    static constexpr const float* kWeights = kChannelWeights;
    const float* Channel(int c) const { return c == 0 ? px_.r : c == 1 ? px_.g : px_.b; }

    const BlockPixels& px_;
    alignas(16) float rest_[3][4][16];
};

// The lane of the wide kernel that judges move m: the moves of each channel in their order,
// kLaneStep0 and kLaneStep1 the steps they make.
constexpr int LaneOfMove(int m) { return m < 12 ? m % 4 : 4 + (m - 12) % 4; }
constexpr const int* kLaneStep0 = kGridLaneStep0;
constexpr const int* kLaneStep1 = kGridLaneStep1;
constexpr bool LanesFitMoves() {
    for (int m = 0; m < 24; ++m) {
        const GridMove& move = kMoves[m];
        if (move.channel != (m < 12 ? m / 4 : (m - 12) / 4) ||
            move.d0 != kLaneStep0[LaneOfMove(m)] || move.d1 != kLaneStep1[LaneOfMove(m)]) {
            return false;
        }
    }
    return std::size(kMoves) == 24;
}
static_assert(LanesFitMoves(), "each channel has four single and four paired moves");

#if TAVREL_WIDE_KERNELS
// One round of RefineOnGrid with every move judged at once by the wide kernel. A move wins
// as in the narrow round: the first whose error is below the best so far. Errors summed in
// full instead of stopping at the bound compare the same way (a sum that passed the bound
// ends above it).
bool RefineRoundWide(const BlockPixels& px, EndpointPair565& ep, float& error) {
    const Palette base = MakePalette(ep);
    const int ends[3][2] = {{ep.c0.r, ep.c1.r}, {ep.c0.g, ep.c1.g}, {ep.c0.b, ep.c1.b}};
    const float* x[3] = {px.r, px.g, px.b};
    const float* palette[3] = {base.r, base.g, base.b};
    alignas(32) float judged[3][8];
    int valid[3];
    GridMoveErrorsAvx2(x, palette, kChannelWeights, ends, judged, valid);
    int best = -1;
    float best_error = error;
    for (int m = 0; m < 24; ++m) {
        const int c = kMoves[m].channel, lane = LaneOfMove(m);
        const bool less = (valid[c] >> lane & 1) != 0 && judged[c][lane] < best_error;
        best = less ? m : best;  // chosen without branches: which move wins is unpredictable
        best_error = less ? judged[c][lane] : best_error;
    }
    if (best < 0) return false;
    if (!Apply(kMoves[best], ep)) return false;  // never: only valid moves win
    error = best_error;
    return true;
}

#endif

// Steepest descent over moves on the 5:6:5 grid, each candidate judged by its exact error.
void RefineOnGrid(const BlockPixels& px, EndpointPair565& ep, float& error, int rounds) {
#if TAVREL_WIDE_KERNELS
    if (WideKernelsEnabled()) {
        for (int round = 0; round < rounds && error > 0; ++round) {
            if (!RefineRoundWide(px, ep, error)) break;
        }
        return;
    }
#endif
    for (int round = 0; round < rounds && error > 0; ++round) {
        const OneChannelErrors errors(px, MakePalette(ep));
        EndpointPair565 best = ep;
        float best_error = error;
        for (const GridMove& move : kMoves) {
            EndpointPair565 cand = ep;
            if (!Apply(move, cand)) continue;
            alignas(16) float values[4];
            ChannelPalette(cand, move.channel, values);
            const float e = errors.Below(move.channel, values, best_error);
            if (e < best_error) {
                best_error = e;
                best = cand;
            }
        }
        if (!(best_error < error)) break;
        ep = best;
        error = best_error;
    }
}

// Rounds of exact assignment and least-squares refit on the grid, while they help.
void RefitOnGrid(const BlockPixels& px, EndpointPair565& ep, float& error, int rounds) {
    float steps[16];
    for (int i = 0; i < rounds && error > 0; ++i) {
        Vec3 e0, e1;
        NearestSteps(px, MakePalette(ep), steps);
        if (!LeastSquaresEndpoints(px, steps, e0, e1)) break;
        const EndpointPair565 cand = Quantise(e0, e1);
        const float e = PaletteErrorBelow(px, MakePalette(cand), error);
        if (!(e < error)) break;
        ep = cand;
        error = e;
    }
}

// Endpoints from the extremes of the axis with two least-squares refits on projected steps.
EndpointPair565 FitOnAxis(const BlockPixels& px, const ColourAxis& axis) {
    Vec3 e0, e1;
    AxisExtremes(px, axis, e0, e1);
    alignas(16) float steps[16];
    for (int i = 0; i < 2; ++i) {
        ProjectedSteps(px, e0, e1, steps);
        if (!LeastSquaresEndpoints(px, steps, e0, e1)) break;
    }
    return Quantise(e0, e1);
}

EndpointPair565 FitFast(const BlockPixels& px) { return FitOnAxis(px, PrincipalAxis(px)); }

struct SearchEffort {
    // A block whose quick fit on the axis already has an error below this (summed over the
    // 16 pixels, channel-weighted) only gets one round on the grid: the cluster search seldom
    // finds much better for it. 0: every block gets the cluster search.
    float close_enough;
    float reach;      // of the cluster fit's judgement on the grid
    int candidates;   // best splits of the cluster fit taken further
    int refits;       // rounds of RefitOnGrid
    int grid_rounds;  // rounds of RefineOnGrid
};

// Cluster fit on the principal axis; each of its best splits is moved to the grid, refitted
// and refined there, and the one with the least exact error wins. A block the quick fit
// already encodes closely (effort.close_enough) gets one round on the grid instead.
EndpointPair565 FitClusters(const BlockPixels& px, const SearchEffort& effort) {
    const ColourAxis axis = PrincipalAxis(px);
    if (effort.close_enough > 0) {
        EndpointPair565 ep = FitOnAxis(px, axis);
        float error = PaletteError(px, MakePalette(ep));
        if (error < effort.close_enough) {
            RefineOnGrid(px, ep, error, 1);
            return ep;
        }
    }
    Vec3 e0[kMaxClusterCandidates], e1[kMaxClusterCandidates];
    int found = ClusterFitEndpoints(px, axis, effort.reach, effort.candidates, e0, e1);
    if (found == 0) {
        AxisExtremes(px, axis, e0[0], e1[0]);
        found = 1;
    }
    EndpointPair565 best{};
    float best_error = -1;
    for (int c = 0; c < found; ++c) {
        EndpointPair565 ep = Quantise(e0[c], e1[c]);
        float error = PaletteError(px, MakePalette(ep));
        RefitOnGrid(px, ep, error, effort.refits);
        RefineOnGrid(px, ep, error, effort.grid_rounds);
        if (best_error < 0 || error < best_error) {
            best = ep;
            best_error = error;
        }
    }
    return best;
}

}  // namespace

EndpointPair565 QuantiseEndpoints(const Vec3& e0, const Vec3& e1) { return Quantise(e0, e1); }

BlockPixels LoadBlockPixels(const std::uint8_t* bgra) {
    BlockPixels px;
#if TAVREL_FLOAT4_SSE2
    const __m128i byte = _mm_set1_epi32(0xff);
    for (int q = 0; q < 16; q += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * q));
        _mm_store_ps(px.b + q, _mm_cvtepi32_ps(_mm_and_si128(v, byte)));
        _mm_store_ps(px.g + q, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8), byte)));
        _mm_store_ps(px.r + q, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 16), byte)));
    }
#else
    for (int i = 0; i < 16; ++i) {
        px.b[i] = bgra[4 * i];
        px.g[i] = bgra[4 * i + 1];
        px.r[i] = bgra[4 * i + 2];
    }
#endif
    return px;
}

Palette MakePalette(const EndpointPair565& ep) {
    const int r0 = Widen5(ep.c0.r), g0 = Widen6(ep.c0.g), b0 = Widen5(ep.c0.b);
    const int r1 = Widen5(ep.c1.r), g1 = Widen6(ep.c1.g), b1 = Widen5(ep.c1.b);
    const int r[4] = {r0, Third(r0, r1), Third(r1, r0), r1};
    const int g[4] = {g0, Third(g0, g1), Third(g1, g0), g1};
    const int b[4] = {b0, Third(b0, b1), Third(b1, b0), b1};
    Palette p;
    for (int k = 0; k < 4; ++k) {
        p.r[k] = static_cast<float>(r[k]);
        p.g[k] = static_cast<float>(g[k]);
        p.b[k] = static_cast<float>(b[k]);
    }
    return p;
}

float PaletteError(const BlockPixels& px, const Palette& pal) {
    Float4 total = Float4::Splat(0);
    for (int q = 0; q < 16; q += 4) {
        const Float4 r = Float4::Load(px.r + q), g = Float4::Load(px.g + q),
                     b = Float4::Load(px.b + q);
        Float4 best = Distance(r, g, b, pal, 0);
        for (int k = 1; k < 4; ++k) best = Min(Distance(r, g, b, pal, k), best);
        total = total + best;
    }
    return Sum(total);
}

float AssignIndices(const BlockPixels& px, const Palette& palette, std::uint32_t* indices) {
    alignas(16) float steps[16];
    const float error = NearestSteps(px, palette, steps);
    std::uint32_t packed = 0;
    for (int i = 0; i < 16; ++i) {
        packed |= static_cast<std::uint32_t>(kIndexOfStep[static_cast<int>(steps[i])]) << (2 * i);
    }
    *indices = packed;
    return error;
}

// Default: 1600 is an RMS error of 10 per pixel in the weighted sum. On photographs this
// keeps the colour within 0.1 dB of searching every block, at about twice the speed
// (bench/RESULTS.md).
constexpr SearchEffort kDefaultEffort{1600.0f, 0.01f, 2, 1, 2};
constexpr SearchEffort kBestEffort{0.0f, 0.2f, 4, 4, 16};

EndpointPair565 FitEndpoints(const BlockPixels& px, EncodeQuality quality) {
    switch (quality) {
        case EncodeQuality::Fast:
            return FitFast(px);
        case EncodeQuality::Default:
            return FitClusters(px, kDefaultEffort);
        case EncodeQuality::Best:
            return FitClusters(px, kBestEffort);
    }
    return FitClusters(px, kDefaultEffort);
}

}  // namespace tavrel::detail
