#include "dsp/eqfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Sum of squared differences between the target and a partial sum plus one
// candidate.
double squaredError(const QVector<double> &target, const QVector<double> &sum,
                    const QVector<double> *extra)
{
    double e = 0.0;
    for (int i = 0; i < target.size(); ++i) {
        const double d = target[i] - sum[i] - (extra ? (*extra)[i] : 0.0);
        e += d * d;
    }
    return e;
}

QVector<double> sumOf(const QVector<QVector<double>> &candidates, const QVector<int> &chosen,
                      int points)
{
    QVector<double> sum(points, 0.0);
    for (int c : chosen) {
        for (int i = 0; i < points; ++i)
            sum[i] += candidates[c][i];
    }
    return sum;
}

class Exhaustive
{
public:
    Exhaustive(const QVector<QVector<double>> &candidates, const QVector<double> &target, int count)
        : m_candidates(candidates)
        , m_target(target)
        , m_count(count)
        , m_sums(count + 1, QVector<double>(target.size(), 0.0))
    { }

    QVector<int> run()
    {
        m_current.clear();
        visit(0, 0);
        return m_best;
    }

private:
    // Partial sums per depth, so each subset costs one pass over the points.
    void visit(int first, int depth)
    {
        if (depth == m_count) {
            const double e = squaredError(m_target, m_sums[depth], nullptr);
            if (e < m_bestError) {
                m_bestError = e;
                m_best = m_current;
            }
            return;
        }
        const int n = m_candidates.size();
        for (int c = first; c <= n - (m_count - depth); ++c) {
            const QVector<double> &r = m_candidates[c];
            QVector<double> &next = m_sums[depth + 1];
            const QVector<double> &prev = m_sums[depth];
            for (int i = 0; i < r.size(); ++i)
                next[i] = prev[i] + r[i];
            m_current.append(c);
            visit(c + 1, depth + 1);
            m_current.removeLast();
        }
    }

    const QVector<QVector<double>> &m_candidates;
    const QVector<double> &m_target;
    int m_count;
    QVector<QVector<double>> m_sums;
    QVector<int> m_current;
    QVector<int> m_best;
    double m_bestError = std::numeric_limits<double>::infinity();
};

// Swaps one chosen candidate for one left out while that lowers the error; a
// few passes settle it, the cap only guards against a cycle of equals.
void improveBySwaps(const QVector<QVector<double>> &candidates, const QVector<double> &target,
                    QVector<int> *chosen)
{
    const int points = target.size();
    QVector<bool> used(candidates.size(), false);
    for (int c : *chosen)
        used[c] = true;
    QVector<double> sum = sumOf(candidates, *chosen, points);
    double error = squaredError(target, sum, nullptr);
    constexpr int MaxPasses = 20;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        bool improved = false;
        for (int k = 0; k < chosen->size(); ++k) {
            QVector<double> without = sum;
            for (int i = 0; i < points; ++i)
                without[i] -= candidates[(*chosen)[k]][i];
            for (int c = 0; c < candidates.size(); ++c) {
                if (used[c])
                    continue;
                const double e = squaredError(target, without, &candidates[c]);
                if (e < error - 1e-12) {
                    error = e;
                    used[(*chosen)[k]] = false;
                    used[c] = true;
                    (*chosen)[k] = c;
                    for (int i = 0; i < points; ++i)
                        sum[i] = without[i] + candidates[c][i];
                    improved = true;
                }
            }
        }
        if (!improved)
            break;
    }
}

// Adds the candidate that helps most, one at a time.
QVector<int> forward(const QVector<QVector<double>> &candidates, const QVector<double> &target,
                     int count)
{
    const int points = target.size();
    QVector<int> chosen;
    QVector<bool> used(candidates.size(), false);
    QVector<double> sum(points, 0.0);
    while (chosen.size() < count) {
        int best = -1;
        double bestError = std::numeric_limits<double>::infinity();
        for (int c = 0; c < candidates.size(); ++c) {
            const double e = used[c] ? bestError : squaredError(target, sum, &candidates[c]);
            if (e < bestError) {
                bestError = e;
                best = c;
            }
        }
        used[best] = true;
        chosen.append(best);
        for (int i = 0; i < points; ++i)
            sum[i] += candidates[best][i];
    }
    return chosen;
}

// Starts from every candidate and removes the one missed least, one at a
// time. Filters that work together (a high pass and the shelf that lifts its
// edge) survive this where adding one at a time would not pick either.
QVector<int> backward(const QVector<QVector<double>> &candidates, const QVector<double> &target,
                      int count)
{
    const int points = target.size();
    QVector<int> chosen(candidates.size());
    std::iota(chosen.begin(), chosen.end(), 0);
    QVector<double> sum = sumOf(candidates, chosen, points);
    while (chosen.size() > count) {
        int worst = 0;
        double bestError = std::numeric_limits<double>::infinity();
        for (int k = 0; k < chosen.size(); ++k) {
            QVector<double> without = sum;
            for (int i = 0; i < points; ++i)
                without[i] -= candidates[chosen[k]][i];
            const double e = squaredError(target, without, nullptr);
            if (e < bestError) {
                bestError = e;
                worst = k;
            }
        }
        for (int i = 0; i < points; ++i)
            sum[i] -= candidates[chosen[worst]][i];
        chosen.remove(worst);
    }
    return chosen;
}

// Both greedy directions, each polished by swaps; the better one wins.
QVector<int> greedy(const QVector<QVector<double>> &candidates, const QVector<double> &target,
                    int count)
{
    QVector<int> a = forward(candidates, target, count);
    improveBySwaps(candidates, target, &a);
    QVector<int> b = backward(candidates, target, count);
    improveBySwaps(candidates, target, &b);
    const int points = target.size();
    QVector<int> chosen = squaredError(target, sumOf(candidates, a, points), nullptr)
            <= squaredError(target, sumOf(candidates, b, points), nullptr)
        ? a
        : b;
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

qint64 EqFit::subsetCount(int n, int k)
{
    if (k < 0 || k > n)
        return 0;
    k = std::min(k, n - k);
    qint64 result = 1;
    for (int i = 1; i <= k; ++i) {
        result = result * (n - k + i) / i;
        if (result > ExhaustiveLimit)
            return ExhaustiveLimit + 1;
    }
    return result;
}

QVector<int> EqFit::choose(const QVector<QVector<double>> &candidates,
                           const QVector<double> &target, int count, EqFitMethod method)
{
    const int n = candidates.size();
    if (count <= 0 || n == 0)
        return {};
    if (n <= count) {
        QVector<int> all(n);
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const bool exhaustive = method == EqFitMethod::Exhaustive
        || (method == EqFitMethod::Automatic && subsetCount(n, count) <= ExhaustiveLimit);
    if (exhaustive)
        return Exhaustive(candidates, target, count).run();
    return greedy(candidates, target, count);
}

double EqFit::rmsError(const QVector<QVector<double>> &candidates, const QVector<int> &chosen,
                       const QVector<double> &target)
{
    if (target.isEmpty())
        return 0.0;
    const QVector<double> sum = sumOf(candidates, chosen, target.size());
    return std::sqrt(squaredError(target, sum, nullptr) / target.size());
}
