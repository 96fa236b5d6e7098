#pragma once

#include "widgets/linearinterpolator.h"

#include <QColor>
#include <QString>
#include <QVector>

// The fader's taper and the meter's colour ramp. The four functions are built
// together on first use and live until the process ends (GUI thread only).

// Fader position as a fraction of its travel (0 = top, 1 = bottom) to dB.
const LinearInterpolator &fractionToDb();
// dB to fader position; the same table read backwards.
const LinearInterpolator &dbToFraction();
// Red and green of the meter ramp at a fraction of its height from the top.
const LinearInterpolator &meterRed();
const LinearInterpolator &meterGreen();

// Opaque ramp colour at a fraction of the meter height from the top: red at the
// top, through yellow, to green.
QColor meterColour(double fraction);

// Slider positions of the fader: a tenth of a dB per position on average.
int faderMaximum();
// dB of a slider position (maximum = top of the travel).
double faderPositionToDb(int position, int maximum);
// Slider position nearest to a dB value, rounded half up.
int faderDbToPosition(double dB, int maximum);
// Whether the fader can show a value without clamping it.
bool faderIsInRange(double dB);

// One printed mark of the fader scale.
struct FaderMark
{
    double dB;
    QString text;
    int y;
};

// The scale marks (the taper's knots, top to bottom) placed between the
// handle centre's highest and lowest positions.
QVector<FaderMark> faderScaleMarks(int top, int bottom);
