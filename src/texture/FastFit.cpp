#include "FastFit.h"

#include "Float4.h"

namespace tavrel::detail {
namespace {

// A colour per lane.
struct Vec3x4 {
    Float4 r, g, b;
};

// The 16 pixels of four blocks, pixel p of block n in lane n of r[p], g[p], b[p].
struct Pixels4 {
    Float4 r[16], g[16], b[16];
};

Pixels4 Transpose(const BlockPixels* px) {
    Pixels4 t;
    for (int p = 0; p < 16; ++p) {
        alignas(16) float r[4], g[4], b[4];
        for (int n = 0; n < 4; ++n) {
            r[n] = px[n].r[p];
            g[n] = px[n].g[p];
            b[n] = px[n].b[p];
        }
        t.r[p] = Float4::Load(r);
        t.g[p] = Float4::Load(g);
        t.b[p] = Float4::Load(b);
    }
    return t;
}

// The sum over the 16 pixels as the one-block code forms it: four running sums, one per
// column of pixels (p = l, l + 4, l + 8, l + 12, from zero), then (c0 + c2) + (c1 + c3).
template <class Term>
Float4 Total(Term term) {
    const Float4 zero = Float4::Splat(0);
    Float4 c[4] = {zero + term(0), zero + term(1), zero + term(2), zero + term(3)};
    for (int q = 4; q < 16; q += 4) {
        for (int l = 0; l < 4; ++l) c[l] = c[l] + term(q + l);
    }
    return (c[0] + c[2]) + (c[1] + c[3]);
}

// Lanes where `yes_if` holds (a mask lane of all ones) take `yes`.
struct Axis4 {
    Vec3x4 mean, direction;
};

Axis4 PrincipalAxis4(const Pixels4& px) {
    const Float4 sixteen = Float4::Splat(16);
    Axis4 axis;
    axis.mean = {Total([&](int p) { return px.r[p]; }) / sixteen,
                 Total([&](int p) { return px.g[p]; }) / sixteen,
                 Total([&](int p) { return px.b[p]; }) / sixteen};
    const Vec3x4& m = axis.mean;
    Float4 r[16], g[16], b[16];
    for (int p = 0; p < 16; ++p) {
        r[p] = px.r[p] - m.r;
        g[p] = px.g[p] - m.g;
        b[p] = px.b[p] - m.b;
    }
    const Float4 crr = Total([&](int p) { return r[p] * r[p]; });
    const Float4 crg = Total([&](int p) { return r[p] * g[p]; });
    const Float4 crb = Total([&](int p) { return r[p] * b[p]; });
    const Float4 cgg = Total([&](int p) { return g[p] * g[p]; });
    const Float4 cgb = Total([&](int p) { return g[p] * b[p]; });
    const Float4 cbb = Total([&](int p) { return b[p] * b[p]; });
    Vec3x4 d{crr + crg + crb, crg + cgg + cgb, crb + cgb + cbb};
    const Float4 zero = Float4::Splat(0);
    for (int step = 0; step < 4; ++step) {
        const Float4 top = Max(Max(Abs(d.r), Abs(d.g)), Abs(d.b));
        const Vec3x4 v{d.r / top, d.g / top, d.b / top};
        const Vec3x4 next{crr * v.r + crg * v.g + crb * v.b, crg * v.r + cgg * v.g + cgb * v.b,
                          crb * v.r + cgb * v.g + cbb * v.b};
        // A lane whose largest component is not above zero stops: its d stays as it is.
        d = {SelectLessEqual(top, zero, d.r, next.r), SelectLessEqual(top, zero, d.g, next.g),
             SelectLessEqual(top, zero, d.b, next.b)};
    }
    const Float4 top = Max(Max(Abs(d.r), Abs(d.g)), Abs(d.b));
    const Float4 tiny = Float4::Splat(1e-20f), one = Float4::Splat(1);
    axis.direction = {SelectLessEqual(top, tiny, one, d.r / top),
                      SelectLessEqual(top, tiny, one, d.g / top),
                      SelectLessEqual(top, tiny, one, d.b / top)};
    return axis;
}

// As AxisExtremes: the least and largest projection per pixel column (from zero), then
// over the columns.
void AxisExtremes4(const Pixels4& px, const Axis4& axis, Vec3x4& e0, Vec3x4& e1) {
    const Vec3x4& d = axis.direction;
    const Vec3x4& m = axis.mean;
    const Float4 zero = Float4::Splat(0);
    Float4 lo[4] = {zero, zero, zero, zero}, hi[4] = {zero, zero, zero, zero};
    for (int p = 0; p < 16; ++p) {
        const Float4 t = (px.r[p] - m.r) * d.r + (px.g[p] - m.g) * d.g + (px.b[p] - m.b) * d.b;
        lo[p % 4] = Min(lo[p % 4], t);
        hi[p % 4] = Max(hi[p % 4], t);
    }
    // std::min / std::max over the four columns, first of equals.
    auto least = [](const Float4* x) {
        Float4 r = x[0];
        for (int l = 1; l < 4; ++l) r = SelectLess(x[l], r, x[l], r);
        return r;
    };
    auto largest = [](const Float4* x) {
        Float4 r = x[0];
        for (int l = 1; l < 4; ++l) r = SelectLess(r, x[l], x[l], r);
        return r;
    };
    const Float4 len2 = d.r * d.r + d.g * d.g + d.b * d.b;
    const Float4 tlo = least(lo) / len2, thi = largest(hi) / len2;
    e0 = {m.r + d.r * thi, m.g + d.g * thi, m.b + d.b * thi};
    e1 = {m.r + d.r * tlo, m.g + d.g * tlo, m.b + d.b * tlo};
}

// As ProjectedSteps.
void ProjectedSteps4(const Pixels4& px, const Vec3x4& e0, const Vec3x4& e1, Float4* steps) {
    const Vec3x4 d{e1.r - e0.r, e1.g - e0.g, e1.b - e0.b};
    const Float4 len2 = d.r * d.r + d.g * d.g + d.b * d.b;
    const Float4 zero = Float4::Splat(0), three = Float4::Splat(3);
    const Float4 scale = SelectLessEqual(len2, Float4::Splat(1e-6f), zero, three / len2);
    const Float4 dr = d.r * scale, dg = d.g * scale, db = d.b * scale;
    for (int p = 0; p < 16; ++p) {
        const Float4 t = (px.r[p] - e0.r) * dr + (px.g[p] - e0.g) * dg + (px.b[p] - e0.b) * db;
        steps[p] = RoundNonNegative(Min(Max(t, zero), three));
    }
}

// As LeastSquaresEndpoints; lanes whose steps fix no endpoints keep e0 and e1 and leave
// `active`.
void LeastSquares4(const Pixels4& px, const Float4* steps, Vec3x4& e0, Vec3x4& e1, Float4& active) {
    const Float4 third = Float4::Splat(1.0f / 3.0f), one = Float4::Splat(1);
    Float4 v[16], w[16];
    for (int p = 0; p < 16; ++p) {
        v[p] = steps[p] * third;  // weight of colour 1
        w[p] = one - v[p];
    }
    const Float4 a = Total([&](int p) { return w[p] * w[p]; });
    const Float4 c = Total([&](int p) { return w[p] * v[p]; });
    const Float4 d = Total([&](int p) { return v[p] * v[p]; });
    const Vec3x4 s0{Total([&](int p) { return w[p] * px.r[p]; }),
                    Total([&](int p) { return w[p] * px.g[p]; }),
                    Total([&](int p) { return w[p] * px.b[p]; })};
    const Vec3x4 s1{Total([&](int p) { return v[p] * px.r[p]; }),
                    Total([&](int p) { return v[p] * px.g[p]; }),
                    Total([&](int p) { return v[p] * px.b[p]; })};
    const Float4 det = a * d - c * c;
    const Float4 inv = one / det;
    const Vec3x4 n0{(d * s0.r - c * s1.r) * inv, (d * s0.g - c * s1.g) * inv,
                    (d * s0.b - c * s1.b) * inv};
    const Vec3x4 n1{(a * s1.r - c * s0.r) * inv, (a * s1.g - c * s0.g) * inv,
                    (a * s1.b - c * s0.b) * inv};
    // Taken where det >= 1e-3 and the lane is still active (active is 1 or 0).
    const Float4 limit = Float4::Splat(1e-3f), zero = Float4::Splat(0);
    active = SelectLess(det, limit, zero, active);
    auto take = [&](Float4 now, Float4 fresh) { return SelectLess(zero, active, fresh, now); };
    e0 = {take(e0.r, n0.r), take(e0.g, n0.g), take(e0.b, n0.b)};
    e1 = {take(e1.r, n1.r), take(e1.g, n1.g), take(e1.b, n1.b)};
}

}  // namespace

void FitFastFour(const BlockPixels* px, EndpointPair565* out) {
    const Pixels4 t = Transpose(px);
    const Axis4 axis = PrincipalAxis4(t);
    Vec3x4 e0, e1;
    AxisExtremes4(t, axis, e0, e1);
    Float4 active = Float4::Splat(1);
    for (int i = 0; i < 2; ++i) {
        Float4 steps[16];
        ProjectedSteps4(t, e0, e1, steps);
        LeastSquares4(t, steps, e0, e1, active);
    }
    alignas(16) float r0[4], g0[4], b0[4], r1[4], g1[4], b1[4];
    e0.r.Store(r0);
    e0.g.Store(g0);
    e0.b.Store(b0);
    e1.r.Store(r1);
    e1.g.Store(g1);
    e1.b.Store(b1);
    for (int n = 0; n < 4; ++n) {
        out[n] = QuantiseEndpoints({r0[n], g0[n], b0[n]}, {r1[n], g1[n], b1[n]});
    }
}

}  // namespace tavrel::detail
