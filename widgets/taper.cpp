#include "widgets/taper.h"

#include "params/limits.h"

#include <algorithm>
#include <cmath>

namespace {

struct TaperFunctions
{
    LinearInterpolator fractionToDb;
    LinearInterpolator dbToFraction;
    LinearInterpolator meterRed;
    LinearInterpolator meterGreen;
};

LinearInterpolator makeFractionToDb(QVector<double> &fractions, QVector<double> &dBs)
{
    LinearInterpolator taper(fractions, dBs);
    // The inverse is the same table read backwards.
    std::reverse(fractions.begin(), fractions.end());
    std::reverse(dBs.begin(), dBs.end());
    return taper;
}

LinearInterpolator makeRampChannel(const LinearInterpolator &toFraction,
                                   const QVector<double> &values)
{
    const QVector<double> knots {
        0.0, toFraction(1.0), toFraction(-2.0), toFraction(-6.0), toFraction(-12.0), 1.0};
    return LinearInterpolator(knots, values);
}

TaperFunctions buildTaperFunctions()
{
    QVector<double> fractions {0.0, 1.0 / 12, 1.0 / 6, 1.0 / 4, 5.0 / 12, 7.0 / 12, 2.0 / 3, 1.0};
    QVector<double> dBs {ParamLimits::VolumeMaxDb, 0.0, -3.0, -6.0, -12.0, -18.0, -21.0,
                         ParamLimits::VolumeMinDb};
    LinearInterpolator forward = makeFractionToDb(fractions, dBs);
    LinearInterpolator backward(dBs, fractions);
    LinearInterpolator red = makeRampChannel(backward, {255, 255, 255, 255, 0, 0});
    LinearInterpolator green = makeRampChannel(backward, {0, 0, 255, 255, 255, 255});
    return {forward, backward, red, green};
}

const TaperFunctions &taperFunctions()
{
    static const TaperFunctions functions = buildTaperFunctions();
    return functions;
}

} // namespace

const LinearInterpolator &fractionToDb()
{
    return taperFunctions().fractionToDb;
}

const LinearInterpolator &dbToFraction()
{
    return taperFunctions().dbToFraction;
}

const LinearInterpolator &meterRed()
{
    return taperFunctions().meterRed;
}

const LinearInterpolator &meterGreen()
{
    return taperFunctions().meterGreen;
}

QColor meterColour(double fraction)
{
    return QColor(int(meterRed()(fraction)), int(meterGreen()(fraction)), 0, 255);
}

int faderMaximum()
{
    return int(std::ceil((fractionToDb()(0.0) - fractionToDb()(1.0)) / 0.1));
}

double faderPositionToDb(int position, int maximum)
{
    if (maximum <= 0)
        return fractionToDb()(0.0);
    return fractionToDb()(double(maximum - position) / maximum);
}

int faderDbToPosition(double dB, int maximum)
{
    const double fraction = dbToFraction()(dB);
    return int(std::floor((1.0 - fraction) * maximum + 0.5));
}

bool faderIsInRange(double dB)
{
    return fractionToDb()(1.0) <= dB && dB <= fractionToDb()(0.0) && ParamLimits::VolumeMinDb <= dB
        && dB <= ParamLimits::VolumeMaxDb;
}

QVector<FaderMark> faderScaleMarks(int top, int bottom)
{
    static const int marks[] = {int(ParamLimits::VolumeMaxDb), 0, -3, -6, -12, -18, -21,
                                int(ParamLimits::VolumeMinDb)};
    const QChar minus(0x2212);
    QVector<FaderMark> result;
    for (int mark : marks) {
        QString text;
        if (mark > 0)
            text = QString("+%0").arg(mark);
        else if (mark == 0)
            text = QString::number(0);
        else
            text = QString("%0%1").arg(minus).arg(-mark);
        const int y = int(std::lround(top + dbToFraction()(mark) * (bottom - top)));
        result.append({double(mark), text, y});
    }
    return result;
}
