#include "dsp/xoverdesign.h"

#include <cmath>

namespace {

// Each constant is the exact double the device's designs were made with; several are
// one unit in the last place away from the "obvious" value on purpose.
constexpr double twoPi = 6.283185307179586;
constexpr double sampleRate = 96000.0;
constexpr double dBW12 = 1.414213562373095;
constexpr double dBW18 = 2.0000000000000004;
constexpr double dBW24a = 2.613125929752753;
constexpr double dBW24b = 1.082392200292394;
constexpr double dBS = 1.1547005383792517;
constexpr double ch12p = 0.49658278816448265;
constexpr double ch12q = 0.7071067811865476;
constexpr double ch12m = -0.7071067811865475;
constexpr double ch12g = 0.7079457843841379;
constexpr double ch12g2 = -1.4158915687682758;
constexpr double ch24d1 = 1.4126;
constexpr double ch24d2 = 5.9034;
constexpr double ch24LP1 = 0.595145;
constexpr double ch24LP2 = 1.0278982;
constexpr double ch24HP1 = 1.677682;
constexpr double ch24HP2 = 0.971365;

struct Angle
{
    double w;
    double sn;
    double cs;
};

Angle angleOf(double frequency, double factor = 1.0)
{
    const double W = frequency * twoPi;
    const double w = (W * factor) / sampleRate; // a factor of 1 leaves W exact
    return {w, std::sin(w), std::cos(w)};
}

// Bilinear biquad with Q = d / 2.
BiquadSection secondOrder(const Angle &a, double d, bool highpass)
{
    const double alpha = a.sn / d;
    const double D = alpha + 1.0;
    BiquadSection s;
    s.a1 = (a.cs + a.cs) / D;
    s.a2 = -(1.0 - alpha) / D;
    if (highpass) {
        s.b1 = -(1.0 + a.cs) / D;
        s.b0 = s.b2 = ((1.0 + a.cs) / D) * 0.5;
    } else {
        s.b1 = (1.0 - a.cs) / D;
        s.b0 = s.b2 = s.b1 * 0.5;
    }
    return s;
}

enum class FirstOrder { LowPass, HighPass, InvertedHighPass };

BiquadSection firstOrder(const Angle &a, FirstOrder kind)
{
    const double E = (a.sn + a.cs) + 1.0;
    BiquadSection s;
    s.a1 = -((a.sn - a.cs) - 1.0) / E;
    s.a2 = 0.0;
    s.b2 = 0.0;
    switch (kind) {
    case FirstOrder::LowPass:
        s.b0 = s.b1 = a.sn / E;
        break;
    case FirstOrder::HighPass:
        s.b0 = (1.0 + a.cs) / E;
        s.b1 = -(1.0 + a.cs) / E;
        break;
    case FirstOrder::InvertedHighPass:
        s.b0 = -(1.0 + a.cs) / E;
        s.b1 = (1.0 + a.cs) / E;
        break;
    }
    return s;
}

// Second-order Chebyshev through the bilinear transform with pre-warping.
BiquadSection chebyshev12(const Angle &a, bool highpass)
{
    const double K = highpass ? 1.0 / std::tan(a.w * 0.5) : std::tan(a.w * 0.5);
    const double p = ch12p * K;
    const double q = K * ch12q;
    const double N = p * p + q * q;
    const double M = (p + p) * ch12m;
    const double D = ((1.0 - M) + p * p) + q * q;
    BiquadSection s;
    s.a2 = -(p * p + (1.0 + M) + q * q) / D;
    if (highpass) {
        s.a1 = ((N - 1.0) + (N - 1.0)) / D;
        s.b0 = ch12g * (N / D);
        s.b1 = (N / D) * ch12g2;
        s.b2 = s.b0;
    } else {
        s.a1 = -((N - 1.0) + (N - 1.0)) / D;
        s.b0 = (N / D) * ch12g;
        s.b1 = s.b0 + s.b0;
        s.b2 = s.b0;
    }
    return s;
}

} // namespace

XoverCoefficients designXoverFilter(const XoverFilterSettings &settings)
{
    XoverCoefficients c; // all identity
    const bool hp = settings.highpass;
    const Angle a = angleOf(settings.frequency);
    switch (static_cast<XoverType>(settings.type)) {
    case XoverType::None:
        break;
    case XoverType::BW6:
        c[0] = firstOrder(a, hp ? FirstOrder::HighPass : FirstOrder::LowPass);
        break;
    case XoverType::BW12:
        c[0] = secondOrder(a, dBW12, hp);
        break;
    case XoverType::BW18:
        // The high-pass ends in an inverted first-order section: the device's BW 18
        // high-pass has always had this polarity, and stored settings rely on it.
        c[0] = secondOrder(a, dBW18, hp);
        c[1] = firstOrder(a, hp ? FirstOrder::InvertedHighPass : FirstOrder::LowPass);
        break;
    case XoverType::BW24:
        c[0] = secondOrder(a, dBW24a, hp);
        c[1] = secondOrder(a, dBW24b, hp);
        break;
    case XoverType::LR12:
        // Two inversions cancel in the cascade.
        c[0] = firstOrder(a, hp ? FirstOrder::InvertedHighPass : FirstOrder::LowPass);
        c[1] = c[0];
        break;
    case XoverType::LR24:
        c[0] = secondOrder(a, dBW12, hp);
        c[1] = c[0];
        break;
    case XoverType::CH12:
        c[0] = chebyshev12(a, hp);
        break;
    case XoverType::CH24:
        c[0] = secondOrder(angleOf(settings.frequency, hp ? ch24HP1 : ch24LP1), ch24d1, hp);
        c[1] = secondOrder(angleOf(settings.frequency, hp ? ch24HP2 : ch24LP2), ch24d2, hp);
        break;
    case XoverType::BS12:
        c[0] = secondOrder(a, dBS, hp);
        break;
    case XoverType::BS24:
        c[0] = secondOrder(a, dBS, hp);
        c[1] = c[0];
        break;
    }
    return c;
}

namespace {

// The types' stable names in preset files; the words users see are in
// filtertexts.h.
constexpr const char *xoverTokens[xoverTypeCount] = {
    "NONE", "BW_6", "BW_12", "BW_18", "BW_24", "LR_12", "LR_24", "CH_12", "CH_24", "BS_12", "BS_24",
};

} // namespace

QString xoverPresetToken(quint32 type)
{
    return QString::fromLatin1(xoverTokens[type < xoverTypeCount ? type : 0]);
}

quint32 xoverTypeFromPresetToken(const QString &token)
{
    for (quint32 t = 0; t < xoverTypeCount; ++t) {
        if (token == QLatin1String(xoverTokens[t]))
            return t;
    }
    return 0;
}
