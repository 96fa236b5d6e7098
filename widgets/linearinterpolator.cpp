#include "widgets/linearinterpolator.h"

#include <algorithm>

LinearInterpolator::LinearInterpolator(const QVector<double> &knotList,
                                       const QVector<double> &values)
{
    const int count = std::min(knotList.size(), values.size());
    knots = knotList.mid(0, count);
    if (count == 0)
        return;
    yFirst = values.first();
    yLast = values.at(count - 1);
    segments.reserve(count - 1);
    for (int i = 0; i + 1 < count; ++i) {
        const double slope = (values[i + 1] - values[i]) / (knots[i + 1] - knots[i]);
        segments.append({slope, values[i] - slope * knots[i]});
    }
}

double LinearInterpolator::evaluate(double x) const
{
    // First knot strictly greater than x: an inner knot uses the segment that
    // starts there, the last knot gives the end value.
    const auto it = std::upper_bound(knots.cbegin(), knots.cend(), x);
    if (it == knots.cbegin())
        return yFirst;
    if (it == knots.cend())
        return yLast;
    const Segment &segment = segments[int(it - knots.cbegin()) - 1];
    return segment.slope * x + segment.intercept;
}
