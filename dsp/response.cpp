#include "dsp/response.h"

#include <cmath>

namespace {

constexpr double ln10 = 2.302585092994046;
constexpr double halfAnglePerHz = 3.2724923474893676e-05; // pi / 96000
constexpr double pi = 3.141592653589793;

} // namespace

QVector<FreqPair> makeLogGrid(double startHz, double stopHz, double stepDecades)
{
    QVector<FreqPair> grid;
    const double lo = std::log(startHz) / ln10;
    const double hi = std::log(stopHz) / ln10;
    // A start at or below 0 Hz or a step that does not advance would never reach the
    // stop; such a grid is empty rather than endless.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(stepDecades > 0.0) || !(hi > lo))
        return grid;
    double x = lo;
    do {
        grid.append({std::pow(10.0, x), x});
        x = x + stepDecades;
    } while (hi > x);
    return grid;
}

PreparedSection prepareSection(const BiquadSection &s)
{
    PreparedSection p;
    p.a1 = s.a1;
    p.a2 = s.a2;
    p.b0 = s.b0;
    p.b1 = s.b1;
    p.b2 = s.b2;
    const double sum = (s.b0 + s.b1) + s.b2;
    p.num0 = sum * sum;
    p.num1 = s.b0 * s.b2;
    p.num2 = -(s.b1 * (s.b0 + s.b2) + s.b2 * (s.b0 * 4.0));
    const double dc = (1.0 - s.a1) - s.a2;
    p.den0 = dc * dc;
    p.den1 = -s.a2;
    p.den2 = -((4.0 * (-s.a2)) - ((1.0 - s.a2) * s.a1));
    p.k = halfAnglePerHz;
    return p;
}

PreparedCascade prepareCascade(const XoverCoefficients &sections)
{
    PreparedCascade cascade; // identity preparations
    for (std::size_t i = 0; i < cascade.size(); ++i)
        cascade[i] = prepareSection(sections[i]);
    return cascade;
}

FreqPair evaluateSection(const PreparedSection &p, double frequencyHz)
{
    const double theta = p.k * frequencyHz;
    const double s = std::sin(theta);
    const double t = s * s * 4.0;
    const double dB = 10.0
        * std::log10(((p.num1 * t + p.num2) * t + p.num0) / (t * (p.den1 * t + p.den2) + p.den0));

    const double w = 2.0 * theta;
    const double c1 = std::cos(w);
    const double c2 = std::cos(2.0 * w);
    const double s1 = std::sin(w);
    // Nr - j*Ni and Dr - j*Di are numerator and denominator at z = e^{jw}.
    const double Nr = (p.b1 * c1 + p.b0) + p.b2 * c2;
    const double Ni = (p.b1 + (p.b2 + p.b2) * c1) * s1;
    const double Dr = (c2 * (-p.a2)) + (1.0 - p.a1 * c1);
    const double Di = (c1 * ((-p.a2) + (-p.a2)) - p.a1) * s1;
    const double phase = std::atan2(Di * Nr - Dr * Ni, Ni * Di + Nr * Dr) * 180.0 / pi;
    return {dB, phase};
}

FreqPair evaluateCascade(const PreparedCascade &cascade, double frequencyHz)
{
    FreqPair sum {0.0, 0.0};
    for (const PreparedSection &p : cascade) {
        const FreqPair r = evaluateSection(p, frequencyHz);
        sum.first += r.first;
        sum.second += r.second;
    }
    return sum;
}

QVector<FreqPair> sectionResponse(const QVector<FreqPair> &grid, const BiquadSection &section)
{
    const PreparedSection prepared = prepareSection(section);
    QVector<FreqPair> response(grid.size());
    for (int i = 0; i < grid.size(); ++i)
        response[i] = evaluateSection(prepared, grid[i].first);
    return response;
}

QVector<FreqPair> cascadeResponse(const QVector<FreqPair> &grid, const XoverCoefficients &sections)
{
    const PreparedCascade prepared = prepareCascade(sections);
    QVector<FreqPair> response(grid.size());
    for (int i = 0; i < grid.size(); ++i)
        response[i] = evaluateCascade(prepared, grid[i].first);
    return response;
}
