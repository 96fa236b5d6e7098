#pragma once

#include "dsp/response.h"
#include "params/buildcontext.h"

#include <QString>

// The device runs the coefficients in 8.24 fixed point. Where that moves the
// response further than this from the designed filter, the editors say so.
constexpr double DeviceDifferenceLimitDb = 0.5;
// Only where the designed response is within this of its pass band: 70 dB
// down in a stop band nothing of the difference can be heard.
constexpr double DeviceDifferenceRangeDb = 40.0;

// Largest difference of the device's response from the design over the grid,
// within DeviceDifferenceRangeDb of the pass band.
ResponseDifference deviceDifference(const FrequencyGrid &grid, const QVector<FreqPair> &device,
                                    const QVector<FreqPair> &designed);
// "2.3 dB off at 10 Hz"; empty within the limit.
QString deviceDifferenceNote(const ResponseDifference &difference);
// The longer explanation for a tool tip; empty within the limit.
QString deviceDifferenceToolTip(const ResponseDifference &difference);
