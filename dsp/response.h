#pragma once

#include "dsp/xoverdesign.h"
#include "protocol/biquadsection.h"

#include <QVector>

#include <array>

// Two doubles. In the frequency grid: (frequency in Hz, log10 of the frequency).
// In a response: (magnitude in dB, phase in degrees) at the grid point of the same index.
struct FreqPair
{
    double first = 0.0;
    double second = 0.0;
};

inline bool operator==(const FreqPair &l, const FreqPair &r)
{
    return l.first == r.first && l.second == r.second;
}

// Log-spaced grid from start towards stop (exclusive) in steps of `stepDecades`.
// Empty when stop is not above start, or when the arguments cannot make a finite grid.
QVector<FreqPair> makeLogGrid(double startHz, double stopHz, double stepDecades);

// A section with its squared-magnitude polynomial in t = 4 sin^2(w/2), ready to be
// evaluated at many frequencies. Default-constructed: the identity preparation.
struct PreparedSection
{
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double num0 = 1.0;
    double num1 = 0.0;
    double num2 = 0.0;
    double den0 = 1.0;
    double den1 = 0.0;
    double den2 = 0.0;
    double k = 3.2724923474893676e-05; // pi / 96000: half the digital angle per Hz
};

using PreparedCascade = std::array<PreparedSection, 4>;

PreparedSection prepareSection(const BiquadSection &section);
PreparedCascade prepareCascade(const XoverCoefficients &sections);

// (dB, degrees) of one section at a frequency in Hz; the phase lies in (-180, 180].
FreqPair evaluateSection(const PreparedSection &section, double frequencyHz);
// Sum over the four sections; the phase sum is not wrapped.
FreqPair evaluateCascade(const PreparedCascade &cascade, double frequencyHz);

// The response at every grid point (the grid's first element is the frequency).
QVector<FreqPair> sectionResponse(const QVector<FreqPair> &grid, const BiquadSection &section);
QVector<FreqPair> cascadeResponse(const QVector<FreqPair> &grid, const XoverCoefficients &sections);

// The largest magnitude difference between two responses over the grid, and where.
struct ResponseDifference
{
    double dB = 0.0; // absolute, 0 when the responses agree or cannot be compared
    double frequencyHz = 0.0;
};

// Points where either response is not finite (an exact zero) are left out;
// responses of different lengths, or not as long as the grid, compare as equal.
ResponseDifference largestDifference(const QVector<FreqPair> &grid, const QVector<FreqPair> &a,
                                     const QVector<FreqPair> &b);

// The same, judged only where `designed` lies within `rangeDb` of its highest
// level (its pass band): deep in a stop band a difference is not audible.
ResponseDifference largestPassBandDifference(const QVector<FreqPair> &grid,
                                             const QVector<FreqPair> &device,
                                             const QVector<FreqPair> &designed, double rangeDb);

// Element-wise sum; empty when the lengths differ.
QVector<FreqPair> addResponses(const QVector<FreqPair> &a, const QVector<FreqPair> &b);
