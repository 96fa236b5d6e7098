#include "dsp/response.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// The trigonometric terms depend only on the frequency (every preparation holds the same
// k), so a cascade computes them once.
struct Angles
{
    double t;
    double c1;
    double c2;
    double s1;
};

Angles anglesAt(double k, double frequencyHz)
{
    const double theta = k * frequencyHz;
    const double s = std::sin(theta);
    const double w = 2.0 * theta;
    return {s * s * 4.0, std::cos(w), std::cos(2.0 * w), std::sin(w)};
}

FreqPair evaluateAt(const PreparedSection &p, const Angles &a)
{
    const double t = a.t;
    const double dB = 10.0
        * std::log10(((p.num1 * t + p.num2) * t + p.num0) / (t * (p.den1 * t + p.den2) + p.den0));
    // Nr - j*Ni and Dr - j*Di are numerator and denominator at z = e^{jw}.
    const double Nr = (p.b1 * a.c1 + p.b0) + p.b2 * a.c2;
    const double Ni = (p.b1 + (p.b2 + p.b2) * a.c1) * a.s1;
    const double Dr = (a.c2 * (-p.a2)) + (1.0 - p.a1 * a.c1);
    const double Di = (a.c1 * ((-p.a2) + (-p.a2)) - p.a1) * a.s1;
    const double phase = std::atan2(Di * Nr - Dr * Ni, Ni * Di + Nr * Dr) * 180.0 / pi;
    return {dB, phase};
}

// An identity preparation evaluates to exactly 0 dB and 0 degrees everywhere.
bool isIdentity(const PreparedSection &p)
{
    return p.a1 == 0.0 && p.a2 == 0.0 && p.b0 == 1.0 && p.b1 == 0.0 && p.b2 == 0.0 && p.num0 == 1.0
        && p.num1 == 0.0 && p.num2 == 0.0 && p.den0 == 1.0 && p.den1 == 0.0 && p.den2 == 0.0;
}

} // namespace

FreqPair evaluateSection(const PreparedSection &p, double frequencyHz)
{
    return evaluateAt(p, anglesAt(p.k, frequencyHz));
}

FreqPair evaluateCascade(const PreparedCascade &cascade, double frequencyHz)
{
    FreqPair sum {0.0, 0.0};
    Angles angles {};
    double anglesK = std::nan("");
    for (const PreparedSection &p : cascade) {
        if (isIdentity(p))
            continue;
        if (p.k != anglesK) {
            angles = anglesAt(p.k, frequencyHz);
            anglesK = p.k;
        }
        const FreqPair r = evaluateAt(p, angles);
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

ResponseDifference largestDifference(const QVector<FreqPair> &grid, const QVector<FreqPair> &a,
                                     const QVector<FreqPair> &b)
{
    ResponseDifference largest;
    if (a.size() != b.size() || a.size() != grid.size())
        return largest;
    for (int i = 0; i < a.size(); ++i) {
        const double difference = std::abs(a[i].first - b[i].first);
        if (std::isfinite(difference) && difference > largest.dB)
            largest = {difference, grid[i].first};
    }
    return largest;
}

ResponseDifference largestPassBandDifference(const QVector<FreqPair> &grid,
                                             const QVector<FreqPair> &device,
                                             const QVector<FreqPair> &designed, double rangeDb)
{
    ResponseDifference largest;
    if (device.size() != designed.size() || device.size() != grid.size())
        return largest;
    double passBand = -std::numeric_limits<double>::infinity();
    for (const FreqPair &point : designed)
        if (std::isfinite(point.first))
            passBand = std::max(passBand, point.first);
    for (int i = 0; i < device.size(); ++i) {
        if (!(designed[i].first >= passBand - rangeDb))
            continue;
        const double difference = std::abs(device[i].first - designed[i].first);
        if (std::isfinite(difference) && difference > largest.dB)
            largest = {difference, grid[i].first};
    }
    return largest;
}

QVector<FreqPair> addResponses(const QVector<FreqPair> &a, const QVector<FreqPair> &b)
{
    if (a.size() != b.size())
        return {};
    QVector<FreqPair> sum(a.size());
    for (int i = 0; i < a.size(); ++i)
        sum[i] = {a[i].first + b[i].first, a[i].second + b[i].second};
    return sum;
}
