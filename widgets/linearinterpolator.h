#pragma once

#include <QVector>

// A piecewise-linear function through a list of knots. Outside the knots it
// holds the end values, so any input is accepted.
class LinearInterpolator
{
public:
    // knots must be strictly ascending. Lists of unequal length are cut to the
    // shorter one; an empty function evaluates to 0 everywhere.
    LinearInterpolator(const QVector<double> &knots, const QVector<double> &values);

    double evaluate(double x) const;
    double operator()(double x) const { return evaluate(x); }

private:
    struct Segment
    {
        double slope;
        double intercept;
    };

    QVector<double> knots;
    QVector<Segment> segments;
    double yFirst = 0.0;
    double yLast = 0.0;
};
