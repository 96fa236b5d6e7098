#pragma once

#include <QVector>
#include <QtGlobal>

enum class EqFitMethod {
    Greedy, // add the best band one at a time, then swap while that helps
    Exhaustive, // try every choice
    Automatic, // exhaustive while the choices are few, else greedy
};

// Chooses which of a file's filters go into the device's few bands: the
// choice whose summed response (dB added to dB) is closest to a target
// response, closeness being the root mean square of the dB difference over the
// given points (on a log grid, so every part of the spectrum counts alike).
class EqFit
{
public:
    // Choices beyond this many subsets are made greedily.
    static constexpr qint64 ExhaustiveLimit = 200000;

    // Ascending indices of min(count, candidates) candidates. Every candidate
    // and the target hold the same number of points.
    static QVector<int> choose(const QVector<QVector<double>> &candidates,
                               const QVector<double> &target, int count,
                               EqFitMethod method = EqFitMethod::Automatic);

    static double rmsError(const QVector<QVector<double>> &candidates, const QVector<int> &chosen,
                           const QVector<double> &target);

    // n choose k, saturating at ExhaustiveLimit + 1.
    static qint64 subsetCount(int n, int k);
};
