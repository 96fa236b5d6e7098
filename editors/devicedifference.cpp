#include "editors/devicedifference.h"

namespace {

QString frequencyText(double hz)
{
    if (hz < 1000.0)
        return QStringLiteral("%1 Hz").arg(hz, 0, 'f', 0);
    return QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'f', 1);
}

bool beyondLimit(const ResponseDifference &difference)
{
    return difference.dB > DeviceDifferenceLimitDb;
}

} // namespace

ResponseDifference deviceDifference(const FrequencyGrid &grid, const QVector<FreqPair> &device,
                                    const QVector<FreqPair> &designed)
{
    return grid ? largestPassBandDifference(*grid, device, designed, DeviceDifferenceRangeDb)
                : ResponseDifference {};
}

QString deviceDifferenceNote(const ResponseDifference &difference)
{
    if (!beyondLimit(difference))
        return {};
    return QStringLiteral("%1 dB off at %2")
        .arg(difference.dB, 0, 'f', 1)
        .arg(frequencyText(difference.frequencyHz));
}

QString deviceDifferenceToolTip(const ResponseDifference &difference)
{
    if (!beyondLimit(difference))
        return {};
    return QStringLiteral("The processor runs these coefficients in 8.24 fixed point. The curve "
                          "shows what it runs, which differs from the designed filter by up to "
                          "%1 dB at %2 (judged where the response is within %3 dB of its pass "
                          "band).")
        .arg(difference.dB, 0, 'f', 1)
        .arg(frequencyText(difference.frequencyHz))
        .arg(DeviceDifferenceRangeDb, 0, 'f', 0);
}
