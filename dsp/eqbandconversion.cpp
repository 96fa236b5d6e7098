#include "dsp/eqbandconversion.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double nyquist = EqBandConversion::SampleRate / 2.0;
// Q the line gives that is this close to 0.7071 counts as the device's Q.
constexpr double SameQTolerance = 0.005;

PEQSettings band(PEQType type, double frequency, double gain, double q)
{
    return PEQSettings {quint32(type), frequency, gain, q};
}

EqBandCandidate impossible(const QString &why)
{
    EqBandCandidate c;
    c.impossible = why;
    return c;
}

EqBandCandidate possible(const PEQSettings &settings, const QString &conversion = QString())
{
    EqBandCandidate c;
    c.possible = true;
    c.settings = settings;
    c.conversion = conversion;
    return c;
}

// Centre frequency of the device's shelf whose plateau-side pole or zero pair
// sits at the corner frequency (see the header).
double centreFromCorner(double corner, double gain, bool lowShelf)
{
    const double factor = std::pow(10.0, std::fabs(gain) / 80.0);
    const double warped = std::tan(pi * corner / EqBandConversion::SampleRate);
    const double centre = lowShelf ? warped * factor : warped / factor;
    return std::atan(centre) * EqBandConversion::SampleRate / pi;
}

EqBandCandidate cornerShelf(const EqTextFilter &f)
{
    const bool low = f.type == EqTextType::LowShelfCorner;
    const QString name = low ? QStringLiteral("low shelf") : QStringLiteral("high shelf");
    if (f.slopeDb == 6.0)
        return impossible(QStringLiteral("first-order %1 (6 dB per octave): the device's shelves "
                                         "are second order")
                              .arg(name));
    if (f.slopeDb != 0.0 && f.slopeDb != 12.0)
        return impossible(QStringLiteral("%1 with a slope of %2 dB per octave: the device's "
                                         "shelves have 12")
                              .arg(name)
                              .arg(f.slopeDb));
    if (f.frequency >= nyquist)
        return impossible(QStringLiteral("corner frequency at or above 48000 Hz"));
    const double q = f.hasQ ? f.q : EqBandConversion::ButterworthQ;
    const double centre = centreFromCorner(f.frequency, f.gain, low);
    const PEQSettings s = band(low ? PEQType::LowShelf : PEQType::HighShelf, centre, f.gain, q);
    return possible(s,
                    QStringLiteral("corner frequency %1 Hz to centre frequency %2 Hz, Q %3")
                        .arg(f.frequency, 0, 'g', 6)
                        .arg(centre, 0, 'f', 1)
                        .arg(q, 0, 'f', 3));
}

EqBandCandidate passBand(const EqTextFilter &f, bool high, bool withQ)
{
    const PEQSettings s = band(high ? PEQType::HighPass12 : PEQType::LowPass12, f.frequency, 0.0,
                               EqBandConversion::ButterworthQ);
    if (!withQ || std::fabs(f.q - EqBandConversion::ButterworthQ) <= SameQTolerance)
        return possible(s);
    return possible(s,
                    QStringLiteral("Q %1 cannot be kept: the device's 12 dB %2 pass has Q "
                                   "0.707")
                        .arg(f.q, 0, 'f', 3)
                        .arg(high ? QStringLiteral("high") : QStringLiteral("low")));
}

// A cookbook section given as b0 b1 b2 / a0 a1 a2 (textbook signs), in the
// device's order and sign convention.
BiquadSection normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    BiquadSection s;
    s.a1 = -a1 / a0;
    s.a2 = -a2 / a0;
    s.b0 = b0 / a0;
    s.b1 = b1 / a0;
    s.b2 = b2 / a0;
    return s;
}

struct Angles
{
    double cs;
    double alpha;
};

Angles anglesOf(double frequency, double q)
{
    const double w = 2.0 * pi * frequency / EqBandConversion::SampleRate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

BiquadSection passSection(double frequency, double q, bool high)
{
    const Angles a = anglesOf(frequency, q);
    const double k = high ? (1.0 + a.cs) : (1.0 - a.cs);
    const double b1 = high ? -k : k;
    return normalised(k / 2.0, b1, k / 2.0, 1.0 + a.alpha, -2.0 * a.cs, 1.0 - a.alpha);
}

bool otherSection(const EqTextFilter &f, BiquadSection *section)
{
    switch (f.type) {
    case EqTextType::LowPass:
    case EqTextType::HighPass:
        *section = passSection(f.frequency, EqBandConversion::ButterworthQ,
                               f.type == EqTextType::HighPass);
        return true;
    case EqTextType::LowPassQ:
    case EqTextType::HighPassQ:
        *section = passSection(f.frequency, f.q, f.type == EqTextType::HighPassQ);
        return true;
    case EqTextType::BandPass:
    case EqTextType::Notch: {
        if (!f.hasQ)
            return false;
        const Angles a = anglesOf(f.frequency, f.q);
        if (f.type == EqTextType::BandPass) // constant 0 dB peak gain
            *section =
                normalised(a.alpha, 0.0, -a.alpha, 1.0 + a.alpha, -2.0 * a.cs, 1.0 - a.alpha);
        else
            *section = normalised(1.0, -2.0 * a.cs, 1.0, 1.0 + a.alpha, -2.0 * a.cs, 1.0 - a.alpha);
        return true;
    }
    default:
        return false;
    }
}

double clampValue(double value, double lo, double hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

bool usesGain(quint32 type)
{
    const auto t = PEQType(type);
    return t == PEQType::Peak || t == PEQType::LowShelf || t == PEQType::HighShelf
        || t == PEQType::Subwoofer;
}

bool usesQ(quint32 type)
{
    return usesGain(type) || PEQType(type) == PEQType::AllPass360;
}

void clampOne(const QString &name, const QString &unit, double lo, double hi, double *value,
              QStringList *changes)
{
    const double clamped = clampValue(*value, lo, hi);
    if (clamped == *value)
        return;
    changes->append(QStringLiteral("%1 %2%3 to %4%3")
                        .arg(name)
                        .arg(*value, 0, 'g', 6)
                        .arg(unit)
                        .arg(clamped, 0, 'g', 6));
    *value = clamped;
}

} // namespace

EqBandCandidate EqBandConversion::convert(const EqTextFilter &f)
{
    switch (f.type) {
    case EqTextType::Peak:
        return possible(band(PEQType::Peak, f.frequency, f.gain, f.q));
    case EqTextType::LowShelfCentre:
    case EqTextType::HighShelfCentre:
        if (!f.hasQ)
            return impossible(QStringLiteral("shelf given by a slope of %1 dB per octave and no "
                                             "Q: the device's shelves take a Q")
                                  .arg(f.slopeDb));
        return possible(
            band(f.type == EqTextType::LowShelfCentre ? PEQType::LowShelf : PEQType::HighShelf,
                 f.frequency, f.gain, f.q));
    case EqTextType::LowShelfCorner:
    case EqTextType::HighShelfCorner:
        return cornerShelf(f);
    case EqTextType::LowPass:
    case EqTextType::HighPass:
        return passBand(f, f.type == EqTextType::HighPass, false);
    case EqTextType::LowPassQ:
    case EqTextType::HighPassQ:
        return passBand(f, f.type == EqTextType::HighPassQ, true);
    case EqTextType::AllPass:
        return possible(band(PEQType::AllPass360, f.frequency, 0.0, f.q));
    case EqTextType::BandPass:
        return impossible(QStringLiteral("band pass: not possible on this device"));
    case EqTextType::Notch:
        return impossible(QStringLiteral("notch: not possible on this device"));
    case EqTextType::Other:
        break;
    }
    return impossible(QStringLiteral("\"%1\": not possible on this device").arg(f.typeText));
}

bool EqBandConversion::sourceSection(const EqTextFilter &f, BiquadSection *section)
{
    if (!(f.frequency > 0.0) || f.frequency >= nyquist)
        return false;
    const EqBandCandidate c = convert(f);
    switch (f.type) {
    case EqTextType::Peak:
    case EqTextType::LowShelfCentre:
    case EqTextType::HighShelfCentre:
    case EqTextType::LowShelfCorner:
    case EqTextType::HighShelfCorner:
    case EqTextType::AllPass:
        // The device's designs are these cookbook sections; unclamped here.
        if (!c.possible)
            return false;
        *section = designPEQ(c.settings);
        return true;
    default:
        return otherSection(f, section);
    }
}

QStringList EqBandConversion::clampToDevice(PEQSettings *s)
{
    QStringList changes;
    clampOne(QStringLiteral("frequency"), QStringLiteral(" Hz"), PEQFrequencyMin, PEQFrequencyMax,
             &s->frequency, &changes);
    if (usesGain(s->type))
        clampOne(QStringLiteral("gain"), QStringLiteral(" dB"), PEQGainMin, PEQGainMax, &s->gain,
                 &changes);
    if (usesQ(s->type))
        clampOne(QStringLiteral("Q"), QString(), PEQQMin, PEQQMax, &s->q, &changes);
    return changes;
}
