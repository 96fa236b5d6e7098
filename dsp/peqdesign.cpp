#include "dsp/peqdesign.h"

#include <cmath>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double sampleRate = 96000.0;
constexpr double butterworthDivisor = 1.414213562373095; // 2Q for Q = 1/sqrt(2)
// The first-order all-pass has always used this base rather than e; stored settings and
// the device's behaviour depend on the exact value.
constexpr double allPassBase = 2.718;

struct Shelf
{
    double A;
    double sn;
    double cs;
    double beta;
};

// Bandwidth term through the cookbook shelf slope; in exact arithmetic T = 1/q^2. Only a
// q far beyond the editor's limits (around 1e9) makes T round below zero and the result NaN.
Shelf shelfTerms(double A, double sn, double cs, double q)
{
    const double X = 1.0 / A + A;
    const double slope = X / ((1.0 / (q * q) + X) - 2.0);
    const double T = 2.0 + X * (1.0 / slope - 1.0);
    const double beta = (sn * 0.5) * std::sqrt(T) * (std::sqrt(A) + std::sqrt(A));
    return {A, sn, cs, beta};
}

BiquadSection lowShelf(const Shelf &s)
{
    const double A = s.A, cs = s.cs, beta = s.beta;
    const double a0 = ((A - 1.0) * cs + (A + 1.0)) + beta;
    BiquadSection r;
    r.a1 = 2.0 * ((A - 1.0) + cs * (A + 1.0)) / a0;
    r.a2 = -(((A - 1.0) * cs + (A + 1.0)) - beta) / a0;
    r.b0 = (((A + 1.0) - (A - 1.0) * cs) + beta) * A / a0;
    r.b1 = ((A - 1.0) - cs * (A + 1.0)) * (A + A) / a0;
    r.b2 = (((A + 1.0) - (A - 1.0) * cs) - beta) * A / a0;
    return r;
}

BiquadSection highShelf(const Shelf &s)
{
    const double A = s.A, cs = s.cs, beta = s.beta;
    const double a0 = ((A + 1.0) - (A - 1.0) * cs) + beta;
    BiquadSection r;
    r.a1 = ((A - 1.0) - cs * (A + 1.0)) * (-2.0) / a0;
    r.a2 = -(((A + 1.0) - (A - 1.0) * cs) - beta) / a0;
    r.b0 = (((A + 1.0) + (A - 1.0) * cs) + beta) * A / a0;
    r.b1 = (-2.0 * A) * (cs * (A + 1.0) + (A - 1.0)) / a0;
    r.b2 = (((A + 1.0) + (A - 1.0) * cs) - beta) * A / a0;
    return r;
}

BiquadSection peak(double A, double sn, double cs, double q)
{
    const double alpha = sn / (q + q);
    const double a0 = alpha / A + 1.0;
    BiquadSection r;
    r.a1 = (cs + cs) / a0;
    r.a2 = -(1.0 - alpha / A) / a0;
    r.b0 = (A * alpha + 1.0) / a0;
    r.b1 = -(cs + cs) / a0;
    r.b2 = (1.0 - A * alpha) / a0;
    return r;
}

BiquadSection allPass180(double w)
{
    const double c = std::pow(allPassBase, -w);
    BiquadSection r;
    r.a1 = c;
    r.a2 = 0.0;
    r.b0 = -c;
    r.b1 = 1.0;
    r.b2 = 0.0;
    return r;
}

BiquadSection allPass360(double sn, double cs, double q)
{
    const double alpha = sn / (q + q);
    const double a0 = alpha + 1.0;
    BiquadSection r;
    r.a1 = (cs + cs) / a0;
    r.a2 = -(1.0 - alpha) / a0;
    r.b0 = (1.0 - alpha) / a0;
    r.b1 = -(cs + cs) / a0;
    r.b2 = a0 / a0;
    return r;
}

// The crossover designer's second-order section with Q = 1/sqrt(2).
BiquadSection butterworth12(double sn, double cs, bool highpass)
{
    const double alpha = sn / butterworthDivisor;
    const double D = alpha + 1.0;
    BiquadSection r;
    r.a1 = (cs + cs) / D;
    r.a2 = -(1.0 - alpha) / D;
    if (highpass) {
        r.b1 = -(1.0 + cs) / D;
        r.b0 = r.b2 = ((1.0 + cs) / D) * 0.5;
    } else {
        r.b1 = (1.0 - cs) / D;
        r.b0 = r.b2 = r.b1 * 0.5;
    }
    return r;
}

} // namespace

BiquadSection designPEQ(const PEQSettings &settings)
{
    const double w = (twoPi * settings.frequency) / sampleRate;
    const double sn = std::sin(w);
    const double cs = std::cos(w);
    const double A = std::pow(10.0, settings.gain / 40.0);

    switch (static_cast<PEQType>(settings.type)) {
    case PEQType::None:
        break;
    case PEQType::LowShelf:
    case PEQType::Subwoofer:
        return lowShelf(shelfTerms(A, sn, cs, settings.q));
    case PEQType::HighShelf:
        return highShelf(shelfTerms(A, sn, cs, settings.q));
    case PEQType::Peak:
        return peak(A, sn, cs, settings.q);
    case PEQType::AllPass180:
        return allPass180(w);
    case PEQType::AllPass360:
        return allPass360(sn, cs, settings.q);
    case PEQType::LowPass12:
        return butterworth12(sn, cs, false);
    case PEQType::HighPass12:
        return butterworth12(sn, cs, true);
    }
    return BiquadSection::identity();
}

namespace {

// The types' stable names in preset files; the words users see are in
// filtertexts.h.
constexpr const char *peqTokens[peqTypeCount] = {
    "NONE", "LOW_SHELF", "HIGH_SHELF", "PEAK", "AP", "AP2", "LP12", "HP12", "SUBWOOFER",
};

} // namespace

QString peqPresetToken(quint32 type)
{
    return QString::fromLatin1(peqTokens[type < peqTypeCount ? type : 0]);
}

quint32 peqTypeFromPresetToken(const QString &token)
{
    for (quint32 t = 0; t < peqTypeCount; ++t) {
        if (token == QLatin1String(peqTokens[t]))
            return t;
    }
    return 0;
}
