#include "ClusterFit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Float4.h"
#include "WideKernels.h"

namespace tavrel::detail {
namespace {

// Weights of colour 0 in the four runs: 1, 2/3, 1/3, 0. For run lengths n0..n3 the normal
// equations of the least-squares fit have the matrix [aa ab; ab bb] with
//   aa = n0 + 4/9 n1 + 1/9 n2,  bb = n3 + 4/9 n2 + 1/9 n1,  ab = 2/9 (n1 + n2).
struct RunMatrix {
    float aa, ab, bb, det;
};

RunMatrix MatrixOf(int i, int j, int k) {
    const float n0 = static_cast<float>(i), n1 = static_cast<float>(j - i);
    const float n2 = static_cast<float>(k - j), n3 = static_cast<float>(16 - k);
    RunMatrix m;
    m.aa = n0 + n1 * (4.0f / 9.0f) + n2 * (1.0f / 9.0f);
    m.bb = n3 + n2 * (4.0f / 9.0f) + n1 * (1.0f / 9.0f);
    m.ab = (n1 + n2) * (2.0f / 9.0f);
    m.det = m.aa * m.bb - m.ab * m.ab;
    return m;
}

constexpr float kMinDet = 1e-3f;
constexpr std::size_t kSlots = kSplitSlots;

// For every split (i <= j <= k: runs [0,i), [i,j), [j,k), [k,16)) the factor of its
// explained energy q = (bb x0^2 - 2 ab x0 x1 + aa x1^2) / det, in x0 = sum of the colours
// weighted for colour 0 and x1 = total - x0. The search works on colours centred on their
// mean, where the total is zero and x1 = -x0: then q = (aa + 2 ab + bb) / det * x0^2, and
// with x0 = s / 3 (s = P[i] + P[j] + P[k] of the prefix sums) q = scale * s^2. The error of a
// split, less the centred energy, is -q = -scale * s^2. The splits lie in the slots of
// WideKernels.h, in the order of (i, j, k). Padding and splits that fix no endpoints have a
// factor of NaN: their error is NaN, which no comparison takes.
struct SplitTable {
    alignas(32) float negative_scale[kSlots];  // -(aa + 2 ab + bb) / (9 det), or NaN
    float id[kSlots];                          // i * 289 + j * 17 + k, as a float
};

const SplitTable& Splits() {
    static const SplitTable table = [] {
        SplitTable t;
        for (int i = 0; i <= 16; ++i) {
            int at = GroupStart(i);
            for (int j = i; j <= 16; ++j) {
                for (int k = j; k <= 16; ++k, ++at) {
                    const RunMatrix m = MatrixOf(i, j, k);
                    t.negative_scale[at] = m.det > kMinDet
                                               ? -((m.aa + 2 * m.ab + m.bb) / (9 * m.det))
                                               : std::numeric_limits<float>::quiet_NaN();
                    t.id[at] = static_cast<float>(i * 289 + j * 17 + k);
                }
            }
            for (; at < GroupStart(i + 1); ++at) {
                t.negative_scale[at] = std::numeric_limits<float>::quiet_NaN();
                t.id[at] = 0;
            }
        }
        return t;
    }();
    return table;
}

using Prefix = SplitPrefix;

// The ordered pixels three ways: as they are (for the endpoints), centred on their mean
// (for the errors) and centred with each channel scaled by the square root of its weight
// (for the search, where the weighted squared length is then a plain one).
struct OrderedSums {
    Prefix plain, centred, scaled;
    Vec3 mean;
    float energy = 0;  // weighted squared length of the centred colours
};

// The continuous errors of every split slot, and the least error of each group's slots
// (3e38 when a group has none), so that searches for small errors skip whole groups.
struct SplitErrors {
    alignas(32) float error[kSlots];
    float group_least[17];
};

// The run of pair slots with first point j: P[j], and P[k] for k = j..16. Written four wide
// from the run's first slot; what a write puts past the run is overwritten by the next run.
// The length is fixed at compile time so that the copies stay vector moves.
template <int J>
void FillPairRun(const Prefix& p, SplitPairs& pairs) {
    constexpr int kFirst = FirstPairOf(J);
    const Float4 jr = Float4::Splat(p.r[J]), jg = Float4::Splat(p.g[J]), jb = Float4::Splat(p.b[J]);
    for (int n = 0; n < 17 - J; n += 4) {
        jr.Store(pairs.jr + kFirst + n);
        jg.Store(pairs.jg + kFirst + n);
        jb.Store(pairs.jb + kFirst + n);
        Float4::LoadUnaligned(p.r + J + n).Store(pairs.kr + kFirst + n);
        Float4::LoadUnaligned(p.g + J + n).Store(pairs.kg + kFirst + n);
        Float4::LoadUnaligned(p.b + J + n).Store(pairs.kb + kFirst + n);
    }
}

template <int... J>
void FillPairRuns(const Prefix& p, SplitPairs& pairs, std::integer_sequence<int, J...>) {
    (FillPairRun<J>(p, pairs), ...);  // in order of J
}

// P[j] and P[k] of every pair slot; the padding after the last pair holds finite values.
void FillPairs(const Prefix& p, SplitPairs& pairs) {
    FillPairRuns(p, pairs, std::make_integer_sequence<int, 17>{});
    const Float4 zero = Float4::Splat(0);
    for (float* column : {pairs.jr, pairs.jg, pairs.jb, pairs.kr, pairs.kg, pairs.kb}) {
        zero.Store(column + kSplitPairSlots - 4);  // slots 153 to 155 hold the last run's
    }
}

// Fills `out` for the prefix sums `p`. Slot for slot the same arithmetic in any build, so
// the choice of split never depends on the instruction set.
void ContinuousErrors(const Prefix& p, SplitErrors& out) {
    const SplitTable& splits = Splits();
    SplitPairs pairs;
    FillPairs(p, pairs);
#if TAVREL_WIDE_KERNELS
    if (WideKernelsEnabled()) {
        SplitErrorsAvx2(p, pairs, splits.negative_scale, out.error, out.group_least);
        return;
    }
#endif
    for (int i = 0; i <= 16; ++i) {
        const Float4 ir = Float4::Splat(p.r[i]), ig = Float4::Splat(p.g[i]),
                     ib = Float4::Splat(p.b[i]);
        Float4 least = Float4::Splat(3e38f);
        const int first = FirstPairOf(i), start = GroupStart(i), slots = GroupStart(i + 1) - start;
        for (int s = 0; s < slots; s += 4) {
            const int at = first + s;
            const Float4 sr =
                ir + Float4::LoadUnaligned(pairs.jr + at) + Float4::LoadUnaligned(pairs.kr + at);
            const Float4 sg =
                ig + Float4::LoadUnaligned(pairs.jg + at) + Float4::LoadUnaligned(pairs.kg + at);
            const Float4 sb =
                ib + Float4::LoadUnaligned(pairs.jb + at) + Float4::LoadUnaligned(pairs.kb + at);
            const Float4 e =
                Float4::Load(splits.negative_scale + start + s) * (sr * sr + sg * sg + sb * sb);
            e.Store(out.error + start + s);
            least = Min(e, least);  // NaN lanes of e leave `least` as it is
        }
        out.group_least[i] = Least(least);
    }
}

// The first slot with the least error, or kSlots when no split fixes two endpoints.
std::size_t FirstLeast(const SplitErrors& e) {
    int group = 0;
    for (int i = 1; i <= 16; ++i) {
        if (e.group_least[i] < e.group_least[group]) group = i;
    }
    const float least = e.group_least[group];
    if (!(least < 1e29f)) return kSlots;
    const Float4 wanted = Float4::Splat(least);
    for (std::size_t s = static_cast<std::size_t>(GroupStart(group));
         s < static_cast<std::size_t>(GroupStart(group + 1)); s += 4) {
        const int equal = MaskEqual(Float4::Load(e.error + s), wanted);
        if (equal != 0) return s + static_cast<std::size_t>(std::countr_zero(unsigned(equal)));
    }
    return kSlots;
}

// A channel of a least-squares endpoint moved to the nearest grid value, widened again.
float SnapChannel(float v, int bits) {
    const int byte = static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    return static_cast<float>(bits == 5 ? Widen5(Nearest5(byte)) : Widen6(Nearest6(byte)));
}

// Least-squares endpoints of a split.
void SplitEndpoints(const Prefix& p, int i, int j, int k, Vec3& e0, Vec3& e1) {
    const RunMatrix m = MatrixOf(i, j, k);
    const Vec3 x0{(p.r[i] + p.r[j] + p.r[k]) / 3, (p.g[i] + p.g[j] + p.g[k]) / 3,
                  (p.b[i] + p.b[j] + p.b[k]) / 3};
    const Vec3 x1{p.r[16] - x0.r, p.g[16] - x0.g, p.b[16] - x0.b};
    const float inv = 1.0f / m.det;
    e0 = {(m.bb * x0.r - m.ab * x1.r) * inv, (m.bb * x0.g - m.ab * x1.g) * inv,
          (m.bb * x0.b - m.ab * x1.b) * inv};
    e1 = {(m.aa * x1.r - m.ab * x0.r) * inv, (m.aa * x1.g - m.ab * x0.g) * inv,
          (m.aa * x1.b - m.ab * x0.b) * inv};
}

// Error, less the centred energy, of a split once its least-squares endpoints are moved to
// the 5:6:5 grid (weights still fixed by the split). Never below its continuous error, since
// the least-squares endpoints are the best of all for those weights.
float SnappedError(const OrderedSums& o, int i, int j, int k) {
    Vec3 a, b;
    SplitEndpoints(o.plain, i, j, k, a, b);
    const Vec3& m = o.mean;
    a = {SnapChannel(a.r, 5) - m.r, SnapChannel(a.g, 6) - m.g, SnapChannel(a.b, 5) - m.b};
    b = {SnapChannel(b.r, 5) - m.r, SnapChannel(b.g, 6) - m.g, SnapChannel(b.b, 5) - m.b};
    const RunMatrix rm = MatrixOf(i, j, k);
    const Prefix& p = o.centred;
    const Vec3 x0{(p.r[i] + p.r[j] + p.r[k]) / 3, (p.g[i] + p.g[j] + p.g[k]) / 3,
                  (p.b[i] + p.b[j] + p.b[k]) / 3};
    const Vec3 x1{p.r[16] - x0.r, p.g[16] - x0.g, p.b[16] - x0.b};
    // Per channel: aa a^2 + bb b^2 + 2 (ab a b - a x0 - b x1), weighted.
    auto channel = [&rm](float a, float b, float x0, float x1) {
        return rm.aa * a * a + rm.bb * b * b + 2 * (rm.ab * a * b - a * x0 - b * x1);
    };
    return kWeightR * channel(a.r, b.r, x0.r, x1.r) + kWeightG * channel(a.g, b.g, x0.g, x1.g) +
           kWeightB * channel(a.b, b.b, x0.b, x1.b);
}

struct Split {
    int i, j, k;
};

Split SplitOf(float id) {
    const int n = static_cast<int>(id);
    return {n / 289, (n / 17) % 17, n % 17};
}

// Keeps the `capacity` best splits seen, best first.
class SplitShortlist {
public:
    explicit SplitShortlist(int capacity) : capacity_(capacity) {}
    // Splits with a snapped error at or above this cannot enter.
    float Bound() const { return count_ < capacity_ ? 3e38f : error_[count_ - 1]; }
    void Offer(const Split& split, float error) {
        if (!(error < Bound())) return;
        int at = count_ < capacity_ ? count_++ : count_ - 1;
        while (at > 0 && error < error_[at - 1]) {
            error_[at] = error_[at - 1];
            split_[at] = split_[at - 1];
            --at;
        }
        error_[at] = error;
        split_[at] = split;
    }
    int count() const { return count_; }
    const Split& operator[](int i) const { return split_[i]; }

private:
    int capacity_;
    int count_ = 0;
    float error_[kMaxClusterCandidates] = {};
    Split split_[kMaxClusterCandidates] = {};
};

// The best splits: by continuous error, or (reach > 0) by the error once on the grid. The
// snapped search takes the best continuous split first, then tries only the splits whose
// continuous error is within `reach` of the best and below the snapped error the shortlist
// asks for; the others cannot enter (a snapped error is never below the continuous one).
// Splits are offered in slot order, groups whose least error lies beyond reach skipped.
void BestSplits(const OrderedSums& o, float reach, SplitShortlist& list) {
    const SplitTable& splits = Splits();
    SplitErrors e;
    ContinuousErrors(o.scaled, e);
    const std::size_t first = FirstLeast(e);
    if (first == kSlots) return;
    const float* errors = e.error;
    const Split best = SplitOf(splits.id[first]);
    if (reach <= 0) {
        list.Offer(best, errors[first]);
        return;
    }
    list.Offer(best, SnappedError(o, best.i, best.j, best.k));
    const float horizon = errors[first] + reach * (o.energy + errors[first]);
    const Float4 limit = Float4::Splat(horizon);
    for (int group = 0; group <= 16; ++group) {
        if (!(e.group_least[group] <= horizon)) continue;
        for (std::size_t s = static_cast<std::size_t>(GroupStart(group));
             s < static_cast<std::size_t>(GroupStart(group + 1)); s += 4) {
            for (int near = MaskLessEqual(Float4::Load(errors + s), limit); near != 0;
                 near &= near - 1) {
                const std::size_t at =
                    s + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(near)));
                if (at == first || !(errors[at] < list.Bound())) continue;
                const Split cand = SplitOf(splits.id[at]);
                list.Offer(cand, SnappedError(o, cand.i, cand.j, cand.k));
            }
        }
    }
}

}  // namespace

ColourAxis PrincipalAxis(const BlockPixels& px) {
    Float4 sr = Float4::Splat(0), sg = sr, sb = sr;
    for (int q = 0; q < 16; q += 4) {
        sr = sr + Float4::Load(px.r + q);
        sg = sg + Float4::Load(px.g + q);
        sb = sb + Float4::Load(px.b + q);
    }
    ColourAxis axis;
    axis.mean = {Sum(sr) / 16, Sum(sg) / 16, Sum(sb) / 16};
    const Float4 mr = Float4::Splat(axis.mean.r), mg = Float4::Splat(axis.mean.g),
                 mb = Float4::Splat(axis.mean.b);
    Float4 rr = Float4::Splat(0), rg = rr, rb = rr, gg = rr, gb = rr, bb = rr;
    for (int q = 0; q < 16; q += 4) {
        const Float4 r = Float4::Load(px.r + q) - mr;
        const Float4 g = Float4::Load(px.g + q) - mg;
        const Float4 b = Float4::Load(px.b + q) - mb;
        rr = rr + r * r;
        rg = rg + r * g;
        rb = rb + r * b;
        gg = gg + g * g;
        gb = gb + g * b;
        bb = bb + b * b;
    }
    const float crr = Sum(rr), crg = Sum(rg), crb = Sum(rb), cgg = Sum(gg), cgb = Sum(gb),
                cbb = Sum(bb);
    Vec3 d{crr + crg + crb, crg + cgg + cgb, crb + cgb + cbb};
    for (int step = 0; step < 4; ++step) {
        const float m = std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b)});
        if (m <= 0.0f) break;
        const Vec3 v{d.r / m, d.g / m, d.b / m};
        d = {crr * v.r + crg * v.g + crb * v.b, crg * v.r + cgg * v.g + cgb * v.b,
             crb * v.r + cgb * v.g + cbb * v.b};
    }
    const float m = std::max({std::abs(d.r), std::abs(d.g), std::abs(d.b)});
    axis.direction = m > 1e-20f ? Vec3{d.r / m, d.g / m, d.b / m} : Vec3{1, 1, 1};
    return axis;
}

void AxisExtremes(const BlockPixels& px, const ColourAxis& axis, Vec3& e0, Vec3& e1) {
    const Vec3& d = axis.direction;
    const Float4 dr = Float4::Splat(d.r), dg = Float4::Splat(d.g), db = Float4::Splat(d.b);
    const Float4 mr = Float4::Splat(axis.mean.r), mg = Float4::Splat(axis.mean.g),
                 mb = Float4::Splat(axis.mean.b);
    Float4 lo = Float4::Splat(0), hi = lo;
    for (int q = 0; q < 16; q += 4) {
        const Float4 t = (Float4::Load(px.r + q) - mr) * dr + (Float4::Load(px.g + q) - mg) * dg +
                         (Float4::Load(px.b + q) - mb) * db;
        lo = Min(lo, t);
        hi = Max(hi, t);
    }
    alignas(16) float l[4], h[4];
    lo.Store(l);
    hi.Store(h);
    const float len2 = d.r * d.r + d.g * d.g + d.b * d.b;
    const float tlo = std::min({l[0], l[1], l[2], l[3]}) / len2;
    const float thi = std::max({h[0], h[1], h[2], h[3]}) / len2;
    e0 = {axis.mean.r + d.r * thi, axis.mean.g + d.g * thi, axis.mean.b + d.b * thi};
    e1 = {axis.mean.r + d.r * tlo, axis.mean.g + d.g * tlo, axis.mean.b + d.b * tlo};
}

namespace {

// The pixels in the order of their projections t, equal ones by their index (a stable sort).
void OrderByProjection(const float* t, int* order) {
#if TAVREL_FLOAT4_SSE2
    // Each pixel's place is the number of pixels before it, counted without branches.
    const __m128 tv[4] = {_mm_load_ps(t), _mm_load_ps(t + 4), _mm_load_ps(t + 8),
                          _mm_load_ps(t + 12)};
    const __m128i index[4] = {_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(4, 5, 6, 7),
                              _mm_setr_epi32(8, 9, 10, 11), _mm_setr_epi32(12, 13, 14, 15)};
    __m128i place[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
    for (int m = 0; m < 16; ++m) {
        const __m128 tm = _mm_set1_ps(t[m]);
        const __m128i im = _mm_set1_epi32(m);
        for (int q = 0; q < 4; ++q) {
            const __m128 before =
                _mm_or_ps(_mm_cmplt_ps(tm, tv[q]),
                          _mm_and_ps(_mm_cmpeq_ps(tm, tv[q]),
                                     _mm_castsi128_ps(_mm_cmplt_epi32(im, index[q]))));
            place[q] = _mm_sub_epi32(place[q], _mm_castps_si128(before));
        }
    }
    alignas(16) int at[16];
    for (int q = 0; q < 4; ++q) _mm_store_si128(reinterpret_cast<__m128i*>(at + 4 * q), place[q]);
    for (int n = 0; n < 16; ++n) order[at[n]] = n;
#else
    for (int n = 0; n < 16; ++n) {
        int at = n;
        while (at > 0 && t[order[at - 1]] > t[n]) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = n;
    }
#endif
}

}  // namespace

int ClusterFitEndpoints(const BlockPixels& px, const ColourAxis& axis, float reach, int count,
                        Vec3* e0, Vec3* e1) {
    // Order the pixels along the axis.
    alignas(16) float t[16];
    int order[16];
    const Vec3& d = axis.direction;
    for (int n = 0; n < 16; ++n) t[n] = px.r[n] * d.r + px.g[n] * d.g + px.b[n] * d.b;
    OrderByProjection(t, order);
    OrderedSums o;
    o.mean = axis.mean;
    const float sr = std::sqrt(kWeightR), sg = std::sqrt(kWeightG), sb = std::sqrt(kWeightB);
    o.plain.r[0] = o.plain.g[0] = o.plain.b[0] = 0;
    o.centred.r[0] = o.centred.g[0] = o.centred.b[0] = 0;
    o.scaled.r[0] = o.scaled.g[0] = o.scaled.b[0] = 0;
    for (int n = 0; n < 16; ++n) {
        const int at = order[n];
        const float r = px.r[at] - o.mean.r, g = px.g[at] - o.mean.g, b = px.b[at] - o.mean.b;
        o.plain.r[n + 1] = o.plain.r[n] + px.r[at];
        o.plain.g[n + 1] = o.plain.g[n] + px.g[at];
        o.plain.b[n + 1] = o.plain.b[n] + px.b[at];
        o.centred.r[n + 1] = o.centred.r[n] + r;
        o.centred.g[n + 1] = o.centred.g[n] + g;
        o.centred.b[n + 1] = o.centred.b[n] + b;
        o.scaled.r[n + 1] = o.scaled.r[n] + r * sr;
        o.scaled.g[n + 1] = o.scaled.g[n] + g * sg;
        o.scaled.b[n + 1] = o.scaled.b[n] + b * sb;
        o.energy += kWeightR * r * r + kWeightG * g * g + kWeightB * b * b;
    }
    for (Prefix* p : {&o.plain, &o.centred, &o.scaled}) {
        for (int n = 17; n < 20; ++n) {
            p->r[n] = p->r[16];
            p->g[n] = p->g[16];
            p->b[n] = p->b[16];
        }
    }
    SplitShortlist list(std::clamp(count, 1, kMaxClusterCandidates));
    BestSplits(o, reach, list);
    for (int c = 0; c < list.count(); ++c) {
        SplitEndpoints(o.plain, list[c].i, list[c].j, list[c].k, e0[c], e1[c]);
    }
    return list.count();
}

}  // namespace tavrel::detail
