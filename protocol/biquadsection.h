#pragma once

// One second-order IIR section in the order the device and the preset files use:
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).
// The feedback terms are normalised by a0 and stored with their sign inverted, so the
// device computes y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2].
// A default-constructed section is the pass-through (identity) section.
struct BiquadSection
{
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;

    static constexpr BiquadSection identity() { return BiquadSection {}; }

    bool isIdentity() const
    {
        return a1 == 0.0 && a2 == 0.0 && b0 == 1.0 && b1 == 0.0 && b2 == 0.0;
    }
};

inline bool operator==(const BiquadSection &l, const BiquadSection &r)
{
    return l.a1 == r.a1 && l.a2 == r.a2 && l.b0 == r.b0 && l.b1 == r.b1 && l.b2 == r.b2;
}

inline bool operator!=(const BiquadSection &l, const BiquadSection &r)
{
    return !(l == r);
}
